/*
 * Paints a rounded field and turns a left press and release inside it into tapped(). It does not
 * follow focus by itself: the owner reports it through setFocused, and the border colour and width
 * of the next paint follow from that flag.
 */
#include "Views/Settings/SettingsPill.h"

#include "Views/Kit/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Velmora::Views {

SettingsPill::SettingsPill(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

void SettingsPill::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    update();
}

QColor SettingsPill::borderColour() const
{
    return m_focused ? Palette::withOpacity(Palette::accent(palette()), focusedBorderOpacity)
                     : Palette::withOpacity(Palette::primary(palette()), borderOpacity);
}

void SettingsPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath fill;
    fill.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.fillPath(fill, Palette::withOpacity(Palette::primary(palette()), fillOpacity));
    // Stroked inside the shape: the line is inset by half its width.
    const qreal width = borderLineWidth();
    // With the focused width of 1.5 the inset is 0.75 and the corner radius 6.25, so the outer
    // edge of the line meets the fill's corner of 7.
    const qreal half = width / 2;
    painter.setPen(QPen(borderColour(), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), cornerRadius - half, cornerRadius - half);
}

void SettingsPill::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        // Accepting the press keeps it from going on to the parent widget.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SettingsPill::mouseReleaseEvent(QMouseEvent *event)
{
    // The press is forgotten on any release, also one outside the field, and before tapped() is
    // emitted, so a connected slot already finds the field at rest.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit tapped();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace Velmora::Views
