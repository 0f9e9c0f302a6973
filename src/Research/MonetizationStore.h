#pragma once

#include "Research/InAppPurchases.h"
#include "Research/Monetization.h"
#include "Research/ReviewMining.h"

#include "Support/CancelToken.h"
#include "Support/FetchContext.h"
#include "Support/SharedTask.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace Velmora::Model {
class Keyword;
}
namespace Velmora::Services {
class AppStoreClient;
class CacheClient;
class ConcurrencyGate;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Research {

// How the apps ranking for each term make money, by "monetize|<term>|<storefront code>": computed
// from the term's search page, each app's in-app purchases (derived cache, else the shared cache
// service, else its product page) and its reviews, kept for 7 days in the derived cache. At most
// three computations run at once across the process. Main thread.
class MonetizationStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonetizationStore)

public:
    static constexpr int maxApps = 50;
    static constexpr int maxRequests = 6;

    // The clients must outlive the store; `gate` defaults to the process's enrichment gate.
    MonetizationStore(Store::AppStore &store, Services::AppStoreClient &appStore, Services::CacheClient &cache,
                      Services::ConcurrencyGate *gate = nullptr, QObject *parent = nullptr);
    ~MonetizationStore() override;

    const QHash<QString, MonetizationSummary> &monetizationByKey() const { return m_byKey; }

    // The term's summary held in the store, else one kept in the derived cache for less than 7 days;
    // never requests anything.
    std::optional<MonetizationSummary> monetization(const QString &term, const QString &countryCode) const;
    // While the summary of the term is being computed.
    bool isLoadingMonetization(const QString &term, const QString &countryCode) const;
    // While that computation is under way rather than waiting for a slot of its gate.
    bool isMonetizationRunning(const QString &term, const QString &countryCode) const;
    // How many of the visible keywords have their summary being computed.
    int monetizationLoadsInFlight() const;
    // Whether the computation of a visible keyword's summary is under way (not waiting for a slot).
    bool isVisibleMonetizationRunning() const;

    // The term's summary: unless forced, one held or cached, or the computation already running for
    // the term; otherwise computed anew. A summary with apps is kept (store and cache); one without,
    // or one short of the market because its search, a product page or a review page could not be
    // read, is returned only, and the next load reads again (each app's facts that were read are
    // kept, so only what failed is asked again). Its App Store requests go at `priority`: background
    // for estimates worked out ahead of need (warm-ups, the revenue columns of lists), user for a
    // screen that waits on the answer; a load that joins a running computation waits at the
    // priority that computation started with. Throws only CancelledError, when the store goes away
    // during the read.
    QCoro::Task<MonetizationSummary> loadMonetization(QString term, QString countryCode, bool force,
                                                      Support::FetchPriority priority);

    // One computation, through a slot of the enrichment gate, its requests at `priority`. Throws
    // CancelledError, recording nothing more, once this store is gone.
    QCoro::Task<MonetizationSummary> computeMonetization(QString term, QString countryCode,
                                                         Support::FetchPriority priority);

    // The app's in-app purchases: the pooled facts, else its product page (then shared with the
    // service); none when neither answers (also when the page could not be read).
    QCoro::Task<std::pair<qint64, std::optional<AppIAPInfo>>> probeIAP(Model::AppStoreApp app, QString countryCode);
    // The review velocity the service pooled for the app.
    QCoro::Task<std::pair<qint64, std::optional<double>>> pooledVelocity(Model::AppStoreApp app, QString countryCode);
    // Up to two pages of the app's newest reviews, mined; none without a review.
    QCoro::Task<std::optional<MinedReviews>> mineReviews(Model::AppStoreApp app, QString countryCode);
    // Shares a measured velocity with the service (ids from 1, finite velocities from 0 only).
    QCoro::Task<> postVelocity(qint64 appId, QString countryCode, double velocity);

signals:
    // The summary of the key, or whether it is being computed, changed.
    void monetizationChanged(const QString &key);

private:
    // A computation's summary, and whether some of its reads failed (so it is short of the market).
    struct Computed
    {
        MonetizationSummary summary;
        bool partial = false;
    };
    // The keys of the visible keywords, made once for each visible list.
    struct VisibleKeys
    {
        QList<Model::Keyword *> visible;
        QSet<QString> keys;
    };
    const QSet<QString> &visibleKeys() const;
    QCoro::Task<Computed> compute(QString term, QString countryCode, Support::FetchPriority priority);

    Store::AppStore &m_store;
    Services::AppStoreClient &m_appStore;
    Services::CacheClient &m_cache;
    Services::ConcurrencyGate &m_gate;
    QHash<QString, MonetizationSummary> m_byKey;
    QHash<QString, Support::SharedTask<Computed>> m_tasks;
    QSet<QString> m_running; // keys whose computation has its slot
    Support::CancelSource m_cancel;
    mutable std::optional<VisibleKeys> m_visibleKeys;
};

} // namespace Velmora::Research
