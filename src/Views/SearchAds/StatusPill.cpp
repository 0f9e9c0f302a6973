/*
 * Paints a status as a tinted capsule and supplies the words and values for the buttons that
 * change it. isPaused() decides both the label and the colour, and sizeHint() measures the same
 * font and text that paintEvent() draws, so the two must change together.
 */
#include "Views/SearchAds/StatusPill.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

QFont pillFont()
{
    return Typography::systemFont(9.5, QFont::Bold);
}

} // namespace

StatusPill::StatusPill(const QString &status, QWidget *parent) : QWidget(parent), m_status(status)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

StatusPill::~StatusPill() = default;

void StatusPill::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    // The two labels differ in width, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

bool StatusPill::isPaused(const QString &status)
{
    const QString upper = status.toUpper();
    return upper == QLatin1String("PAUSED") || upper == QLatin1String("INACTIVE");
}

QString StatusPill::label(const QString &status)
{
    return isPaused(status) ? tr("paused") : tr("active");
}

QColor StatusPill::colour() const
{
    return isPaused(m_status) ? Palette::mutedText(palette()) : Palette::good();
}

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF metrics(pillFont());
    // 12 extra points leave 6 on each side and 4 leave 2 above and below. Rounding up keeps a
    // fraction from being cut: a text 30.2 wide gives 42.2, so 43.
    return QSize(int(std::ceil(Typography::textWidth(pillFont(), text()) + 12)), int(std::ceil(metrics.height() + 4)));
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withOpacity(colour(), 0.14));
    // A radius of half the height turns both ends into half circles.
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.setPen(Palette::textOnTint(colour(), 0.14, palette()));
    painter.setFont(pillFont());
    painter.drawText(shape, Qt::AlignCenter, text());
}

QString toggledStatus(const QString &status)
{
    return status.toUpper() == QLatin1String("PAUSED") ? QStringLiteral("ENABLED") : QStringLiteral("PAUSED");
}

QString toggleTitle(const QString &status, const QString &suffix)
{
    const QString verb = status.toUpper() == QLatin1String("PAUSED") ? QObject::tr("Resume") : QObject::tr("Pause");
    return suffix.isEmpty() ? verb : verb + QLatin1Char(' ') + suffix;
}

} // namespace Velmora::Views
