/*
 * Looks up a reply's blocks by its whole text, parsing and storing them only on a miss.
 */
#include "Views/Assistant/MarkdownCache.h"

namespace Velmora::Views {

MarkdownCache &MarkdownCache::shared()
{
    static MarkdownCache cache;
    return cache;
}

QList<MarkdownBlock> MarkdownCache::blocks(const QString &markdown)
{
    if (const auto hit = m_store.constFind(markdown); hit != m_store.cend())
        return *hit;
    QList<MarkdownBlock> parsed = MarkdownBlock::parse(markdown);
    m_store.insert(markdown, parsed);
    // Reached only after a miss, so m_order lists a stored text once.
    m_order.append(markdown);
    if (m_order.size() > capacity)
        m_store.remove(m_order.takeFirst());
    return parsed;
}

} // namespace Velmora::Views
