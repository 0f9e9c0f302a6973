#pragma once

#include "Research/Competitor.h"
#include "Research/CompetitorAnalyzer.h"
#include "Research/CompetitorGap.h"
#include "Research/KeywordSuggestion.h"
#include "Research/SuggestionSources.h"

#include "Services/KeywordMetrics.h"
#include "Services/RankedPage.h"
#include "Store/KeyedTable.h"
#include "Support/CancelToken.h"
#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Services {
class AppStoreClient;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Research {

class RankingScanStore;
class SuggestionStore;

// What the competitor research reads.
struct CompetitorSources
{
    // The terms' searches (each throws when it fails) at a priority (work done ahead goes at
    // background), and anew for a load the person forced.
    SearchAt searches;
    // The terms the app's competitors are looked for with (distinct, lower-cased).
    std::function<QStringList(const Model::TrackedApp &app)> appTerms;
    // The suggestions mined for a competitor of the tracked app (of id `trackedId`, still tracked).
    // The gap look-ups below ask under the context they are given: its priority at the App Store
    // pacers (gaps computed ahead go at background priority) and its cancellation.
    std::function<QCoro::Task<QList<KeywordSuggestion>>(Model::AppStoreApp competitor, qint64 trackedId,
                                                        Support::FetchContext context)> competitorSuggestions;
    // The term's search page in the storefront; none when the search failed.
    std::function<QCoro::Task<std::optional<Services::RankedPage>>(QString term, QString countryCode,
                                                                   Support::FetchContext context)>
        rankedApps;
    // The term's figures from its page (throws when a request it needs fails).
    std::function<QCoro::Task<Services::KeywordMetrics>(qint64 trackId, QString term, Services::RankedPage page,
                                                        QString countryCode, Support::FetchContext context)> measure;
};

// The competitors of each tracked app, by app key, kept for 12 hours in the derived cache, and the
// keyword gaps against each competitor (memory only). Every search of an app runs in the app's own
// storefront. Main thread.
class CompetitorStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompetitorStore)

public:
    using Competitors = QList<Competitor>;
    using Gaps = QList<CompetitorGap>;

    static constexpr double competitorsMaxAge = 43200;
    // Terms searched per load.
    static constexpr int maxTerms = 50;
    // Leading competitors whose gaps are computed ahead.
    static constexpr int prefetchCount = 5;
    // Suggestions of a competitor examined for gaps.
    static constexpr int maxGapTerms = 25;

    // Searches and looks terms up through the workspace store (the App Store client it was given),
    // mines through the suggestion store and takes each app's terms from the sweep store; all must
    // outlive this store.
    CompetitorStore(Store::AppStore &store, SuggestionStore &suggestions, RankingScanStore &rankingScans,
                    Services::AppStoreClient &appStore, QObject *parent = nullptr);
    // Reads through `sources` (tests script them).
    CompetitorStore(Store::AppStore &store, CompetitorSources sources, QObject *parent = nullptr);
    ~CompetitorStore() override;

    // --- Competitors ---------------------------------------------------------------------------
    // The lists by app key with the number of terms behind each.
    const QHash<QString, CompetitorBundle> &competitorBundles() const { return m_competitors.byKey(); }
    QHash<QString, Competitors> competitorsByKey() const;
    QHash<QString, int> competitorTermsByKey() const;
    const QSet<QString> &loadingCompetitorKeys() const { return m_competitors.loadingKeys(); }
    // The app's list (partial while loading), and whether a load is still to come: no list yet, and
    // loading or never tried.
    std::optional<Competitors> competitors(const Model::TrackedApp &app) const;
    bool competitorsDue(const Model::TrackedApp &app) const;
    // The number of terms behind the app's list (0 without one): what sharePercent divides by.
    int competitorTerms(const Model::TrackedApp &app) const;

    // Publishes a list and its number of terms under an app key.
    void publishCompetitors(const QString &key, const Competitors &competitors, int terms);

    // Finds the app's competitors among the first 50 of `terms` (distinct, lower-cased), publishing
    // the list as it grows, unless a list is held or a bundle younger than 12 hours is cached (force:
    // searches anew). The final list is published even when empty and cached when not; the gaps of
    // its first 5 competitors are then computed ahead. Runs once per app at a time. Never throws.
    // Its searches go at `priority`.
    QCoro::Task<> loadCompetitors(Model::TrackedApp *app, QStringList terms, bool force,
                                  Support::FetchPriority priority);
    // The same with the app's research terms.
    QCoro::Task<> loadCompetitors(Model::TrackedApp *app, bool force, Support::FetchPriority priority);

    // --- Gaps ------------------------------------------------------------------------------------
    const QHash<QString, Gaps> &competitorGapsByKey() const { return m_gaps.byKey(); }
    // "cgaps|" + the app's id + "|" + the competitor's id + "|" + the app's storefront code.
    QString competitorGapsKey(const Model::AppStoreApp &competitor, const Model::TrackedApp &app) const;
    std::optional<Gaps> competitorGaps(const Model::AppStoreApp &competitor, const Model::TrackedApp &app) const;

    // The terms among the competitor's first 25 suggestions that it ranks for in the app's
    // storefront and the app does not, measured and best opportunity first; `progress` gets the list
    // after each gap found. Always computed anew; the list replaces the stored one. A load cancelled
    // through `cancel`, or whose app is deleted meanwhile, returns what it found and stores nothing;
    // so does one without suggestions, and one where a term's search or measurement failed (a failed
    // search is no evidence of a term without gaps: the next load, or prefetch, asks again). Never
    // throws. Its requests go at `priority`.
    QCoro::Task<Gaps> loadCompetitorGaps(Model::AppStoreApp competitor, Model::TrackedApp *app,
                                         std::function<void(const Gaps &)> progress = {},
                                         Support::CancelToken cancel = {},
                                         Support::FetchPriority priority = Support::FetchPriority::user);
    // Computes ahead the gaps of the first `count` competitors that have none stored, one after
    // another, after stopping the prefetch that runs; its requests go at background priority, so a
    // person's own requests pass them at the App Store. Returns at once.
    void prefetchCompetitorGaps(const Competitors &competitors, Model::TrackedApp *app, int count);
    bool isPrefetchingGaps() const { return m_prefetch.has_value(); }

signals:
    // The list of `key`, or whether it is loading, changed.
    void competitorsChanged(const QString &key);
    void competitorGapsChanged(const QString &key);

private:
    struct Prefetch
    {
        Support::CancelSource cancel;
        quint64 id = 0;
    };
    QCoro::Task<std::optional<CompetitorBundle>> findCompetitors(QString key, qint64 trackedId, QString storefront,
                                                                 QStringList terms, Support::FetchPriority priority,
                                                                 bool force);
    QCoro::Task<> runPrefetch(QList<Model::AppStoreApp> competitors, qint64 trackedId, quint64 id,
                              Support::CancelToken cancel);
    void startPrefetch(const QString &key, qint64 trackedId);

    Store::AppStore &m_store;
    CompetitorSources m_sources;
    Store::KeyedTable<CompetitorBundle> m_competitors;
    Store::KeyedTable<Gaps> m_gaps;
    std::optional<Prefetch> m_prefetch;
    quint64 m_prefetchCount = 0;
    // The store's lifetime: searches of a list still waiting for their turn end with it.
    Support::CancelSource m_cancel;
};

} // namespace Velmora::Research
