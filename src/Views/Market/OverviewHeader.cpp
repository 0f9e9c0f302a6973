/*
 * Builds and paints the title row above the category table, including its clickable titles.
 * arrange() throws the old cells away and makes new ones from the column widths and the current
 * sort, so a title's state is set right after its button is created. A click goes from the button
 * through a lambda to sortClicked with the column's key. The header does not move the chevron
 * itself, so whoever listens has to pass the new sort back in.
 */
#include "Views/Market/OverviewHeader.h"

#include "Views/Kit/InfoDot.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/Market/CategoryOverviewRow.h"
#include "Views/Market/CategoryOverviewView.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankingRow.h"

#include <QHBoxLayout>
#include <QPainter>

namespace Velmora::Views {

namespace {

using SortKey = CategoryOverviewView::SortKey;

// sizeHint() and paintEvent() both use these two values, so a change here moves the chevron and
// makes room for it together.
constexpr qreal chevronSide = 7;
constexpr int gap = 3;

// One font for measuring and drawing; if the two differed, the width from sizeHint() would no
// longer fit the painted title.
QFont titleFont()
{
    return Typography::systemFont(10, QFont::DemiBold);
}

} // namespace

OverviewSortButton::OverviewSortButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void OverviewSortButton::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    // The chevron and its gap add 10 points to the hint, so the layout must measure again when a
    // title gains or loses them.
    updateGeometry();
    update();
}

QSize OverviewSortButton::sizeHint() const
{
    qreal width = Typography::textWidth(titleFont(), text());
    if (m_state != State::none)
        width += gap + chevronSide;
    // Rounds up and adds a point on either side of the text. A title 41.3 wide asks for 44
    // unsorted and, with 10 more for the chevron, for 54 when sorted.
    return {int(std::ceil(width)) + 2, 18};
}

void OverviewSortButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_state == State::none ? Palette::secondary(palette()) : Palette::accent(palette());
    p.setFont(titleFont());
    p.setPen(colour);
    const qreal textWidth = Typography::textWidth(titleFont(), text());
    Typography::drawText(p, QRectF(1, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (m_state != State::none) {
        const QString symbol =
            m_state == State::ascending ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
        Symbols::draw(p, QRectF(1 + textWidth + gap, (height() - chevronSide) / 2, chevronSide, chevronSide), symbol,
                      chevronSide, colour);
    }
    // QAbstractButton paints nothing of its own, so keyboard focus would be invisible without this
    // ring.
    if (hasFocus()) {
        p.setPen(QPen(Palette::accent(palette()), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

OverviewHeader::OverviewHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("categoryHeader"));
    setFixedHeight(CategoryOverviewView::headerHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(CategoryOverviewRow::padding, 0, CategoryOverviewRow::padding, 0);
    m_row->setSpacing(CategoryOverviewRow::spacing);
}

void OverviewHeader::setTrailingInset(int inset)
{
    if (m_inset == inset)
        return;
    m_inset = inset;
    // Only the right margin grows; the left one must stay at the rows' padding or the titles would
    // shift off their columns.
    m_row->setContentsMargins(CategoryOverviewRow::padding, 0, CategoryOverviewRow::padding + inset, 0);
}

void OverviewHeader::arrange(const OverviewLayout &layout, int sortKey, bool ascending)
{
    // takeAt() hands over the layout item but not its widget, so both are deleted here. It returns
    // null once the row is empty, which ends the loop.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The hash still points at the buttons just deleted, so it is emptied before the new ones are
    // added.
    m_buttons.clear();
    using View = CategoryOverviewView;
    // The order of these calls is the order of the columns on screen. A sortKey that matches none
    // of them leaves the header without a chevron.
    addSortable(int(SortKey::name), tr("CATEGORY"), layout.name, false, tr("CATEGORY"), View::helpText(SortKey::name),
                sortKey, ascending);
    addSortable(int(SortKey::demand), tr("DEMAND"), layout.ring, false, tr("DEMAND"), View::helpText(SortKey::demand),
                sortKey, ascending);
    addPlain(tr("COMPARED"), layout.compared, tr("Compared"), View::comparedColumnHelp(), false);
    addSortable(int(SortKey::difficulty), tr("DIFFICULTY"), layout.ring, false, tr("DIFFICULTY"),
                View::helpText(SortKey::difficulty), sortKey, ascending);
    addSortable(int(SortKey::downloads), tr("DL/DAY"), layout.money, true, tr("Top 100 Est. Downloads per Day"),
                View::helpText(SortKey::downloads), sortKey, ascending);
    addSortable(int(SortKey::mrr), tr("MRR"), layout.money, true, tr("Top 100 Est. New Revenue per Month"),
                View::helpText(SortKey::mrr), sortKey, ascending);
    addSortable(int(SortKey::subscription), tr("SUBSCRIPTION"), layout.subs, false, tr("SUBSCRIPTION"),
                View::helpText(SortKey::subscription), sortKey, ascending);
    // The one cell that stretches: it takes the width the fixed cells leave, and appsMin is its
    // lower bound.
    addPlain(tr("TOP APPS"), layout.appsMin, tr("Top apps"), View::topAppsColumnHelp(), true);
    // Over the rows' trailing chevron.
    auto *chevron = new QWidget(this);
    chevron->setFixedSize(11, 1);
    m_row->addWidget(chevron);
}

void OverviewHeader::addSortable(int key, const QString &title, int width, bool rightSide, const QString &dotTitle,
                                 const QString &help, int sortKey, bool ascending)
{
    auto *cell = new QWidget(this);
    cell->setFixedWidth(width);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    // The stretch goes before the title for right-aligned columns and after the dot for the
    // others, which pushes the pair to one edge of the fixed-width cell.
    if (rightSide)
        row->addStretch(1);
    auto *button = new OverviewSortButton(title, cell);
    button->setObjectName(QStringLiteral("sort-") + title);
    button->setToolTip(help);
    // A new button starts at State::none, so only the sorted column needs a call.
    if (key == sortKey)
        button->setState(ascending ? OverviewSortButton::State::ascending : OverviewSortButton::State::descending);
    // The key is captured by value because it is a parameter that is gone by the time of the
    // click.
    connect(button, &QAbstractButton::clicked, this, [this, key] { emit sortClicked(key); });
    row->addWidget(button, 0, Qt::AlignVCenter);
    row->addWidget(new InfoDot(dotTitle, help, cell), 0, Qt::AlignVCenter);
    if (!rightSide)
        row->addStretch(1);
    m_buttons.insert(key, button);
    m_row->addWidget(cell);
}

void OverviewHeader::addPlain(const QString &title, int width, const QString &dotTitle, const QString &help,
                              bool stretches)
{
    auto *cell = new QWidget(this);
    if (stretches)
        cell->setMinimumWidth(width);
    else
        cell->setFixedWidth(width);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    row->addWidget(new TextCell(title, titleFont(), PaletteRole::secondary, cell), 0, Qt::AlignVCenter);
    row->addWidget(new InfoDot(dotTitle, help, cell), 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_row->addWidget(cell, stretches ? 1 : 0);
}

void OverviewHeader::paintEvent(QPaintEvent *)
{
    paintBarMaterial(this);
}

} // namespace Velmora::Views
