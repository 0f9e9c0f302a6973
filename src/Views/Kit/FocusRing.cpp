#include "Views/Kit/FocusRing.h"

#include "Views/Kit/Palette.h"

#include <QPainter>

namespace Velmora::Views {

QColor FocusRing::color(const QPalette &palette, bool onAccent)
{
    // Text on an accent fill is white in both appearances.
    return onAccent ? QColor(Qt::white) : Palette::accent(palette);
}

void FocusRing::draw(QPainter &painter, const QRectF &rect, qreal radius, const QPalette &palette, bool onAccent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(palette, onAccent), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

bool FocusRing::isKeyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

bool FocusRing::ringAfterFocusIn(Qt::FocusReason reason, bool shown)
{
    if (reason == Qt::MouseFocusReason)
        return false;
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return shown;
    return true;
}

bool FocusRing::ringAfterFocusOut(Qt::FocusReason reason, bool shown)
{
    return (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) && shown;
}

FocusRingOverlay::FocusRingOverlay(QWidget *parent, qreal radius) : QWidget(parent), m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRingOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    FocusRing::draw(p, QRectF(rect()), m_radius, palette());
}

} // namespace Velmora::Views
