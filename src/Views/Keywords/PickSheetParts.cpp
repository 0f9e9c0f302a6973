/*
 * Builds the pieces that pick sheets are put together from: the dialog's column, header, footer,
 * small painted controls, placeholders and a list of tickable rows. The builder functions create
 * widgets under a given parent and return pointers for the caller to arrange; the parent owns
 * them. PickList reports clicks through a callback and keeps no selection of its own, so the
 * caller updates its set and hands it back through setItems or setSelected.
 */
#include "Views/Keywords/PickSheetParts.h"

#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SelectableKeywordRow.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include "Views/Kit/SheetFrame.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

void removeLeadingItems(QBoxLayout *layout, int keep)
{
    // Taking index 0 moves the others down, so four items with keep 1 lose the first three and
    // leave the last, such as a trailing stretch.
    while (layout->count() > keep) {
        QLayoutItem *item = layout->takeAt(0);
        // Later: the widget may be delivering the click that changed what is shown.
        if (QWidget *widget = item->widget()) {
            // takeAt leaves the widget a child of its parent, so without this it would stay on
            // screen in its old place until the deferred deletion.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt passes ownership of the item to the caller; deleting a widget's item does not
        // delete the widget.
        delete item;
    }
}

QVBoxLayout *sheetColumn(QDialog *sheet, const QString &title, QSize size)
{
    sheet->setWindowTitle(title);
    sheet->setWindowModality(Qt::WindowModal);
    makeSheet(sheet);
    sheet->setFixedSize(size);
    sheet->setAutoFillBackground(true);
    sheet->setBackgroundRole(QPalette::Window);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

SheetHeader sheetHeader(QWidget *parent, const QString &title, qreal titleSize, const QString &subtitle,
                        qreal subtitleSize)
{
    SheetHeader header;
    header.band = new QWidget(parent);
    header.row = new QHBoxLayout(header.band);
    header.row->setContentsMargins(16, 16, 16, 16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new ThemedLabel(title, titleSize, QFont::Bold, PaletteRole::primary, header.band));
    header.subtitle = new ThemedLabel(subtitle, subtitleSize, QFont::Normal, PaletteRole::secondary, header.band);
    titles->addWidget(header.subtitle);
    header.row->addLayout(titles);
    header.row->addStretch(1);
    return header;
}

PickFooter pickFooter(QDialog *sheet)
{
    PickFooter footer;
    footer.band = new QWidget(sheet);
    footer.row = new QHBoxLayout(footer.band);
    footer.row->setContentsMargins(16, 16, 16, 16);
    footer.row->setSpacing(10);
    footer.row->addStretch(1);
    footer.cancel = new SheetButton(QCoreApplication::translate("PickSheet", "Cancel"), SheetButton::Look::bordered,
                                    PaletteRole::accent, footer.band);
    // A push button inside a dialog is auto-default from the start and would take Enter while
    // focused; switched off, Enter stays with the add button.
    footer.cancel->setAutoDefault(false);
    QObject::connect(footer.cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    footer.row->addWidget(footer.cancel);
    footer.add = new SheetButton(QString(), SheetButton::Look::prominent, PaletteRole::accent, footer.band);
    footer.add->setDefault(true);
    footer.row->addWidget(footer.add);
    return footer;
}

SheetSymbol::SheetSymbol(const QString &symbol, qreal side, ThemeColor colour, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_side(side), m_colour(colour)
{
    // Rounded up so that a fractional side is not clipped: 13.5 gives a 14 by 14 widget with the
    // symbol still drawn at 13.5.
    const int extent = int(std::ceil(side));
    setFixedSize(extent, extent);
}

void SheetSymbol::setColour(ThemeColor colour)
{
    m_colour = colour;
    update();
}

void SheetSymbol::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(p, QRectF(rect()), m_symbol, m_side, m_colour.resolve(palette()));
}

SheetCloseButton::SheetCloseButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Close"));
    setAccessibleName(tr("Close"));
}

QSize SheetCloseButton::sizeHint() const
{
    return QSize(20, 20);
}

// QAbstractButton leaves all drawing to its subclass, so the pressed and focused states have to be
// made visible here.
void SheetCloseButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    QColor ink = Palette::tertiary(pal);
    if (isDown())
        ink = Palette::secondary(pal);
    Symbols::draw(p, QRectF(rect()), QStringLiteral("xmark.circle.fill"), 16, ink);
    if (hasFocus()) {
        p.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.6), 1.5));
        // The pen reaches 0.75 to either side of the outline, so an inset of 1 keeps the whole
        // ring inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

SheetLinkButton::SheetLinkButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setFont(Typography::systemFont(13));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize SheetLinkButton::sizeHint() const
{
    // The extra 4 matches the 2 that paintEvent trims from each end: a title 70.3 wide asks for 71
    // + 4 = 75 and gets 71 to draw in.
    return QSize(int(std::ceil(Typography::textWidth(font(), text()))) + 4, 22);
}

void SheetLinkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    QColor ink = isEnabled() ? Palette::accent(pal) : Palette::tertiary(pal);
    if (isDown())
        ink = Palette::withOpacity(ink, 0.7);
    p.setPen(ink);
    p.setFont(font());
    Typography::drawText(p, QRectF(rect()).adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.5), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

PickList::PickList(std::function<void(const QString &)> onToggle, QWidget *parent)
    : QScrollArea(parent), m_onToggle(std::move(onToggle))
{
    setFrameShape(QFrame::NoFrame);
    // Makes the column follow the width of the viewport, so rows fit the list without horizontal
    // scrolling.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *column = new QWidget(this);
    column->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(column);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The lead has a layout of its own, so row indexes in m_rows start at 0 whether or not a lead
    // is set.
    m_lead = new QVBoxLayout;
    m_lead->setContentsMargins(0, 0, 0, 0);
    m_lead->setSpacing(0);
    outer->addLayout(m_lead);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch stays the last item through every rebuild and takes the spare height, which
    // keeps a short list at the top.
    m_rows->addStretch(1);
    outer->addLayout(m_rows, 1);
    setWidget(column);
    viewport()->setAutoFillBackground(false);
}

void PickList::setItems(const QList<Item> &items, const QSet<QString> &selected)
{
    // Equal items keep their row widgets, so a click that changes only the selection does not
    // replace the row delivering it.
    if (items == m_items) {
        setSelected(selected);
        return;
    }
    // m_items and the row widgets must stay in the same order, because setSelected pairs them by
    // index.
    m_items = items;
    removeLeadingItems(m_rows, 1);
    for (int i = 0; i < items.size(); ++i) {
        const Item &item = items.at(i);
        // Copied for the click handler: item refers into the caller's list, which may be gone when
        // the row is clicked.
        const QString text = item.text;
        std::function<void(const QString &)> toggle = m_onToggle;
        auto *row = new SelectableKeywordRow(text, m_detailSymbol, item.detail, item.detailHelp,
                                             selected.contains(text), [toggle, text] { toggle(text); }, widget());
        m_rows->insertWidget(i, row);
    }
}

void PickList::setLead(QWidget *lead)
{
    // A second call adds its widget below the first instead of replacing it.
    lead->setParent(widget());
    m_lead->addWidget(lead);
}

void PickList::setSelected(const QSet<QString> &selected)
{
    const QList<SelectableKeywordRow *> shown = rows();
    // The rows come from the layout and the phrases from m_items, so the loop stops at the shorter
    // of the two.
    for (int i = 0; i < shown.size() && i < m_items.size(); ++i)
        shown.at(i)->setSelected(selected.contains(m_items.at(i).text));
}

QList<SelectableKeywordRow *> PickList::rows() const
{
    QList<SelectableKeywordRow *> shown;
    for (int i = 0; i < m_rows->count(); ++i) {
        // The trailing stretch has no widget, so the cast gives null and it is passed over. Rows
        // taken out by a rebuild have left the layout and do not appear either, even before they
        // are deleted.
        if (auto *row = qobject_cast<SelectableKeywordRow *>(m_rows->itemAt(i)->widget()))
            shown.append(row);
    }
    return shown;
}

// The spinner wins over a symbol when both are given; with neither, the column begins with its
// first line of text.
QWidget *centredPlaceholder(const std::optional<QString> &symbol, qreal symbolSide, int spacing,
                            const QList<PlaceholderLine> &lines, QWidget *parent, bool spinner)
{
    auto *area = new QWidget(parent);
    auto *column = new QVBoxLayout(area);
    column->setSpacing(spacing);
    column->addStretch(1);
    if (spinner)
        column->addWidget(new MiniSpinner(area, 18), 0, Qt::AlignHCenter);
    else if (symbol)
        column->addWidget(new SheetSymbol(*symbol, symbolSide, PaletteRole::tertiary, area), 0, Qt::AlignHCenter);
    for (const PlaceholderLine &line : lines) {
        auto *label = new ThemedLabel(line.text, line.size, line.weight, line.colour, area);
        if (line.maxWidth > 0) {
            // Centred lines of at most maxWidth, as tall as the wrapped text needs.
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignHCenter);
            // With maxWidth 320, a text 200.4 wide gets 201 + 2 = 203 and stays on one line, while
            // one 500 wide gets 320 and wraps.
            const int width = std::min(line.maxWidth, int(std::ceil(Typography::textWidth(label->font(), line.text))) + 2);
            label->setFixedWidth(width);
            // The height of a wrapped label depends on its width, so it can be asked for only once
            // the width is settled.
            label->setMinimumHeight(label->heightForWidth(width));
        }
        column->addWidget(label, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return area;
}

} // namespace Velmora::Views
