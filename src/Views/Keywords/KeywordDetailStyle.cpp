/*
 * Sets up a label's font and binds its text colour to a theme colour, rebinding only when that
 * colour changes.
 */
#include "Views/Keywords/KeywordDetailStyle.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/ThemeBinding.h"
#include "Views/Kit/Typography.h"

#include <QEvent>
#include <QPainter>

namespace Velmora::Views {

ThemedLabel::ThemedLabel(const QString &text, qreal pixelSize, QFont::Weight weight, ThemeColor color, QWidget *parent)
    : QLabel(text, parent), m_color(color)
{
    setFont(Typography::systemFont(pixelSize, weight));
    // By default QLabel detects rich text, so a keyword containing tags would be rendered as
    // markup.
    setTextFormat(Qt::PlainText);
    bindTextColour(this, m_color);
}

void ThemedLabel::setColor(ThemeColor color)
{
    if (m_color == color)
        return;
    m_color = color;
    bindTextColour(this, m_color);
}

} // namespace Velmora::Views
