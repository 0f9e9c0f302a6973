/*
 * Keeps the entries in a list ordered by use, with a hash of iterators into it for lookup. Reading
 * and inserting both move an entry to the front, and eviction takes from the back.
 */
#include "Services/HintsCache.h"

#include <algorithm>

namespace Velmora::Services {

// At least one entry is kept, so insert() never evicts what it has just added.
HintsCache::HintsCache(int capacity) : m_capacity(std::max(1, capacity)) {}

QString HintsCache::keyOf(qint64 storefrontId, const QString &text)
{
    // The id is a number, so the first "|" always ends it.
    return QString::number(storefrontId) + QLatin1Char('|') + text;
}

std::optional<QStringList> HintsCache::value(qint64 storefrontId, const QString &text)
{
    const auto found = m_index.constFind(keyOf(storefrontId, text));
    if (found == m_index.cend())
        return std::nullopt;
    // Splicing relinks the node without copying it, and its iterator in the index stays valid.
    m_entries.splice(m_entries.begin(), m_entries, *found);
    return m_entries.front().hints;
}

void HintsCache::insert(qint64 storefrontId, const QString &text, const QStringList &hints)
{
    const QString key = keyOf(storefrontId, text);
    if (const auto found = m_index.constFind(key); found != m_index.cend()) {
        (*found)->hints = hints;
        m_entries.splice(m_entries.begin(), m_entries, *found);
        return;
    }
    m_entries.push_front(Entry{key, hints});
    m_index.insert(key, m_entries.begin());
    while (static_cast<int>(m_entries.size()) > m_capacity) {
        // The index goes first, as the key is read from the entry about to be destroyed.
        m_index.remove(m_entries.back().key);
        m_entries.pop_back();
    }
}

std::shared_ptr<HintsCache> HintsCache::shared()
{
    static const auto cache = std::make_shared<HintsCache>();
    return cache;
}

} // namespace Velmora::Services
