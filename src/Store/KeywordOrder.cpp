#include "Store/AppStore.h"

#include "Model/Keyword.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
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

// Collation keys by text, made once per text rather than on every sort: the list is sorted again on
// every change of its inputs, and making a key costs far more than comparing two. Kept per thread, for
// the locale the keys were made in.
class CollationKeys
{
public:
    const QCollatorSortKey &of(const QString &text)
    {
        if (const auto found = m_keys.constFind(text); found != m_keys.cend())
            return *found;
        return *m_keys.insert(text, m_collator.sortKey(text));
    }

    // Starts afresh when the locale changed or when texts no longer in use pile up.
    void prepare(qsizetype texts)
    {
        const QLocale locale;
        if (m_collator.locale() != locale) {
            m_collator = QCollator(locale);
            m_collator.setCaseSensitivity(Qt::CaseInsensitive);
            m_keys.clear();
        } else if (m_keys.size() > 4 * texts + 4096) {
            m_keys.clear();
        }
    }

private:
    QCollator m_collator = [] {
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return collator;
    }();
    QHash<QString, QCollatorSortKey> m_keys;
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
            const QDateTime added = entry.keyword->dateAdded();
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
                entry.figure = estimate(entry.keyword->text(), entry.keyword->countryCode());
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
        thread_local CollationKeys keys;
        keys.prepare(entries.size());
        // Collation keys are far cheaper to compare than the texts.
        std::vector<std::pair<QCollatorSortKey, Keyword *>> keyed;
        keyed.reserve(entries.size());
        for (const SortEntry &entry : std::as_const(entries))
            keyed.emplace_back(keys.of(entry.keyword->text()), entry.keyword);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        QList<Keyword *> sorted;
        sorted.reserve(entries.size());
        for (const auto &[key, keyword] : keyed)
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
