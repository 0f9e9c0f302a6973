#pragma once

#include "Listing/AppRatingReport.h"
#include "Listing/ListingTrend.h"

#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

namespace Velmora::Model {
class AppRatingSnapshot;
class TrackedApp;
}
namespace Velmora::Services {
class AppStoreClient;
class CacheClient;
}
namespace Velmora::Store {
class AppStore;
}
namespace Velmora::Research {
class ChartStore;
class MarketStore;
class MonetizationStore;
class RankingScanStore;
class ReviewRates;
}

namespace Velmora::Listing {

// What the listing reports read: the App Store look-up, the category's charts, the cached subtitle,
// the category summaries held by the market store or pooled by the shared cache service, the held
// monetization of terms and the downloads per review by genre. All must outlive the store.
struct ListingSources
{
    Services::AppStoreClient *appStore = nullptr;
    Research::ChartStore *charts = nullptr;
    Research::RankingScanStore *subtitles = nullptr;
    Research::MarketStore *market = nullptr;
    Research::MonetizationStore *monetization = nullptr;
    Services::CacheClient *cache = nullptr;
    // None: the process's shared rates.
    Research::ReviewRates *rates = nullptr;
};

// The listing reports of the tracked apps: each app's report in its storefront, built from a fresh
// look-up, its category's charts and summary, kept a week in the derived cache under
// "arating|<trackId>|<storefront code>", and saved as at most one rating snapshot a day. Also the
// score's trend over the snapshots and the app's standing on its keywords. Main thread.
class ListingStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListingStore)

public:
    // Age in seconds below which a cached report is used.
    static constexpr double reportMaxAge = 604800;

    ListingStore(Store::AppStore &store, ListingSources sources, QObject *parent = nullptr);
    ~ListingStore() override;

    static QString appRatingCacheKey(qint64 trackId, const QString &countryCode);
    // With the code of the app's storefront.
    QString appRatingCacheKey(const Model::TrackedApp &app) const;
    // "averdict|<trackId>|<storefront code>|<score>": where the report page keeps its verdict.
    static QString appRatingVerdictKey(qint64 trackId, const QString &countryCode, int score);
    // With the code of the app's storefront.
    QString appRatingVerdictKey(const Model::TrackedApp &app, int score) const;

    // The report cached under the key while younger than 7 days and of the current scoring model.
    std::optional<AppRatingReport> cachedAppRatingReport(const QString &key) const;
    // Report keys whose build is under way.
    const QSet<QString> &loadingAppRatingKeys() const { return m_loading; }
    bool isBuildingAppRating(const QString &key) const { return m_loading.contains(key); }

    // The app's report: unless forced, the cached one; while the key is being built, the cached one
    // (or none) without building again; otherwise built anew, cached, saved as the day's snapshot
    // and announced with the "app_rating_built" event. None for a test app, or when the look-up fails
    // and nothing is cached. An app deleted while the build waits gets nothing written, saved or
    // sent. The key is released on every way out. Never throws. Its requests go at `priority`.
    QCoro::Task<std::optional<AppRatingReport>> buildAppRatingReport(Model::TrackedApp *app, bool force,
                                                                     Support::FetchPriority priority);
    // Releases the key of a build.
    void finishAppRatingLoad(const QString &key);

    // Records the report as its app's snapshot of the day in its storefront (the day's first build
    // creates it, later ones update it but keep its rating count), then saves.
    void saveRatingSnapshot(const AppRatingReport &report);
    // The app's snapshots of the current scoring model in the storefront, oldest first.
    QList<Model::AppRatingSnapshot *> ratingSnapshots(qint64 appId, const QString &countryCode) const;

    // The category's mean rating count per app from its summary ("catsum|<genre id>|<code>"): the
    // market store's, else one cached for 7 days, else the shared cache service's. None without a
    // summary or an audience figure.
    QCoro::Task<std::optional<double>> loadCategoryMeanRatings(int genreId, QString countryCode);

    // The score's movement over the app's snapshots in its storefront; none with fewer than two.
    std::optional<ARTrend> appRatingTrend(const Model::TrackedApp &app) const;
    // The app's standing on its keywords of its storefront, with their held monetization.
    ARKeywordStanding keywordStanding(const Model::TrackedApp &app) const;

signals:
    // The cached report of the key, or whether it is being built, changed.
    void appRatingChanged(const QString &key);

private:
    // The figures a build gathers from the charts of the app's category.
    struct ChartReading
    {
        std::optional<qint64> bestRank;
        qint64 depth = 0;
        QStringList peerNames;
        QList<qint64> peerCounts;
    };
    QCoro::Task<ChartReading> readCharts(qint64 trackId, int genreId, QString countryCode,
                                         Support::FetchPriority priority);
    // Whether the app the build began with is still in the workspace.
    bool stillTracked(const QPointer<Model::TrackedApp> &app, qint64 trackId) const;

    Store::AppStore &m_store;
    ListingSources m_sources;
    QSet<QString> m_loading;
};

} // namespace Velmora::Listing
