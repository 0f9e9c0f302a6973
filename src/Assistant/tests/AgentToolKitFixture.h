/*
 * Fills a test workspace with two tracked apps and four keywords and puts the assistant's tools on
 * top of it, so a test can call a tool by name and look at its answer. run() blocks until the
 * result or the error is there; start() leaves the call pending, so the test can step the clock or
 * cancel it meanwhile. Lookups are answered from `records` and research reads from `caches`. Each
 * layer is built from the one before it (rows, store, workspace stores, kit), so teardown first
 * lets background work end and then releases them in reverse.
 */
#pragma once

// The tool kit on a real workspace: SQLite in a temporary folder, every store of the workspace, a
// fake App Store on 127.0.0.1, the step clock, and research caches the test fills.

#include "AgentWorkspaceStores.h"

#include "Assistant/AgentToolKit.h"

#include "MCP/MCPWorkspaceCaches.h"
#include "Model/RankSnapshot.h"
#include "Store/tests/StoreFixture.h"
#include "Support/ManualClock.h"
#include "Support/Wakeup.h"
#include "Support/testing/SyncWait.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Velmora::Assistant::Testing {

using Support::FakeReply;

// Research caches holding what a test puts in them.
class FakeCaches final : public MCP::MCPWorkspaceCaches
{
public:
    std::optional<MarketRead> monetization(const QString &, const QString &) const override { return std::nullopt; }
    // The app is ignored: both tracked apps get the same row.
    std::optional<MCP::MCPSpace> space(const Model::TrackedApp &) const override { return spaceRow; }
    std::optional<QList<Suggestion>> suggestions(const Model::TrackedApp &) const override { return mined; }

    // Unset means nothing is cached; an empty list in `mined` is a different answer, namely cached
    // with no suggestions.
    std::optional<MCP::MCPSpace> spaceRow;
    std::optional<QList<Suggestion>> mined;
};

// A lookup result in which only the id and what is built from it, and the name, vary: id 333 gives
// the seller "Maker 333".
inline QJsonObject appRecord(qint64 id, const QString &name)
{
    return QJsonObject{{"trackId", double(id)},
                       {"trackName", name},
                       {"sellerName", QStringLiteral("Maker %1").arg(id)},
                       {"kind", "software"},
                       {"primaryGenreName", "Productivity"},
                       {"genres", QJsonArray{"Productivity"}},
                       {"userRatingCount", 420},
                       {"averageUserRating", 4.5},
                       {"price", 0},
                       {"formattedPrice", "Free"},
                       {"artworkUrl100", QStringLiteral("https://is1.mzstatic.com/%1.png").arg(id)},
                       {"description", QStringLiteral("Plan your day.")}};
}

// Two apps: "Habit Loop" (111, selected) tracks "habit tracker" in us (three history points) and gb,
// and "streak app" (us, tagged core); "Sleep Well" (222) tracks "sleep sounds" in us.
class AgentToolKitFixture : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        // Runs anew for each request, so a test may change `records` or `lookupFails` after SetUp
        // and the next lookup sees it.
        server.respond("GET", QStringLiteral("/lookup"), [this](const Support::RecordedRequest &request) {
            const QString id = request.query().queryItemValue(QStringLiteral("id"));
            QJsonArray results;
            if (lookupFails)
                return FakeReply::json("{}", 503);
            // An unknown id gives a valid reply with resultCount 0. Text that is not one whole
            // number, such as a comma-separated list, converts to 0 and so finds nothing unless a
            // record is stored under 0.
            if (const auto it = records.constFind(id.toLongLong()); it != records.constEnd())
                results.append(*it);
            return FakeReply::json(QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson());
        });
        habitLoop = addApp(111, 0);
        habitLoop->setName(QStringLiteral("Habit Loop"));
        sleepWell = addApp(222, 1);
        sleepWell->setName(QStringLiteral("Sleep Well"));
        habitUS = addKeyword(habitLoop, QStringLiteral("habit tracker"));
        habitGB = addKeyword(habitLoop, QStringLiteral("habit tracker"), QStringLiteral("gb"));
        streak = addKeyword(habitLoop, QStringLiteral("streak app"));
        streak->setTags({QStringLiteral("core")});
        sounds = addKeyword(sleepWell, QStringLiteral("sleep sounds"));
        // The loop gives 1, 8 and 15 February 2026 with demand 40, 41 and 42. The middle point has
        // position 0 and difficulty -1, so code reading the history meets both values between
        // ordinary ones.
        const int positions[] = {12, 0, 4};
        for (int i = 0; i < 3; ++i) {
            Model::RankSnapshot::Data data;
            data.date = QDateTime(QDate(2026, 2, 1 + 7 * i), QTime(9, 0), Qt::UTC);
            data.position = positions[i];
            data.demand = 40 + i;
            data.popularity = 30;
            data.difficulty = i == 1 ? -1 : 55;
            habitUS->addSnapshot(data);
        }
        // These repeat the newest snapshot (demand 42, difficulty 55, position 4), so the current
        // values and the history agree.
        habitUS->setCurrentDemand(42);
        habitUS->setCurrentDifficulty(55);
        habitUS->setCurrentPosition(4);
        habitUS->setRankedAppsTotal(37);
        habitUS->setLastUpdated(clock->now());
        // Saved before makeStore(), so the store starts on a complete workspace.
        ASSERT_TRUE(context().save()) << context().lastError().toStdString();

        makeStore();
        store->setSelectedApp(habitLoop);
        stores = std::make_unique<AgentWorkspaceStores>(*store, defaults, appStoreClient, cacheClient);
        kit = std::make_unique<AgentToolKit>(*stores->workspace, caches, relayClock);
    }

    void TearDown() override
    {
        // Background work still uses the store and the suggestions, so it has to end before they
        // are released.
        settle();
        kit.reset();
        stores.reset();
        store.reset();
    }

    // Lets background work the tools started (measuring added keywords, mining a new app) finish.
    void settle()
    {
        // The body runs once before the first check, so work that is only queued can start and
        // show up in the store. After 20 s the loop stops even if something is still loading.
        QDeadlineTimer deadline(20000);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        } while ((store->isRefreshingApp() || !store->refreshingKeywordIDs().isEmpty() ||
                  !stores->suggestions->loadingSuggestionKeys().isEmpty()) &&
                 !deadline.hasExpired());
    }

    // Runs the event loop until `done` holds; false after 20 s (a failure, never a pause).
    static bool waitUntil(const std::function<bool()> &done)
    {
        // The condition is tested before the deadline, so one that came true in the last slice of
        // events still counts.
        QDeadlineTimer deadline(20000);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }

    static AgentJSON::Object args(const char *json)
    {
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // Bad text fails the test and yields an empty object.
        const std::optional<AgentJSON> parsed = AgentJSON::parse(QByteArray(json));
        EXPECT_TRUE(parsed && parsed->isObject()) << json;
        return parsed ? parsed->toObject() : AgentJSON::Object();
    }

    // Like args(), but takes any JSON value, for instance a list to compare an output with.
    static AgentJSON json(const char *text)
    {
        const std::optional<AgentJSON> parsed = AgentJSON::parse(QByteArray(text));
        EXPECT_TRUE(parsed) << text;
        return parsed.value_or(AgentJSON());
    }

    // Runs the tool; a failure comes back as its message.
    struct Outcome
    {
        // Set on success; after a WorkspaceError it stays empty and `error` holds the message.
        std::optional<AgentToolOutput> output;
        QString error;
        QStringList progress;
    };
    Outcome run(const QString &name, const AgentJSON::Object &arguments,
                std::optional<AgentToolTarget> target = std::nullopt)
    {
        Outcome outcome;
        // A name the kit does not know is still passed on, as a bare read tool, so a test can see
        // how the kit answers it.
        const AgentTool tool = AgentToolKit::findTool(name).value_or(AgentTool{name, {}, {}, {}, AgentTool::Kind::read});
        try {
            // The progress callback refers to the local `outcome`; that holds because syncWait
            // returns only when the call has ended.
            outcome.output = Support::syncWait(
                kit->run(tool, arguments, [&outcome](const QString &text) { outcome.progress.append(text); }, target, {}));
        } catch (const Model::WorkspaceError &failure) {
            outcome.error = failure.message;
        }
        return outcome;
    }

    // A call left running, to be driven (clock, gates) while it waits.
    struct Running
    {
        bool done = false;
        std::optional<AgentToolOutput> output;
        QString error;
        QStringList progress;
        std::optional<QCoro::Task<>> task;
        Support::CancelSource cancel;
    };
    // Keep the returned pointer while waiting: the coroutine refers to it weakly, so once it is
    // dropped, progress and result go nowhere. The coroutine runs at once up to its first
    // suspension, so `done` may already be true on return.
    std::shared_ptr<Running> start(const QString &name, const AgentJSON::Object &arguments)
    {
        auto running = std::make_shared<Running>();
        // The frame holds the state weakly: the state owns the task.
        running->task = [](AgentToolKit *tools, AgentTool tool, AgentJSON::Object given,
                           std::weak_ptr<Running> watched, Support::CancelToken cancel) -> QCoro::Task<> {
            // The outer lambda captures nothing and takes parameters instead: those are copied
            // into the coroutine frame, while captures would die with the temporary lambda at the
            // end of the statement.
            std::optional<AgentToolOutput> output;
            QString error;
            try {
                auto call = tools->run(
                    tool, given,
                    [watched](const QString &text) {
                        if (const auto state = watched.lock())
                            state->progress.append(text);
                    },
                    std::nullopt, cancel);
                output = co_await call;
            } catch (const Model::WorkspaceError &failure) {
                error = failure.message;
            }
            if (const auto state = watched.lock()) {
                state->output = output;
                state->error = error;
                // Set last, so whoever sees `done` also finds the output and the error.
                state->done = true;
            }
        }(kit.get(), *AgentToolKit::findTool(name), arguments, running, running->cancel.token());
        return running;
    }

    // Asks for the approval card without running the tool. The name must be one findTool() knows,
    // since the result is dereferenced directly.
    std::optional<AgentApprovalRequest> preview(const QString &name, const AgentJSON::Object &arguments)
    {
        return kit->preview(*AgentToolKit::findTool(name), arguments);
    }

    // Every keyword of the workspace as "app|text|storefront|tags|notes", to show nothing changed.
    QStringList snapshot()
    {
        QStringList rows;
        for (Model::TrackedApp *app : context().fetchAppsBySortIndex()) {
            for (const Model::Keyword *keyword : app->keywords())
                rows.append(app->name() + u'|' + keyword->text() + u'|' + keyword->countryCode() + u'|' +
                            keyword->tags().join(u',') + u'|' + keyword->notes());
            // An app without keywords still gets a row, so its removal shows too.
            if (app->keywords().isEmpty())
                rows.append(app->name());
        }
        return rows;
    }

    // These pointers do not own their rows: once a tool has deleted an app or keyword, its pointer
    // must not be used.
    Model::TrackedApp *habitLoop = nullptr;
    Model::TrackedApp *sleepWell = nullptr;
    Model::Keyword *habitUS = nullptr;
    Model::Keyword *habitGB = nullptr;
    Model::Keyword *streak = nullptr;
    Model::Keyword *sounds = nullptr;
    // Keyed by app id and empty at first, so even the two tracked apps are unknown to the lookup
    // until a test adds them.
    QHash<qint64, QJsonObject> records;
    bool lookupFails = false;
    FakeCaches caches;
    std::shared_ptr<Support::ManualClock> relayClock = std::make_shared<Support::ManualClock>();
    std::unique_ptr<AgentWorkspaceStores> stores;
    std::unique_ptr<AgentToolKit> kit;
};

} // namespace Velmora::Assistant::Testing
