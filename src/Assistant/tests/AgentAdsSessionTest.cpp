// The Apple Ads tools behind a real session: a proposal waits for its card and is sent once when
// confirmed, a card whose change was replaced sends nothing, and with confirmations off the model
// reads whether the send happened. Real Apple Ads stores on a fake account, a scripted provider.

#include "AgentAdsBench.h"
#include "AgentWorkspaceStores.h"

#include "Assistant/AgentToolKit.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Store/Workspace.h"
#include "Support/Clock.h"

namespace Velmora::Assistant::Testing {
namespace {

using State = AgentActivityEntry::State;

// Port 9 (discard) is closed: the App Store is unreachable and nothing reaches the internet.
const QUrl closedPort(QStringLiteral("http://127.0.0.1:9"));
// The result is compared as text, so the order of the keys matters here as well as the wording.
const QString awaitingText = QStringLiteral(
    "{\"applied\":false,\"awaitingUser\":true,\"message\":\"Shown to the user to confirm. It has NOT been sent to "
    "Apple. Do not report it as done.\"}");

// Puts the real tool kit between a scripted model and a fake Apple Ads account. SetUp builds the
// stores, the workspace and the kit in that order, kitSession() adds a session on top, and
// TearDown takes them apart from the session down. Tests compare writes(), what reached the
// server, with shown(), what the pending change said it would send.
class AgentAdsSessionTest : public AgentAdsBench
{
protected:
    // The base SetUp runs first because the fake server and the Apple Ads stores used below come
    // from it. The workspace is built on those same stores, so a change proposed by a tool is the
    // one a test finds in campaigns->pending().
    void SetUp() override
    {
        AgentAdsBench::SetUp();
        // Campaign "Focus" (1, $50 a day) with ad group "Main" (5) and its keyword "focus timer".
        QJsonObject focus = SearchAds::Testing::campaignRow(1, {QStringLiteral("US")});
        focus.insert(QStringLiteral("name"), QStringLiteral("Focus"));
        fake.routeRows(QStringLiteral("/v1/campaigns/query"), QJsonArray{focus});
        fake.routeRows(QStringLiteral("/v1/adgroups/query"),
                       QJsonArray{QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("name"), QStringLiteral("Main")}}});
        fake.routeRows(QStringLiteral("/v1/keywords/query"),
                       QJsonArray{QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("text"), QStringLiteral("focus timer")}}});
        fake.routeRows(QStringLiteral("/v1/negative-keywords/query"), QJsonArray{});
        // These two paths serve the keyword and ad group creations. An empty data object with the
        // default status is enough for the send to count as done.
        for (const char *path : {"/v1/keywords/bulk-create", "/v1/adgroups"})
            fake.server.route("POST", QString::fromLatin1(path), Support::FakeReply::json(R"({"data":{}})"));

        stores = std::make_unique<AgentWorkspaceStores>(*store, defaults(), appStore, cache);
        workspace = std::make_unique<Store::Workspace>(stores->withAds(*asa, *campaigns));
        kit = std::make_unique<AgentToolKit>(*workspace);
    }

    // A test that failed early may have no session, hence the check. The conversation is dropped
    // and queued events are run while the kit and the stores still exist. Then each object goes
    // before the one it was built from, so the session cannot be left with a destroyed kit.
    void TearDown() override
    {
        if (session)
            session->newConversation();
        QCoreApplication::processEvents();
        session.reset();
        kit.reset();
        workspace.reset();
        stores.reset();
        AgentAdsBench::TearDown();
    }

    // Replaces the session of the bench with one that uses the real kit. The returned reference is
    // valid until the next call or until TearDown. Analytics events go to a function that does
    // nothing.
    AgentSession &kitSession()
    {
        AgentSession::Environment environment;
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        environment.transportOptions.http = &http;
        environment.transportOptions.idleTimeout = 20s;
        session = std::make_unique<AgentSession>(*store, *account, *settings, *kit, environment);
        return *session;
    }

    // The id doubles as the key by which activity() finds the row later. Arguments that do not
    // parse become a default AgentJSON instead of stopping the test.
    static ScriptedCall call(const QString &id, const char *name, const char *arguments)
    {
        return ScriptedCall{id, QString::fromLatin1(name), AgentJSON::parse(QByteArray(arguments)).value_or(AgentJSON())};
    }

    // The requests that would change the account, as "METHOD path body".
    QStringList writes() const
    {
        QStringList sent;
        for (const Support::RecordedRequest &request : fake.apiRequests()) {
            // The API reads lists by POST to paths ending in /query, so the method alone does not
            // tell a read from a write. POST /v1/campaigns/query is skipped and POST /v1/adgroups
            // is kept. Any other method is kept too, so tests clear earlier requests before they
            // count.
            if (request.method != "POST" || !request.path().endsWith(QLatin1String("/query")))
                sent.append(QString::fromLatin1(request.method) + u' ' + request.path() + u' ' +
                            QString::fromUtf8(QJsonDocument(SearchAds::Testing::parsedBody(request)).toJson(QJsonDocument::Compact)));
        }
        return sent;
    }

    // Gives the same "METHOD path body" form as writes(). The path of a change lacks the /v1/
    // prefix, so it is added here. QJsonObject keeps its keys sorted, so equal bodies give equal
    // text however they were built.
    static QString shown(const SearchAds::ASAChange &change)
    {
        return SearchAds::ASARequest::methodText(change.request.method) + QStringLiteral(" /v1/") + change.request.path +
               u' ' + QString::fromUtf8(QJsonDocument(change.request.body).toJson(QJsonDocument::Compact));
    }

    // Members are initialised in the order declared, so this client must stay above the two
    // services that take it in their initialisers.
    Support::HttpClient offlineHttp;
    Services::AppStoreClient appStore{offlineHttp, Support::Clock::system(), Services::AppStoreEndpoints::allAt(closedPort),
                                      nullptr};
    Services::CacheClient cache{Services::CacheClient::Configuration{closedPort, {}, true}, offlineHttp,
                                Support::Clock::system()};
    // These are pointers because they are built from base stores that exist only once SetUp has
    // run.
    std::unique_ptr<AgentWorkspaceStores> stores;
    std::unique_ptr<Store::Workspace> workspace;
    std::unique_ptr<AgentToolKit> kit;
};

TEST_F(AgentAdsSessionTest, EachProposalWaitsForItsCardAndIsSentOnceWhenConfirmed)
{
    // The campaign is named in three ways: by its name, in another case, and by its id as text.
    const struct {
        const char *tool;
        const char *arguments;
    } cases[] = {
        {"propose_ad_keywords", R"({"campaign": "Focus", "terms": ["deep work"], "bid": 0.8})"},
        {"propose_ad_change", R"({"target": "campaign", "campaign": "focus", "status": "PAUSED"})"},
        {"propose_ad_creation", R"({"target": "adGroup", "campaign": "1", "name": "Broad", "bid": 1.1})"},
    };
    AgentSession &agent = kitSession();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        const QString id = QString::fromLatin1(c.tool);
        replies.clear(); // the last reply of a turn repeats until replaced
        // The first reply calls the tool and the second closes the turn after the model has been
        // given the tool's result.
        reply(QString(), {call(id, c.tool, c.arguments)});
        reply(QStringLiteral("Shown for confirmation."));
        fake.server.clearRequests();
        agent.send(QStringLiteral("Do it"));
        ASSERT_TRUE(finished());
        const std::optional<AgentActivityEntry> entry = activity(id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->state, State::awaitingApproval());
        EXPECT_TRUE(wireResults().constLast().content.endsWith(u'\n' + awaitingText));
        EXPECT_TRUE(writes().isEmpty()) << "nothing is sent while the card waits";
        // This copy is taken before the send, because the store drops its pending change once that
        // succeeds and the comparison below still needs the request.
        const std::optional<SearchAds::ASAChange> pending = campaigns->pending();
        ASSERT_TRUE(pending);
        // The card is tied to the store's change by id. The summary is only for display and may be
        // the same for two changes.
        EXPECT_EQ(entry->approval->changeId, pending->id);
        EXPECT_EQ(entry->approval->summary, pending->summary);

        QCoro::waitFor(agent.sendAdsChange(entry->id));
        // The second call finds the row already sent. Both calls are waited for, so a second
        // request would have reached the log by the time it is read.
        QCoro::waitFor(agent.sendAdsChange(entry->id));
        EXPECT_EQ(writes(), QStringList{shown(*pending)}) << "once, and what the card showed";
        EXPECT_EQ(activity(id)->state, State::done());
        EXPECT_FALSE(campaigns->pending());
    }
}

TEST_F(AgentAdsSessionTest, OfTwoProposalsUpdatingFocusOnlyTheLatestCardSends)
{
    // Both calls arrive in one turn. The store holds a single pending change, so the budget
    // proposal takes the place of the pause before either card is pressed.
    reply(QString(), {call(QStringLiteral("p1"), "propose_ad_change", R"({"target": "campaign", "campaign": "Focus", "status": "PAUSED"})"),
                      call(QStringLiteral("p2"), "propose_ad_change", R"({"target": "campaign", "campaign": "Focus", "dailyBudget": 35})")});
    reply(QStringLiteral("Two changes shown."));
    AgentSession &agent = kitSession();
    agent.send(QStringLiteral("Pause Focus, no, raise its budget"));
    ASSERT_TRUE(finished());
    // Equal summaries are a precondition here: with them, only the change id can tell the two
    // cards apart.
    ASSERT_EQ(activity(QStringLiteral("p1"))->approval->summary, QStringLiteral("Update campaign Focus"));
    ASSERT_EQ(activity(QStringLiteral("p2"))->approval->summary, QStringLiteral("Update campaign Focus"));
    fake.server.clearRequests();

    QCoro::waitFor(agent.sendAdsChange(row(QStringLiteral("p1"))));
    EXPECT_TRUE(writes().isEmpty()) << "the first card's change was replaced";
    EXPECT_EQ(activity(QStringLiteral("p1"))->state.kind, State::Kind::failed);

    QCoro::waitFor(agent.sendAdsChange(row(QStringLiteral("p2"))));
    // The body holds the budget alone, as an amount in text with two decimals and its currency.
    // Nothing of the replaced pause is merged into it.
    EXPECT_EQ(writes(), QStringList{QStringLiteral(R"(PUT /v1/campaigns/1 {"dailyBudget":{"value":{"amount":"35.00","currency":"USD"}}})")});
    EXPECT_EQ(activity(QStringLiteral("p2"))->state, State::done());
}

TEST_F(AgentAdsSessionTest, WithConfirmationsOffTheModelReadsWhetherTheSendHappened)
{
    settings->setAssistantConfirmsChanges(false);
    reply(QString(), {call(QStringLiteral("p1"), "propose_ad_change", R"({"target": "campaign", "campaign": "Focus", "dailyBudget": 30})")});
    reply(QStringLiteral("Raised."));
    AgentSession &agent = kitSession();
    agent.send(QStringLiteral("Raise Focus to 30"));
    ASSERT_TRUE(finished());
    // No card was pressed. The PUT went out during the turn, before the model got the tool's
    // result.
    EXPECT_EQ(puts(), 1) << "sent at once";
    QList<AgentToolResult> results = wireResults();
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results.first().isError);
    EXPECT_TRUE(results.first().content.endsWith(QStringLiteral("\n{\"applied\":true,\"message\":\"Sent to Apple and the "
                                                                "account re-read. Say what changed and what it costs.\"}")));

    // From here on the PUT is refused. The error's field and message come back joined as
    // "dailyBudget: Budget too low".
    fake.server.route("PUT", campaignPath,
                      Support::FakeReply::json(R"({"error":{"errors":[{"field":"dailyBudget","message":"Budget too low"}]}})", 400));
    replies.clear();
    reply(QString(), {call(QStringLiteral("p2"), "propose_ad_change", R"({"target": "campaign", "campaign": "Focus", "dailyBudget": 1})")});
    reply(QStringLiteral("It failed."));
    agent.send(QStringLiteral("Lower Focus to 1"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(puts(), 2);
    results = wireResults();
    // Results add up over the conversation, so the second turn brings the count to two and its own
    // result is the last.
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results.last().isError);
    // A failed send gives bare JSON that can be parsed whole. The successful result above has text
    // before its JSON, which is why only its ending was compared.
    EXPECT_EQ(AgentJSON::parse(results.last().content),
              AgentJSON::object({{QStringLiteral("applied"), false}, {QStringLiteral("error"), QStringLiteral("dailyBudget: Budget too low")}}));
    EXPECT_EQ(activity(QStringLiteral("p2"))->state.kind, State::Kind::failed);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

} // namespace
} // namespace Velmora::Assistant::Testing
