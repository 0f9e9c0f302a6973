/*
 * Paints a rounded track with a coloured fill, after an optional number. The number is read
 * straight from the stored value, while the fill follows an AnimatedValue that holds the value as
 * a fraction and asks for a repaint as it moves. After setValue the number therefore changes at
 * once and the fill glides after it. Size hints and painting both rely on numberWidth for where
 * the bar starts.
 */
#include "Views/Kit/MetricBar.h"

#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/ScoreBands.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal barHeight = 6;
constexpr qreal spacing = 8;
constexpr qreal numberCell = 27;

qreal clampedFraction(int value)
{
    // Pins out-of-range input: 120 gives 1, and -1 gives 0 just like a real 0. Callers that must
    // tell those two apart look at the sign of the raw value.
    return std::clamp(value / 100.0, 0.0, 1.0);
}

} // namespace

MetricBar::MetricBar(int value, ThemeColor color, std::optional<qreal> barWidth, bool showsValue, QWidget *parent)
    : QWidget(parent), m_value(value), m_color(color), m_barWidth(barWidth), m_showsValue(showsValue),
      m_fraction(new AnimatedValue(clampedFraction(value), this, [this] { update(); }))
{
    // A given bar width fixes the widget's width; without one the bar stretches with the layout.
    setSizePolicy(barWidth ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

MetricBar *MetricBar::demand(int value, QWidget *parent)
{
    return new MetricBar(value, ScoreBands::demand(value), 70, true, parent);
}

MetricBar *MetricBar::difficulty(int value, QWidget *parent)
{
    return new MetricBar(value, ScoreBands::difficulty(value), 70, true, parent);
}

MetricBar *MetricBar::popularity(int value, QWidget *parent)
{
    return new MetricBar(value, ScoreBands::popularity(value), 70, true, parent);
}

void MetricBar::setValue(int value)
{
    m_value = value;
    m_fraction->animateTo(clampedFraction(value), 450);
    // Needed besides the animation: going from 100 to 120 leaves the fraction at 1, so animateTo
    // returns without a callback, yet the number has to be redrawn.
    update();
}

qreal MetricBar::fillWidth(int value, qreal barWidth)
{
    // In a bar 70 wide, 50 fills 35, while 3 would fill 2.1 and is raised to 6.
    const qreal minimum = value >= 0 ? 6.0 : 0.0;
    return std::max(minimum, barWidth * clampedFraction(value));
}

QString MetricBar::valueText(int value)
{
    return value < 0 ? QStringLiteral("—") : QString::number(value);
}

qreal MetricBar::numberWidth() const
{
    if (!m_showsValue)
        return 0;
    // The number is never truncated: a wide one pushes the bar along.
    const QFont font = Typography::systemFont(13, QFont::Medium);
    // Numbers up to 27 wide share one cell, so their bars all start at 27 + 8 = 35.
    return std::max(numberCell, Typography::textWidth(font, valueText(m_value), true)) + spacing;
}

QSize MetricBar::sizeHint() const
{
    return QSize(qCeil(numberWidth() + m_barWidth.value_or(70)), 16);
}

QSize MetricBar::minimumSizeHint() const
{
    return QSize(qCeil(numberWidth() + m_barWidth.value_or(12)), 16);
}

void MetricBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const qreal number = numberWidth();
    if (m_showsValue) {
        p.setFont(Typography::systemFont(13, QFont::Medium));
        p.setPen(m_value < 0 ? Palette::secondary(pal) : Palette::primary(pal));
        Typography::drawText(p, QRectF(0, 0, number - spacing, height()), Qt::AlignLeft | Qt::AlignVCenter,
                             valueText(m_value), true);
    }
    const qreal w = m_barWidth.value_or(width() - number);
    const QRectF bar(number, (height() - barHeight) / 2, w, barHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::track(pal));
    p.drawRoundedRect(bar, barHeight / 2, barHeight / 2);
    // The same rule as fillWidth, applied to the animated fraction. The stub is as wide as the bar
    // is high, so it shows as a round dot.
    const qreal minimum = m_value >= 0 ? 6.0 : 0.0;
    const qreal fill = std::max(minimum, w * m_fraction->value());
    if (fill > 0) {
        p.setBrush(m_color.resolve(pal));
        p.drawRoundedRect(QRectF(bar.left(), bar.top(), fill, barHeight), barHeight / 2, barHeight / 2);
    }
}

} // namespace Velmora::Views
