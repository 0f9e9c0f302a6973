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
    if (m_value < 0 && !m_valueText)
        return Palette::secondary(pal);
    const QColor text = Palette::readableText(m_color.resolve(pal), pal);
    if (!m_backdrop)
        return text;
    return Palette::readableOn(text, Palette::over(m_backdrop->resolve(pal), pal.color(QPalette::Window)));
}

qreal RingGauge::lineWidth(qreal size)
{
    return std::max(0.11 * size, 2.5);
}

qreal RingGauge::fillFraction(int value)
{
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

RingGauge::Look RingGauge::look() const
{
    const QPalette &pal = palette();
    const QColor colour = m_color.resolve(pal);
    Look look;
    look.pixelRatio = devicePixelRatioF();
    look.fraction = m_fraction->value();
    look.track = Palette::track(pal).rgba();
    look.colour = colour.rgba();
    // The figure's colour follows the backdrop too, which a palette change moves.
    look.textColour = figureColour().rgba();
    look.text = centreText(m_value, m_valueText);
    return look;
}

void RingGauge::drawLook(QPainter &p, const Look &look) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = lineWidth(m_size);
    const QRectF frame(0, 0, m_size, m_size);
    const QRectF ring = frame.adjusted(w / 2, w / 2, -w / 2, -w / 2);

    p.setPen(QPen(QColor::fromRgba(look.track), w, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);

    if (look.fraction > 0) {
        p.setPen(QPen(QColor::fromRgba(look.colour), w, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles counter-clockwise from three o'clock, in sixteenths.
        p.drawArc(ring, 90 * 16, -qRound(look.fraction * 360 * 16));
    }
}

void RingGauge::drawFigure(QPainter &p, const Look &look) const
{
    const qreal w = lineWidth(m_size);
    const QRectF frame(0, 0, m_size, m_size);
    const qreal inner = m_size - 2 * (w + 1);
    QFont font = Typography::systemFont(0.36 * m_size, QFont::Bold);
    font = Typography::fitted(font, look.text, inner, 0.6, true);
    p.setFont(font);
    p.setPen(QColor::fromRgba(look.textColour));
    Typography::drawText(p, frame, Qt::AlignCenter, look.text, true);
}

void RingGauge::paintEvent(QPaintEvent *)
{
    const Look current = look();
    if (m_picture.isNull() || !(m_pictureLook == current)) {
        const QSize pixels = (QSizeF(size()) * current.pixelRatio).toSize();
        m_picture = QPixmap(pixels);
        m_picture.setDevicePixelRatio(current.pixelRatio);
        m_picture.fill(Qt::transparent);
        QPainter painter(&m_picture);
        drawLook(painter, current);
        m_pictureLook = current;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
    // The figure is text, drawn each time: what reads the text a widget paints (a screen reader's
    // view, the screen audit) finds it, and a glyph costs little beside the ring.
    drawFigure(p, current);
}

} // namespace Velmora::Views
