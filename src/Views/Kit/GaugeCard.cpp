/*
 * Draws a rounded tile that holds a child RingGauge on the left and paints a label, with an
 * optional caption below it, on the right. gaugeSize and padding feed the size hints, the gauge's
 * position in resizeEvent and the start of the text in paintEvent, so these agree in both
 * variants. setValue hands the figure to the gauge and keeps the caption for the card's own
 * painting.
 */
#include "Views/Kit/GaugeCard.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {

GaugeCard::GaugeCard(const QString &label, ThemeColor color, int value, std::optional<QString> valueText,
                     std::optional<QString> caption, bool compact, QWidget *parent)
    : QWidget(parent), m_label(label), m_color(color), m_caption(std::move(caption)), m_compact(compact),
      m_gauge(new RingGauge(value, color, gaugeSize(compact), std::move(valueText), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Names the same track fill that paintEvent lays under the gauge.
    m_gauge->setBackdrop(PaletteRole::track);
}

QColor GaugeCard::cardColour(const QPalette &palette)
{
    // The blended colour is what readableOn gets for the caption, so its contrast is judged
    // against the fill as it appears over the window.
    return Palette::over(Palette::track(palette), palette.color(QPalette::Window));
}

void GaugeCard::setValue(int value, std::optional<QString> valueText, std::optional<QString> caption)
{
    m_gauge->setValue(value);
    m_gauge->setValueText(std::move(valueText));
    // Passing no caption removes the old one, and the label is then centred alone. The size hints
    // do not depend on the caption, so a repaint is enough.
    m_caption = std::move(caption);
    update();
}

QSize GaugeCard::sizeHint() const
{
    const qreal pad = padding(m_compact);
    // 120 is the room for text: the regular card asks for 28 + 48 + 10 + 120 = 206 by 76, the
    // compact one for 20 + 38 + 8 + 120 = 186 by 58.
    return QSize(qCeil(2 * pad + gaugeSize(m_compact) + (m_compact ? 8 : 10) + 120), qCeil(2 * pad + gaugeSize(m_compact)));
}

QSize GaugeCard::minimumSizeHint() const
{
    const qreal pad = padding(m_compact);
    // At this minimum, 116 or 98 wide, the gap beside the gauge comes out of the 40, which leaves
    // 30 or 32 for text.
    return QSize(qCeil(2 * pad + gaugeSize(m_compact) + 40), qCeil(2 * pad + gaugeSize(m_compact)));
}

void GaugeCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const qreal pad = padding(m_compact);
    m_gauge->move(int(pad), int((height() - gaugeSize(m_compact)) / 2));
}

void GaugeCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::track(pal));
    p.drawRoundedRect(QRectF(rect()), 12, 12);

    const qreal pad = padding(m_compact);
    const qreal x = pad + gaugeSize(m_compact) + (m_compact ? 8 : 10);
    const qreal available = width() - pad - x;
    QFont labelFont = Typography::systemFont(m_compact ? 9 : 10, QFont::DemiBold);
    const QString label = m_label.toUpper();
    // The bundled face runs wider than the one these sizes were chosen for: the label may shrink to
    // 0.7 (not 0.8) before it is cut, so "OPPORTUNITY" fits a fifth of the keyword detail's row.
    labelFont = Typography::fitted(labelFont, label, available, labelMinimumScale);
    QFont captionFont = Typography::systemFont(m_compact ? 10 : 12, QFont::DemiBold);
    if (m_caption)
        captionFont = Typography::fitted(captionFont, *m_caption, available, 0.8);
    const qreal labelHeight = QFontMetricsF(labelFont).height();
    // The 2 is the gap above the caption. It counts towards the centred block here and is taken
    // off again for the caption's own rectangle.
    const qreal captionHeight = m_caption ? QFontMetricsF(captionFont).height() + 2 : 0;
    qreal y = (height() - labelHeight - captionHeight) / 2;
    p.setFont(labelFont);
    p.setPen(Palette::secondary(pal));
    p.drawText(QRectF(x, y, available, labelHeight), Qt::AlignLeft | Qt::AlignVCenter,
               Typography::elided(labelFont, label, available));
    if (m_caption) {
        y += labelHeight + 2;
        p.setFont(captionFont);
        p.setPen(Palette::readableOn(m_color.resolve(pal), cardColour(pal)));
        p.drawText(QRectF(x, y, available, captionHeight - 2), Qt::AlignLeft | Qt::AlignVCenter,
                   Typography::elided(captionFont, *m_caption, available));
    }
}

} // namespace Velmora::Views
