#include "Store/AppStore.h"

#include "Model/Keyword.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <vector>

namespace Velmora::Store {

namespace {

using Model::Keyword;

// A keyword with the figure it is ordered by, read once before sorting.
struct SortEntry
{
    Keyword *keyword = nullptr;
    std::optional<double> figure; // none: goes last
};

std::optional<double> scoreFigure(int value)
{
    return value >= 0 ? std::optional<double>(value) : std::nullopt;
}

// The alphabetical place of every text sorted so far, so that a sort compares numbers: a text's
// collation key is made once, and the places are worked out again only when a text turns up that
// has none yet. Each keyword keeps the place of its text under the numbering's generation, so a
// sort reads it without hashing the text. Kept per thread, for the locale the keys were made in.
class CollationOrder
{
public:
    // The places of these texts; equal places for texts that collate alike.
    std::vector<int> placesOf(const QList<Keyword *> &keywords)
    {
        prepare(keywords.size());
        std::vector<int> places(std::size_t(keywords.size()), 0);
        bool added = false;
        for (qsizetype i = 0; i < keywords.size(); ++i) {
            const Keyword &keyword = *keywords[i];
            const Keyword::CollationPlace kept = keyword.collationPlace();
            if (kept.generation == m_generation) {
                places[std::size_t(i)] = kept.place;
                continue;
            }
            const QString &text = keyword.data().text;
            const auto found = m_places.constFind(text);
            if (found != m_places.cend()) {
                places[std::size_t(i)] = *found;
                keyword.setCollationPlace({m_generation, *found});
            } else if (!m_keys.contains(text)) {
                m_keys.insert(text, m_collator.sortKey(text));
                added = true;
            }
        }
        if (added) {
            renumber();
            for (qsizetype i = 0; i < keywords.size(); ++i) {
                const int place = m_places.value(keywords[i]->data().text);
                places[std::size_t(i)] = place;
                keywords[i]->setCollationPlace({m_generation, place});
            }
        }
        return places;
    }

private:
    // Unique across threads, so a place kept by one thread's order never passes for another's.
    static quint64 nextGeneration()
    {
        static std::atomic<quint64> last{0};
        return ++last;
    }

    // Starts afresh when the locale changed or when texts no longer in use pile up.
    void prepare(qsizetype texts)
    {
        const QLocale locale;
        if (m_collator.locale() != locale) {
            m_collator = QCollator(locale);
            m_collator.setCaseSensitivity(Qt::CaseInsensitive);
            clear();
        } else if (m_keys.size() > std::max<qsizetype>(4 * texts, 200000)) {
            clear();
        }
    }

    void clear()
    {
        m_keys.clear();
        m_places.clear();
        m_generation = nextGeneration();
    }

    // Numbers every text with a key anew; places kept under the old generation no longer count.
    void renumber()
    {
        m_generation = nextGeneration();
        m_places.clear();
        std::vector<std::pair<const QString *, const QCollatorSortKey *>> keyed;
        keyed.reserve(std::size_t(m_keys.size()));
        for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
            keyed.emplace_back(&it.key(), &it.value());
        std::sort(keyed.begin(), keyed.end(),
                  [](const auto &a, const auto &b) { return a.second->compare(*b.second) < 0; });
        int place = 0;
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            if (i > 0 && keyed[i - 1].second->compare(*keyed[i].second) != 0)
                ++place;
            m_places.insert(*keyed[i].first, place);
        }
    }

    QCollator m_collator = [] {
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return collator;
    }();
    QHash<QString, QCollatorSortKey> m_keys;
    QHash<QString, int> m_places;
    quint64 m_generation = nextGeneration();
};

} // namespace

QList<Keyword *> AppStore::sortedKeywords(const QList<Keyword *> &keywords, KeywordSort sort,
                                          const KeywordEstimate &downloads, const KeywordEstimate &revenue)
{
    QList<SortEntry> entries;
    entries.reserve(keywords.size());
    for (Keyword *keyword : keywords)
        entries.append(SortEntry{keyword, std::nullopt});

    bool ascending = false;
    switch (sort) {
    case KeywordSort::recent:
        for (SortEntry &entry : entries) {
            const QDateTime &added = entry.keyword->data().dateAdded;
            if (added.isValid())
                entry.figure = double(added.toMSecsSinceEpoch());
        }
        break;
    case KeywordSort::momentum:
        for (SortEntry &entry : entries) {
            if (const auto change = entry.keyword->weeklyChange())
                entry.figure = *change;
        }
        break;
    case KeywordSort::opportunity:
        for (SortEntry &entry : entries)
            entry.figure = scoreFigure(entry.keyword->opportunity());
        break;
    case KeywordSort::demand:
        for (SortEntry &entry : entries)
            entry.figure = scoreFigure(entry.keyword->currentDemand());
        break;
    case KeywordSort::popularity:
        for (SortEntry &entry : entries)
            entry.figure = scoreFigure(entry.keyword->currentPopularity());
        break;
    case KeywordSort::difficulty:
        ascending = true;
        for (SortEntry &entry : entries)
            entry.figure = scoreFigure(entry.keyword->currentDifficulty());
        break;
    case KeywordSort::downloads:
    case KeywordSort::mrr: {
        const auto &estimate = sort == KeywordSort::downloads ? downloads : revenue;
        if (estimate) {
            for (SortEntry &entry : entries)
                entry.figure = estimate(entry.keyword->data().text, entry.keyword->data().countryCode);
        }
        break;
    }
    case KeywordSort::position:
        ascending = true;
        for (SortEntry &entry : entries) {
            const int position = entry.keyword->currentPosition();
            if (position >= 1)
                entry.figure = position;
        }
        break;
    case KeywordSort::alphabetical: {
        thread_local CollationOrder order;
        const std::vector<int> places = order.placesOf(keywords);
        std::vector<std::pair<int, Keyword *>> placed;
        placed.reserve(places.size());
        for (qsizetype i = 0; i < keywords.size(); ++i)
            placed.emplace_back(places[std::size_t(i)], keywords[i]);
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<Keyword *> sorted;
        sorted.reserve(keywords.size());
        for (const auto &[place, keyword] : placed)
            sorted.append(keyword);
        return sorted;
    }
    }

    std::stable_sort(entries.begin(), entries.end(), [ascending](const SortEntry &a, const SortEntry &b) {
        if (!a.figure || !b.figure)
            return a.figure.has_value() && !b.figure.has_value();
        return ascending ? *a.figure < *b.figure : *a.figure > *b.figure;
    });
    QList<Keyword *> sorted;
    sorted.reserve(entries.size());
    for (const SortEntry &entry : std::as_const(entries))
        sorted.append(entry.keyword);
    return sorted;
}

} // namespace Velmora::Store
