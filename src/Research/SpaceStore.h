#pragma once

#include "Research/InAppPurchases.h"
#include "Research/RatingMomentum.h"
#include "Research/ReviewMining.h"
#include "Research/SpaceIntelligence.h"

#include "Model/AppStoreApp.h"
#include "Store/KeyedTable.h"
#include "Support/CancelToken.h"
#include "Support/FetchContext.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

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

// What a space run takes of the tracked app when it starts, so that edits and a deletion during the
// run change nothing it does: the app's id, texts and tracked phrases, and the storefront (the app's
// own, the one in its space key) that every search, request and per-rival cache key of the run uses.
struct SpaceSubject
{
    qint64 trackId = 0;
    QString name;
    QString description;
    bool isTest = false;
    QList<std::pair<QString, QString>> keywords; // (phrase, storefront code) in the app's order
    QString countryCode;
    QString key;
    // Every request of the run goes at this priority: background for work done ahead.
    Support::FetchPriority priority = Support::FetchPriority::user;

    // The phrases tracked in the run's storefront, as stored.
    QStringList trackedTerms() const;
};

// The "Your Space" analyses of the tracked apps, one per app and storefront: the apps found in the
// app's searches that do the same job, their pricing, reviews and rating growth, and what their
// users ask for. Held here and in the derived cache for 7 days. Main thread only.
class SpaceStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpaceStore)

public:
    // One rival's mined reviews: its reviews a day and the requests and complaints found.
    using MinedRival = MinedReviews;
    // The sweep's candidates, most often met first, and in how many tracked-phrase searches each
    // one turned up. `ownApp` is the tracked app's record when a search met it, and `ownAppearances`
    // in how many tracked-phrase searches it did.
    struct SweepResult
    {
        QList<Model::AppStoreApp> candidates;
        QHash<qint64, qint64> trackedHits;
        std::optional<Model::AppStoreApp> ownApp;
        qint64 ownAppearances = 0;
    };
    struct RivalReviews
    {
        QHash<qint64, double> reviewsPerDay;
        QList<FeatureRequest> requests;
    };

    static constexpr int searchedApps = 40;
    static constexpr int maxListingPhrases = 25;
    static constexpr int maxPricedRivals = 50;
    static constexpr int lookupChunk = 100;
    static constexpr int themeInputLimit = 120;
    static constexpr int keptRequests = 12;
    static constexpr int minThemeRequests = 3;
    static constexpr double purchaseMissAge = 86400;

    // Reads the App Store through the client; both must outlive the store.
    SpaceStore(Store::AppStore &store, Services::AppStoreClient &appStore, QObject *parent = nullptr);
    ~SpaceStore() override;

    // "space|" + the app's id + "|" + the code of the app's storefront.
    QString spaceKey(const Model::TrackedApp &app) const;
    // The app's last space analysis: held here, else kept in the derived cache for under 7 days.
    std::optional<SpaceIntelligence> space(const Model::TrackedApp &app) const;
    const QHash<QString, SpaceIntelligence> &spaceByKey() const { return m_spaces.byKey(); }
    void setSpaceAnalysis(const QString &key, const SpaceIntelligence &analysis);
    const QSet<QString> &loadingSpaceKeys() const { return m_spaces.loadingKeys(); }
    // The progress line of each running analysis.
    const QHash<QString, QString> &spaceProgress() const { return m_progress; }

    // Analyses the app's space once per key and force flag at a time (callers asking meanwhile await
    // the same run). Returns at once while the key is running; unless forced, also when an analysis
    // is held or cached. Never throws. Its requests go at `priority`.
    QCoro::Task<> loadSpace(const Model::TrackedApp &app, bool force, Support::FetchPriority priority);
    // One run for the subject: sweeps, judges, gathers evidence, stores the result and ends with
    // finishSpaceLoad. Stores nothing when the sweep finds nobody or the app is deleted meanwhile.
    QCoro::Task<> analyzeSpace(SpaceSubject subject);
    SpaceSubject subjectOf(const Model::TrackedApp &app) const;

    // The apps met in the searches of the app's tracked phrases in the storefront, then of the
    // phrases a language model draws from its listing; never the app itself.
    // A set `stop` (the app was deleted) ends it at once, without further progress lines.
    QCoro::Task<SweepResult> sweepSpaceKeywords(SpaceSubject subject, std::shared_ptr<bool> stop = {});
    // With no judgement every candidate; else those whose 1-based place is picked, in their order.
    static QList<Model::AppStoreApp> pickedRivals(const std::optional<QSet<qint64>> &picked,
                                                  const QList<Model::AppStoreApp> &candidates);
    // The requests grouped into themes by a language model (none for fewer than 3 requests).
    static QCoro::Task<QList<ComplaintTheme>> groupRequestThemes(QList<FeatureRequest> requests);
    // The key stops loading and loses its progress line.
    void finishSpaceLoad(const QString &key);

    // The rivals' in-app purchases: cached for 7 days, a page without any remembered for a day,
    // else read from each rival's product page. A set `stop` ends the stage early, filing nothing more.
    QCoro::Task<QHash<qint64, AppIAPInfo>> probeRivalPurchases(QList<Model::AppStoreApp> rivals, QString countryCode,
                                                              Support::FetchPriority priority,
                                                              std::shared_ptr<bool> stop = {});
    // The rivals' reviews a day and requests: cached for 7 days, else mined from two review pages.
    QCoro::Task<RivalReviews> mineRivalReviews(QList<Model::AppStoreApp> rivals, QString countryCode,
                                               Support::FetchPriority priority, std::shared_ptr<bool> stop = {});
    // The rivals' rating momentum from fresh look-ups (100 ids each) and their rating samples.
    QCoro::Task<QHash<qint64, AppMomentum>> readRivalGrowth(QList<Model::AppStoreApp> rivals, QString countryCode,
                                                            Support::FetchPriority priority,
                                                            std::shared_ptr<bool> stop = {});

signals:
    // The analysis under the key, whether it is loading, or its progress line changed.
    void spaceChanged(const QString &key);

private:
    // The growth stage's momentum and the record each app was measured with.
    struct Growth
    {
        QHash<qint64, AppMomentum> momentum;
        QHash<qint64, Model::AppStoreApp> records;
        QSet<qint64> looked; // the ids a look-up answered for
    };
    void setProgress(const QString &key, const QString &text);
    QCoro::Task<std::optional<SpaceIntelligence>> runAnalysis(SpaceSubject subject, std::shared_ptr<bool> deleted);
    QCoro::Task<Growth> readGrowth(QList<Model::AppStoreApp> apps, QString countryCode,
                                   Support::FetchPriority priority, std::shared_ptr<bool> stop);
    // The tracked app's row from what the caches hold of it, with the momentum its look-up gave.
    std::optional<SpaceApp> ownRow(const SpaceSubject &subject, const Growth &growth, qint64 appearances);

    Store::AppStore &m_store;
    Services::AppStoreClient &m_appStore;
    Store::KeyedTable<SpaceIntelligence> m_spaces;
    QHash<QString, QString> m_progress;
    // Fired when the store goes, so requests still waiting at the pacers end.
    Support::CancelSource m_cancel;
};

} // namespace Velmora::Research
