#pragma once

#include "Research/ExploredTerm.h"
#include "Research/MarketRead.h"
#include "Research/MarketSummary.h"
#include "Research/TermExploration.h"

#include "Model/AppGenre.h"
#include "Services/CategorySummary.h"
#include "Store/KeyedTable.h"
#include "Support/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Velmora::Services {
class AppStoreClient;
class CacheClient;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Research {

class ChartStore;
class ReviewRates;

// What the category summaries read: the top charts, the App Store's review feed and product pages,
// the shared cache service and the downloads per review by genre. All must outlive the store.
struct CategorySummarySources
{
    ChartStore *charts = nullptr;
    Services::AppStoreClient *appStore = nullptr;
    Services::CacheClient *cache = nullptr;
    ReviewRates *rates = nullptr;
};

// Research of App Store categories in the selected storefront: each category's popular search terms
// with their demand and difficulty, by category key "cat|<genre>|<storefront code>", kept for 7 days
// in the derived cache, and the market read of its leading terms, kept for 12 hours under the market
// key "market-" + category key. Main thread.
class MarketStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarketStore)

public:
    using Terms = QList<ExploredTerm>;

    // Age in seconds below which cached category terms are reused.
    static constexpr double categoryTermsMaxAge = 604800;

    // Explores through the store's search pages, the client's hints and the language model, and reads
    // markets through the client. Without `summaries` no category summary is computed (loads end at
    // once).
    MarketStore(Store::AppStore &store, Services::AppStoreClient &appStore, CategorySummarySources summaries = {},
                QObject *parent = nullptr);
    // Explores through `sources` (their storefront and tracked phrases are the store's own) and reads
    // markets through `market` (without a search no market is read).
    MarketStore(Store::AppStore &store, ExplorationSources sources, CategorySummarySources summaries = {},
                MarketReadSources market = {}, QObject *parent = nullptr);
    ~MarketStore() override;

    static QString categoryKey(const QString &genre, const QString &countryCode);
    static QString marketKey(const QString &categoryKey);

    const QHash<QString, Terms> &categoryTermsByKey() const { return m_terms.byKey(); }
    const QSet<QString> &loadingCategoryKeys() const { return m_terms.loadingKeys(); }
    const QHash<QString, QString> &categoryProgress() const { return m_progress; }

    // Readers for the selected storefront.
    std::optional<Terms> categoryTerms(const QString &genre) const;
    std::optional<QString> categoryProgressText(const QString &genre) const;
    bool isLoadingCategoryTerms(const QString &genre) const;
    // Whether the genre's terms are still to come: none held, and a load runs or none was tried yet.
    // A load that ended with nothing leaves them absent and no longer due.
    bool isCategoryTermsDue(const QString &genre) const;

    // Loads the category's terms unless held or cached fresh (force: explores anew). Runs once per
    // category and force flag at a time; a load while the other flag's load runs ends at once. The
    // load stays in the storefront selected when it starts. Exploration that finds nothing stores
    // nothing, so an earlier list stays. Never throws.
    QCoro::Task<> loadCategoryTerms(QString genre, bool force, Support::FetchPriority priority);

    // --- Category markets ----------------------------------------------------------------------
    // By category key; the loading set holds market keys, only while a market is being read.
    const QHash<QString, MarketSummary> &categoryMarketByKey() const { return m_markets; }
    const QSet<QString> &loadingCategoryMarketKeys() const { return m_loadingMarkets; }
    // Readers for the selected storefront.
    std::optional<MarketSummary> categoryMarket(const QString &genre) const;
    bool isLoadingCategoryMarket(const QString &genre) const;
    // Reads the category's market from its 10 highest-demand terms unless held or cached within 12
    // hours (force: reads anew). The terms are loaded first, unforced, after any term load of the
    // category that runs, so a read never takes a partial list. Runs once per category and force
    // flag at a time; a load while the other flag's read runs ends at once. The whole load stays in
    // the storefront selected when it starts. A category without terms, or a read that measures
    // nothing, stores nothing (an earlier market stays). Never throws.
    QCoro::Task<> loadCategoryMarket(QString genre, bool force);

    // --- Category summaries (the top-grossing chart of a genre, summed up) ---------------------
    // "catsum|" + genre id + "|" + storefront code.
    static QString summaryKey(int genreId, const QString &countryCode);
    const QHash<QString, Services::CategorySummary> &categorySummaryByKey() const { return m_summaries; }
    const QSet<QString> &loadingCategorySummaryKeys() const { return m_loadingSummaries; }
    bool isSweepingCategories() const { return m_isSweepingCategories; }
    // For the selected storefront: the genre's summary, and whether it is being computed (during a
    // sweep also while it waits for its turn).
    std::optional<Services::CategorySummary> categorySummary(int genreId) const;
    bool isLoadingCategorySummary(int genreId) const;
    // Whether the summary on show under the key was computed while some of its review pages could
    // not be read: it is not kept, and the next load, forced or not, computes it again.
    bool isPartialCategorySummary(const QString &key) const { return m_partialSummaries.contains(key); }
    // Whether the background read of the category's product pages runs.
    bool isProbingCatalog(int genreId, const QString &countryCode) const
    {
        return m_catalogProbes.contains(summaryKey(genreId, countryCode));
    }

    // Loads the genre's summary in the storefront (none: the selected one, read now); the whole load
    // stays there. Unless forced, a complete summary held or kept for 7 days, or a complete one
    // pooled by the shared cache service, ends it; otherwise the chart is summed up, and free apps
    // without known purchases have their product pages read in the background, after which the
    // summary is computed again. Its chart and review reads go at `priority` (the product pages read
    // afterwards always in the background). Concurrent loads of one genre, storefront and flag share
    // one run; but a load at user priority does not wait behind a background run of it (the market
    // warm-up's): that run stops where it is, its loader returns, and the load computes the summary
    // anew at user priority (what the stopped run read is kept, so it is not read twice). Never throws.
    QCoro::Task<> loadCategorySummary(Model::AppGenre genre, bool force, Support::FetchPriority priority,
                                      std::optional<QString> countryCode = std::nullopt);
    // The body of a load (called through loadCategorySummary).
    QCoro::Task<> computeCategorySummary(Model::AppGenre genre, bool force, QString countryCode,
                                         Support::FetchContext context);
    // Loads every genre's summary, unforced, one after another at `priority`, in the storefront
    // selected at the start, until `cancel` is cancelled (the load under way finishes).
    QCoro::Task<> sweepCategorySummaries(Support::FetchPriority priority, Support::CancelToken cancel = {});

    // The median purchase price (above 0) of each sample app that has one: from purchases kept for 7
    // days, else from the shared cache service, all asked at once.
    QCoro::Task<QHash<qint64, double>> collectPurchasePrices(QList<Model::AppStoreApp> sample, QString countryCode);
    // The app's reviews per day: kept for 7 days, else read from its first two review pages; none
    // without reviews. Throws iTunesError when a page could not be read (no evidence of an app
    // without reviews).
    QCoro::Task<std::optional<double>> loadReviewVelocity(Model::AppStoreApp app, QString countryCode,
                                                          Support::FetchContext context);

    // --- Market warm-up and recent categories --------------------------------------------------
    // The categories the user opened lately, most recent first, no two equal (exact text).
    static inline const QString recentCategoriesKey = QStringLiteral("session.recentCategories");
    static constexpr int maxRecentCategories = 6;
    static constexpr int maxWarmedCategories = 3;
    // Warms the selected storefront's market: the free, paid and grossing charts of the whole store,
    // every genre's category summary, then warmTrackedCategories. Stops before its next load once
    // `cancel` fires. Never throws.
    QCoro::Task<> warmMarket(bool force, Support::CancelToken cancel = {});
    // For up to three categories (the tracked apps' genres first, then the recent ones): the genre's
    // grossing chart when the genre table lists it, then the category's terms. Never throws.
    QCoro::Task<> warmTrackedCategories(bool force, Support::CancelToken cancel = {});
    // Those categories: `genres` in order, then `recent`, without empty names or repeats, at most three.
    static QStringList warmedCategories(const QStringList &genres, const QStringList &recent);
    QStringList recentCategories() const;
    // Puts the category at the front of the recent list (moving it there when listed).
    void rememberCategory(const QString &name);
    void noteRecentCategory(const QString &name) { rememberCategory(name); }
    // Stores the first six names as the recent list.
    void storeRecentCategories(QStringList names);

signals:
    // The terms, the loading state or the progress text of the category key changed.
    void categoryTermsChanged(const QString &key);
    // The market of the category key, or whether it is being read, changed.
    void categoryMarketChanged(const QString &key);
    // The summary of the summary key, or whether it is loading, changed.
    void categorySummaryChanged(const QString &key);
    void sweepingCategoriesChanged();

private:
    // Shows the summary under `key`; `persist` writes it to the derived cache too. A `partial` one
    // (some of its reads failed) is shown only, and the next load computes it again.
    void setSummary(const QString &key, const Services::CategorySummary &summary, bool persist = false,
                    bool partial = false);
    void setSummaryLoading(const QString &key, bool loading);
    void setSweeping(bool sweeping);
    std::optional<Services::CategorySummary> storedSummary(const QString &key) const;
    void startCatalogProbe(const QString &key, const QList<Model::AppStoreApp> &apps, const QString &countryCode,
                           const Model::AppGenre &genre);
    // Reads the apps' product pages for their purchases, keeps and shares what they say, then
    // reloads the summary when any page answered. Holds the store weakly.
    static QCoro::Task<> probeCatalogPurchases(QPointer<MarketStore> self, CategorySummarySources sources, QString key,
                                               quint64 id, QList<Model::AppStoreApp> apps, QString countryCode,
                                               Model::AppGenre genre);

    QCoro::Task<std::optional<Terms>> exploreCategory(QString key, QString genre, Model::Country storefront,
                                                      Support::FetchPriority priority);
    QCoro::Task<> loadTermsIn(QString genre, bool force, Model::Country storefront, Support::FetchPriority priority);
    // Returns once the category's terms in the storefront are loaded and no load of them runs.
    QCoro::Task<> settledTerms(QString genre, Model::Country storefront);
    static QCoro::Task<> readCategoryMarket(QPointer<MarketStore> self, QString genre, bool force,
                                            Model::Country storefront);
    void setMarket(const QString &key, const MarketSummary &summary);
    void setMarketLoading(const QString &key, const QString &market, bool loading);
    void setProgress(const QString &key, const std::optional<QString> &text);

    Store::AppStore &m_store;
    ExplorationSources m_sources;
    // The same at background priority, for work done ahead (none for scripted sources: `m_sources`).
    std::optional<ExplorationSources> m_backgroundSources;
    MarketReadSources m_marketSources;
    // The market search of a read the person forced (none: `m_marketSources.search`).
    MarketReadSources::Search m_forcedMarketSearch;
    Store::KeyedTable<Terms> m_terms;
    QHash<QString, QString> m_progress;
    QHash<QString, MarketSummary> m_markets;
    QSet<QString> m_loadingMarkets;
    CategorySummarySources m_summarySources;
    QHash<QString, Services::CategorySummary> m_summaries;
    QSet<QString> m_loadingSummaries;
    QSet<QString> m_partialSummaries;
    bool m_isSweepingCategories = false;
    // The running probe of each summary key, by its number.
    QHash<QString, quint64> m_catalogProbes;
    // The summary computations under way, by load key: their priority and what stops them.
    struct SummaryRun
    {
        Support::FetchPriority priority = Support::FetchPriority::user;
        std::shared_ptr<Support::CancelSource> stop;
    };
    QHash<QString, SummaryRun> m_summaryRuns;
    quint64 m_probeCount = 0;
};

} // namespace Velmora::Research
