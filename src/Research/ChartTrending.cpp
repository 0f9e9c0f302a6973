/*
 * Derives trending phrases from a chart by counting how many of its leading apps share each
 * phrase. trendingKeywords answers from the cache when it can; otherwise it awaits topChart,
 * passes the apps to sharedChartPhrases and stores the outcome if the store still exists.
 */
#include "Research/ChartStore.h"
#include "Research/JsonList.h"

#include "Services/DerivedCache.h"
#include "Store/AppStore.h"

#include <QHash>

#include <algorithm>

namespace Velmora::Research {

using Section = Services::DerivedCache::Section;

QList<KeywordSuggestion> ChartStore::sharedChartPhrases(const QList<Model::AppStoreApp> &chart)
{
    // A QHash has no dependable order, so the order of first meeting is kept apart for the stable
    // sort to preserve among equal counts.
    QStringList order;
    QHash<QString, int> counts;
    for (const Model::AppStoreApp &app : chart.mid(0, trendingApps)) {
        // Mined phrases are distinct, so an app counts once for each.
        const QStringList phrases = KeywordSuggestion::mine(app, trendingPhrasesPerApp, std::nullopt, true);
        for (const QString &phrase : phrases) {
            if (!counts.contains(phrase))
                order.append(phrase);
            ++counts[phrase];
        }
    }
    QList<KeywordSuggestion> shared;
    for (const QString &phrase : std::as_const(order)) {
        // Counts of 3, 1 and 2 leave the first and third phrase; one used by a single app is not
        // shared.
        if (const int count = counts.value(phrase); count >= 2)
            shared.append(KeywordSuggestion{phrase, count, false});
    }
    std::stable_sort(shared.begin(), shared.end(), [](const KeywordSuggestion &a, const KeywordSuggestion &b) {
        return a.frequency > b.frequency;
    });
    return shared;
}

QCoro::Task<QList<KeywordSuggestion>> ChartStore::trendingKeywords(Model::ChartFeed feed, int genre, bool force)
{
    const QString storefront = m_store.selectedCountry().code;
    const QString key = trendingKey(storefront, feed, genre);
    if (!force) {
        if (auto kept = m_store.derivedCache().freshDecoded<QList<KeywordSuggestion>>(
                Section::trending, key, trendingMaxAge, &decodeList<KeywordSuggestion>))
            co_return *kept;
    }

    QPointer<ChartStore> self(this);
    // Passing the storefront explicitly keeps chart and key in the same country. Force renews only
    // the phrases, as the chart may still come from its own cache, and limit 0 accepts a kept
    // chart of any size.
    auto charting = topChart(feed, genre, false, 0, storefront,
                             Support::FetchContext::forUser("ChartStore.trendingKeywords"));
    const QList<Model::AppStoreApp> chart = co_await charting;
    if (chart.isEmpty())
        co_return QList<KeywordSuggestion>{};
    QList<KeywordSuggestion> phrases = sharedChartPhrases(chart);
    if (self) {
        m_store.derivedCache().setEntry(Section::trending, key, encodeList(phrases));
        m_store.derivedCache().scheduleSave();
    }
    co_return phrases;
}

} // namespace Velmora::Research
