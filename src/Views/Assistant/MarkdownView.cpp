#include "Views/Assistant/MarkdownView.h"

#include "Views/Assistant/MarkdownBlockViews.h"
#include "Views/Assistant/MarkdownCache.h"

#include <QVBoxLayout>

namespace Velmora::Views {

MarkdownView::MarkdownView(const QColor &textColour, const QFont &font, QWidget *parent)
    : QWidget(parent), m_textColour(textColour), m_font(font), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
}

void MarkdownView::setMarkdown(const QString &markdown)
{
    if (markdown == m_markdown && !m_views.isEmpty())
        return;
    // A reply that grew by a streamed piece is read on from where it settled; any other text
    // comes from the shared cache.
    const bool grew = !m_markdown.isEmpty() && markdown.size() > m_markdown.size() && markdown.startsWith(m_markdown);
    m_markdown = markdown;
    QList<MarkdownBlock> blocks;
    qsizetype unchanged = 0;
    if (grew) {
        blocks = m_stream.blocks(markdown);
        unchanged = std::min(m_stream.unchangedBlocks(), m_blocks.size());
    } else {
        blocks = MarkdownCache::shared().blocks(markdown);
        m_stream.restart(markdown, blocks);
    }
    // Views are keyed by position: a block equal to the one at its place stays, a changed one is
    // updated in its view where it can be.
    for (qsizetype at = unchanged; at < blocks.size(); ++at) {
        if (at < m_blocks.size()) {
            if (m_blocks.at(at) == blocks.at(at) || updateMarkdownBlockView(m_views.at(at), m_blocks.at(at), blocks.at(at)))
                continue;
            QWidget *view = makeMarkdownBlockView(blocks.at(at), m_textColour, m_font);
            ++m_built;
            delete m_layout->replaceWidget(m_views.at(at), view);
            delete m_views.at(at);
            m_views[at] = view;
        } else {
            QWidget *view = makeMarkdownBlockView(blocks.at(at), m_textColour, m_font);
            ++m_built;
            m_layout->addWidget(view);
            m_views.append(view);
        }
    }
    while (m_views.size() > blocks.size())
        delete m_views.takeLast();
    m_blocks = std::move(blocks);
}

} // namespace Velmora::Views
