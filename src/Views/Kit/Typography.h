#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace Velmora::Views {

// The system font in pixel sizes (one point of the design is one
// device-independent pixel) and the text drawing the kit needs.
class Typography final
{
public:
    Typography() = delete;

    static QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
    // The monospaced design, for codes.
    static QFont monoFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
    // Colour emoji first, for flags.
    static QFont emojiFont(qreal pixelSize);

    // Width of text; with tabular set every digit takes the widest digit's advance.
    static qreal textWidth(const QFont &font, const QString &text, bool tabular = false);
    // Draws one line inside rect with the given alignment flags.
    static void drawText(QPainter &painter, const QRectF &rect, int alignment, const QString &text,
                         bool tabular = false);
    // The font scaled down (to at most minScale of its size) until text fits width.
    static QFont fitted(QFont font, const QString &text, qreal width, qreal minScale,
                        bool tabular = false);
    static QString elided(const QFont &font, const QString &text, qreal width);
};

} // namespace Velmora::Views
