#pragma once

#include "Views/Assistant/MarkdownBlock.h"

#include <QColor>
#include <QFont>
#include <QLabel>

class QWidget;

namespace Velmora::Views {

// A selectable rich-text label for reply text; links open only when they are web or mail links.
class ReplyTextLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplyTextLabel)

public:
    ReplyTextLabel(const QString &html, const QFont &font, const QColor &colour, QWidget *parent = nullptr);
};

// The widget drawing one block of a reply in its fixed style.
QWidget *makeMarkdownBlockView(const MarkdownBlock &block, const QColor &textColour, const QFont &font);

// A table cell's text: bold marks and code backticks removed, nothing else rendered.
QString markdownTableCellText(const QString &cell);

} // namespace Velmora::Views
