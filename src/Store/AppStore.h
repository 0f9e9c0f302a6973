#pragma once

#include "Model/AppKeywordRank.h"
#include "Model/AppStoreApp.h"
#include "Model/Country.h"
#include "Model/Keyword.h"
#include "Model/ModelObject.h"
#include "Model/TrackedApp.h"
#include "Model/WorkspaceSource.h"
#include "Services/AppleAdsKeywordSignal.h"
#include "Services/KeywordMetrics.h"
#include "Services/RankedPage.h"
#include "Services/RateLimiter.h"
#include "Store/AppStoreEnvironment.h"
#include "Store/MeasurementFailure.h"
#include "Support/FetchContext.h"
#include "Support/SharedTask.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace Velmora::Model {
class AppSettings;
class ModelContext;
}
namespace Velmora::Services {
class DerivedCache;
}

namespace Velmora::Store {

class AppleAdsSignals;
struct WarmupPlan;

// The workspace store: what the workspace window shows (selected app, storefront, view, filters,
// selection), the keyword list, adding and removing apps and keywords, and the measurement of
// keywords with their history. Main thread only. Each observed member has its own change signal,
// emitted only when the value really changed; side effects of a setter run on every write.
class AppStore final : public QObject, public Model::WorkspaceSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppStore)

public:
    enum class KeywordSort { recent, momentum, opportunity, demand, popularity, difficulty, downloads, mrr, position, alphabetical };
    Q_ENUM(KeywordSort)
    enum class ViewMode { keywords, ranking, aggregate, competitors, trending, rating };
    Q_ENUM(ViewMode)
    enum class GlobalPage { trending, categories, searchAds };
    Q_ENUM(GlobalPage)

    static inline const QString viewModeKey = QStringLiteral("session.viewMode");
    static inline const QString globalPageKey = QStringLiteral("session.globalPage");
    static inline const QString keywordSortKey = QStringLiteral("session.keywordSort");
    static inline const QString selectedAppKey = QStringLiteral("session.selectedAppTrackId");
    // Age in seconds below which a cached search page is reused.
    static constexpr double rankedPageMaxAge = 86400;
    // Leading results a cached search page keeps: as many as the research that counts apps asks for
    // (suggestion seeds and competitors, 50 each), so a page kept today answers them too.
    static constexpr int rankedPageApps = 50;
    // Every search of a term goes out for this many results, whoever asks, so that one request
    // answers them all.
    static constexpr int searchLimit = 200;
    // Keywords of a refresh measured at once at the most, in the batch's order: enough that the search
    // and the hints pacers both always have a request waiting, few enough that each keyword is saved a
    // few pacing steps after it starts rather than all of them near the end.
    static constexpr int refreshWindow = 8;

    static const QList<KeywordSort> &allKeywordSorts();
    static const QList<ViewMode> &allViewModes();
    static QString rawValue(KeywordSort sort);
    static QString rawValue(ViewMode mode);
    static QString rawValue(GlobalPage page);
    static std::optional<KeywordSort> keywordSortFromRawValue(const QString &raw);
    // A stored "Aggregate" (an older name) reads as the aggregate view.
    static std::optional<ViewMode> viewModeFromRawValue(const QString &raw);
    static std::optional<GlobalPage> globalPageFromRawValue(const QString &raw);

    // A phrase's cached estimate in a storefront (downloads a day, revenue a month); none without one.
    using KeywordEstimate = std::function<std::optional<double>(const QString &term, const QString &countryCode)>;
    // `keywords` in the keyword table's order `sort`; ties keep their order. `downloads` and
    // `revenue` give the figures of those two orders, where a keyword without one goes last.
    static QList<Model::Keyword *> sortedKeywords(const QList<Model::Keyword *> &keywords, KeywordSort sort,
                                                  const KeywordEstimate &downloads, const KeywordEstimate &revenue);

    // One keyword of a refresh batch: its identifier and text, and the app and storefront its
    // figures are measured for.
    struct RefreshItem
    {
        Model::PersistentId id = 0;
        QString text;
        qint64 appId = 0;
        QString countryCode;
        bool operator==(const RefreshItem &) const = default;
    };
    // A storefront's Apple Ads figures by lower-cased term.
    struct AppleAdsTables
    {
        QHash<QString, Services::AppleAdsKeywordSignal> keywordSignals;
        QHash<QString, int> searchPopularity;
    };

    // Creation: loads the derived cache, selects the settings' default storefront, restores the
    // session and selects the first app when none was restored. `asa` may be null (no Apple Ads).
    AppStore(Model::ModelContext &modelContext, Model::AppSettings &settings, std::shared_ptr<AppleAdsSignals> asa,
             AppStoreEnvironment environment = {}, QObject *parent = nullptr);
    ~AppStore() override;

    // WorkspaceSource
    Model::ModelContext &context() override { return m_modelContext; }
    Model::TrackedApp *selectedApp() const override { return m_selectedApp.data(); }

    Model::ModelContext &modelContext() const { return m_modelContext; }
    Model::AppSettings &settings() const { return m_settings; }
    AppleAdsSignals &asa() const { return *m_asa; }
    Services::DerivedCache &derivedCache() const { return *m_derivedCache; }
    // The store's time source: the dates it writes, the ages the views tell, and the
    // pace the feature stores keep.
    std::shared_ptr<Support::Clock> clock() const { return m_environment.clock; }
    // Sends a usage event through the store's sender.
    void capture(const QString &event, const Model::AnalyticsProperties &properties) const;

    // --- State and session -------------------------------------------------------------------
    void setSelectedApp(Model::TrackedApp *app);
    Model::Country selectedCountry() const { return m_selectedCountry; }
    void setSelectedCountry(const Model::Country &country);
    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode);
    std::optional<GlobalPage> globalPage() const { return m_globalPage; }
    void setGlobalPage(std::optional<GlobalPage> page);
    KeywordSort keywordSort() const { return m_keywordSort; }
    void setKeywordSort(KeywordSort sort);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    std::optional<QString> activeTagFilter() const { return m_activeTagFilter; }
    void setActiveTagFilter(const std::optional<QString> &tag);
    std::optional<QString> statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const std::optional<QString> &message);
    int keywordsRevision() const { return m_keywordsRevision; }

    void restoreSession();
    void selectDefaultApp();
    // Selects the storefront and, while an app's workspace is shown, stores it as that app's
    // storefront. A code that is not two letters is refused (false, nothing changes).
    bool selectCountry(const Model::Country &country);

    // The app's storefront: its override looked up, else the selected storefront.
    Model::Country country(const Model::TrackedApp &app) const;
    QString appKey(const Model::TrackedApp &app) const;
    Model::TrackedApp *trackedApp(qint64 trackId) const;
    // Saves the model context. On failure sets the status message to "Save failed: " + the reason
    // and returns false; on success raises keywordsRevision.
    bool save();

    // --- Keyword list and selection ----------------------------------------------------------
    // The selected app's keywords of the selected storefront, filtered and sorted; cached.
    QList<Model::Keyword *> visibleKeywords();
    QList<Model::Keyword *> selectedKeywords();
    QStringList availableTags() const;
    QSet<Model::PersistentId> selectedKeywordIDs() const { return m_selectedKeywordIDs; }
    void setSelectedKeywordIDs(const QSet<Model::PersistentId> &ids);
    std::optional<Model::PersistentId> selectionAnchorID() const { return m_selectionAnchorID; }
    void setSelectionAnchorID(std::optional<Model::PersistentId> id);
    void toggleKeywordSelection(Model::Keyword *keyword);
    void extendKeywordSelection(Model::Keyword *keyword);
    void clearKeywordSelection();
    void selectAllVisibleKeywords();
    void selectAllKeywords() { selectAllVisibleKeywords(); }
    // Call when the download or revenue estimates behind those two orders changed.
    void noteMonetizationChanged();
    // Installs the readers of the "Est. Downloads" and "Est. MRR" orders (empty ones: no estimates)
    // and re-sorts.
    void setMonetizationEstimates(KeywordEstimate downloads, KeywordEstimate revenue);

    // --- Adding, tagging, deleting ------------------------------------------------------------
    // What adding `text` to the app would do, for the add-keywords sheet: the new phrases (those
    // the app does not track in its storefront yet, within the length limit), how many are tracked
    // already, the phrases refused as too long and, when there are any, the sentence saying so.
    struct KeywordAddition
    {
        QStringList newPhrases;
        int alreadyTracked = 0;
        QStringList tooLong;
        std::optional<QString> refusal;
        bool operator==(const KeywordAddition &) const = default;
    };
    KeywordAddition keywordAddition(const QString &text, const Model::TrackedApp *app) const;
    // The same for phrases each taken whole.
    KeywordAddition keywordAddition(const QStringList &phrases, const Model::TrackedApp *app) const;
    // Adds the new phrases of `text` (see keywordAddition); returns how many were added (0 also
    // when the save failed: nothing is then reported as added).
    int addKeywords(const QString &text, Model::TrackedApp *app, bool measure,
                    const QList<Model::AppKeywordRank> &knownRanks = {});
    // The same for phrases that are each one keyword, commas and all (search terms of a report).
    int addKeywordPhrases(const QStringList &phrases, Model::TrackedApp *app, bool measure,
                          const QList<Model::AppKeywordRank> &knownRanks = {});
    bool deleteKeywords(const QList<Model::Keyword *> &keywords);
    bool addTag(const QString &tag, const QList<Model::Keyword *> &keywords);
    bool removeTag(const QString &tag, const QList<Model::Keyword *> &keywords);
    // The tracked app of the record (existing or new, then selected). Null when a new app could
    // not be saved.
    Model::TrackedApp *insertApp(const Model::AppStoreApp &record,
                                 const std::optional<Model::Country> &storefront = std::nullopt);
    bool deleteApp(Model::TrackedApp *app);
    // Null when the new app could not be saved.
    Model::TrackedApp *createTestApp(const QString &name, const QString &category, const QString &description);

    // --- Refresh and measurement --------------------------------------------------------------
    QSet<Model::PersistentId> refreshingKeywordIDs() const { return m_refreshingKeywordIDs; }
    int refreshBatchSize() const { return m_refreshBatchSize; }
    bool isRefreshingApp() const { return m_isRefreshingApp; }
    void beginRefresh(const QList<Model::PersistentId> &ids);
    void endRefresh(const QList<Model::PersistentId> &ids);
    // Share of the running batch already measured, 0…1; none without a batch.
    std::optional<double> refreshProgress() const;

    // The refresh entry: measures the keywords, each for its own app and storefront, under `context`
    // (user priority when the user asked, background for automatic refreshes), records their figures
    // and history, and returns when all are done. Never throws.
    QCoro::Task<> loadAppleAdsSignals(QList<Model::Keyword *> keywords, Support::FetchContext context);
    // The refresh the user asked for.
    QCoro::Task<> refreshKeywords(QList<Model::Keyword *> keywords)
    {
        return loadAppleAdsSignals(std::move(keywords), Support::FetchContext::forUser("AppStore.refreshKeywords"));
    }
    // Measures and saves the items a few at a time. A keyword another running batch has is left to
    // it, except that a person's batch takes over the keywords a background one has not saved yet;
    // while a person's batch runs, background searches and hint requests wait.
    QCoro::Task<> measureKeywordBatch(QList<RefreshItem> items, QHash<QString, AppleAdsTables> tablesByCountry,
                                      Support::FetchContext context);
    void recordMeasurement(const Services::KeywordMetrics &metrics, Model::Keyword &keyword);
    QCoro::Task<> refreshApp();
    QCoro::Task<> refreshStaleKeywords(Model::TrackedApp *app);
    void finishRefreshItems(const QList<RefreshItem> &items);

    // The term's search page in the storefront (none: the selected one), from the cache while it
    // is younger than a day; asks made while the same search is on its way share it. A failed
    // search gives an empty page and is not cached. Never throws.
    // `context` gives the request's priority at the App Store pacer (background work waits while a
    // person's request waits) and its cancellation.
    QCoro::Task<Services::RankedPage> rankedApps(QString term, std::optional<QString> countryCode,
                                                 Support::FetchContext context);
    // The same, none when the search failed (so a caller can tell a failure from an empty market).
    QCoro::Task<std::optional<Services::RankedPage>> searchPage(QString term,
                                                                std::optional<QString> countryCode,
                                                                Support::FetchContext context);
    // The first `limit` results of the term's search in the storefront, for research that reads
    // the apps themselves. A cached page younger than a day answers when it holds that many apps
    // or every result, unless `anew` (a load the person forced); otherwise the search on its way
    // for the term is shared, or one goes out, and the asker that started it keeps and publishes
    // its page as searchPage does. Throws when the search fails or the code is not two letters.
    QCoro::Task<QList<Model::AppStoreApp>> searchResults(QString term, QString countryCode, int limit,
                                                         Support::FetchContext context, bool anew);
    // Every result of the term's search for a keyword's measurement: never from the cache, but the
    // search on its way for the term is shared, and so is the answer a refresh that a person's refresh
    // took the keyword over from already had. Keeps and publishes nothing (the measurement does, with
    // its figures). Throws when the search fails.
    QCoro::Task<QList<Model::AppStoreApp>> measuredSearch(QString term, QString countryCode,
                                                          Support::FetchContext context);
    // The figures of a term from results the caller holds; its hint requests go under `context`.
    // Throws what a hint request throws when it fails (a failed request is no evidence of an unknown
    // term).
    QCoro::Task<Services::KeywordMetrics> measureKeyword(qint64 appId, QString term, qint64 total,
                                                         QList<Model::AppStoreApp> results,
                                                         std::optional<QString> countryCode,
                                                         Support::FetchContext context);
    QCoro::Task<Services::KeywordMetrics> measureFromPage(qint64 trackId, QString term, Services::RankedPage page,
                                                          std::optional<QString> countryCode,
                                                          Support::FetchContext context);
    QCoro::Task<Services::KeywordMetrics> measureTerm(QString phrase, QList<Model::AppStoreApp> results, qint64 trackId,
                                                      std::optional<QString> countryCode,
                                                      Support::FetchContext context);

    // --- Measurement failures ------------------------------------------------------------------
    // A keyword whose measurement failed keeps its figures and history and is marked until it is
    // measured again; every refresh retries it. For the views:
    //   isMeasurementFailed(keyword)      the row's mark
    //   measurementFailure(keyword)       why, while marked
    //   failedKeywordCount(app)           marked keywords of the app (of every app for null)
    //   measurementFailureMessage(app)    "3 keywords could not be measured: the App Store could not
    //                                     be reached."; none while nothing is marked
    //   hasUnmeasuredOrFailedKeywords()   a keyword of any app never measured or marked (so the tray
    //                                     panel does not call the data up to date)
    // all announced by measurementFailuresChanged().
    bool isMeasurementFailed(const Model::Keyword &keyword) const;
    std::optional<MeasurementFailure> measurementFailure(const Model::Keyword &keyword) const;
    int failedKeywordCount(const Model::TrackedApp *app = nullptr) const;
    std::optional<QString> measurementFailureMessage(const Model::TrackedApp *app = nullptr) const;
    bool hasUnmeasuredOrFailedKeywords() const;

    // --- Keyed loads ---------------------------------------------------------------------------
    // Runs `work` once per key at a time: a caller that finds a run of the key in flight awaits it
    // instead; a later call runs anew. Never throws; a caller that goes away does not stop the work.
    QCoro::Task<> sharedLoad(QString key, std::function<QCoro::Task<>()> work);
    bool isLoadInFlight(const QString &key) const { return m_inFlightLoads.contains(key); }

    // --- Automatic refresh and warm-ups --------------------------------------------------------
    // Time between the end of one daily warm-up pass and the start of the next.
    static constexpr std::chrono::hours globalWarmupPeriod{24};
    // Pause before the selected app's data is warmed (a quick run through the sidebar warms nothing).
    static constexpr std::chrono::seconds selectedAppWarmDelay{2};
    static inline const QString weeklyRefreshLoadKey = QStringLiteral("weekly-refresh");

    // The research steps of the warm-ups (the feature stores' loads). Without a plan a pass only
    // re-measures stale keywords.
    void setWarmupPlan(WarmupPlan plan);
    // Starts the daily warm-up once per store: a pass right after the current main-thread work, then
    // one a day after each pass ends, on time that counts while the computer is suspended. Later
    // calls do nothing.
    void startGlobalWarmup();
    bool globalWarmupStarted() const { return m_globalWarmupStarted; }
    // One warm-up pass: the daily step, the weekly rebuild when due, then every app, unforced.
    QCoro::Task<> globalWarmupPass();
    // Re-measures the app's stale keywords in its storefront; a second call for the same app and
    // storefront while one runs waits for that run.
    QCoro::Task<> autoRefresh(Model::TrackedApp *app);
    // The storefront's market data, then every tracked app, the selected one first: stale keywords,
    // then each research load of the plan (`force`: computed anew). Stops at the next check once
    // `cancel` fires. Apps are held by id: one deleted meanwhile is skipped.
    QCoro::Task<> warmAllApps(bool force, Support::CancelToken cancel = {});
    // Runs a forced warm-all once after each boundary (the latest local 00:00 of the configured
    // weekday) and records when it ended. A second trigger during a rebuild waits for it.
    QCoro::Task<> runWeeklyRefreshIfDue();
    // The latest local 00:00 of `weekday` (1 = Sunday … 7 = Saturday) strictly before `now`, in the
    // local time zone. A midnight the zone skips gives the first time that exists after it; one it
    // passes twice gives the first. None for a weekday outside 1…7.
    static std::optional<QDateTime> weeklyBoundary(const QDateTime &now, int weekday);
    // After a pause, warms the selected app's listing report, ranking sweep, suggestions,
    // competitors and trending keywords (a test app: the last three), replacing an earlier
    // warm-up of a selection. Nothing without a selected app.
    void warmSelectedApp();
    // Ends the warm-ups for good, before the stores their plan reads go: the selected app's and the
    // daily loop stop at their next check (a step resumed by its store's teardown starts no other),
    // and none starts again.
    void stopWarmups();

signals:
    void selectedAppChanged();
    void selectedCountryChanged();
    void viewModeChanged();
    void globalPageChanged();
    void keywordSortChanged();
    void searchTextChanged();
    void activeTagFilterChanged();
    void statusMessageChanged();
    void keywordsRevisionChanged();
    // The visible keyword list may differ: an input of it changed.
    void visibleKeywordsChanged();
    // selectedKeywordIDs or selectionAnchorID changed.
    void selectionChanged();
    // refreshingKeywordIDs, refreshBatchSize (and so refreshProgress) or isRefreshingApp changed.
    void refreshingChanged();
    // A keyword was marked as failed or measured again after a failure.
    void measurementFailuresChanged();
    // A new app joined the workspace (insertApp of an app not tracked yet, createTestApp), saved.
    void appInserted(Model::TrackedApp *app);
    // A refresh of the phrases `terms` in the storefront `code` begins, before they are measured.
    void refreshStarted(const QStringList &terms, const QString &code);
    // The app of `trackId` was deleted (its work in the feature stores should stop).
    void appDeleted(qint64 trackId);

private:
    void publishVisibleInputs();
    QString visibleSignature() const;
    QList<Model::Keyword *> computeVisibleKeywords() const;
    void setRefreshingApp(bool value);
    // The environment's hints, else the App Store client's hint requests under `context`.
    Services::HintLookup hintLookup(Support::FetchContext context) const;
    // A search's results, and whether this asker's own request brought them (rather than one it shared).
    struct SearchAnswer
    {
        QList<Model::AppStoreApp> results;
        bool askedHere = false;
    };
    // The client's search of `key` ("term|code"), or the one already on its way for it.
    QCoro::Task<SearchAnswer> sharedSearch(QString key, QString term, QString code, Support::FetchContext context);
    // The cached page of `key` when it is younger than a day and holds `limit` apps or every
    // result; the hit is written to the request log.
    std::optional<Services::RankedPage> keptPage(const QString &key, const QString &term, const QString &code,
                                                 int limit, const Support::FetchContext &context) const;
    // sharedSearch, after which the asker that started the search keeps its page in the cache and
    // publishes its ranking. Throws when the search fails.
    QCoro::Task<QList<Model::AppStoreApp>> searchAndKeep(QString key, QString term, QString code,
                                                         Support::FetchContext context);
    // One measured (or, with no ranking, unmeasured) item of a batch, and why it failed.
    struct BatchResult
    {
        RefreshItem item;
        std::optional<Services::TrackedRanking> ranking;
        std::optional<MeasurementFailure> failure;
    };
    void markMeasurementFailed(Model::PersistentId id, MeasurementFailure failure);
    void clearMeasurementFailed(Model::PersistentId id);
    // The marked keyword of `id` when it and its app are still there (and belong to `app` if given).
    Model::Keyword *failedKeyword(Model::PersistentId id, const Model::TrackedApp *app) const;
    static QCoro::Task<BatchResult> measureItem(KeywordMeasurers measurement, RefreshItem item, AppleAdsTables tables,
                                                Support::FetchContext context);
    static Services::RankedPage pageOf(const QList<Model::AppStoreApp> &results);
    // (App Store id, 1-based place) of every result, as the cache service takes a search's ranking.
    static QList<std::pair<qint64, int>> ranksOf(const QList<Model::AppStoreApp> &results);
    void cacheAndContribute(const RefreshItem &item, const Services::TrackedRanking &ranking);
    // Which running batch measures and saves a keyword, and whether a person asked for it.
    struct RefreshClaim
    {
        int batch = 0;
        bool byUser = false;
        QString searchKey; // "term|code"
    };
    void claimRefresh(const RefreshItem &item, int batch, bool byUser);
    // The keyword is no batch's any more; its held search page goes with its last claim.
    void releaseRefresh(Model::PersistentId id);
    QHash<Model::PersistentId, RefreshClaim> m_refreshClaims;
    int m_lastRefreshBatch = 0;
    // Claimed keywords by search key, and the search pages measurements of them were answered with.
    QHash<QString, int> m_claimedSearchKeys;
    QHash<QString, QList<Model::AppStoreApp>> m_measuredPages;

    Model::ModelContext &m_modelContext;
    Model::AppSettings &m_settings;
    std::shared_ptr<AppleAdsSignals> m_asa;
    AppStoreEnvironment m_environment;
    std::unique_ptr<Services::DerivedCache> m_derivedCache;
    // Searches on their way, by "term|code": the search's own cancellation (which follows the asker
    // that started it), that asker's priority and, once a person shares a search that began in the
    // background, its lift to user priority.
    struct SearchInFlight
    {
        Support::SharedTask<QList<Model::AppStoreApp>> results;
        Support::CancelToken cancel;
        Support::FetchPriority priority = Support::FetchPriority::user;
        std::shared_ptr<Services::RateLimiter::Lift> lift;
    };
    QHash<QString, SearchInFlight> m_searchesInFlight;

    QPointer<Model::TrackedApp> m_selectedApp;
    Model::Country m_selectedCountry;
    ViewMode m_viewMode = ViewMode::keywords;
    QString m_searchText;
    std::optional<QString> m_activeTagFilter;
    std::optional<GlobalPage> m_globalPage;
    QSet<Model::PersistentId> m_selectedKeywordIDs;
    std::optional<Model::PersistentId> m_selectionAnchorID;
    QSet<Model::PersistentId> m_refreshingKeywordIDs;
    int m_refreshBatchSize = 0;
    bool m_isRefreshingApp = false;
    std::optional<QString> m_statusMessage;
    QHash<QString, Support::SharedTask<void>> m_inFlightLoads;
    struct FailedMeasurement
    {
        MeasurementFailure failure = MeasurementFailure::other;
        quint64 order = 0; // later failures have higher numbers
    };
    QHash<Model::PersistentId, FailedMeasurement> m_failedMeasurements;
    quint64 m_failureCount = 0;
    KeywordSort m_keywordSort = KeywordSort::recent;
    int m_keywordsRevision = 0;

    // Raised whenever an object enters or leaves the model context, so a cached visible list
    // never holds a keyword deleted since (also when its deletion was not saved).
    quint64 m_structureRevision = 0;
    // While the store's own bulk edits run, objects coming and going publish the visible list once
    // at the end rather than once each (every publication recomputes the list in the views).
    class BulkEdit;
    int m_bulkEditDepth = 0;
    bool m_bulkEditChanged = false;
    void structureChanged();
    quint64 m_monetizationRevision = 0;
    // Plain pointers are safe here: a keyword leaves the context (objectDeleted) before it can be
    // destroyed, which raises the structure revision and so changes the signature.
    struct VisibleCache
    {
        QString signature;
        QList<Model::Keyword *> keywords;
    };
    std::optional<VisibleCache> m_visibleCache;

    static QCoro::Task<> globalWarmupLoop(QPointer<AppStore> self, std::shared_ptr<Support::Clock> clock,
                                          Support::CancelToken cancel);
    static QCoro::Task<> runSelectedAppWarmup(QPointer<AppStore> self, qint64 trackId, Support::CancelToken cancel);
    QCoro::Task<> warmApp(qint64 trackId, bool force, Support::CancelToken cancel);
    // The tracked app of `trackId` while it is still in the workspace.
    Model::TrackedApp *liveApp(qint64 trackId) const;
    std::unique_ptr<WarmupPlan> m_warmupPlan;
    bool m_globalWarmupStarted = false;
    // Cancelled when the store goes: ends its background loops.
    Support::CancelSource m_lifetime;
    std::optional<Support::CancelSource> m_selectedAppWarm;
};

} // namespace Velmora::Store
