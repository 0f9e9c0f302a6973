/*
 * Lays out one ad group as a row and turns what the user does there into proposals for the
 * campaign store. The bid field, the status button and the context menu each build an ASAChange
 * from m_group and pass it to propose. m_group is a copy taken at construction and not rewritten
 * here, so edits are compared with the values the row was built from. Choosing goes outward
 * through the onSelect callback, and the highlight changes when setSelected is called.
 */
#include "Views/SearchAds/AdGroupRow.h"

#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAChange.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetButton.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/SearchAds/MoneyField.h"
#include "Views/SearchAds/StatusPill.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace Velmora::Views {

using SearchAds::ASAChange;

namespace {
// A chosen group's row is tinted in the accent at this opacity.
constexpr qreal chosenTint = 0.06;
} // namespace

AdGroupRow::AdGroupRow(SearchAds::ASACampaignStore &store, const SearchAds::ASAAdGroup &group, bool isSelected,
                       std::function<void()> onSelect, QWidget *parent)
    : QWidget(parent), m_store(store), m_group(group), m_isSelected(isSelected), m_onSelect(std::move(onSelect)),
      m_chevron(new QLabel(this))
{
    setFixedHeight(42);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    auto *choice = new QHBoxLayout;
    choice->setSpacing(9);
    choice->addWidget(m_chevron);
    QLabel *name = adsLabel(group.name, Typography::systemFont(12.5, QFont::Medium), Palette::primary(palette()), this);
    choice->addWidget(name);
    choice->addWidget(new StatusPill(group.status, this));
    row->addLayout(choice);
    row->addStretch(1);
    // A bid within 0.001 of the group's own proposes nothing: against 1.50, an entry of 1.5005
    // returns early while 1.51 goes on.
    m_bid = new MoneyField(tr("default bid"), group.defaultBidAmount, group.currency, [this](double bid) {
        if (std::abs(bid - m_group.defaultBidAmount) <= 0.001)
            return;
        // The empty third argument leaves the status out of the change; toggleStatus does the
        // reverse and leaves out the bid.
        m_store.propose(ASAChange::updateAdGroup(m_group, bid, std::nullopt).change);
    }, this);
    row->addWidget(m_bid);
    m_status = new SheetButton(toggleTitle(group.status), SheetButton::Look::bordered, PaletteRole::accent, this);
    m_status->setFlat(true);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    m_status->setAutoDefault(false);
    m_status->setLabelFont(Typography::systemFont(11, QFont::Medium));
    // The button is told the tint painted beneath it, or none. It must match what paintEvent
    // fills, so setSelected updates both.
    m_status->setRowTint(m_isSelected ? std::optional(chosenTint) : std::nullopt);
    connect(m_status, &QPushButton::clicked, this, &AdGroupRow::toggleStatus);
    row->addWidget(m_status);
    refreshChevron();
}

AdGroupRow::~AdGroupRow() = default;

void AdGroupRow::setSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    m_status->setRowTint(selected ? std::optional(chosenTint) : std::nullopt);
    refreshChevron();
    // The tint is painted by paintEvent from m_isSelected, so the row itself needs a repaint
    // besides the chevron and button.
    update();
}

void AdGroupRow::refreshChevron()
{
    const qreal dpr = devicePixelRatioF();
    QPixmap chevron = QPixmap::fromImage(Symbols::image(
        m_isSelected ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 10, Palette::secondary(palette()), dpr));
    // The image is rendered for the screen's pixel ratio; marking the pixmap with that ratio keeps
    // it at its logical size instead of enlarged.
    chevron.setDevicePixelRatio(dpr);
    m_chevron->setPixmap(chevron);
}

void AdGroupRow::choose()
{
    // An empty std::function throws when called, so a row built without a callback ignores the
    // choice.
    if (m_onSelect)
        m_onSelect();
}

void AdGroupRow::toggleStatus()
{
    const QString status = toggledStatus(m_group.status);
    // A status that toggledStatus hands back unchanged has nothing to switch to, so no proposal is
    // made.
    if (status == m_group.status)
        return;
    m_store.propose(ASAChange::updateAdGroup(m_group, std::nullopt, status).change);
}

void AdGroupRow::deleteGroup()
{
    m_store.propose(ASAChange::deleteAdGroup(m_group));
}

void AdGroupRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_isSelected)
        painter.fillRect(rect(), Palette::withOpacity(Palette::accent(palette()), chosenTint));
    // A hairline along the bottom edge: with the fixed height of 42 it covers 41.5 to 42, one
    // device pixel on a 2x screen.
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(palette()));
}

void AdGroupRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The choosing area: everything left of the bid field.
    if (event->button() == Qt::LeftButton && event->position().x() < m_bid->x())
        choose();
    QWidget::mouseReleaseEvent(event);
}

void AdGroupRow::contextMenuEvent(QContextMenuEvent *event)
{
    // exec blocks until the menu closes and returns null when it is dismissed, which does not
    // equal remove, so nothing is deleted.
    QMenu menu(this);
    QAction *remove = menu.addAction(tr("Delete Ad Group"));
    if (menu.exec(event->globalPos()) == remove)
        deleteGroup();
}

} // namespace Velmora::Views
