#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace Velmora::Views {

// System-symbol names drawn with the SVG icons of the bootstrap-icons package.
class Symbols final
{
public:
    Symbols() = delete;

    // The icon file for a symbol name; empty when neither the table nor the
    // package knows it.
    static QString iconFile(const QString &symbolName);
    // The symbol tinted in colour, square, side pixels wide (device pixels = side × dpr).
    static QImage image(const QString &symbolName, qreal side, const QColor &colour, qreal dpr = 1.0);
    // Draws the symbol centred in rect at the given side length.
    static void draw(QPainter &painter, const QRectF &rect, const QString &symbolName, qreal side,
                     const QColor &colour);
};

} // namespace Velmora::Views
