#pragma once

#include <QLabel>

namespace Velmora::Views {

// The text word-wrapped at width and cut after maxLines lines, the last one ending in "…" when
// anything was left out; the text itself when it fits.
QString elidedToLines(const QFont &font, const QString &text, qreal width, int maxLines);

// A word-wrapped label that is always given the height of its wrapped lines. A box layout asks a
// label for its height at the column's full width, but a label placed with an alignment is only
// as wide as its size hint, where the same text takes more lines; this label answers the height
// at the width it will really get, so no line is cut.
class WrappingLabel final : public QLabel
{
public:
    explicit WrappingLabel(const QString &text = {}, QWidget *parent = nullptr);

    // The width the text would take on one line, padding included.
    int oneLineWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
};

} // namespace Velmora::Views
