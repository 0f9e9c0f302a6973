/*
 * Translates the store's sort orders, view modes and global pages to text and back. The rawValue()
 * overloads hold the only table of names, and the reverse functions search a list of cases for the
 * one whose name matches, so the two directions cannot drift apart. A new enumerator therefore
 * needs both a name in its switch and an entry in its list; without the entry it can be written
 * but not read back.
 */
#include "Store/AppStore.h"

namespace Velmora::Store {

namespace {

// Compares exactly, including case: "A-Z" gives KeywordSort::alphabetical, while "a-z" gives no
// value. The overload of rawValue() is picked by the type of the list's elements.
template<class E>
std::optional<E> fromRaw(const QString &raw, const QList<E> &cases)
{
    for (E value : cases) {
        if (AppStore::rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace

const QList<AppStore::KeywordSort> &AppStore::allKeywordSorts()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // callers that keep it.
    static const QList<KeywordSort> all = {
        KeywordSort::recent,     KeywordSort::momentum,  KeywordSort::opportunity, KeywordSort::demand,
        KeywordSort::popularity, KeywordSort::difficulty, KeywordSort::downloads,  KeywordSort::mrr,
        KeywordSort::position,   KeywordSort::alphabetical,
    };
    return all;
}

const QList<AppStore::ViewMode> &AppStore::allViewModes()
{
    static const QList<ViewMode> all = {
        ViewMode::keywords, ViewMode::ranking, ViewMode::aggregate,
        ViewMode::competitors, ViewMode::trending, ViewMode::rating,
    };
    return all;
}

// These names are also what keywordSortFromRawValue() accepts, so they are not passed through
// tr(): a translated name could not be read back under another language.
QString AppStore::rawValue(KeywordSort sort)
{
    switch (sort) {
    case KeywordSort::recent: return QStringLiteral("Recently Added");
    case KeywordSort::momentum: return QStringLiteral("Momentum");
    case KeywordSort::opportunity: return QStringLiteral("Opportunity");
    case KeywordSort::demand: return QStringLiteral("Demand");
    case KeywordSort::popularity: return QStringLiteral("Popularity");
    case KeywordSort::difficulty: return QStringLiteral("Difficulty");
    case KeywordSort::downloads: return QStringLiteral("Est. Downloads");
    case KeywordSort::mrr: return QStringLiteral("Est. MRR");
    case KeywordSort::position: return QStringLiteral("Position");
    case KeywordSort::alphabetical: return QStringLiteral("A-Z");
    }
    // Reached only by a value outside the enumerators, for example one cast from an integer. The
    // switch has no default, which lets a compiler warn about an enumerator without a name.
    return {};
}

QString AppStore::rawValue(ViewMode mode)
{
    switch (mode) {
    case ViewMode::keywords: return QStringLiteral("Keywords");
    case ViewMode::ranking: return QStringLiteral("Ranking For");
    case ViewMode::aggregate: return QStringLiteral("Your Space");
    case ViewMode::competitors: return QStringLiteral("Competitors");
    case ViewMode::trending: return QStringLiteral("Trending");
    case ViewMode::rating: return QStringLiteral("App Rating");
    }
    return {};
}

QString AppStore::rawValue(GlobalPage page)
{
    switch (page) {
    case GlobalPage::trending: return QStringLiteral("trending");
    case GlobalPage::categories: return QStringLiteral("categories");
    case GlobalPage::searchAds: return QStringLiteral("searchAds");
    }
    return {};
}

std::optional<AppStore::KeywordSort> AppStore::keywordSortFromRawValue(const QString &raw)
{
    return fromRaw(raw, allKeywordSorts());
}

std::optional<AppStore::ViewMode> AppStore::viewModeFromRawValue(const QString &raw)
{
    // A second accepted spelling of this mode, whose own name is "Your Space". It works in one
    // direction only: rawValue() of the result gives "Your Space".
    if (raw == QLatin1String("Aggregate"))
        return ViewMode::aggregate;
    return fromRaw(raw, allViewModes());
}

std::optional<AppStore::GlobalPage> AppStore::globalPageFromRawValue(const QString &raw)
{
    // Pages have no shared list of cases as the other two enums do, so a new page must be added
    // here as well as in rawValue().
    return fromRaw(raw, QList<GlobalPage>{GlobalPage::trending, GlobalPage::categories, GlobalPage::searchAds});
}

} // namespace Velmora::Store
