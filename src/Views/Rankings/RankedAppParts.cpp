/*
 * Implements small custom-painted widgets and two helpers for building sheets. The widgets hold
 * plain values and resolve their palette colours at paint time, so they follow the palette in
 * force when they are drawn. Setters that change the measured size also call updateGeometry(),
 * while purely visual ones only ask for a repaint. Text is measured and drawn with the same font
 * and digit setting, which keeps size hints and painting in agreement.
 */
#include "Views/Rankings/RankedAppParts.h"

#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace Velmora::Views {

TextCell::TextCell(const QString &text, const QFont &font, ThemeColor color, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(font), m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextCell::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void TextCell::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

void TextCell::setTabular(bool tabular)
{
    // Equal-width digits change the measured width as well as the look, so the layout has to ask
    // for the size again.
    m_tabular = tabular;
    updateGeometry();
    update();
}

void TextCell::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize TextCell::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // Rounded up so a fractional width does not force an ellipsis: a text 41.2 wide asks for 42.
    return QSize(int(std::ceil(Typography::textWidth(m_font, m_text, m_tabular))), int(std::ceil(metrics.height())));
}

QSize TextCell::minimumSizeHint() const
{
    // A zero minimum width lets a layout squeeze the cell below its text; paintEvent() then
    // shortens what is drawn.
    return QSize(0, sizeHint().height());
}

void TextCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(m_color.resolveText(palette()));
    const qreal full = Typography::textWidth(m_font, m_text, m_tabular);
    const QString shown = full <= width() ? m_text : Typography::elided(m_font, m_text, width());
    Typography::drawText(p, QRectF(rect()), int(m_alignment), shown, m_tabular);
}

SymbolGlyph::SymbolGlyph(const QString &symbol, qreal side, ThemeColor color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_side(side), m_color(color)
{
    setFixedSize(sizeHint());
}

QSize SymbolGlyph::sizeHint() const
{
    // One pixel of room on each side of the symbol: a side of 13 gives a 15 by 15 frame.
    const int side = int(std::ceil(m_side)) + 2;
    return QSize(side, side);
}

void SymbolGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(p, QRectF(rect()), m_symbol, m_side, m_color.resolve(palette()));
}

SymbolButton::SymbolButton(const QString &symbol, qreal side, ThemeColor color, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_side(side), m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void SymbolButton::setOpacity(qreal opacity)
{
    // Owners may set the same opacity on every hover or status change; only a real change
    // repaints.
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

QSize SymbolButton::sizeHint() const
{
    // Wider than a glyph's frame, which leaves room for the focus ring: a side of 13 gives 19 by
    // 19.
    const int side = int(std::ceil(m_side)) + 6;
    return QSize(side, side);
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    QColor ink = m_color.resolve(pal);
    if (isDown())
        ink = Palette::primary(pal);
    // Keyboard focus overrides the owner's dimming, so a button faded until hover is fully visible
    // when reached with Tab.
    p.setOpacity(hasFocus() ? 1.0 : m_opacity);
    Symbols::draw(p, QRectF(rect()), m_symbol, m_side, ink);
    if (hasFocus()) {
        p.setOpacity(1.0);
        p.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

CapsuleLabel::CapsuleLabel(const QString &text, const QFont &font, ThemeColor textColor, ThemeColor fill,
                           int horizontalPadding, int verticalPadding, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_textColor(textColor)
    , m_fill(fill)
    , m_horizontalPadding(horizontalPadding)
    , m_verticalPadding(verticalPadding)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    // Resizes the capsule itself for owners that place it without a layout.
    adjustSize();
    update();
}

QSize CapsuleLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // Padding counts on both sides: with 7 and 2 the capsule is 14 wider and 4 taller than its
    // text.
    const qreal width = Typography::textWidth(m_font, m_text, true) + 2 * m_horizontalPadding;
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.height())) + 2 * m_verticalPadding);
}

void CapsuleLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles.
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    const QColor text = m_textColor.resolve(palette());
    const QColor fill = m_fill.resolve(palette());
    // The comparison is exact: only pure white text gets the fill adapted for white labels, any
    // other colour keeps the fill as given.
    p.fillPath(capsule, text == QColor(Qt::white) ? Palette::fillForWhiteLabel(fill) : fill);
    p.setFont(m_font);
    p.setPen(text);
    Typography::drawText(p, area, Qt::AlignCenter, m_text, true);
}

// Only builds the button; the caller connects its click. The accessible name is set because the
// button has no text for a screen reader to read.
SymbolButton *sheetCloseButton(QWidget *parent)
{
    auto *close = new SymbolButton(QStringLiteral("xmark.circle.fill"), 16, PaletteRole::tertiary, parent);
    close->setToolTip(QObject::tr("Close"));
    close->setAccessibleName(QObject::tr("Close"));
    return close;
}

// The dialog must not have a layout yet, since a widget takes only one. Call this before showing
// it, as a change of modality has no effect on a window that is already visible.
QVBoxLayout *researchSheetColumn(QDialog *sheet, const QString &title, int width, int height)
{
    sheet->setWindowTitle(title);
    sheet->setWindowModality(Qt::WindowModal);
    makeSheet(sheet);
    sheet->setFixedSize(width, height);
    sheet->setAutoFillBackground(true);
    sheet->setBackgroundRole(QPalette::Window);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace Velmora::Views
