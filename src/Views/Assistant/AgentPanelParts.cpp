/*
 * Supplies the panel header's icon buttons and the corner grip that turns a mouse drag into size
 * changes. The grip remembers where the press began, reports the total change on each move once
 * the drag has started, and signals the end on release. It resizes nothing itself: the panel
 * applies the changes and stores the result.
 */
#include "Views/Assistant/AgentPanelParts.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"

#include <QMouseEvent>
#include <QPainter>

namespace Velmora::Views {

HeaderButton::HeaderButton(const QString &symbol, const QString &help, QWidget *parent)
    : HoverButton(parent), m_symbol(symbol)
{
    setToolTip(help);
    setAccessibleName(help);
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
}

void HeaderButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    if (isHovering()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(Palette::primary(pal), 0.09));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const qreal side = 10.5;
    const QColor colour = isHovering() ? Palette::primary(pal) : Palette::secondary(pal);
    // Centres the icon: in the 22-wide button it leaves 5.75 on each side.
    painter.drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                      Symbols::image(m_symbol, side, colour, devicePixelRatioF()));
}

QPainterPath resizeGripPath(const QRectF &r)
{
    QPainterPath path(QPointF(r.left(), 0.55 * r.bottom()));
    path.lineTo(r.left(), r.top());
    path.lineTo(0.55 * r.right(), r.top());
    // In the grip's 13 by 13 box the outer corner's arms end at 7.15, and the inner corner sits at
    // 4.42 with arms reaching the far edges.
    const qreal x = r.left() + 0.34 * r.width();
    const qreal y = r.top() + 0.34 * r.height();
    path.moveTo(x, r.bottom());
    path.lineTo(x, y);
    path.lineTo(r.right(), y);
    return path;
}

ResizeGrip::ResizeGrip(QWidget *parent) : QWidget(parent)
{
    // The mark is 13 wide with a margin of 7 around it, which gives a 27 by 27 target that is
    // easier to hit. Painting shifts by the same 7.
    setFixedSize(13 + 2 * 7, 13 + 2 * 7);
    setCursor(Qt::CrossCursor);
    setToolTip(tr("Drag to resize"));
}

void ResizeGrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(7, 7);
    painter.setPen(QPen(Palette::withOpacity(Palette::secondary(palette()), 0.5), 1.4, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.drawPath(resizeGripPath(QRectF(0, 0, 13, 13)));
}

void ResizeGrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    // Kept in screen coordinates, because resizing the panel can move the grip under the pointer
    // and would distort local ones.
    m_pressedAt = event->globalPosition();
}

void ResizeGrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF moved = event->globalPosition() - m_pressedAt;
    // A move of 6 by 8 has length 10 and starts the drag. Once started the distance is no longer
    // checked, so dragging back to the start reports changes down to zero.
    if (!m_dragging && QLineF(QPointF(), moved).length() < startDistance)
        return;
    m_dragging = true;
    // Negated because the grip is at the top left: moving by (-30, -20) reports a growth of 30 by
    // 20.
    emit dragged(QSizeF(-moved.x(), -moved.y()));
}

void ResizeGrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // A press that never became a drag ends silently, so a plain click does not make the panel
    // save a size.
    if (m_dragging) {
        m_dragging = false;
        emit dragEnded();
    }
}

} // namespace Velmora::Views
