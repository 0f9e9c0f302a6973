/*
 * Paints a filled circle whose colour and tooltip follow a confidence level. setLevel keeps the
 * two in step, and levelColor and helpText treat any level other than 0, 1 or 2 as not measured.
 */
#include "Views/Kit/ConfidenceDot.h"

#include "Views/Kit/Palette.h"

#include <QCoreApplication>
#include <QPainter>

namespace Velmora::Views {

ConfidenceDot::ConfidenceDot(int level, qreal size, QWidget *parent) : QWidget(parent), m_level(level), m_size(size)
{
    setFixedSize(sizeHint());
    // Called although m_level is already set, because it also sets the tooltip.
    setLevel(level);
}

void ConfidenceDot::setLevel(int level)
{
    m_level = level;
    setToolTip(helpText(level));
    update();
}

std::optional<PaletteRole> ConfidenceDot::levelColor(int level)
{
    switch (level) {
    case 2: return PaletteRole::good;
    case 1: return PaletteRole::fair;
    case 0: return PaletteRole::poor;
    // No role rather than an error, so a level such as -1 can stand for "not measured".
    default: return std::nullopt;
    }
}

QString ConfidenceDot::helpText(int level)
{
    const char *context = "Velmora::Views::ConfidenceDot";
    switch (level) {
    case 2:
        return QCoreApplication::translate(
            context, "High confidence. Strong live signals or exact Apple Ads data back this estimate.");
    case 1:
        return QCoreApplication::translate(
            context, "Medium confidence. Some signals are available, so treat the estimates as a guide.");
    case 0:
        return QCoreApplication::translate(
            context, "Low confidence. There is little live search or ranking evidence, so treat this as directional.");
    default: return QCoreApplication::translate(context, "Confidence not measured yet. Refresh this keyword.");
    }
}

QSize ConfidenceDot::sizeHint() const
{
    // Rounded up so that a fractional dot is not cut off: 7.5 gets a widget of 8 by 8.
    return QSize(qCeil(m_size), qCeil(m_size));
}

void ConfidenceDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto role = levelColor(m_level);
    p.setPen(Qt::NoPen);
    // A level without a role gets the secondary colour at a quarter of its strength.
    p.setBrush(role ? Palette::color(*role, palette()) : Palette::withOpacity(Palette::secondary(palette()), 0.25));
    p.drawEllipse(QRectF(0, 0, m_size, m_size));
}

} // namespace Velmora::Views
