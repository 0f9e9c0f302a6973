// The tool kit behind a real session: approvals, declines and what an approved change acts on,
// with a scripted provider on 127.0.0.1 and the App Store unreachable.

#include "AgentSessionSupport.h"

#include "AgentWorkspaceStores.h"

#include "Assistant/AgentToolKit.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Store/Workspace.h"
#include "Support/Clock.h"

namespace Velmora::Assistant::Testing {
namespace {

using State = AgentActivityEntry::State;

// Port 9 (discard) is closed: a request there fails at once, so nothing reaches the internet.
const QUrl closedPort(QStringLiteral("http://127.0.0.1:9"));

// Each test scripts the provider's turns with reply(), creates the session, sends one message and
// answers the approval cards as they appear. It then compares the workspace, or the results sent
// back to the provider, with what the answers allow.
class KitSessionTest : public SessionBench
{
protected:
    void SetUp() override
    {
        // Has to come first: the container and the settings used below are the bench's.
        SessionBench::SetUp();
        serveProvider(QStringLiteral("anthropic"));
        // Keeps the store inside the test: its derived cache goes to the temporary folder,
        // analytics are dropped, and both clients point at the closed port.
        Store::AppStoreEnvironment environment;
        environment.derivedCachePath = directory.filePath(QStringLiteral("derived-cache.json"));
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        environment.appStoreClient = &appStore;
        environment.cacheClient = &cache;
        store = std::make_unique<Store::AppStore>(*container->mainContext(), *settings, nullptr, environment);
        habitLoop = addApp(111, QStringLiteral("Habit Loop"));
        sleepWell = addApp(222, QStringLiteral("Sleep Well"));
        for (const char *text : {"habit tracker", "streak app"})
            keyword(habitLoop, QString::fromLatin1(text));
        keyword(sleepWell, QStringLiteral("sleep sounds"));
        // A call that names no app acts on the selected one, so this decides what the scripts
        // below change.
        store->setSelectedApp(habitLoop);

        stores = std::make_unique<AgentWorkspaceStores>(*store, defaults(), appStore, cache);
        kit = std::make_unique<AgentToolKit>(*stores->workspace);
    }

    void TearDown() override
    {
        // A test that stopped early may have no session yet. Otherwise the conversation is reset
        // and the event loop gets a turn while the kit and the stores still exist.
        if (session)
            session->newConversation();
        QCoreApplication::processEvents();
        session.reset();
        kit.reset();
        stores.reset();
        SessionBench::TearDown();
    }

    // The context takes ownership of the keyword; the returned pointer is only borrowed and ends
    // with the row.
    Model::Keyword *keyword(Model::TrackedApp *app, const QString &text)
    {
        auto *added = container->mainContext()->insert(
            std::make_unique<Model::Keyword>(text, QStringLiteral("us"), QDateTime::currentDateTimeUtc()));
        added->setApp(app);
        EXPECT_TRUE(container->mainContext()->save());
        return added;
    }

    // The fixture owns the session, so the reference is good until TearDown or the next call of
    // this method.
    AgentSession &makeKitSession()
    {
        AgentSession::Environment environment;
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        environment.transportOptions.http = &http;
        environment.transportOptions.idleTimeout = 20s;
        session = std::make_unique<AgentSession>(*store, ads, *settings, *kit, environment);
        return *session;
    }

    // Arguments that do not parse silently become a default JSON value, so a typo in a script
    // shows only in how the tool answers.
    static ScriptedCall call(const char *id, const char *name, const char *arguments = "{}")
    {
        return ScriptedCall{QString::fromLatin1(id), QString::fromLatin1(name),
                            AgentJSON::parse(QByteArray(arguments)).value_or(AgentJSON())};
    }

    // Polls, because the session reaches a card only while the event loop runs. Once this is true,
    // the entry exists and its id can be read without a check.
    bool awaiting(const char *callId)
    {
        return waitUntil([&] {
            const auto entry = activity(QString::fromLatin1(callId));
            return entry && entry->state == State::awaitingApproval();
        });
    }

    // App names start at the margin and keywords with a space, as in " streak app|core|" for a
    // tagged keyword without notes. The storefront is left out, since keyword() uses "us" for all
    // of them.
    QStringList workspaceTexts() const
    {
        QStringList texts;
        for (Model::TrackedApp *app : container->mainContext()->fetchAppsBySortIndex()) {
            texts.append(app->name());
            for (const Model::Keyword *tracked : app->keywords())
                texts.append(u' ' + tracked->text() + u'|' + tracked->tags().join(u',') + u'|' + tracked->notes());
        }
        return texts;
    }

    // Declared before the two clients, which are initialised with it: members are constructed in
    // the order of declaration.
    Support::HttpClient offlineHttp;
    Services::AppStoreClient appStore{offlineHttp, Support::Clock::system(), Services::AppStoreEndpoints::allAt(closedPort),
                                      nullptr};
    Services::CacheClient cache{Services::CacheClient::Configuration{closedPort, {}, true}, offlineHttp,
                                Support::Clock::system()};
    Model::TrackedApp *habitLoop = nullptr;
    Model::TrackedApp *sleepWell = nullptr;
    std::unique_ptr<AgentWorkspaceStores> stores;
    std::unique_ptr<AgentToolKit> kit;
};

TEST_F(KitSessionTest, EveryChangeButGoToWaitsAndADeclineChangesNothing)
{
    const QStringList before = workspaceTexts();
    // All seven calls arrive in one turn. c0 only switches the view, so it runs without a card;
    // the other six would change the workspace.
    reply(QString(), {call("c0", "go_to", R"({"view": "competitors"})"),
                      call("c1", "add_keywords", R"({"terms": ["focus mode"]})"),
                      call("c2", "remove_keywords", R"({"terms": ["streak app"]})"),
                      call("c3", "tag_keywords", R"({"terms": ["streak app"], "tag": "core"})"),
                      call("c4", "note_keyword", R"({"term": "streak app", "notes": "best"})"),
                      call("c5", "track_app", R"({"appId": 333})"),
                      call("c6", "untrack_app", R"({"app": "Sleep Well"})")});
    // The provider's second turn, its answer to the tool results.
    reply(QStringLiteral("Nothing changed."));
    AgentSession &agent = makeKitSession();
    agent.send(QStringLiteral("Tidy up"));
    for (const char *id : {"c1", "c2", "c3", "c4", "c5", "c6"}) {
        ASSERT_TRUE(awaiting(id)) << id;
        // decline() takes the id of the activity entry, not the provider's call id, hence the
        // lookup.
        agent.decline(activity(QString::fromLatin1(id))->id);
    }
    ASSERT_TRUE(finished());
    EXPECT_EQ(activity(QStringLiteral("c0"))->state, State::done());
    EXPECT_EQ(store->viewMode(), Store::AppStore::ViewMode::competitors);
    // The card's text stays on the entry after the decline. It names the storefront and warns that
    // the history goes too.
    EXPECT_EQ(activity(QStringLiteral("c2"))->approval->details,
              (QStringList{QStringLiteral("streak app (US)"), QStringLiteral("Recorded history for these is deleted with them.")}));
    EXPECT_EQ(activity(QStringLiteral("c6"))->state, State::declined());
    EXPECT_EQ(workspaceTexts(), before);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

TEST_F(KitSessionTest, WithConfirmationsOffOnlyRemovalsWaitAndAnApprovedUntrackRemovesTheAppShown)
{
    settings->setAssistantConfirmsChanges(false);
    // c2 passes an empty app name, which is taken as the selected app. c3 names its app, because
    // its keyword belongs to the one that is not selected at the start.
    reply(QString(), {call("c1", "tag_keywords", R"({"terms": ["streak app"], "tag": "core"})"),
                      call("c2", "untrack_app", R"({"app": ""})"),
                      call("c3", "remove_keywords", R"({"terms": ["sleep sounds"], "app": "Sleep Well"})")});
    reply(QStringLiteral("Done."));
    AgentSession &agent = makeKitSession();
    agent.send(QStringLiteral("Untrack my app"));
    ASSERT_TRUE(awaiting("c2"));
    // c1 is done although nobody approved it, while the removal after it still waits.
    EXPECT_EQ(activity(QStringLiteral("c1"))->state, State::done());
    EXPECT_EQ(activity(QStringLiteral("c2"))->approval->summary, QStringLiteral("Stop tracking Habit Loop"));
    // The window moves on while the card waits: the app shown is still the one removed.
    store->setSelectedApp(sleepWell);
    agent.approve(activity(QStringLiteral("c2"))->id);
    // Once c3 waits, c2 has been carried out and the store can be checked. App 111 is gone and the
    // newly selected 222 remains, so the approval kept to the app resolved for the card.
    ASSERT_TRUE(awaiting("c3"));
    EXPECT_FALSE(store->trackedApp(111));
    EXPECT_TRUE(store->trackedApp(222));
    agent.approve(activity(QStringLiteral("c3"))->id);
    ASSERT_TRUE(finished());
    EXPECT_TRUE(sleepWell->keywords().isEmpty());
    const QList<AgentToolResult> results = wireResults();
    ASSERT_EQ(results.size(), 3);
    // Both sides are parsed, so spacing does not matter. The two deleted keywords are "habit
    // tracker" and "streak app".
    EXPECT_EQ(AgentJSON::parse(results.at(1).content),
              AgentJSON::parse(QByteArray(R"({"removed": "Habit Loop", "keywordsDeleted": 2})")));
}

TEST_F(KitSessionTest, AKeywordDeletedWhileItsCardWaitsIsRefused)
{
    reply(QString(), {call("c1", "tag_keywords", R"({"terms": ["streak app", "habit tracker"], "tag": "core"})")});
    reply(QStringLiteral("It changed."));
    AgentSession &agent = makeKitSession();
    agent.send(QStringLiteral("Tag them"));
    ASSERT_TRUE(awaiting("c1"));
    // The call names both keywords of this app, so whichever is last is one the card shows.
    ASSERT_TRUE(store->deleteKeywords({habitLoop->keywords().constLast()}));
    // Taken after the deletion, so the comparison at the end covers only what the approval did.
    const QStringList before = workspaceTexts();
    agent.approve(activity(QStringLiteral("c1"))->id);
    ASSERT_TRUE(finished());
    const QList<AgentToolResult> results = wireResults();
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results.first().isError);
    EXPECT_EQ(results.first().content, QStringLiteral("The app or keywords shown for approval have changed since, so "
                                                      "nothing was done. Call the tool again."));
    // The refusal covers the whole call: the keyword that still exists is not tagged either.
    EXPECT_EQ(workspaceTexts(), before);
}

} // namespace
} // namespace Velmora::Assistant::Testing
