#include "Research/ChartStore.h"

#include "Services/AppStoreClient.h"
#include "Store/AppStore.h"

#include <QHash>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcCharts, "velmora.research.charts")

namespace Velmora::Research {

ChartStore::ChartStore(Store::AppStore &store, Services::AppStoreClient &appStore, QObject *parent)
    : QObject(parent), m_store(store), m_appStore(appStore)
{
}

QList<Model::AppStoreApp> ChartStore::inChartOrder(QList<Model::AppStoreApp> apps, const QList<qint64> &ids)
{
    QHash<qint64, qsizetype> places;
    // Walked backwards, so an id listed twice keeps its first place.
    for (qsizetype place = ids.size() - 1; place >= 0; --place)
        places.insert(ids.at(place), place);
    const auto placeOf = [&places](const Model::AppStoreApp &app) {
        return places.value(app.trackId, std::numeric_limits<qsizetype>::max());
    };
    std::stable_sort(apps.begin(), apps.end(), [&placeOf](const Model::AppStoreApp &a, const Model::AppStoreApp &b) {
        return placeOf(a) < placeOf(b);
    });
    return apps;
}

QCoro::Task<QList<Model::AppStoreApp>> ChartStore::topChart(Model::ChartFeed feed, int genre, bool force, int limit,
                                                           std::optional<QString> countryCode)
{
    const QString storefront = countryCode.value_or(m_store.selectedCountry().code);
    const std::optional<int> chartGenre = genre == 0 ? std::nullopt : std::optional<int>(genre);
    auto reading = m_appStore.fetchTopChart(storefront, Model::chartFeedRawValue(feed), chartGenre, chartLength);
    const QList<qint64> ids = co_await reading;
    if (ids.isEmpty())
        co_return QList<Model::AppStoreApp>{};
    QList<Model::AppStoreApp> apps;
    try {
        auto looking = m_appStore.lookupApps(ids, storefront);
        apps = co_await looking;
    } catch (const std::exception &error) {
        qCInfo(lcCharts) << "The chart's apps could not be looked up:" << error.what();
        co_return QList<Model::AppStoreApp>{};
    }
    co_return inChartOrder(std::move(apps), ids);
}

} // namespace Velmora::Research
