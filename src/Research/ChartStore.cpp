/*
 * Finds a top chart in the nearest place that can supply it: the derived cache, then the cache
 * service's pooled charts, then the public feed. topChart tries them in that order and stores what
 * the last two yield; readChart covers the feed, turning its ids into app records and putting them
 * back into chart order. The key helpers tie each cache entry to a storefront, feed and genre, so
 * the storefront is settled once, before the first wait, and used for both key and request.
 */
#include "Research/ChartStore.h"

#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/DerivedCache.h"
#include "Services/RankedPage.h"
#include "Store/AppStore.h"

#include <QHash>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>

// Defines the category that the profile sources only declare; a second definition in the program
// would clash at link time.
Q_LOGGING_CATEGORY(lcCharts, "velmora.research.charts")

namespace Velmora::Research {

using Section = Services::DerivedCache::Section;

ChartStore::ChartStore(Store::AppStore &store, Services::AppStoreClient &appStore, Services::CacheClient &cache,
                       QObject *parent)
    : QObject(parent), m_store(store), m_appStore(appStore), m_cache(cache)
{
}

ChartStore::ChartStore(Store::AppStore &store, Services::AppStoreClient &appStore, QObject *parent)
    : ChartStore(store, appStore, Services::CacheClient::shared(), parent)
{
}

// The limit is not part of the key, so calls with different limits share one entry and topChart
// has to compare the kept size itself.
QString ChartStore::chartKey(const QString &countryCode, Model::ChartFeed feed, int genre)
{
    return QStringLiteral("chart|%1|%2|%3").arg(countryCode, Model::chartFeedRawValue(feed), QString::number(genre));
}

QString ChartStore::trendingKey(const QString &countryCode, Model::ChartFeed feed, int genre)
{
    return QStringLiteral("trendkw|%1|%2|%3").arg(countryCode, Model::chartFeedRawValue(feed), QString::number(genre));
}

QList<Model::AppStoreApp> ChartStore::inChartOrder(QList<Model::AppStoreApp> apps, const QList<qint64> &ids)
{
    // For ids 7, 9, 7 the walk stores 7 at place 2, then 9 at 1, then 7 at 0, which replaces the
    // 2.
    QHash<qint64, qsizetype> places;
    // Walked backwards, so an id listed twice keeps its first place.
    for (qsizetype place = ids.size() - 1; place >= 0; --place)
        places.insert(ids.at(place), place);
    const auto placeOf = [&places](const Model::AppStoreApp &app) {
        // An app whose id is not listed gets the largest possible place and so sorts behind the
        // listed ones.
        return places.value(app.trackId, std::numeric_limits<qsizetype>::max());
    };
    std::stable_sort(apps.begin(), apps.end(), [&placeOf](const Model::AppStoreApp &a, const Model::AppStoreApp &b) {
        return placeOf(a) < placeOf(b);
    });
    return apps;
}

QCoro::Task<QList<Model::AppStoreApp>> ChartStore::topChart(Model::ChartFeed feed, int genre, bool force, int limit,
                                                           std::optional<QString> countryCode,
                                                           Support::FetchContext context)
{
    const QString storefront = countryCode.value_or(m_store.selectedCountry().code);
    const QString key = chartKey(storefront, feed, genre);
    if (!force) {
        const auto kept = m_store.derivedCache().freshDecoded<Services::RankedPage>(
            Section::ranked, key, chartMaxAge,
            [](const QJsonValue &value) { return Services::decodeRankedPage(value.toObject()); });
        // A kept chart of 40 apps serves a limit of 25 but not one of 50, which goes on to the
        // pool. The whole chart is returned, not cut to the limit.
        if (kept && kept->apps.size() >= limit)
            co_return kept->apps;
    }

    QPointer<ChartStore> self(this);
    auto pooling = m_cache.fetchChart(storefront, Model::chartFeedRawValue(feed), genre);
    const std::optional<QList<Model::AppStoreApp>> pooled = co_await pooling;
    // With the store gone the pooled answer is still handed back, but nothing can be stored or
    // read from the feed.
    if (!self)
        co_return pooled.value_or(QList<Model::AppStoreApp>{});
    QList<Model::AppStoreApp> chart;
    // Raising the limit to at least 1 keeps a limit of 0 or less from accepting an empty pooled
    // chart.
    if (pooled && !pooled->isEmpty() && pooled->size() >= std::max(limit, 1)) {
        chart = *pooled;
    } else {
        auto reading = readChart(storefront, feed, genre, context);
        chart = co_await reading;
        // Leaving on an empty chart keeps a failed read from replacing a chart stored earlier.
        if (!self || chart.isEmpty())
            co_return chart;
    }
    Services::RankedPage page;
    page.total = chart.size();
    page.apps = chart;
    m_store.derivedCache().setEntry(Section::ranked, key, Services::encodeRankedPage(page));
    m_store.derivedCache().scheduleSave();
    co_return chart;
}

QCoro::Task<QList<Model::AppStoreApp>> ChartStore::readChart(QString storefront, Model::ChartFeed feed, int genre,
                                                            Support::FetchContext context)
{
    // The client outlives the store; this coroutine may outlive the store.
    Services::AppStoreClient &client = m_appStore;
    // Genre 0 stands for all genres here, which the client is told by passing no genre.
    const std::optional<int> chartGenre = genre == 0 ? std::nullopt : std::optional<int>(genre);
    auto reading = client.fetchTopChart(storefront, Model::chartFeedRawValue(feed), chartGenre, chartLength, context);
    const QList<qint64> ids = co_await reading;
    if (ids.isEmpty())
        co_return QList<Model::AppStoreApp>{};
    QList<Model::AppStoreApp> apps;
    try {
        auto looking = client.lookupApps(ids, storefront, context);
        apps = co_await looking;
    } catch (const std::exception &error) {
        qCInfo(lcCharts) << "The chart's apps could not be looked up:" << error.what();
        co_return QList<Model::AppStoreApp>{};
    }
    // The order comes from the feed's ids, so it does not depend on the order in which the look-up
    // returned the apps.
    co_return inChartOrder(std::move(apps), ids);
}

} // namespace Velmora::Research
