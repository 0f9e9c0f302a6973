/*
 * Draws the app icons and screenshot placeholders in memory and returns them as PNG bytes. Both
 * public functions take their colour from baseColour, so an app's screenshots match its icon. An
 * icon is a gradient tile with a white glyph laid over it by paintGlyph; a screenshot is a flat
 * page with a header bar and five pale rows. Nothing is kept between calls: the track id, with the
 * size or index, decides the picture.
 */
#include "FakeIconArt.h"

#include "FakeAppStoreCatalog.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Velmora::Demo::FakeIconArt {

namespace {

// Shapes only: text would need fonts, and the server runs without a display.
QByteArray encoded(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QColor baseColour(qint64 trackId)
{
    if (trackId == FakeAppStoreCatalog::demoAppId)
        return QColor(46, 139, 130); // the demo app's own teal
    // The hash only picks the hue, 0 to 359; fixed saturation and value keep the tiles equally
    // strong behind the white glyph. The remainder is taken before the cast, so a wide hash still
    // fits an int.
    return QColor::fromHsv(int(stableHash(QString::number(trackId), 21) % 360), 150, 215);
}

void paintGlyph(QPainter &painter, qint64 trackId, double size)
{
    // Coordinates are fractions of the side, so the glyph scales with the icon: at 512 the ring's
    // radius of 0.3 is 153.6 pixels.
    const double s = size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 230));
    if (trackId == FakeAppStoreCatalog::demoAppId) {
        // A tick inside a ring: a habit done.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 235), s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawEllipse(QPointF(s / 2, s / 2), s * 0.3, s * 0.3);
        QPainterPath tick;
        tick.moveTo(s * 0.37, s * 0.51);
        tick.lineTo(s * 0.46, s * 0.6);
        tick.lineTo(s * 0.64, s * 0.41);
        painter.drawPath(tick);
        return;
    }
    switch (stableHash(QString::number(trackId), 22) % 4) {
    case 0:
        painter.drawEllipse(QPointF(s / 2, s / 2), s * 0.26, s * 0.26);
        break;
    case 1:
        painter.drawRoundedRect(QRectF(s * 0.27, s * 0.27, s * 0.46, s * 0.46), s * 0.08, s * 0.08);
        break;
    case 2: {
        QPainterPath diamond;
        diamond.moveTo(s / 2, s * 0.22);
        diamond.lineTo(s * 0.78, s / 2);
        diamond.lineTo(s / 2, s * 0.78);
        diamond.lineTo(s * 0.22, s / 2);
        diamond.closeSubpath();
        painter.drawPath(diamond);
        break;
    }
    default:
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 230), s * 0.09));
        painter.drawEllipse(QPointF(s / 2, s / 2), s * 0.24, s * 0.24);
        break;
    }
}

} // namespace

QByteArray iconPng(qint64 trackId, int size)
{
    size = std::clamp(size, 16, 1024);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the corners outside the rounded tile are never
    // painted, so they must be cleared here.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = baseColour(trackId);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, base.lighter(125));
    gradient.setColorAt(1, base.darker(135));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    paintGlyph(painter, trackId, size);
    painter.end();
    return encoded(image);
}

QByteArray screenshotPng(qint64 trackId, int index)
{
    QImage image(196, 426, QImage::Format_RGB32);
    const QColor base = baseColour(trackId);
    // Screenshots cycle through three tints: index 0, 1 and 2 give 160, 170 and 180, and index 3
    // is back at 160.
    image.fill(base.lighter(160 + 10 * (index % 3)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(base);
    painter.drawRect(QRectF(0, 0, 196, 70));
    painter.setBrush(QColor(255, 255, 255, 200));
    // Rows are 48 high and 62 apart, so the last runs from 338 to 386 on the 426-pixel page.
    for (int row = 0; row < 5; ++row)
        painter.drawRoundedRect(QRectF(14, 90 + row * 62, 168, 48), 10, 10);
    painter.end();
    return encoded(image);
}

} // namespace Velmora::Demo::FakeIconArt
