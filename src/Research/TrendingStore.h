#pragma once

#include "Research/TrendingKeyword.h"

#include "Model/Country.h"
#include "Services/AppleAdsKeywordSignal.h"
#include "Services/DemandProbe.h"
#include "Store/KeyedTable.h"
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

// What the trending research reads.
struct TrendingSources
{
    // The app's research terms: what the seeds fall back on when they come out empty.
    std::function<QStringList(const Model::TrackedApp &app)> researchTerms;
    // The most frequent phrases of a description, at most `limit`.
    std::function<QStringList(const QString &text, int limit)> descriptionPhrases;
    // Search phrases around a concept and its words from the on-device model; none when it has none.
    std::function<QCoro::Task<QStringList>(QString conceptText, QStringList words)> expand;
    // The storefront's Apple Ads keyword signals by lower-cased term (without forcing a new report).
    std::function<QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>>(QString countryCode)> keywordSignals;
    // Autocomplete hints; none for a failed request.
    Services::HintLookup hints;
    // The same at background priority, for work done ahead (none: `hints`).
    Services::HintLookup backgroundHints;
};

// The niche search terms trending around each tracked app, by app key, found from the app's seed
// phrases through the App Store's autocomplete and kept for 12 hours in the derived cache. Everything
// an app's run reads and writes stays in the app's own storefront. Main thread.
class TrendingStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrendingStore)

public:
    using Trending = QList<TrendingKeyword>;

    // Age in seconds below which a cached list is reused.
    static constexpr double trendingMaxAge = 43200;
    // Seed phrases asked of the on-device model for more phrases, per run.
    static constexpr int expandedSeeds = 3;
    // With at most this many seeds, the description adds phrases up to one more.
    static constexpr int seedsBeforeDescription = 4;

    // Hints and searches through the client, research terms from the sweep store; both must outlive
    // this store.
    TrendingStore(Store::AppStore &store, RankingScanStore &rankingScans, Services::AppStoreClient &appStore,
                  QObject *parent = nullptr);
    // Reads through `sources` (tests script them).
    TrendingStore(Store::AppStore &store, TrendingSources sources, QObject *parent = nullptr);
    ~TrendingStore() override;

    const QHash<QString, Trending> &trendingByKey() const { return m_table.byKey(); }
    const QSet<QString> &loadingTrendingKeys() const { return m_table.loadingKeys(); }
    const QSet<QString> &attemptedLoadKeys() const { return m_table.attemptedLoadKeys(); }
    // The app's list (partial while a run goes on), and whether one is still to come: no list yet,
    // and a run going on or none tried.
    std::optional<Trending> trending(const Model::TrackedApp &app) const;
    bool trendingDue(const Model::TrackedApp &app) const;

    // Finds the app's trending terms unless a run of it goes on, a list is held, or a non-empty list
    // younger than 12 hours is cached (force: runs anyway). One run per app at a time; a second
    // caller awaits the first. Never throws.
    QCoro::Task<> loadTrending(Model::TrackedApp *app, bool force, Support::FetchPriority priority);

    // The descriptive part of an app's name ("Lumen - Photo Editor: Pro" → "photo editor pro"), when
    // it has two words or more.
    static std::optional<QString> nameTagline(const QString &name);
    // The phrases the app's trending terms grow from: its keywords of its storefront (newest first),
    // its name's tagline, phrases of its description when that leaves at most 4, and what the
    // on-device model adds around the first 3; each once, lower-cased. Its research terms when that
    // comes out empty. Empty for an app deleted meanwhile.
    QCoro::Task<QStringList> trendingSeeds(Model::TrackedApp *app);

    // Publishes a partial list under an app key.
    void publishTrendingProgress(const Trending &partial, const QString &key);

signals:
    // The list of `key`, or whether it is loading, changed.
    void trendingChanged(const QString &key);

private:
    QCoro::Task<> computeTrending(QString key, qint64 trackId, Model::Country storefront,
                                  Support::FetchPriority priority);
    QCoro::Task<> runTrending(QString key, qint64 trackId, Model::Country storefront, Support::FetchPriority priority);

    Store::AppStore &m_store;
    TrendingSources m_sources;
    Store::KeyedTable<Trending> m_table;
};

} // namespace Velmora::Research
