/*
 * Works out which keywords the list shows and which of them are selected. The visible list is
 * computed on demand and cached under a signature of its inputs, while publishVisibleInputs()
 * merely tells listeners to ask again. Selection is kept as persistent ids plus an anchor for
 * range selection, and is independent of the filter, so a keyword can stay selected while hidden.
 */
#include "Store/AppStore.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"

namespace Velmora::Store {

using Model::Keyword;

void AppStore::publishVisibleInputs()
{
    emit visibleKeywordsChanged();
}

void AppStore::noteMonetizationChanged()
{
    // The estimates come from callbacks whose results are not part of the signature. Without this
    // step the signal would make listeners ask again and get the cached order.
    ++m_monetizationRevision;
    publishVisibleInputs();
}

// Whatever affects filtering or sorting must appear here, or visibleKeywords() returns an outdated
// list. As the cache holds plain pointers, a removed keyword also has to change one of the
// revisions.
QString AppStore::visibleSignature() const
{
    // A control character that is unlikely in typed text keeps neighbouring fields apart: search
    // "ab" with no tag must not read like search "a" followed by "b".
    const QChar separator(0x1f);
    return QStringList{
               QString::number(m_selectedApp ? m_selectedApp->persistentId() : 0),
               m_selectedCountry.code,
               m_searchText,
               m_activeTagFilter ? QStringLiteral("#") + *m_activeTagFilter : QString(),
               QString::number(int(m_keywordSort)),
               QString::number(m_keywordsRevision),
               QString::number(m_structureRevision),
               QString::number(m_monetizationRevision),
           }
        .join(separator);
}

QList<Keyword *> AppStore::visibleKeywords()
{
    QString signature = visibleSignature();
    if (!m_visibleCache || m_visibleCache->signature != signature)
        m_visibleCache = VisibleCache{std::move(signature), computeVisibleKeywords()};
    return m_visibleCache->keywords;
}

QList<Keyword *> AppStore::computeVisibleKeywords() const
{
    if (!m_selectedApp)
        return {};
    const QString code = m_selectedCountry.code;
    // Folded once here and kept folded with each keyword, so the search is a plain comparison of
    // units: folding both sides at every comparison took most of the filter's time.
    const QString needle = Keyword::folded(m_searchText.trimmed());

    QList<Keyword *> matching;
    const QList<Keyword *> all = m_selectedApp->keywords();
    matching.reserve(all.size());
    for (Keyword *keyword : all) {
        // Read in place: the list is filtered again on every change of its inputs.
        const Keyword::Data &data = keyword->data();
        if (data.countryCode != code)
            continue;
        if (!needle.isEmpty() && !keyword->foldedText().contains(needle))
            continue;
        if (m_activeTagFilter && !data.tags.contains(*m_activeTagFilter))
            continue;
        matching.append(keyword);
    }
    return sortedKeywords(matching, m_keywordSort, m_environment.estimatedDownloads,
                          m_environment.estimatedRevenue);
}

// Returns the selected keywords in list order. Those hidden by the search or tag filter are left
// out, though their ids stay in the selection.
QList<Keyword *> AppStore::selectedKeywords()
{
    QList<Keyword *> selected;
    const QList<Keyword *> visible = visibleKeywords();
    for (Keyword *keyword : visible) {
        if (m_selectedKeywordIDs.contains(keyword->persistentId()))
            selected.append(keyword);
    }
    return selected;
}

QStringList AppStore::availableTags() const
{
    if (!m_selectedApp)
        return {};
    QSet<QString> seen;
    QStringList tags;
    const QList<Keyword *> keywords = m_selectedApp->keywords();
    for (Keyword *keyword : keywords) {
        if (keyword->countryCode() != m_selectedCountry.code)
            continue;
        const QStringList own = keyword->tags();
        for (const QString &tag : own) {
            if (!seen.contains(tag)) {
                seen.insert(tag);
                tags.append(tag);
            }
        }
    }
    // Sorted by code unit, not by language rules, so "Zoo" comes before "app".
    std::sort(tags.begin(), tags.end());
    return tags;
}

void AppStore::setSelectedKeywordIDs(const QSet<Model::PersistentId> &ids)
{
    if (m_selectedKeywordIDs == ids)
        return;
    m_selectedKeywordIDs = ids;
    emit selectionChanged();
}

void AppStore::setSelectionAnchorID(std::optional<Model::PersistentId> id)
{
    if (m_selectionAnchorID == id)
        return;
    m_selectionAnchorID = id;
    emit selectionChanged();
}

void AppStore::toggleKeywordSelection(Keyword *keyword)
{
    if (!keyword)
        return;
    const Model::PersistentId id = keyword->persistentId();
    QSet<Model::PersistentId> ids = m_selectedKeywordIDs;
    // Deselecting leaves the anchor where it is; only selecting a keyword moves it.
    if (ids.remove(id)) {
        setSelectedKeywordIDs(ids);
        return;
    }
    ids.insert(id);
    const bool changed = ids != m_selectedKeywordIDs || m_selectionAnchorID != id;
    // Both fields are written before the one signal. Going through the two setters could emit
    // twice and show listeners the new ids with the old anchor.
    m_selectedKeywordIDs = ids;
    m_selectionAnchorID = id;
    if (changed)
        emit selectionChanged();
}

// Replaces the selection with the visible range between the anchor and this keyword, in either
// direction. With A to E visible and the anchor on D, extending to B selects B, C and D; the
// anchor stays on D, so extending to E next selects D and E.
void AppStore::extendKeywordSelection(Keyword *keyword)
{
    if (!keyword)
        return;
    const Model::PersistentId id = keyword->persistentId();
    const QList<Keyword *> visible = visibleKeywords();
    qsizetype anchorIndex = -1;
    qsizetype keywordIndex = -1;
    for (qsizetype i = 0; i < visible.size(); ++i) {
        const Model::PersistentId current = visible[i]->persistentId();
        if (m_selectionAnchorID && current == *m_selectionAnchorID)
            anchorIndex = i;
        if (current == id)
            keywordIndex = i;
    }
    QSet<Model::PersistentId> ids;
    std::optional<Model::PersistentId> anchor = m_selectionAnchorID;
    if (anchorIndex >= 0 && keywordIndex >= 0) {
        const qsizetype from = std::min(anchorIndex, keywordIndex);
        const qsizetype to = std::max(anchorIndex, keywordIndex);
        for (qsizetype i = from; i <= to; ++i)
            ids.insert(visible[i]->persistentId());
    } else {
        // Without an anchor, or with either end hidden, there is no range to span, so the keyword
        // alone is selected and becomes the new anchor.
        ids.insert(id);
        anchor = id;
    }
    const bool changed = ids != m_selectedKeywordIDs || anchor != m_selectionAnchorID;
    m_selectedKeywordIDs = ids;
    m_selectionAnchorID = anchor;
    if (changed)
        emit selectionChanged();
}

void AppStore::clearKeywordSelection()
{
    const bool changed = !m_selectedKeywordIDs.isEmpty() || m_selectionAnchorID.has_value();
    m_selectedKeywordIDs.clear();
    m_selectionAnchorID.reset();
    if (changed)
        emit selectionChanged();
}

// Replaces the selection, so keywords hidden by the current filter drop out of it. The anchor is
// not moved.
void AppStore::selectAllVisibleKeywords()
{
    QSet<Model::PersistentId> ids;
    const QList<Keyword *> visible = visibleKeywords();
    for (Keyword *keyword : visible)
        ids.insert(keyword->persistentId());
    setSelectedKeywordIDs(ids);
}

} // namespace Velmora::Store
