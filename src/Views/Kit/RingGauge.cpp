/*
 * Draws a circular gauge with a figure in its middle. The ring is painted into a pixmap kept
 * between paints and redrawn only when the values collected by ring() change; the figure is
 * painted anew each time. The setters store their value and ask for a repaint, and the fill
 * fraction runs through an AnimatedValue whose callback does the same, so the ring moves while the
 * number changes at once.
 */
#include "Views/Kit/RingGauge.h"

#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/ScoreBands.h"
#include "Views/Kit/Typography.h"

#include <QPainter>
#include <QPainterPath>

namespace Velmora::Views {

RingGauge::RingGauge(int value, ThemeColor color, qreal size, std::optional<QString> valueText, QWidget *parent)
    : QWidget(parent), m_value(value), m_color(color), m_size(size), m_valueText(std::move(valueText)),
      m_fraction(new AnimatedValue(fillFraction(value), this, [this] { update(); }))
{
    setFixedSize(sizeHint());
}

// The band colour is chosen once, from this first value. setValue() does not touch it, so a caller
// that changes the value must also call setColor() where the band may change.
RingGauge *RingGauge::demand(int value, qreal size, QWidget *parent)
{
    return new RingGauge(value, ScoreBands::demand(value), size, std::nullopt, parent);
}

RingGauge *RingGauge::difficulty(int value, qreal size, QWidget *parent)
{
    return new RingGauge(value, ScoreBands::difficulty(value), size, std::nullopt, parent);
}

RingGauge *RingGauge::popularity(int value, qreal size, QWidget *parent)
{
    return new RingGauge(value, ScoreBands::popularity(value), size, std::nullopt, parent);
}

void RingGauge::setValue(int value)
{
    m_value = value;
    m_fraction->animateTo(fillFraction(value), 450);
    // The figure can change while the fraction does not, as from 100 to 120, so the repaint is
    // asked for here too.
    update();
}

void RingGauge::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

void RingGauge::setValueText(std::optional<QString> text)
{
    m_valueText = std::move(text);
    update();
}

void RingGauge::setBackdrop(ThemeColor fill)
{
    m_backdrop = fill;
    update();
}

QColor RingGauge::figureColour() const
{
    const QPalette &pal = palette();
    // Only the dash for a missing value is faint; a text given by the caller keeps the gauge's
    // colour even when the value is negative.
    if (m_value < 0 && !m_valueText)
        return Palette::secondary(pal);
    const QColor text = Palette::readableText(m_color.resolve(pal), pal);
    if (!m_backdrop)
        return text;
    // The backdrop may be translucent, so it is first laid over the window to get the opaque
    // colour that a ratio needs.
    return Palette::readableOn(text, Palette::over(m_backdrop->resolve(pal), pal.color(QPalette::Window)));
}

qreal RingGauge::lineWidth(qreal size)
{
    // A gauge of 44 gets a line of 4.84; one of 20 would get 2.2 and is held at 2.5.
    return std::max(0.11 * size, 2.5);
}

qreal RingGauge::fillFraction(int value)
{
    // The ring is capped but the figure is not: 130 fills the circle and still reads "130". A
    // negative value leaves it empty.
    return value < 0 ? 0.0 : std::min(value / 100.0, 1.0);
}

QString RingGauge::centreText(int value, const std::optional<QString> &valueText)
{
    if (valueText)
        return *valueText;
    return value < 0 ? QStringLiteral("—") : QString::number(value);
}

QSize RingGauge::sizeHint() const
{
    return QSize(qCeil(m_size), qCeil(m_size));
}

// Holds the inputs of drawRing() that can change. Anything new that the ring depends on must be
// added here and to the comparison, or an outdated picture would stay on screen.
RingGauge::Ring RingGauge::ring() const
{
    const QPalette &pal = palette();
    Ring ring;
    ring.pixelRatio = devicePixelRatioF();
    ring.fraction = m_fraction->value();
    ring.track = Palette::track(pal).rgba();
    ring.colour = m_color.resolve(pal).rgba();
    return ring;
}

void RingGauge::drawRing(QPainter &p, const Ring &ring) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = lineWidth(m_size);
    const QRectF frame(0, 0, m_size, m_size);
    // The pen straddles its path, so half the line width is taken off each side to keep the outer
    // edge inside the widget.
    const QRectF circle = frame.adjusted(w / 2, w / 2, -w / 2, -w / 2);

    p.setPen(QPen(QColor::fromRgba(ring.track), w, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(circle);

    // The arc starts at twelve o'clock, and the negative span runs it clockwise: a fraction of
    // 0.25 gives -1440, a quarter turn.
    if (ring.fraction > 0) {
        p.setPen(QPen(QColor::fromRgba(ring.colour), w, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles counter-clockwise from three o'clock, in sixteenths.
        p.drawArc(circle, 90 * 16, -qRound(ring.fraction * 360 * 16));
    }
}

void RingGauge::drawFigure(QPainter &p) const
{
    const qreal w = lineWidth(m_size);
    const QRectF frame(0, 0, m_size, m_size);
    // The room inside the ring with one unit clear on each side: for a size of 44, 44 - 2 * 5.84 =
    // 32.32.
    const qreal inner = m_size - 2 * (w + 1);
    const QString text = shownText();
    QFont font = Typography::systemFont(0.36 * m_size, QFont::Bold);
    font = Typography::fitted(font, text, inner, 0.6, true);
    p.setFont(font);
    p.setPen(figureColour());
    Typography::drawText(p, frame, Qt::AlignCenter, text, true);
}

void RingGauge::paintEvent(QPaintEvent *)
{
    const Ring current = ring();
    if (m_picture.isNull() || !(m_pictureRing == current)) {
        // Measured in device pixels, so the ring is sharp on a scaled screen: 44 at a ratio of 1.5
        // makes 66.
        const QSize pixels = (QSizeF(size()) * current.pixelRatio).toSize();
        m_picture = QPixmap(pixels);
        // Set before the painter is opened, so that drawRing() can work in the widget's own units.
        m_picture.setDevicePixelRatio(current.pixelRatio);
        // A new QPixmap holds undefined pixels, so it must be cleared before the ring is drawn.
        m_picture.fill(Qt::transparent);
        QPainter painter(&m_picture);
        drawRing(painter, current);
        m_pictureRing = current;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
    // The figure is text, drawn each time: what reads the text a widget paints (a screen reader's
    // view, the screen audit) finds it, and a glyph costs little beside the ring.
    drawFigure(p);
}

} // namespace Velmora::Views
