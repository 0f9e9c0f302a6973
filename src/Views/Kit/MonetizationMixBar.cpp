/*
 * Shows how many apps use each business model, as a bar of coloured segments over a legend.
 * segments() turns the raw list into counts, colours and legend texts on each paint, and both rows
 * are drawn from that one result, so they agree in order and colour. An AnimatedValue scales the
 * segment widths when the models change; the legend is drawn at full size throughout.
 */
#include "Views/Kit/MonetizationMixBar.h"

#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal barHeight = 10;
constexpr qreal stackSpacing = 8;
constexpr qreal legendHeight = 14;

PaletteRole modelColor(BusinessModel model)
{
    switch (model) {
    case BusinessModel::subscription: return PaletteRole::accent;
    case BusinessModel::freemium: return PaletteRole::fair;
    case BusinessModel::paid: return PaletteRole::attention;
    case BusinessModel::free: return PaletteRole::good;
    }
    // Reached only by a value outside the enum.
    return PaletteRole::good;
}

} // namespace

MonetizationMixBar::MonetizationMixBar(QList<BusinessModel> models, QWidget *parent)
    : QWidget(parent), m_models(std::move(models)), m_reveal(new AnimatedValue(1, this, [this] { update(); }))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(qCeil(barHeight + stackSpacing + legendHeight));
}

void MonetizationMixBar::setModels(QList<BusinessModel> models)
{
    m_models = std::move(models);
    // Rewinds first, because the reveal normally rests at 1 and animateTo(1) would then return
    // without doing anything. With motion disabled, animateTo lands on 1 at once and the bar
    // appears whole.
    m_reveal->setImmediately(0);
    m_reveal->animateTo(1, 450);
    update();
}

QList<MonetizationMixBar::Segment> MonetizationMixBar::segments(const QList<BusinessModel> &models)
{
    QList<Segment> out;
    for (BusinessModel model :
         {BusinessModel::subscription, BusinessModel::freemium, BusinessModel::paid, BusinessModel::free}) {
        const int count = int(models.count(model));
        // Models without apps are left out, so they take neither a segment nor a legend entry.
        if (count < 1)
            continue;
        out.append({model, count, modelColor(model),
                    QString::number(count) + QLatin1Char(' ') + businessModelRawValue(model).toLower()});
    }
    return out;
}

qreal MonetizationMixBar::segmentWidth(int count, int total, qreal width)
{
    // The 2 taken off is the gap paintEvent adds after a segment: at width 320, 3 of 4 apps give
    // 238 and 1 of 4 gives 78, and with two gaps that makes 320. A share of 1 in 100 would give
    // 1.2 and is raised to 8.
    return std::max(count * width / std::max(total, 1) - 2, 8.0);
}

QSize MonetizationMixBar::sizeHint() const
{
    return QSize(320, height());
}

void MonetizationMixBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QList<Segment> parts = segments(m_models);
    const int total = int(m_models.size());
    const qreal reveal = m_reveal->value();
    qreal x = 0;
    p.setPen(Qt::NoPen);
    for (const Segment &segment : parts) {
        const qreal w = segmentWidth(segment.count, total, width()) * reveal;
        p.setBrush(Palette::color(segment.color, pal));
        p.drawRoundedRect(QRectF(x, 0, w, barHeight), 3, 3);
        // Advances by the scaled width, so later segments slide right as earlier ones grow.
        x += w + 2;
    }
    const QFont font = Typography::systemFont(10.5, QFont::Medium);
    p.setFont(font);
    x = 0;
    const qreal y = barHeight + stackSpacing;
    for (const Segment &segment : parts) {
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::color(segment.color, pal));
        p.drawEllipse(QRectF(x, y + (legendHeight - 7) / 2, 7, 7));
        x += 7 + 4;
        const qreal w = Typography::textWidth(font, segment.legend);
        p.setPen(Palette::secondary(pal));
        p.drawText(QRectF(x, y, w + 1, legendHeight), Qt::AlignLeft | Qt::AlignVCenter, segment.legend);
        x += w + 12;
    }
}

} // namespace Velmora::Views
