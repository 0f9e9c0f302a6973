/*
 * Draws a progress bar and its percentage in a widget of fixed size. setProgress() stores the
 * target and sends an animated value towards it; the bar follows the animated value while the text
 * reads the target.
 */
#include "Views/Chrome/RefreshProgressStrip.h"

#include "Views/Kit/Format.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

#include <cmath>

namespace Velmora::Views {
namespace {

constexpr qreal spacing = 7;
constexpr qreal barHeight = 5;

QFont percentFont() { return Typography::monoFont(11, QFont::Medium); }

} // namespace

RefreshProgressStrip::RefreshProgressStrip(QWidget *parent)
    : QWidget(parent), m_shown(new AnimatedValue(0, this, [this] { update(); }))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QString RefreshProgressStrip::percentText(double progress)
{
    const double clamped = std::clamp(progress, 0.0, 1.0);
    // Truncating rather than rounding keeps unfinished work below 100%: 0.999 gives 99%.
    return QString::number(static_cast<int>(std::trunc(100.0 * clamped))) + QLatin1Char('%');
}

QString RefreshProgressStrip::helpText(int remaining)
{
    return tr("Loading live App Store data: %1 %2 remaining.")
        .arg(formatGroupedCount(remaining), remaining == 1 ? tr("keyword") : tr("keywords"));
}

void RefreshProgressStrip::setProgress(double progress, int remaining)
{
    // Set before the early return, since the remaining count can change while the fraction stays
    // the same.
    setToolTip(helpText(remaining));
    if (m_progress == progress)
        return;
    m_progress = progress;
    m_shown->animateTo(progress, 250);
    update();
}

QSize RefreshProgressStrip::sizeHint() const
{
    // Measuring the widest text, 100%, lets the size stay fixed while the digits change.
    const qreal text = Typography::textWidth(percentFont(), QStringLiteral("100%"), true);
    return QSize(qCeil(barWidth + spacing + text), 28);
}

void RefreshProgressStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF track(0, (height() - barHeight) / 2, barWidth, barHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::track(pal));
    p.drawRoundedRect(track, barHeight / 2, barHeight / 2);
    // The clamp keeps the bar inside its track whatever value was passed in.
    const qreal fraction = std::clamp(m_shown->value(), 0.0, 1.0);
    if (fraction > 0) {
        p.setBrush(Palette::accent(pal));
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, barHeight), barHeight / 2,
                          barHeight / 2);
    }
    p.setFont(percentFont());
    p.setPen(Palette::secondary(pal));
    // After a move from 0.25 to 0.5 this reads 50% at once, while the bar is still sliding there.
    p.drawText(QRectF(barWidth + spacing, 0, width() - barWidth - spacing, height()), Qt::AlignLeft | Qt::AlignVCenter,
               percentText(m_progress));
}

} // namespace Velmora::Views
