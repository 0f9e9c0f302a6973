#pragma once

#include "Views/Assistant/MarkdownBlock.h"

#include <QColor>
#include <QFont>
#include <QLabel>

#include <array>
#include <utility>

class QWidget;

namespace Velmora::Views {

// A selectable rich-text label for reply text; links open only when they are web or mail links.
class ReplyTextLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplyTextLabel)

public:
    ReplyTextLabel(const QString &html, const QFont &font, const QColor &colour, QWidget *parent = nullptr);

    // Shows rendered inline text; its links are drawn in the accent of the label's palette (Qt's
    // rich text takes the application's default link blue, unreadable on the dark window).
    void setHtml(const QString &html);

    // Remembered for the last two widths until the text or font changes: layouts ask every label
    // of a reply for its height again whenever one block grows, and Qt lays the text out anew
    // each time, which made a streamed piece cost more the longer the reply was.
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    mutable std::array<std::pair<int, int>, 2> m_heights{{{-1, 0}, {-1, 0}}};
    mutable int m_nextHeight = 0;
};

// The widget drawing one block of a reply in its fixed style.
QWidget *makeMarkdownBlockView(const MarkdownBlock &block, const QColor &textColour, const QFont &font);
// Shows `block` in `view`, made by makeMarkdownBlockView for `old`, without a new widget where the
// change allows it (new text, a list or table that grew); false when a new view is needed.
bool updateMarkdownBlockView(QWidget *view, const MarkdownBlock &old, const MarkdownBlock &block);

// A table cell's text: bold marks and code backticks removed, nothing else rendered.
QString markdownTableCellText(const QString &cell);

} // namespace Velmora::Views
