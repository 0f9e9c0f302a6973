#pragma once

#include "Research/KeywordSuggestion.h"

#include "Model/AppKeywordRank.h"
#include "Model/AppStoreApp.h"
#include "Model/ChartFeed.h"
#include "Model/Country.h"
#include "Support/CancelToken.h"
#include "Support/FetchContext.h"
#include "Support/SharedTask.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Velmora::Services {
class AppStoreClient;
class CacheClient;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Research {

// The App Store top charts, the phrases their apps share, and the profiles of the terms an app ranks
// for. Charts, phrases and profiles are kept in the derived cache. Main thread.
class ChartStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChartStore)

public:
    using Profile = QList<Model::AppKeywordRank>;
    // Receives the whole profile, sorted, each time it grew (or a pooled pass ended).
    using ProfileUpdate = std::function<void(const Profile &)>;

    // Entries asked of a chart feed.
    static constexpr int chartLength = 100;
    // Ages in seconds below which kept charts, phrase lists and profiles are reused.
    static constexpr double chartMaxAge = 86400;
    static constexpr double trendingMaxAge = 43200;
    static constexpr double profileMaxAge = 86400;
    // Charted apps mined for shared phrases, and the phrases taken from each.
    static constexpr int trendingApps = 30;
    static constexpr int trendingPhrasesPerApp = 12;
    // Terms a profile tries from the app's own listing (and at most from its name), and from the
    // apps competing with it in a deep profile.
    static constexpr int profileListingTerms = 20;
    static constexpr int profileNameTerms = 8;
    static constexpr int profileCompetingTerms = 25;

    // The running background warm-up of chart profiles: cancelling its source stops it before its
    // next app.
    struct WarmupTask
    {
        Support::CancelSource cancel;
        Support::SharedTask<void> run;
    };

    // Reads through the clients, which must outlive the store. Without a cache client the process's
    // shared one is asked.
    ChartStore(Store::AppStore &store, Services::AppStoreClient &appStore, Services::CacheClient &cache,
               QObject *parent = nullptr);
    ChartStore(Store::AppStore &store, Services::AppStoreClient &appStore, QObject *parent = nullptr);

    // --- Charts -------------------------------------------------------------------------------
    // The apps of the feed's chart of the genre (0: all genres) in the storefront (none: the selected
    // one), in chart order. Unless forced, a kept chart younger than a day holding at least `limit`
    // apps; else the pooled chart of the cache service when it holds at least `limit` apps (any app
    // for a limit of 1 or less); else the public chart feed with its apps looked up (all of them,
    // whatever the limit). A chart found is kept; an empty one never is. Empty when the feed or the
    // look-up fails. Never throws.
    QCoro::Task<QList<Model::AppStoreApp>> topChart(Model::ChartFeed feed, int genre, bool force, int limit,
                                                    std::optional<QString> countryCode,
                                                    Support::FetchContext context);
    // The phrases that two or more of the chart's first 30 apps use in their listings, with the number
    // of apps using each, most used first (ties in the order first met). Kept half a day, also when
    // empty; nothing is kept for an empty chart. Never throws.
    QCoro::Task<QList<KeywordSuggestion>> trendingKeywords(Model::ChartFeed feed, int genre, bool force = false);

    // `apps` ordered by the first place of their id in `ids`; apps not listed go last; stable.
    static QList<Model::AppStoreApp> inChartOrder(QList<Model::AppStoreApp> apps, const QList<qint64> &ids);
    // The shared phrases of the apps, counted once per app: see trendingKeywords.
    static QList<KeywordSuggestion> sharedChartPhrases(const QList<Model::AppStoreApp> &chart);
    // "chart|<code>|<feed>|<genre>" and "trendkw|<code>|<feed>|<genre>".
    static QString chartKey(const QString &countryCode, Model::ChartFeed feed, int genre);
    static QString trendingKey(const QString &countryCode, Model::ChartFeed feed, int genre);

    // --- Profiles -----------------------------------------------------------------------------
    // "profile|<id>|<code>" or "profile-deep|<id>|<code>" in the selected storefront.
    QString profileKey(qint64 trackId, bool deep) const;
    static QString profileKeyIn(qint64 trackId, bool deep, const QString &countryCode);
    // False while a plain profile of the app younger than a day is kept for the selected storefront.
    bool needsProfile(const Model::AppStoreApp &app) const;
    // The app's profile in the selected storefront: a kept one younger than a day unless forced, else
    // the one being computed for the same key (whose progress goes only to the caller that started
    // it), else a new computation. Never throws.
    QCoro::Task<Profile> loadProfile(Model::AppStoreApp app, bool force, bool deep, ProfileUpdate onUpdate,
                                     Support::FetchContext context);
    // Builds the profile kept under `key`: the app's own listing terms (and, deep, those of its
    // competitors) checked against the pooled rankings at once, the terms the pool cannot answer then
    // searched one by one, all in the storefront selected when it starts. Keeps it unless cancelled
    // or a search failed (an earlier profile then stays). Never throws.
    QCoro::Task<Profile> computeProfile(QString key, Model::AppStoreApp app, bool deep, ProfileUpdate onUpdate,
                                        Support::FetchContext context);
    // Stops the running warm-up, then warms, at background priority and one after the other, the plain
    // profiles of those of the first `limit` apps that have no fresh one. Returns at once.
    void prefetchProfiles(const QList<Model::AppStoreApp> &apps, int limit);
    void warmChartProfiles(const QList<Model::AppStoreApp> &apps, int limit) { prefetchProfiles(apps, limit); }
    const std::optional<WarmupTask> &warmupTask() const { return m_warmupTask; }
    // Stops the running warm-up and forgets it (the chart page turning to its phrases, or leaving).
    void clearWarmupTask();
    bool isProfileInFlight(const QString &key) const { return m_profileTasks.contains(key); }

private:
    struct PooledAnswer
    {
        QString term;
        std::optional<Model::AppKeywordRank> rank;
        bool answered = false;
    };
    // What one computation holds while it runs.
    struct ProfileRun
    {
        QString key;
        Model::AppStoreApp app;
        Model::Country storefront;
        ProfileUpdate onUpdate;
        Support::FetchContext context;
        Profile profile;
        QSet<QString> seen;
        bool searchFailed = false;
    };

    QCoro::Task<QList<Model::AppStoreApp>> readChart(QString storefront, Model::ChartFeed feed, int genre,
                                                     Support::FetchContext context);
    std::optional<Profile> freshProfile(const QString &key) const;
    // The terms not yet seen, in order, now marked as seen.
    static QStringList unseen(ProfileRun &run, const QStringList &terms);
    // Checks the terms against the pooled rankings, then the ones the pool cannot answer live.
    QCoro::Task<> verifyCandidates(ProfileRun &run, QStringList terms);
    QCoro::Task<> checkLive(ProfileRun &run, QString term);
    // The leading phrases of the apps competing with the run's app; none found when every search failed.
    QCoro::Task<QStringList> competingTerms(ProfileRun &run);
    static QCoro::Task<PooledAnswer> pooledAnswer(QString term, Model::Country storefront, qint64 appId,
                                                  Services::CacheClient *cache);
    static QCoro::Task<Profile> profileTask(QPointer<ChartStore> self, QString key, Model::AppStoreApp app, bool deep,
                                            ProfileUpdate onUpdate, Support::FetchContext context);
    static QCoro::Task<> warmProfiles(QPointer<ChartStore> self, QList<Model::AppStoreApp> apps,
                                      Support::CancelToken cancel);

    Store::AppStore &m_store;
    Services::AppStoreClient &m_appStore;
    Services::CacheClient &m_cache;
    QHash<QString, Support::SharedTask<Profile>> m_profileTasks;
    std::optional<WarmupTask> m_warmupTask;
};

} // namespace Velmora::Research
