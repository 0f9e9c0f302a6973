/*
 * Colours labels, shapes and symbols from theme colours that are resolved late, so they follow the
 * palette. The shape and the symbol resolve theirs inside paintEvent and hold no colour of their
 * own. The label leaves drawing to QLabel, so it has to write the resolved colour into its own
 * palette and do so again when the inherited one changes.
 */
#include "Views/Tour/TourWidgets.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/ThemeBinding.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace Velmora::Views {

TintedLabel::TintedLabel(const QString &text, const QFont &font, ThemeColor colour, QWidget *parent, qreal opacity)
    : QLabel(text, parent)
    , m_colour(colour)
    , m_opacity(opacity)
{
    setFont(font);
    applyColour();
}

void TintedLabel::setColour(ThemeColor colour, qreal opacity)
{
    m_colour = colour;
    m_opacity = opacity;
    applyColour();
}

QColor TintedLabel::resolvedColour() const
{
    // Against what the label inherits: its own palette holds the colour it set last, from which a
    // text role would resolve to itself and never follow a change of appearance.
    const QPalette base = inheritedPalette(this);
    const QColor colour = Palette::withOpacity(m_colour.resolve(base), m_opacity);
    return m_colour.isFixed() ? colour : Palette::readableText(colour, base);
}

void TintedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // applyColour sets the palette and so brings another PaletteChange here. The comparison ends
    // that loop: once the stored colour equals the resolved one, nothing more is set.
    if (event->type() == QEvent::PaletteChange && palette().color(QPalette::WindowText) != resolvedColour())
        applyColour();
}

void TintedLabel::applyColour()
{
    QPalette pal = palette();
    const QColor colour = resolvedColour();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    setPalette(pal);
}

void wrapAt(QLabel *label, int width)
{
    // Wrapping must be on before the height is measured, or only unwrapped lines would count. The
    // height is measured once, so a later change of text or font needs another call.
    label->setWordWrap(true);
    label->setFixedWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
}

FilledShape::FilledShape(Style style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
}

void FilledShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const auto shape = [&](qreal inset) {
        const QRectF r = box.adjusted(inset, inset, -inset, -inset);
        // A capsule takes half of the inset height. A fixed radius shrinks with the inset to keep
        // the curves parallel, 8 becoming 7 at inset 1, and stops at 0.
        const qreal radius = m_style.radius < 0 ? r.height() / 2 : std::max<qreal>(0, m_style.radius - inset);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        return path;
    };
    if (isFilled())
        p.fillPath(shape(0), Palette::withOpacity(m_style.fill.resolve(palette()), m_style.fillOpacity));
    if (isOutlined()) {
        p.setPen(QPen(Palette::withOpacity(m_style.stroke.resolve(palette()), m_style.strokeOpacity),
                      m_style.strokeWidth));
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path, so moving the path in by half the stroke width puts the line's
        // outer edge on the widget's edge.
        p.drawPath(shape(m_style.strokeWidth / 2));
    }
}

SymbolMark::SymbolMark(const QString &symbol, qreal side, ThemeColor colour, QWidget *parent, qreal boxWidth)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_side(side)
    , m_colour(colour)
{
    // Rounded up so that a fractional side is not cut off: side 12.5 with boxWidth 20 gives 20 by
    // 13.
    setFixedSize(qCeil(std::max(side, boxWidth)), qCeil(side));
}

void SymbolMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(p, QRectF(rect()), m_symbol, m_side, m_colour.resolve(palette()));
}

} // namespace Velmora::Views
