/*
 * Paints the application's window icon clipped to a rounded square, or a plain accent tile when
 * there is none. The icon is looked up at each paint, so nothing is kept but the size.
 */
#include "Views/Kit/AppLogoMark.h"

#include "Views/Kit/Palette.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace Velmora::Views {

AppLogoMark::AppLogoMark(qreal size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(sizeHint());
    setAccessibleName(QString());
}

QSize AppLogoMark::sizeHint() const
{
    return QSize(qCeil(m_size), qCeil(m_size));
}

void AppLogoMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    // The corner follows the size: a mark of 40 gets a radius of 9.
    const qreal radius = m_size * 0.225;
    QPainterPath clip;
    clip.addRoundedRect(square, radius, radius);
    p.setClipPath(clip);
    const QIcon icon = QGuiApplication::windowIcon();
    const QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(square.size().toSize(), devicePixelRatioF());
    if (!pixmap.isNull()) {
        // The source rectangle is in the pixmap's own pixels and the target in widget units, so a
        // high-density or smaller pixmap still fills the square.
        p.drawPixmap(square, pixmap, QRectF(pixmap.rect()));
        return;
    }
    // Without an application icon the mark is a plain accent tile.
    p.fillPath(clip, Palette::accent(palette()));
}

} // namespace Velmora::Views
