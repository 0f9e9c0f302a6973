/*
 * Checks the store's background work: re-measuring stale keywords, walking the apps through a
 * warm-up plan, the weekly rebuild, the daily loop and the warm-up of the selected app. The
 * fixture swaps in a manual clock and a plan whose steps append text to `log`, so a test compares
 * the exact sequence of steps. Hooks run inside a named step and let a test cancel, delete an app
 * or report failed requests at that very point. Time moves when a test advances the clock, while
 * steps that yield also need turns of the event loop.
 */
#include "StoreFixture.h"

#include "Services/RequestsOnWire.h"
#include "Store/WarmupPlan.h"
#include "Support/ManualClock.h"
#include "Support/testing/SyncWait.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace Velmora;
using Model::Keyword;
using Model::TrackedApp;
using Store::AppStore;
using Store::WarmupPlan;
using Store::Testing::metricsOf;
using Store::Testing::StoreFixture;
using Support::syncWait;

namespace {

// The explicit UTC spec keeps these times fixed while `LocalZone` changes the zone of the process.
QDateTime utc(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// Sets the process's time zone for the life of the object.
class LocalZone final
{
public:
    // Both members read the old state in the initialiser list, before the body overwrites TZ.
    // `m_had` is kept apart because an unset variable and an empty one give the same `QByteArray`
    // content.
    explicit LocalZone(const char *zone) : m_before(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        // The C library keeps its own zone data, so `tzset` has to follow a change of TZ for local
        // times to use it.
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalZone()
    {
        // A variable that did not exist is removed again rather than set to empty, which the C
        // library would treat as a zone setting of its own.
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    // A copy would restore TZ a second time, possibly after another object had changed it.
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    QByteArray m_before;
    bool m_had;
};

// The store on a clock that only moves when told, with a plan whose steps record what they were
// asked for ("step trackId force"), and hooks that run inside a step.
class AppStoreWarmupTest : public StoreFixture
{
protected:
    // Builds the fixture's store anew on the manual clock. The previous store is destroyed first,
    // so a reference from an earlier call is dead afterwards. Without a plan the store keeps only
    // the scripted keyword measurement that comes with the environment.
    AppStore &makeWarmStore(bool withPlan = true)
    {
        store.reset();
        Store::AppStoreEnvironment env = environment();
        env.clock = manual;
        store = std::make_unique<AppStore>(context(), *settings, appleAds, env);
        if (withPlan)
            store->setWarmupPlan(recordingPlan());
        return *store;
    }

    // Each step records its entry before it can suspend, so `log` shows the order in which steps
    // start. The coroutines reach `this` through their lambda objects, which therefore have to
    // outlive any step that is suspended.
    WarmupPlan recordingPlan()
    {
        WarmupPlan plan;
        plan.daily = [this]() -> QCoro::Task<> {
            record(QStringLiteral("daily"));
            co_return;
        };
        // An unfired `marketGate` holds the pass inside this step, which lets a test act while a
        // rebuild is running. The token is not looked at, so stopping a cancelled pass is left to
        // the store.
        plan.market = [this](bool force, Support::CancelToken) -> QCoro::Task<> {
            record(QStringLiteral("market ") + flag(force));
            if (marketGate)
                co_await marketGate->wait();
            if (stepsYield)
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        };
        plan.listingReport = appStep(QStringLiteral("report"));
        plan.suggestions = appStep(QStringLiteral("suggestions"));
        plan.competitors = appStep(QStringLiteral("competitors"));
        plan.trending = appStep(QStringLiteral("trending"));
        plan.space = appStep(QStringLiteral("space"));
        plan.rankingScan = appStep(QStringLiteral("scan"));
        // Entries read like "money a|us plain": term, storefront code, then the flag.
        plan.monetization = [this](QString term, QString code, bool force) -> QCoro::Task<> {
            record(QStringLiteral("money ") + term + QLatin1Char('|') + code + QLatin1Char(' ') + flag(force));
            if (stepsYield)
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        };
        return plan;
    }

    // Makes a step that logs its name, the app's id and the flag, for example "report 10 plain".
    // The id is read before `record` runs a hook and the app is not touched after that, so a hook
    // may delete the very app the step was called for.
    WarmupPlan::AppStep appStep(const QString &name)
    {
        return [this, name](TrackedApp &app, bool force) -> QCoro::Task<> {
            record(name + QLatin1Char(' ') + QString::number(app.trackId()) + QLatin1Char(' ') + flag(force));
            if (stepsYield)
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        };
    }

    // Requests of the store's App Store client coming back as the client tells them: 'u' one that
    // never reached the service, 'a' one that was answered.
    void comeBack(const char *outcomes)
    {
        // Requests are made and finished one by one, so the order of the letters is the order of
        // the outcomes: "uuu" is three failures in a row, while in "uuau" the answer breaks the
        // run.
        for (const char *o = outcomes; *o; ++o) {
            Services::RequestsOnWire::Request request(appStoreClient.requestsOnWire());
            if (*o == 'u')
                request.unreached();
            else
                request.answered();
        }
    }

    // The entry is logged before its hook runs, so a step that cancels the pass still appears.
    // `take` removes the hook, which makes it run once, and gives an empty function for an entry
    // without one.
    void record(const QString &entry)
    {
        log.append(entry);
        if (const auto hook = hooks.take(entry))
            hook();
    }

    static QString flag(bool force) { return force ? QStringLiteral("forced") : QStringLiteral("plain"); }

    // Terms come in the order of the calls and repeats are kept, so a keyword measured twice shows
    // up twice.
    QStringList measuredTerms() const
    {
        QStringList terms;
        for (const Store::Testing::MeasureCall &call : measurement.liveCalls)
            terms.append(call.term);
        return terms;
    }

    // Adds a keyword that looks as if it was last measured at `measuredAt`, and saves it so that
    // the store starts from stored data.
    Keyword *measuredKeyword(TrackedApp *app, const QString &text, const QDateTime &measuredAt,
                             const QString &code = QStringLiteral("us"))
    {
        Keyword *keyword = addKeyword(app, text, code);
        keyword->setLastUpdated(measuredAt);
        EXPECT_TRUE(context().save());
        return keyword;
    }

    // Starts on a Wednesday at noon UTC, the moment the weekly tests count from.
    std::shared_ptr<Support::ManualClock> manual = std::make_shared<Support::ManualClock>(utc(2026, 3, 4, 12));
    QStringList log;
    // Keyed by the full log entry, flag included: a hook for "report 10 plain" does not run in a
    // forced pass.
    QHash<QString, std::function<void()>> hooks;
    // While this is null the market step does not wait.
    std::shared_ptr<Support::Wakeup> marketGate;
    // Steps give the event loop a turn before they end, as steps whose requests go out do.
    bool stepsYield = false;
};

} // namespace

// With six hours configured, an age of 21600 seconds is stale and one of 21599 is not. A keyword
// that was never measured counts as stale too.
TEST_F(AppStoreWarmupTest, AKeywordIsStaleFromExactlyTheConfiguredAge)
{
    TrackedApp *app = addApp(10);
    AppStore &store = makeWarmStore();
    settings->setAutoRefreshHours(6);
    const QDateTime now = manual->now();
    addKeyword(app, QStringLiteral("never measured"));
    measuredKeyword(app, QStringLiteral("exactly six hours"), now.addSecs(-6 * 3600));
    measuredKeyword(app, QStringLiteral("one second short"), now.addSecs(-6 * 3600 + 1));
    measuredKeyword(app, QStringLiteral("a day old"), now.addSecs(-24 * 3600));
    measuredKeyword(app, QStringLiteral("british"), now.addSecs(-24 * 3600), QStringLiteral("gb"));
    for (const QString &term : {QStringLiteral("never measured"), QStringLiteral("exactly six hours"),
                                QStringLiteral("one second short"), QStringLiteral("a day old")})
        measurement.live.insert(term, {metricsOf(3, 20, 20, 20), {}});

    syncWait(store.autoRefresh(app));
    // Sorted because this test is about which keywords are measured, not in what order.
    QStringList measured = measuredTerms();
    measured.sort();
    // Other storefronts' keywords wait for their own storefront.
    EXPECT_EQ(measured, (QStringList{QStringLiteral("a day old"), QStringLiteral("exactly six hours"),
                                     QStringLiteral("never measured")}));

    settings->setAutoRefreshEnabled(false);
    measurement.liveCalls.clear();
    // Two more days make all the keywords older than six hours, so the empty result below comes
    // from the switch and not from their age.
    manual->advance(std::chrono::hours(48));
    syncWait(store.autoRefresh(app));
    EXPECT_TRUE(measuredTerms().isEmpty());
}

// The gate keeps the first run measuring while the second call arrives. The second joins the load
// registered under the app's id and storefront, so the term is measured once though both tasks
// finish.
TEST_F(AppStoreWarmupTest, TwoAutomaticRefreshesOfOneAppShareOneRun)
{
    TrackedApp *app = addApp(10);
    addKeyword(app, QStringLiteral("focus timer"));
    AppStore &store = makeWarmStore();
    auto gate = std::make_shared<Support::Wakeup>();
    measurement.gates.insert(QStringLiteral("focus timer"), gate);
    measurement.live.insert(QStringLiteral("focus timer"), {metricsOf(3, 20, 20, 20), {}});

    auto first = store.autoRefresh(app);
    auto second = store.autoRefresh(app);
    EXPECT_TRUE(store.isLoadInFlight(QStringLiteral("autorefresh|10|us")));
    // Fired before the waits, as neither task can end while the measurement is held.
    gate->fire();
    syncWait(std::move(first));
    syncWait(std::move(second));
    EXPECT_EQ(measuredTerms(), QStringList{QStringLiteral("focus timer")});
}

// The selected app has the last position and must still come first, followed by the others in
// their order: 30, 10, 20. Automatic refresh is off to keep keyword measurement out of the pass.
TEST_F(AppStoreWarmupTest, WarmAllTakesTheMarketThenTheSelectedAppFirstWithThePassForce)
{
    TrackedApp *first = addApp(10, 0);
    TrackedApp *second = addApp(20, 1);
    TrackedApp *selected = addApp(30, 2);
    Keyword *older = addKeyword(first, QStringLiteral("older"));
    older->setDateAdded(utc(2026, 1, 1, 0));
    Keyword *newer = addKeyword(first, QStringLiteral("newer"), QStringLiteral("gb"));
    newer->setDateAdded(utc(2026, 2, 1, 0));
    ASSERT_TRUE(context().save());
    AppStore &store = makeWarmStore();
    store.setSelectedApp(selected);
    settings->setAutoRefreshEnabled(false);

    // Selecting an app also schedules its own warm-up, but that waits on the manual clock, which
    // stands still here, so `log` holds entries of the pass alone.
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        log.clear();
        syncWait(store.warmAllApps(force));
        const QString f = flag(force);
        QStringList expected{QStringLiteral("market ") + f};
        // Builds the expected walk app by app. App 10 alone has keywords, and their entries belong
        // between its trending and space steps.
        for (const QString &id : {QStringLiteral("30"), QStringLiteral("10"), QStringLiteral("20")}) {
            for (const QString &step : {QStringLiteral("report"), QStringLiteral("suggestions"),
                                        QStringLiteral("competitors"), QStringLiteral("trending")})
                expected.append(step + QLatin1Char(' ') + id + QLatin1Char(' ') + f);
            // Every storefront's keywords, newest first.
            if (id == QStringLiteral("10"))
                expected << QStringLiteral("money newer|gb ") + f << QStringLiteral("money older|us ") + f;
            expected.append(QStringLiteral("space ") + id + QLatin1Char(' ') + f);
        }
        EXPECT_EQ(log, expected);
    }
    (void)second;
}

TEST_F(AppStoreWarmupTest, APassWithoutAppsOrPlanDoesOnlyWhatItHas)
{
    AppStore &store = makeWarmStore();
    syncWait(store.warmAllApps(false));
    EXPECT_EQ(log, QStringList{QStringLiteral("market plain")});

    // Without a plan the pass re-measures stale keywords and nothing else.
    TrackedApp *app = addApp(10);
    addKeyword(app, QStringLiteral("journal"));
    // Replaces the first store, so `store` must not be used from here on.
    AppStore &bare = makeWarmStore(false);
    log.clear();
    syncWait(bare.warmAllApps(true));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(measuredTerms(), QStringList{QStringLiteral("journal")});
}

// The token is cancelled from inside a step, which still ends normally, so that step's own entry
// has to be the last one. Each row moves the cancellation one step further along app 10's walk.
TEST_F(AppStoreWarmupTest, ACancelledPassStopsAtTheNextCheck)
{
    struct Case
    {
        const char *cancelIn;
        const char *lastEntry;
    };
    // Keyword "b" is newer and goes first, so cancelling in its entry also shows that "a" does not
    // follow.
    const Case cases[] = {
        {"report 10 plain", "report 10 plain"},
        {"suggestions 10 plain", "suggestions 10 plain"},
        {"competitors 10 plain", "competitors 10 plain"},
        {"trending 10 plain", "trending 10 plain"},
        {"money b|us plain", "money b|us plain"},
        {"space 10 plain", "space 10 plain"},
    };
    TrackedApp *app = addApp(10, 0);
    addApp(20, 1);
    addKeyword(app, QStringLiteral("a"))->setDateAdded(utc(2026, 1, 1, 0));
    addKeyword(app, QStringLiteral("b"))->setDateAdded(utc(2026, 2, 1, 0));
    ASSERT_TRUE(context().save());
    AppStore &store = makeWarmStore();
    settings->setAutoRefreshEnabled(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cancelIn);
        log.clear();
        Support::CancelSource source;
        // The hook refers to this turn's `source`. It is used up during the pass below, before
        // `source` goes out of scope.
        hooks.insert(QString::fromLatin1(c.cancelIn), [&source] { source.cancel(); });
        syncWait(store.warmAllApps(false, source.token()));
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), QString::fromLatin1(c.lastEntry));
        // The spaces on both sides make this match the id field of an entry, so no step of the
        // second app may have started.
        EXPECT_FALSE(log.join(QLatin1Char(',')).contains(QStringLiteral(" 20 ")));
    }
}

TEST_F(AppStoreWarmupTest, APassStoppedWhileAnAppsRefreshRunsStartsNothingMoreForIt)
{
    TrackedApp *app = addApp(10, 0);
    addApp(20, 1);
    addKeyword(app, QStringLiteral("focus timer"));
    AppStore &store = makeWarmStore();
    auto gate = std::make_shared<Support::Wakeup>();
    measurement.gates.insert(QStringLiteral("focus timer"), gate);
    measurement.live.insert(QStringLiteral("focus timer"), {metricsOf(3, 20, 20, 20), {}});
    Support::CancelSource source;
    auto warming = store.warmAllApps(false, source.token());
    // Turns the event loop until the pass has reached the keyword measurement, with a limit so
    // that a pass that never gets there fails the check below instead of hanging.
    for (int i = 0; i < 50 && measurement.liveCalls.isEmpty(); ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(measuredTerms(), QStringList{QStringLiteral("focus timer")});
    // As at quit: the pass is stopped while the refresh it waits for is still measuring.
    source.cancel();
    // Fired after the cancellation: the refresh can now end, and the pass must notice the stop
    // before the app's first plan step. The log therefore ends at the market entry.
    gate->fire();
    syncWait(std::move(warming));
    EXPECT_EQ(log, QStringList{QStringLiteral("market plain")});
}

// The app is deleted inside its second step. Its keyword would bring a "money" entry if the walk
// went on, but the pass moves to app 20 and runs that one whole.
TEST_F(AppStoreWarmupTest, AnAppDeletedDuringItsWarmUpGetsNothingMore)
{
    TrackedApp *doomed = addApp(10, 0);
    addKeyword(doomed, QStringLiteral("journal"));
    addApp(20, 1);
    AppStore &store = makeWarmStore();
    settings->setAutoRefreshEnabled(false);
    hooks.insert(QStringLiteral("suggestions 10 plain"), [&store, doomed] { store.deleteApp(doomed); });

    syncWait(store.warmAllApps(false));
    EXPECT_EQ(log, (QStringList{QStringLiteral("market plain"), QStringLiteral("report 10 plain"),
                                QStringLiteral("suggestions 10 plain"), QStringLiteral("report 20 plain"),
                                QStringLiteral("suggestions 20 plain"), QStringLiteral("competitors 20 plain"),
                                QStringLiteral("trending 20 plain"), QStringLiteral("space 20 plain")}));
}

// Weekdays run from 1 for Sunday to 7 for Saturday, and the result is the UTC moment of a local
// midnight before `now`. A number outside that range gives no boundary.
TEST_F(AppStoreWarmupTest, TheWeeklyBoundaryIsTheLastLocalMidnightOfTheWeekday)
{
    struct Case
    {
        const char *zone;
        QDateTime now;
        int weekday;
        QDateTime boundary;
    };
    // In the Tokyo row, noon UTC is Wednesday 21:00 local time. The coming Thursday starts at
    // 15:00 UTC on 4 March, still ahead, so the boundary is seven days earlier: 25 February 15:00
    // UTC, which is Thursday 26 February 00:00 in Tokyo.
    const Case cases[] = {
        // Wednesday 4 March 2026, 12:00 UTC; Sunday is day 1, Wednesday day 4.
        {"UTC", utc(2026, 3, 4, 12), 1, utc(2026, 3, 1, 0)},
        {"UTC", utc(2026, 3, 4, 12), 4, utc(2026, 3, 4, 0)},
        {"UTC", utc(2026, 3, 4, 12), 5, utc(2026, 2, 26, 0)},
        // Exactly at the midnight: the one before is the boundary.
        {"UTC", utc(2026, 3, 4, 0), 4, utc(2026, 2, 25, 0)},
        {"Asia/Tokyo", utc(2026, 3, 4, 12), 5, utc(2026, 3, 4, 15).addDays(-7)},
        // Havana skips Sunday 8 March 2026 00:00 (to 01:00 CDT): the first existing time counts.
        {"America/Havana", utc(2026, 3, 9, 12), 1, utc(2026, 3, 8, 5)},
        // Havana passes Sunday 1 November 2026 00:00 twice (CDT, then CST): the first counts.
        {"America/Havana", utc(2026, 11, 2, 12), 1, utc(2026, 11, 1, 4)},
        // Santiago skips Sunday 6 September 2026 00:00 (to 01:00 -03).
        {"America/Santiago", utc(2026, 9, 7, 12), 1, utc(2026, 9, 6, 4)},
        // Santiago goes back from Sunday 5 April 2026 00:00 to Saturday 23:00: Sunday's midnight is the later one.
        {"America/Santiago", utc(2026, 4, 6, 12), 1, utc(2026, 4, 5, 4)},
        // Beirut skips Sunday 29 March 2026 00:00 (to 01:00 EEST = 22:00 UTC the day before).
        {"Asia/Beirut", utc(2026, 3, 30, 12), 1, utc(2026, 3, 28, 22)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.now.toString(Qt::ISODate).toStdString());
        // Set for this row and restored at the end of the turn. The row's times are in UTC, so the
        // change alters the local midnight but not `now`.
        LocalZone zone(c.zone);
        EXPECT_EQ(AppStore::weeklyBoundary(c.now, c.weekday), c.boundary);
    }
    EXPECT_EQ(AppStore::weeklyBoundary(utc(2026, 3, 4, 12), 0), std::nullopt);
    EXPECT_EQ(AppStore::weeklyBoundary(utc(2026, 3, 4, 12), 8), std::nullopt);
}

TEST_F(AppStoreWarmupTest, TheWeeklyRebuildRunsOncePerBoundary)
{
    LocalZone zone("America/Havana");
    // Monday 9 March 2026, 12:00 UTC; Sunday's midnight was skipped, the boundary is 01:00 CDT.
    manual->setNow(utc(2026, 3, 9, 12));
    // 05:00 UTC is 01:00 in Havana at four hours behind UTC, the first time that exists on that
    // Sunday.
    const QDateTime boundary = utc(2026, 3, 8, 5);
    AppStore &store = makeWarmStore();
    settings->setAutoRefreshEnabled(false);
    settings->setWeeklyRefreshWeekday(1);

    struct Case
    {
        const char *name;
        bool enabled;
        QDateTime last;
        bool due;
    };
    // A rebuild is due when the last one lies before the boundary. One recorded exactly at the
    // boundary counts as done, so the comparison is strict.
    const Case cases[] = {
        {"never run", true, {}, true},
        {"one second before the boundary", true, boundary.addSecs(-1), true},
        {"at the boundary", true, boundary, false},
        {"after the boundary", true, boundary.addSecs(3600), false},
        {"turned off", false, boundary.addDays(-30), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings->setWeeklyRefreshEnabled(c.enabled);
        settings->setLastWeeklyRefresh(c.last);
        // Read back from the settings, so that a row that is not due is compared with what they
        // held just before the call.
        const QDateTime before = settings->lastWeeklyRefresh();
        log.clear();
        syncWait(store.runWeeklyRefreshIfDue());
        EXPECT_EQ(log.contains(QStringLiteral("market forced")), c.due);
        EXPECT_EQ(settings->lastWeeklyRefresh(), c.due ? manual->now() : before);
    }

    // Moving the weekday to one whose midnight came after the last rebuild makes it due again.
    settings->setWeeklyRefreshEnabled(true);
    // The last rebuild is now Sunday 05:01 UTC. Weekday 2 moves the boundary to Monday's midnight,
    // 04:00 UTC on 9 March, which lies after that rebuild and before the current 12:00. There are
    // no apps, so the market step is all that a rebuild logs.
    settings->setLastWeeklyRefresh(boundary.addSecs(60));
    settings->setWeeklyRefreshWeekday(2);
    log.clear();
    syncWait(store.runWeeklyRefreshIfDue());
    EXPECT_EQ(log, QStringList{QStringLiteral("market forced")});
}

// The gate holds the first rebuild in its market step. The second trigger joins it instead of
// starting another, so a single forced entry is logged.
TEST_F(AppStoreWarmupTest, ASecondWeeklyTriggerWaitsForTheRunningRebuild)
{
    manual->setNow(utc(2026, 3, 4, 12));
    AppStore &store = makeWarmStore();
    settings->setAutoRefreshEnabled(false);
    settings->setWeeklyRefreshEnabled(true);
    marketGate = std::make_shared<Support::Wakeup>();

    auto first = store.runWeeklyRefreshIfDue();
    manual->advance(std::chrono::minutes(5));
    auto second = store.runWeeklyRefreshIfDue();
    EXPECT_TRUE(store.isLoadInFlight(AppStore::weeklyRefreshLoadKey));
    marketGate->fire();
    syncWait(std::move(first));
    syncWait(std::move(second));
    EXPECT_EQ(log, QStringList{QStringLiteral("market forced")});
    // The rebuild began at 12:00 and the clock stood at 12:05 when it ended. The later time is
    // recorded, so the stamp marks the end of a rebuild and not its start.
    EXPECT_EQ(settings->lastWeeklyRefresh(), manual->now());

    // Later triggers before the next boundary find the rebuild recorded.
    marketGate.reset();
    manual->advance(std::chrono::hours(24));
    syncWait(store.runWeeklyRefreshIfDue());
    EXPECT_EQ(log.size(), 1);
}

TEST_F(AppStoreWarmupTest, TheDailyWarmUpRunsAPassThenOneADayAfterEachEnds)
{
    LocalZone zone("UTC");
    // Wednesday 4 March 2026 12:00; the rebuild of Sunday 1 March is already recorded.
    settings->setWeeklyRefreshWeekday(1);
    settings->setLastWeeklyRefresh(utc(2026, 3, 2, 0));
    addApp(10);
    AppStore &store = makeWarmStore();
    settings->setAutoRefreshEnabled(false);
    // Called twice on purpose: a second loop would log every step of the pass twice.
    store.startGlobalWarmup();
    store.startGlobalWarmup();
    // The pass starts once the caller's work is done, and only one loop runs.
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    const QStringList pass{QStringLiteral("daily"), QStringLiteral("market plain"), QStringLiteral("report 10 plain"),
                           QStringLiteral("suggestions 10 plain"), QStringLiteral("competitors 10 plain"),
                           QStringLiteral("trending 10 plain"), QStringLiteral("space 10 plain")};
    EXPECT_EQ(log, pass);

    // Only the selected app's own warm-up runs in the day that follows.
    log.clear();
    // One second short of a day. Entries of the selected app may be in the log by now, so just the
    // absence of "daily" is checked before it is cleared.
    manual->advance(std::chrono::hours(24) - std::chrono::seconds(1));
    EXPECT_FALSE(log.contains(QStringLiteral("daily")));
    log.clear();
    // The pass is due exactly 24 hours after the previous one ended. The steps do not yield in
    // this test, so it runs to its end within this call.
    manual->advance(std::chrono::seconds(1));
    EXPECT_EQ(log, pass);

    // The first pass after Sunday 8 March's midnight runs the forced rebuild, then the plain pass.
    log.clear();
    // The last recorded rebuild is 2 March and the boundary is now 8 March 00:00 UTC, so this pass
    // finds a rebuild due.
    manual->setNow(utc(2026, 3, 8, 11));
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.mid(0, 3), (QStringList{QStringLiteral("daily"), QStringLiteral("market forced"),
                                          QStringLiteral("report 10 forced")}));
    // "space 10 forced" is the last entry of the rebuild. What follows has to be the plain pass
    // without its first entry, since "daily" runs once for both.
    EXPECT_EQ(log.mid(log.indexOf(QStringLiteral("space 10 forced")) + 1), pass.mid(1));
    EXPECT_EQ(settings->lastWeeklyRefresh(), utc(2026, 3, 8, 11));

    // The loop ends with the store instead of waiting on the clock.
    EXPECT_EQ(manual->pendingSleepers(), 1);
    // The local `store` hides the member of the same name, hence `this->`. The local reference is
    // dead after this line.
    this->store.reset();
    EXPECT_EQ(manual->pendingSleepers(), 0);
}

// Selecting again restarts the pause. App 20 is chosen at 1500 ms, so its warm-up starts at 3500
// ms; the log is still empty at 3499 ms, though app 10's pause would have ended at 2000 ms.
TEST_F(AppStoreWarmupTest, TheSelectedAppIsWarmedAfterAPauseAndOnlyForTheLastSelection)
{
    TrackedApp *first = addApp(10, 0);
    TrackedApp *second = addApp(20, 1);
    AppStore &store = makeWarmStore();
    store.setSelectedApp(first);
    manual->advance(std::chrono::milliseconds(1500));
    store.setSelectedApp(second);
    manual->advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(log.isEmpty());
    manual->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(log, (QStringList{QStringLiteral("report 20 plain"), QStringLiteral("scan 20 plain"),
                                QStringLiteral("suggestions 20 plain"), QStringLiteral("competitors 20 plain"),
                                QStringLiteral("trending 20 plain")}));

    // A test app has no listing to report on or rank for.
    log.clear();
    // The new app becomes the selection, as the entries with its id show. The report and scan
    // steps are left out for it.
    TrackedApp *test = store.createTestApp(QStringLiteral("Sketch"), QStringLiteral("Productivity"), QString());
    ASSERT_TRUE(test);
    manual->advance(AppStore::selectedAppWarmDelay);
    const QString id = QString::number(test->trackId());
    EXPECT_EQ(log, (QStringList{QStringLiteral("suggestions ") + id + QStringLiteral(" plain"),
                                QStringLiteral("competitors ") + id + QStringLiteral(" plain"),
                                QStringLiteral("trending ") + id + QStringLiteral(" plain")}));

    // A selection deleted during a step gets nothing more.
    log.clear();
    store.setSelectedApp(first);
    // Deleting the selected app before its pause ends hands the selection to app 20, whose warm-up
    // then starts. The hook deletes that one as well, inside its first step.
    store.deleteApp(first);
    hooks.insert(QStringLiteral("report 20 plain"), [&store, second] { store.deleteApp(second); });
    manual->advance(AppStore::selectedAppWarmDelay);
    EXPECT_EQ(log, QStringList{QStringLiteral("report 20 plain")});
}

TEST_F(AppStoreWarmupTest, TheSelectedAppsWarmUpEndsOnceTheAppStoreCannotBeReached)
{
    TrackedApp *first = addApp(10, 0);
    TrackedApp *second = addApp(20, 1);
    AppStore &store = makeWarmStore();
    // With yielding steps the warm-up needs turns of the event loop after the clock has moved,
    // which is why the bounded loops below follow each advance.
    stepsYield = true;
    // Three requests in a row never reach the store: the steps after the one they came back in are left.
    hooks.insert(QStringLiteral("scan 10 plain"), [this] { comeBack("uuu"); });
    store.setSelectedApp(first);
    manual->advance(AppStore::selectedAppWarmDelay);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{QStringLiteral("report 10 plain"), QStringLiteral("scan 10 plain")}));

    // Reached again, the next selection is warmed whole.
    comeBack("a");
    log.clear();
    store.setSelectedApp(second);
    manual->advance(AppStore::selectedAppWarmDelay);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{QStringLiteral("report 20 plain"), QStringLiteral("scan 20 plain"),
                                QStringLiteral("suggestions 20 plain"), QStringLiteral("competitors 20 plain"),
                                QStringLiteral("trending 20 plain")}));
}

// Counts failures across steps and passes. The whole walk has 13 entries, and each row tells how
// many of them run before the pass gives up.
TEST_F(AppStoreWarmupTest, APassEndsOnceTheAppStoreCannotBeReachedAndTheNextComesADayLater)
{
    LocalZone zone("UTC");
    TrackedApp *app = addApp(10, 0);
    addApp(20, 1);
    addKeyword(app, QStringLiteral("a"));
    ASSERT_TRUE(context().save());
    settings->setWeeklyRefreshWeekday(1);
    settings->setLastWeeklyRefresh(utc(2026, 3, 2, 0));
    AppStore &store = makeWarmStore();
    settings->setAutoRefreshEnabled(false);
    stepsYield = true;
    const QStringList whole{QStringLiteral("daily"), QStringLiteral("market plain"),
                            QStringLiteral("report 10 plain"), QStringLiteral("suggestions 10 plain"),
                            QStringLiteral("competitors 10 plain"), QStringLiteral("trending 10 plain"),
                            QStringLiteral("money a|us plain"), QStringLiteral("space 10 plain"),
                            QStringLiteral("report 20 plain"), QStringLiteral("suggestions 20 plain"),
                            QStringLiteral("competitors 20 plain"), QStringLiteral("trending 20 plain"),
                            QStringLiteral("space 20 plain")};

    struct Case
    {
        const char *name;
        const char *during; // the step whose requests come back so
        const char *outcomes;
        qsizetype steps; // how much of the whole pass runs
    };
    // The third row spreads its failures: two come back in "trending 10 plain" and the third in
    // "money a|us plain", so the pass ends after entry 7. In "uuau" the answer starts the count
    // again and the run ends at one, so the pass goes through.
    const Case cases[] = {
        // Three refused in a row end the pass after the step they came back in.
        {"three refused in the market", "market plain", "uuu", 2},
        {"three refused in a report", "report 10 plain", "uuu", 3},
        {"the third refused in a keyword", "money a|us plain", "u", 7},
        // A store that answers between failures is reachable, whatever it answered.
        {"two refused, an answer, one refused", "report 10 plain", "uuau", whole.size()},
        {"answered", "report 10 plain", "aaa", whole.size()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the run of failures that the previous row may have left, so each row counts from
        // zero.
        comeBack("a");
        // This row is recognised by the beginning of its name, so renaming it would drop the two
        // earlier failures.
        if (QByteArray(c.name).startsWith("the third"))
            hooks.insert(QStringLiteral("trending 10 plain"), [this] { comeBack("uu"); });
        hooks.insert(QString::fromLatin1(c.during), [this, &c] { comeBack(c.outcomes); });
        log.clear();
        syncWait(store.globalWarmupPass());
        EXPECT_EQ(log, whole.mid(0, c.steps));
        // A hook whose step was not reached would otherwise stay and run in a later pass.
        hooks.clear();
    }

    // The daily loop: the pass that gave up is not run again until a day after it ended.
    comeBack("uuu");
    hooks.insert(QStringLiteral("report 10 plain"), [this] { comeBack("u"); });
    log.clear();
    store.startGlobalWarmup();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(log, whole.mid(0, 3));
    comeBack("a");
    log.clear();
    // The day counts from the end of the pass that gave up. A second before it is over the log
    // must still be empty, so there is no early retry even though the service answers again.
    manual->advance(std::chrono::hours(24) - std::chrono::seconds(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
    manual->advance(std::chrono::seconds(1));
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(log, whole);
}

// The last rebuild, 22 February, lies before the boundary of 1 March 00:00 UTC, so the pass starts
// with a forced one. It is cut short in its fourth entry, and the old date has to stay so that the
// rebuild remains due.
TEST_F(AppStoreWarmupTest, AWeeklyRebuildCutShortByAnUnreachableStoreIsNotRecorded)
{
    LocalZone zone("UTC");
    addApp(10, 0);
    addApp(20, 1);
    settings->setWeeklyRefreshEnabled(true);
    settings->setWeeklyRefreshWeekday(1);
    settings->setLastWeeklyRefresh(utc(2026, 2, 22, 0));
    AppStore &store = makeWarmStore();
    settings->setAutoRefreshEnabled(false);
    stepsYield = true;
    hooks.insert(QStringLiteral("suggestions 10 forced"), [this] { comeBack("uuu"); });
    syncWait(store.globalWarmupPass());
    // The rebuild stops, and the plain walk that would follow it is not started.
    EXPECT_EQ(log, (QStringList{QStringLiteral("daily"), QStringLiteral("market forced"),
                                QStringLiteral("report 10 forced"), QStringLiteral("suggestions 10 forced")}));
    EXPECT_EQ(settings->lastWeeklyRefresh(), utc(2026, 2, 22, 0));

    // Reached again, the next pass rebuilds and records it.
    comeBack("a");
    log.clear();
    syncWait(store.globalWarmupPass());
    // These are the last steps of the forced and the plain walk, so finding both shows that the
    // rebuild and the pass after it each reached their end.
    EXPECT_TRUE(log.contains(QStringLiteral("space 20 forced")));
    EXPECT_TRUE(log.contains(QStringLiteral("space 20 plain")));
    EXPECT_EQ(settings->lastWeeklyRefresh(), manual->now());
}
