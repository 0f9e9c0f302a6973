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
    m_markdown = markdown;
    const QList<MarkdownBlock> blocks = MarkdownCache::shared().blocks(markdown);
    // Views are keyed by position and identity: a block equal to the one at its place stays.
    for (qsizetype at = 0; at < blocks.size(); ++at) {
        if (at < m_blocks.size() && m_blocks.at(at) == blocks.at(at))
            continue;
        QWidget *view = makeMarkdownBlockView(blocks.at(at), m_textColour, m_font);
        ++m_built;
        if (at < m_views.size()) {
            delete m_layout->replaceWidget(m_views.at(at), view);
            delete m_views.at(at);
            m_views[at] = view;
        } else {
            m_layout->addWidget(view);
            m_views.append(view);
        }
    }
    while (m_views.size() > blocks.size())
        delete m_views.takeLast();
    m_blocks = blocks;
}

} // namespace Velmora::Views
