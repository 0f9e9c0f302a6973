#include "Store/AppStore.h"

#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Services/AppStoreClient.h"
#include "Services/RequestsOnWire.h"
#include "Store/WarmupPlan.h"
#include "Support/Clock.h"

#include <QLoggingCategory>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>

namespace Velmora::Store {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

// Runs one step of a warm-up; a failing step is logged and the warm-up goes on.
QCoro::Task<> runStep(QCoro::Task<> step)
{
    try {
        co_await step;
    } catch (const Support::CancelledError &) {
    } catch (const std::exception &error) {
        qCWarning(lcStore) << "A warm-up step failed:" << error.what();
    } catch (...) {
        qCWarning(lcStore) << "A warm-up step failed";
    }
}

QCoro::Task<> runAppStep(WarmupPlan::AppStep step, Model::TrackedApp *app, bool force)
{
    if (!step || !app)
        co_return;
    auto running = runStep(step(*app, force));
    co_await running;
}

// The cancellation of a walk over every app: the walk's own (the store's lifetime), or the App
// Store becoming unreachable while it runs. Without the latter, a walk against a store that refuses
// every request would go on for hours, one failing search a pacer turn, for every app and keyword.
// The check runs queued, after the failing request's own handling is over, never inside it.
class UnreachableStop final
{
public:
    UnreachableStop(Services::RequestsOnWire &wire, const Support::CancelToken &cancel)
        : m_forward(cancel.onCancel([this] { m_source.cancel(); }))
    {
        QObject::connect(&wire, &Services::RequestsOnWire::requestUnreached, &m_receiver,
                         [this, onWire = QPointer<Services::RequestsOnWire>(&wire)] {
                             if (onWire && onWire->unreachedInARow() >= Services::unreachableAfter && !m_source.isCancelled()) {
                                 m_gaveUp = true;
                                 m_source.cancel();
                             }
                         },
                         Qt::QueuedConnection);
    }
    UnreachableStop(const UnreachableStop &) = delete;
    UnreachableStop &operator=(const UnreachableStop &) = delete;

    Support::CancelToken token() const { return m_source.token(); }
    // Whether the walk was ended because the App Store could not be reached.
    bool gaveUp() const { return m_gaveUp; }

private:
    Support::CancelSource m_source;
    bool m_gaveUp = false;
    QObject m_receiver; // the connection ends with the walk
    Support::CancelRegistration m_forward;
};

// A keyword of the monetization step, by id, re-read before its turn.
struct KeywordRef
{
    Model::PersistentId id = 0;
    QDateTime dateAdded;
};

} // namespace

void AppStore::setWarmupPlan(WarmupPlan plan)
{
    m_warmupPlan = std::make_unique<WarmupPlan>(std::move(plan));
}

Model::TrackedApp *AppStore::liveApp(qint64 trackId) const
{
    Model::TrackedApp *app = trackedApp(trackId);
    return app && !app->isDeleted() ? app : nullptr;
}

void AppStore::startGlobalWarmup()
{
    if (m_globalWarmupStarted)
        return;
    m_globalWarmupStarted = true;
    // Like any task the store starts, the loop begins once the caller's own work is done.
    QPointer<AppStore> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        [[maybe_unused]] auto loop = globalWarmupLoop(self, self->clock(), self->m_lifetime.token());
    });
}

QCoro::Task<> AppStore::globalWarmupLoop(QPointer<AppStore> self, std::shared_ptr<Support::Clock> clock,
                                         Support::CancelToken cancel)
{
    for (;;) {
        if (cancel.isCancelled() || !self)
            co_return;
        auto pass = self->globalWarmupPass();
        co_await pass;
        if (cancel.isCancelled() || !self)
            co_return;
        // The next pass comes a day after this one ended, asleep or awake.
        try {
            auto waiting = clock->sleepContinuous(globalWarmupPeriod, cancel);
            co_await waiting;
        } catch (const Support::CancelledError &) {
            co_return;
        } catch (...) {
            // A wait that ends early counts as the day.
        }
    }
}

QCoro::Task<> AppStore::globalWarmupPass()
{
    QPointer<AppStore> self(this);
    // Background work here runs while the computer may still sleep when idle; there is no activity
    // to declare, the pass is only marked in the log.
    qCInfo(lcStore) << "Filling keyword, market and competitor data";
    if (m_warmupPlan && m_warmupPlan->daily) {
        const WarmupPlan::Step daily = m_warmupPlan->daily;
        auto rates = runStep(daily());
        co_await rates;
        if (!self)
            co_return;
    }
    // From here every step asks the App Store: a pass that finds it unreachable ends there, and the
    // next one comes at its usual time.
    UnreachableStop stop(m_environment.appStoreClient->requestsOnWire(), m_lifetime.token());
    auto weekly = runWeeklyRefreshIfDue();
    co_await weekly;
    if (!self)
        co_return;
    if (!stop.token().isCancelled()) {
        auto warming = warmAllApps(false, stop.token());
        co_await warming;
        if (!self)
            co_return;
    }
    if (stop.gaveUp())
        qCInfo(lcStore) << "The App Store cannot be reached: keyword, market and competitor data are filled next time";
    else
        qCInfo(lcStore) << "Keyword, market and competitor data filled";
}

QCoro::Task<> AppStore::autoRefresh(Model::TrackedApp *app)
{
    if (!app || app->isDeleted())
        co_return;
    const qint64 trackId = app->trackId();
    const QString key = QStringLiteral("autorefresh|") + QString::number(trackId) + QLatin1Char('|') + country(*app).code;
    QPointer<AppStore> self(this);
    auto work = [self, trackId]() -> QCoro::Task<> {
        if (!self)
            co_return;
        Model::TrackedApp *current = self->liveApp(trackId);
        if (!current)
            co_return;
        auto refreshing = self->refreshStaleKeywords(current);
        co_await refreshing;
    };
    auto loading = sharedLoad(key, work);
    co_await loading;
}

QCoro::Task<> AppStore::warmAllApps(bool force, Support::CancelToken cancel)
{
    QPointer<AppStore> self(this);
    if (m_warmupPlan && m_warmupPlan->market) {
        const WarmupPlan::MarketStep market = m_warmupPlan->market;
        auto warming = runStep(market(force, cancel));
        co_await warming;
        if (!self)
            co_return;
    }
    // By id: apps are looked up again at each turn, so one deleted meanwhile is skipped.
    QList<qint64> order;
    const QList<Model::TrackedApp *> apps = m_modelContext.fetchAppsBySortIndex();
    for (Model::TrackedApp *app : apps)
        order.append(app->trackId());
    if (m_selectedApp && apps.contains(m_selectedApp.data())) {
        const qint64 selected = m_selectedApp->trackId();
        order.removeAll(selected);
        order.prepend(selected);
    }
    for (const qint64 trackId : std::as_const(order)) {
        if (cancel.isCancelled())
            co_return;
        auto warming = warmApp(trackId, force, cancel);
        co_await warming;
        if (!self)
            co_return;
    }
}

QCoro::Task<> AppStore::warmApp(qint64 trackId, bool force, Support::CancelToken cancel)
{
    QPointer<AppStore> self(this);
    const WarmupPlan plan = m_warmupPlan ? *m_warmupPlan : WarmupPlan{};
    // Each step finds the app again: when it is gone, the rest of its warm-up is skipped.
    const auto app = [&self, trackId]() -> Model::TrackedApp * { return self ? self->liveApp(trackId) : nullptr; };

    auto refreshing = autoRefresh(app());
    co_await refreshing;
    // Cancellation is checked before every load, the report after the refresh included: warm-ups
    // stopped at quit while a refresh was under way must not start a load of a store that has gone.
    const QList<WarmupPlan::AppStep> loads{plan.listingReport, plan.suggestions, plan.competitors, plan.trending};
    for (const WarmupPlan::AppStep &load : loads) {
        if (cancel.isCancelled())
            co_return;
        auto loading = runAppStep(load, app(), force);
        co_await loading;
    }

    if (plan.monetization && app()) {
        // Every storefront's keywords, newest first.
        QList<KeywordRef> keywords;
        const QList<Model::Keyword *> all = app()->keywords();
        for (const Model::Keyword *keyword : all)
            keywords.append(KeywordRef{keyword->persistentId(), keyword->dateAdded()});
        std::stable_sort(keywords.begin(), keywords.end(),
                         [](const KeywordRef &a, const KeywordRef &b) { return a.dateAdded > b.dateAdded; });
        for (const KeywordRef &ref : std::as_const(keywords)) {
            if (cancel.isCancelled())
                co_return;
            if (!app())
                break;
            const auto *keyword = m_modelContext.object<Model::Keyword>(ref.id);
            if (!keyword || keyword->isDeleted() || keyword->app() != app())
                continue;
            auto money = runStep(plan.monetization(keyword->text(), keyword->countryCode(), force));
            co_await money;
        }
    }
    // Also checked before the space: a keyword's load ended by a teardown must not start it.
    if (cancel.isCancelled())
        co_return;
    auto space = runAppStep(plan.space, app(), force);
    co_await space;
}

std::optional<QDateTime> AppStore::weeklyBoundary(const QDateTime &now, int weekday)
{
    if (weekday < 1 || weekday > 7)
        return std::nullopt;
    // Qt numbers Monday 1 … Sunday 7; the setting numbers Sunday 1 … Saturday 7.
    const int qtWeekday = weekday == 1 ? 7 : weekday - 1;
    const QDate today = now.toLocalTime().date();
    for (int back = 0; back <= 7; ++back) {
        const QDate day = today.addDays(-back);
        if (day.dayOfWeek() != qtWeekday)
            continue;
        // The day's first moment: 00:00, or the first time after a skipped midnight, and the
        // earlier of two midnights when the clocks go back over it.
        const QDateTime start = day.startOfDay(Qt::LocalTime);
        if (start.isValid() && start < now)
            return start;
    }
    return std::nullopt;
}

QCoro::Task<> AppStore::runWeeklyRefreshIfDue()
{
    if (!m_settings.weeklyRefreshEnabled())
        co_return;
    QPointer<AppStore> self(this);
    auto work = [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // Decided inside the shared run, so a trigger that comes after a rebuild ended finds it
        // recorded and the boundary gets one rebuild.
        const std::optional<QDateTime> boundary =
            weeklyBoundary(self->m_environment.clock->now(), self->m_settings.weeklyRefreshWeekday());
        if (!boundary || !(self->m_settings.lastWeeklyRefresh() < *boundary))
            co_return;
        // A rebuild cut short because the App Store could not be reached is not recorded: the next
        // pass rebuilds.
        UnreachableStop stop(self->m_environment.appStoreClient->requestsOnWire(), self->m_lifetime.token());
        auto rebuilding = self->warmAllApps(true, stop.token());
        co_await rebuilding;
        if (!self || stop.gaveUp())
            co_return;
        self->m_settings.setLastWeeklyRefresh(self->m_environment.clock->now());
    };
    auto loading = sharedLoad(weeklyRefreshLoadKey, work);
    co_await loading;
}

void AppStore::warmSelectedApp()
{
    // Without a plan there is nothing to warm (the application installs it once its stores exist and
    // warms the selection again when its window appears).
    if (!m_selectedApp || !m_warmupPlan)
        return;
    if (m_selectedAppWarm)
        m_selectedAppWarm->cancel();
    m_selectedAppWarm.emplace();
    [[maybe_unused]] auto task = runSelectedAppWarmup(QPointer<AppStore>(this), m_selectedApp->trackId(),
                                                      m_selectedAppWarm->token());
}

void AppStore::stopWarmups()
{
    m_lifetime.cancel();
    if (m_selectedAppWarm)
        m_selectedAppWarm->cancel();
    // Without a plan no warm-up of a selection starts, and a pass only re-measures keywords.
    m_warmupPlan.reset();
}

QCoro::Task<> AppStore::runSelectedAppWarmup(QPointer<AppStore> self, qint64 trackId, Support::CancelToken cancel)
{
    if (!self)
        co_return;
    std::shared_ptr<Support::Clock> clock = self->clock();
    try {
        auto pause = clock->sleep(selectedAppWarmDelay, cancel);
        co_await pause;
    } catch (...) {
        co_return;
    }
    if (!self || !self->m_warmupPlan || cancel.isCancelled())
        co_return;
    const WarmupPlan plan = *self->m_warmupPlan;
    const auto app = [&self, trackId]() -> Model::TrackedApp * { return self ? self->liveApp(trackId) : nullptr; };
    if (!app())
        co_return;
    // A test app has no App Store listing to report on or rank for.
    QList<WarmupPlan::AppStep> loads;
    if (!app()->isTest())
        loads << plan.listingReport << plan.rankingScan;
    loads << plan.suggestions << plan.competitors << plan.trending;
    // Like a pass, it ends once the App Store cannot be reached: the screens ask for themselves.
    UnreachableStop stop(self->m_environment.appStoreClient->requestsOnWire(), cancel);
    for (const WarmupPlan::AppStep &load : std::as_const(loads)) {
        if (stop.token().isCancelled())
            co_return;
        auto loading = runAppStep(load, app(), false);
        co_await loading;
    }
}

} // namespace Velmora::Store
