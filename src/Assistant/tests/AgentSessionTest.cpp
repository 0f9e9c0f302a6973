/*
 * Runs an AgentSession against a fake provider server and compares three views of the same talk:
 * the entries the user sees, the wire kept for the model, and the request bodies that arrived. A
 * test registers its tools and queues one reply per expected round before it calls send(), then
 * lets the event loop run through finished() or waitUntil() and checks the result. Conversation
 * rules the session breaks end up in violations, which many tests expect to be empty. The cases go
 * from whole turns and approvals through stopping, failures and retries to held ad changes. The
 * last two tests stand apart: one checks the provider rules themselves, the other the entry
 * updates one at a time.
 */
#include "AgentSessionSupport.h"

#include "Assistant/AnthropicAgentTransport.h"
#include "Assistant/OpenAIAgentTransport.h"
#include "Services/LLMService.h"

namespace Velmora::Assistant::Testing {
namespace {

using State = AgentActivityEntry::State;
using Script = ScriptedTools::Script;

// Runs its tests once per provider id, so an expectation that depends on the provider's format has
// to branch on isOpenAI.
class AgentSessionTest : public SessionBench, public ::testing::WithParamInterface<QString>
{
protected:
    void SetUp() override
    {
        // The bench is set up first, so that serveProvider() works on a bench that already exists.
        SessionBench::SetUp();
        serveProvider(GetParam());
    }
};

// The last argument names the instances after the provider id, so a failure reads as
// BothProviders/AgentSessionTest.<test>/openai instead of ending in a bare index.
INSTANTIATE_TEST_SUITE_P(BothProviders, AgentSessionTest,
                         ::testing::Values(QStringLiteral("anthropic"), QStringLiteral("openai")),
                         [](const auto &info) { return info.param.toStdString(); });

// Follows one turn of two rounds from the draft to the final answer and checks the entries, the
// wire, the usage event and the request.
TEST_P(AgentSessionTest, AFullTurnStreamsRunsTheToolAndAnswers)
{
    store->setSelectedApp(addApp(42, QStringLiteral("Tally")));
    // The tool copies its "app" argument into its output. Finding "Tally" in the result on the
    // wire therefore proves that the arguments came through the streamed call intact.
    tools.add(QStringLiteral("list_keywords"),
              Script::answering(AgentTool::Kind::read, [](const AgentJSON::Object &arguments) {
                   return AgentToolOutput{AgentJSON::array({AgentJSON::object({{QStringLiteral("term"), "yoga"},
                                                                               {QStringLiteral("app"), arguments.value(QStringLiteral("app"))}})}),
                                          QStringLiteral("1 keyword"), {}, {}};
               }));
    // Two queued replies stand for two rounds. The first ends in a tool call, so the session has
    // to run the tool and ask again; the second has no call, which ends the turn.
    reply(QStringLiteral("Checking."), {{QStringLiteral("call_1"), QStringLiteral("list_keywords"),
                                         AgentJSON::object({{QStringLiteral("app"), "Tally"}})}});
    reply(QStringLiteral("Yoga is your best term."));
    AgentSession &agent = makeSession();
    // The spaces and the newline around the draft must be gone from both the user entry and the
    // wire message checked below.
    agent.setDraft(QStringLiteral("  How is yoga?\n"));
    agent.send(agent.draft());
    // Checked straight after send(), before the test waits for anything: the running and thinking
    // flags and the emptied draft must already be in place when send() returns.
    EXPECT_TRUE(agent.isRunning());
    EXPECT_TRUE(agent.isThinking());
    EXPECT_TRUE(agent.draft().isEmpty());
    ASSERT_TRUE(finished());

    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
    // The transcript splits the first round in two: user, reply text, tool row, final reply. The
    // tool row sits at index 2 because its call was streamed after the text.
    ASSERT_EQ(agent.entries().size(), 4);
    const auto user = std::get<AgentUserEntry>(agent.entries().at(0));
    EXPECT_EQ(user.text, QStringLiteral("How is yoga?"));
    EXPECT_EQ(user.context, QStringLiteral("Tally \u00B7 US"));
    EXPECT_EQ(std::get<AgentReplyEntry>(agent.entries().at(1)).markdown, QStringLiteral("Checking."));
    EXPECT_FALSE(std::get<AgentReplyEntry>(agent.entries().at(1)).isStreaming);
    const auto activity = std::get<AgentActivityEntry>(agent.entries().at(2));
    EXPECT_EQ(activity.state, State::done());
    EXPECT_EQ(activity.title, QStringLiteral("Running list_keywords"));
    EXPECT_EQ(activity.detail, QStringLiteral("1 keyword"));
    EXPECT_FALSE(activity.progress);
    EXPECT_TRUE(activity.finishedAt);
    EXPECT_EQ(std::get<AgentReplyEntry>(agent.entries().at(3)).markdown, QStringLiteral("Yoga is your best term."));

    // Also four, but cut differently: user, assistant with text and call together, tool results,
    // assistant. One assistant message on the wire can stand for several transcript rows, so
    // indexes of the two lists must not be mixed.
    ASSERT_EQ(agent.wire().size(), 4);
    EXPECT_EQ(agent.wire().at(0), AgentWireMessage::user(QStringLiteral("How is yoga?")));
    EXPECT_EQ(agent.wire().at(2).kind, AgentWireMessage::Kind::toolResults);
    EXPECT_EQ(AgentJSON::parse(agent.wire().at(2).results.first().content),
              AgentJSON::array({AgentJSON::object({{QStringLiteral("term"), "yoga"}, {QStringLiteral("app"), "Tally"}})}));
    EXPECT_EQ(agent.wire().at(3).kind, AgentWireMessage::Kind::assistant);
    const auto provider = isOpenAI ? Services::LLMProvider::openai : Services::LLMProvider::anthropic;
    // The engine key joins provider id and model with '|'. Another model gives another key, and
    // ChangingTheModelBetweenTurnsStartsANewWire shows what follows from that.
    EXPECT_EQ(agent.wireEngine(), GetParam() + u'|' + Services::LLMService::model(provider));
    EXPECT_TRUE(agent.unansweredCalls().isEmpty());
    ASSERT_EQ(captured.size(), 1);
    EXPECT_EQ(captured.first().first, QStringLiteral("assistant_tool"));
    EXPECT_EQ(std::get<QString>(captured.first().second.value(QStringLiteral("tool"))), QStringLiteral("list_keywords"));
    EXPECT_FALSE(agent.isThinking());
    // One request asks the question and one brings back the tool's result.
    EXPECT_EQ(server.requestCount("POST", path()), 2);
    // The system prompt of each round carries the screen.
    const AgentJSON body = bodies(path()).first();
    // The prompt sits in a different place for each provider: a plain string under "instructions"
    // for OpenAI, the first text block of the "system" array for Anthropic.
    const QString prompt = isOpenAI ? body[QStringLiteral("instructions")].toString()
                                    : body[QStringLiteral("system")].toArray().first()[QStringLiteral("text")].toString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("- Selected app: \"Tally\" (id 42, genre: Health & Fitness)")));
}

// Shows that text is displayed as it streams, not once the reply is complete.
TEST_P(AgentSessionTest, TheFirstTextReachesTheTranscriptBeforeTheNextEventIsSent)
{
    Support::FakeReply slow = sseReply(events(QStringLiteral("Hello there")));
    // Nothing after the text comes for a minute: the text must show well before.
    const qsizetype textEvent = isOpenAI ? 0 : 2;
    // The delay belongs on the part right after the text. That is index 1 for OpenAI, where the
    // text comes first, and index 3 for Anthropic, where two parts come before the text.
    slow.parts[textEvent + 1].delayBefore = 60s;
    replies.push_back(slow);
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Hi"));
    // The rest of the reply is still held back while this waits, so a session that buffered the
    // reply up to its end could not meet the condition.
    ASSERT_TRUE(waitUntil([&] {
        const auto replies = entriesOf<AgentReplyEntry>();
        return !replies.isEmpty() && replies.first().markdown == QLatin1String("Hello there");
    }));
    // Thinking ends with the first visible text, while the entry keeps streaming and the turn
    // keeps running. The three flags change at different moments.
    EXPECT_TRUE(entriesOf<AgentReplyEntry>().first().isStreaming);
    EXPECT_FALSE(agent.isThinking());
    EXPECT_TRUE(agent.isRunning());
    // Ends the turn here, as the remaining parts are still a minute away.
    agent.stop();
}

// Checks the cap on tool rounds, which keeps a model that calls tools without end from running for
// ever.
TEST_P(AgentSessionTest, AModelThatAlwaysCallsAToolGetsExactly24Requests)
{
    tools.add(QStringLiteral("list_apps"));
    // Thirty replies are queued for a limit of 24, so the limit ends the turn and not an empty
    // queue. The call ids differ from round to round, call_1 to call_30.
    for (int round = 1; round <= 30; ++round)
        reply(QString(), {{QStringLiteral("call_%1").arg(round), QStringLiteral("list_apps")}});
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Loop"));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
    EXPECT_EQ(server.requestCount("POST", path()), 24);
    // The calls of the last permitted round still run. The limit stops the next request, not the
    // tools already asked for.
    EXPECT_EQ(tools.ran.size(), 24);
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Stopped after 24 rounds of tool calls. Ask again with a "
                                                        "narrower question if it had not finished.")});
    EXPECT_EQ(entriesOf<AgentNoticeEntry>().first().kind, AgentNoticeEntry::Kind::warning);
    // The wire ends with answers and not with an open call, so it is still a valid start for
    // another message.
    EXPECT_EQ(agent.wire().last().kind, AgentWireMessage::Kind::toolResults);
    // One user message, then an assistant message and a tool result message for each round: 1 + 2
    // * 24 = 49.
    EXPECT_EQ(agent.wire().size(), 1 + 2 * 24);
}

// Three calls in one round show that they are handled in order: c1 waits and is approved, c2 waits
// and is declined, and c3 needs no approval.
TEST_P(AgentSessionTest, ApprovalRunsTheChangeAndADeclineSkipsItWhileTheOtherCallsRun)
{
    const AgentApprovalRequest request{QStringLiteral("Tag 2 keywords"), {QStringLiteral("yoga")}, false, std::nullopt};
    tools.add(QStringLiteral("tag_keywords"), Script::change(request));
    tools.add(QStringLiteral("list_apps"));
    reply(QString(), {{QStringLiteral("c1"), QStringLiteral("tag_keywords")},
                      {QStringLiteral("c2"), QStringLiteral("tag_keywords")},
                      {QStringLiteral("c3"), QStringLiteral("list_apps")}});
    reply(QStringLiteral("Done."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Tag them"));
    // The row does not exist until its call has been streamed, so the first half of the condition
    // guards the access in the second.
    ASSERT_TRUE(waitUntil([&] { return activity(QStringLiteral("c1")) && activity(QStringLiteral("c1"))->state == State::awaitingApproval(); }));
    EXPECT_EQ(activity(QStringLiteral("c1"))->approval, request);
    // A turn that waits for the user is not shown as thinking.
    EXPECT_FALSE(agent.isThinking());
    agent.approve(activity(QStringLiteral("c1"))->id);
    agent.approve(activity(QStringLiteral("c1"))->id); // a double click resumes once
    // c2 asks for itself although it uses the same tool as c1: an approval counts for one call,
    // not for the tool.
    ASSERT_TRUE(waitUntil([&] { return activity(QStringLiteral("c2")) && activity(QStringLiteral("c2"))->state == State::awaitingApproval(); }));
    agent.decline(activity(QStringLiteral("c2"))->id);
    ASSERT_TRUE(finished());

    // One tag_keywords run for two calls of it: the double approval of c1 did not run it twice,
    // and the declined c2 did not run.
    EXPECT_EQ(tools.ran, (QStringList{QStringLiteral("tag_keywords"), QStringLiteral("list_apps")}));
    EXPECT_EQ(activity(QStringLiteral("c1"))->state, State::done());
    // The request leaves the row once the change has been approved and made.
    EXPECT_FALSE(activity(QStringLiteral("c1"))->approval);
    EXPECT_EQ(activity(QStringLiteral("c2"))->state, State::declined());
    EXPECT_EQ(activity(QStringLiteral("c2"))->approval, request); // the request stays on a declined row
    const QList<AgentToolResult> results = wireResults();
    // The declined call gets its result too, in its own place between the others. The providers
    // refuse a conversation in which a call has no answer.
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results.at(1).content,
              QStringLiteral("The user declined this change. It was not made. Do not try it again unless they ask."));
    // A refusal by the user is a normal answer for the model to read, not a tool error.
    EXPECT_FALSE(results.at(1).isError);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
    // Declined calls send no usage event.
    EXPECT_EQ(captured.size(), 2);
}

// With confirmations switched off, the destructive flag of the approval request decides whether a
// change still has to wait.
TEST_P(AgentSessionTest, WithConfirmationsOffOnlyDestructiveChangesWait)
{
    settings->setAssistantConfirmsChanges(false);
    // The third field of the request is the destructive flag: false here, true for remove_keywords
    // below. The two tools differ in nothing else that matters to the wait.
    tools.add(QStringLiteral("tag_keywords"),
              Script::change(AgentApprovalRequest{QStringLiteral("Tag"), {}, false, std::nullopt}));
    tools.add(QStringLiteral("remove_keywords"),
              Script::change(AgentApprovalRequest{QStringLiteral("Remove"), {}, true, std::nullopt}));
    reply(QString(), {{QStringLiteral("c1"), QStringLiteral("tag_keywords")}, {QStringLiteral("c2"), QStringLiteral("remove_keywords")}});
    reply(QStringLiteral("Ok."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Clean up"));
    ASSERT_TRUE(waitUntil([&] { return activity(QStringLiteral("c2")) && activity(QStringLiteral("c2"))->state == State::awaitingApproval(); }));
    // The first change has already run with no approval while the second is waiting, so the
    // setting took effect for c1 and was overruled for c2.
    EXPECT_EQ(tools.ran, QStringList{QStringLiteral("tag_keywords")});
    agent.approve(activity(QStringLiteral("c2"))->id);
    ASSERT_TRUE(finished());
    EXPECT_EQ(tools.ran, (QStringList{QStringLiteral("tag_keywords"), QStringLiteral("remove_keywords")}));
}

// Bad calls must not break the turn: the three calls each get an answer, and the model gets a
// second round to react.
TEST_P(AgentSessionTest, UnknownToolsFailingToolsAndArgumentsThatAreNotObjects)
{
    tools.add(QStringLiteral("broken"), Script::failing(QStringLiteral("The app is gone.")));
    // Reports how many arguments it received, which makes visible what becomes of arguments that
    // are not an object.
    tools.add(QStringLiteral("echo"), Script::answering(AgentTool::Kind::read, [](const AgentJSON::Object &arguments) {
                                           return AgentToolOutput{AgentJSON(qint64(arguments.size())), {}, {}, {}};
                                       }));
    reply(QString(), {{QStringLiteral("c1"), QStringLiteral("nope")},
                      {QStringLiteral("c2"), QStringLiteral("broken")},
                      {QStringLiteral("c3"), QStringLiteral("echo"), AgentJSON::array({1, 2})}});
    reply(QStringLiteral("Sorry."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Go"));
    ASSERT_TRUE(finished());
    // No registered tool can supply a title for an unknown name, so the row falls back to a
    // general one.
    EXPECT_EQ(activity(QStringLiteral("c1"))->title, QStringLiteral("Working"));
    EXPECT_EQ(activity(QStringLiteral("c1"))->state, State::failed(QStringLiteral("No such tool: nope.")));
    EXPECT_EQ(activity(QStringLiteral("c2"))->state, State::failed(QStringLiteral("The app is gone.")));
    const QList<AgentToolResult> results = wireResults();
    ASSERT_EQ(results.size(), 3);
    // The same sentence goes to the user in the row's state and to the model in the result, where
    // the error flag marks it.
    EXPECT_EQ(results.at(0), (AgentToolResult{QStringLiteral("c1"), QStringLiteral("nope"), QStringLiteral("No such tool: nope."), true}));
    EXPECT_TRUE(results.at(1).isError);
    // The array [1, 2] reached the tool as an empty object: the call still ran, with no arguments,
    // and did not fail.
    EXPECT_EQ(results.at(2).content, QStringLiteral("0"));
    EXPECT_EQ(captured.size(), 1);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

// --- Stopping ---------------------------------------------------------------------------------------

enum class StopPoint { midText, afterCallStarted, beforeTools, duringTool, awaitingApproval, betweenRounds };

// Pairs each provider with each moment at which the user may press stop, so one test body covers
// the whole grid.
class AgentStopTest : public SessionBench, public ::testing::WithParamInterface<std::tuple<QString, StopPoint>>
{
protected:
    void SetUp() override
    {
        SessionBench::SetUp();
        serveProvider(std::get<0>(GetParam()));
    }
};

// Builds names such as "openai_duringTool": duringTool has the enum value 3 and names[3] is
// "duringTool". The table is indexed by that value, so it has to keep the order of StopPoint and
// gain a name whenever the enum gains a value.
std::string stopName(const ::testing::TestParamInfo<std::tuple<QString, StopPoint>> &info)
{
    static const char *const names[] = {"midText", "afterCallStarted", "beforeTools", "duringTool", "awaitingApproval",
                                        "betweenRounds"};
    return std::get<0>(info.param).toStdString() + '_' + names[int(std::get<1>(info.param))];
}

// Two providers times six stop points make twelve instances.
INSTANTIATE_TEST_SUITE_P(EveryPoint, AgentStopTest,
                         ::testing::Combine(::testing::Values(QStringLiteral("anthropic"), QStringLiteral("openai")),
                                            ::testing::Values(StopPoint::midText, StopPoint::afterCallStarted,
                                                              StopPoint::beforeTools, StopPoint::duringTool,
                                                              StopPoint::awaitingApproval, StopPoint::betweenRounds)),
                         stopName);

// Stops the first turn at the chosen point, checks that no call is left open and no row left
// active, then sends a second message on the same session while work from the first may still be
// unfinished.
TEST_P(AgentStopTest, StopLeavesAValidConversationAndTheNextMessageGoesThrough)
{
    const StopPoint point = std::get<1>(GetParam());
    // Keeps the "slow" tool from finishing until fire() is called. The test can thus choose to let
    // it finish in the middle of the next turn.
    const auto gate = std::make_shared<Support::Wakeup>();
    tools.add(QStringLiteral("list_apps"));
    tools.add(QStringLiteral("slow"), Script::held(gate));
    tools.add(QStringLiteral("tag_keywords"),
              Script::change(AgentApprovalRequest{QStringLiteral("Tag"), {}, false, std::nullopt}));
    const QList<ScriptedCall> threeCalls{{QStringLiteral("a1"), QStringLiteral("list_apps")},
                                         {QStringLiteral("a2"), QStringLiteral("slow")},
                                         {QStringLiteral("a3"), QStringLiteral("list_apps")}};
    // What the first round streams, and when the test stops.
    std::function<bool()> stopWhen;
    // Stays empty for the two points inside a streaming reply. A reply that has not ended puts no
    // calls on the wire, so there is nothing to answer there.
    QStringList expectedAnswers;
    switch (point) {
    case StopPoint::midText: {
        Support::FakeReply held = sseReply(events(QStringLiteral("Half a thought")));
        // Holds back the part that follows the text, which is index 1 for OpenAI and index 3 for
        // Anthropic.
        held.parts[isOpenAI ? 1 : 3].delayBefore = 60s;
        replies.push_back(held);
        stopWhen = [&] { return !entriesOf<AgentReplyEntry>().isEmpty(); };
        break;
    }
    case StopPoint::afterCallStarted: {
        Support::FakeReply held = sseReply(events(QString(), {{QStringLiteral("a1"), QStringLiteral("list_apps")}}));
        // Without text, the call's opening part comes sooner, so the part to hold back is index 1
        // for OpenAI and index 2 for Anthropic. The row is already visible by then, although the
        // call is not complete.
        held.parts[isOpenAI ? 1 : 2].delayBefore = 60s;
        replies.push_back(held);
        stopWhen = [&] { return activity(QStringLiteral("a1")).has_value(); };
        break;
    }
    // The first call waits for approval, so no tool of the round has run at the stop and both
    // calls get the "before it ran" answer.
    case StopPoint::beforeTools:
        reply(QStringLiteral("First I tag."), {{QStringLiteral("a1"), QStringLiteral("tag_keywords")}, {QStringLiteral("a2"), QStringLiteral("list_apps")}});
        stopWhen = [&] { return activity(QStringLiteral("a1")) && activity(QStringLiteral("a1"))->state == State::awaitingApproval(); };
        expectedAnswers = {QStringLiteral("The user stopped this before it ran."), QStringLiteral("The user stopped this before it ran.")};
        break;
    case StopPoint::duringTool:
        reply(QStringLiteral("Looking."), threeCalls);
        // A tool is listed in ran when it starts, so two entries mean that a1 has finished and
        // "slow" is now held at the gate.
        stopWhen = [&] { return tools.ran.size() == 2; };
        // The three answers tell the model how far each call got: a1 finished, a2 was under way
        // and may have had an effect, a3 was not started.
        expectedAnswers = {QStringLiteral("{\"ok\":true}"),
                           QStringLiteral("The user stopped this while it was running, so it may not have finished."),
                           QStringLiteral("The user stopped this before it ran.")};
        break;
    // Differs from beforeTools in that one call has already finished. Its real result has to be
    // kept, and the waiting call alone is answered as stopped.
    case StopPoint::awaitingApproval:
        reply(QString(), {{QStringLiteral("a1"), QStringLiteral("list_apps")}, {QStringLiteral("a2"), QStringLiteral("tag_keywords")}});
        stopWhen = [&] { return activity(QStringLiteral("a2")) && activity(QStringLiteral("a2"))->state == State::awaitingApproval(); };
        expectedAnswers = {QStringLiteral("{\"ok\":true}"), QStringLiteral("The user stopped this before it ran.")};
        break;
    case StopPoint::betweenRounds: {
        reply(QString(), {{QStringLiteral("a1"), QStringLiteral("list_apps")}});
        Support::FakeReply late = sseReply(events(QStringLiteral("Too late")));
        // The whole second reply is held back, not just a part of it. The second request is then
        // known to have arrived while none of its answer has, so the stop falls between the
        // rounds.
        late.delay = 60s;
        replies.push_back(late);
        stopWhen = [&] { return server.requestCount("POST", path()) == 2; };
        expectedAnswers = {QStringLiteral("{\"ok\":true}")};
        break;
    }
    }
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Start"));
    ASSERT_TRUE(waitUntil(stopWhen));
    // Read just before the stop, so that the later comparison proves that stop() itself moves the
    // revision on.
    const qint64 revision = agent.revision();
    agent.stop();
    agent.stop(); // a second press answers nothing twice
    EXPECT_FALSE(agent.isRunning());
    EXPECT_GT(agent.revision(), revision);
    // Each call on the wire must have an answer at once when stop() returns, because the next
    // message may follow directly.
    EXPECT_TRUE(agent.unansweredCalls().isEmpty());
    QStringList answers;
    for (const AgentToolResult &result : wireResults())
        answers.append(result.content);
    EXPECT_EQ(answers, expectedAnswers);
    // A row left running or waiting for approval would go on offering the user something that
    // belongs to a finished turn.
    for (const auto &entry : entriesOf<AgentActivityEntry>()) {
        EXPECT_NE(entry.state, State::running());
        EXPECT_NE(entry.state, State::awaitingApproval());
    }
    for (const auto &entry : entriesOf<AgentReplyEntry>())
        EXPECT_FALSE(entry.isStreaming);
    // Snapshot taken before the event loop runs again. Work of the stopped turn that is still
    // queued gets its chance in processEvents() and must change neither list.
    const QList<AgentWireMessage> wireAtStop = agent.wire();
    const qsizetype entriesAtStop = agent.entries().size();
    QCoreApplication::processEvents();
    EXPECT_EQ(agent.wire(), wireAtStop);
    EXPECT_EQ(agent.entries().size(), entriesAtStop);

    // The next turn starts while the stopped one still waits on its tool, which then finishes in
    // the middle of it: the late work changes nothing of the new turn.
    replies.clear();
    reply(QStringLiteral("Fresh answer."));
    agent.send(QStringLiteral("Next question"));
    EXPECT_TRUE(agent.isRunning());
    // This matters for duringTool, the one case that calls the "slow" tool. In the other cases
    // nothing is waiting at the gate.
    gate->fire();
    // The tool of the old turn has just been released. Its end must not be taken for the end of
    // the new turn, nor add an answer to it.
    EXPECT_TRUE(agent.isRunning());
    EXPECT_TRUE(agent.unansweredCalls().isEmpty());
    ASSERT_TRUE(finished());
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
    // Stopping is the user's own wish, so the broken-off request must not show up as a failure.
    EXPECT_TRUE(noticeTexts().isEmpty()) << noticeTexts().join(u'\n').toStdString();
    EXPECT_EQ(entriesOf<AgentReplyEntry>().last().markdown, QStringLiteral("Fresh answer."));
    QList<AgentWireMessage> expectedWire = wireAtStop;
    expectedWire.append(AgentWireMessage::user(QStringLiteral("Next question")));
    // The new turn adds its question and one reply. The part of the wire from before stays as it
    // was at the stop, including the answers written for stopped calls.
    ASSERT_EQ(agent.wire().size(), expectedWire.size() + 1);
    EXPECT_EQ(agent.wire().mid(0, expectedWire.size()), expectedWire);
    EXPECT_EQ(agent.wire().last().kind, AgentWireMessage::Kind::assistant);
    // One user entry and one reply. A late result of the old turn would show here as an extra row.
    EXPECT_EQ(agent.entries().size(), entriesAtStop + 2);

    // Stopping again with nothing running adds nothing to the wire.
    const QList<AgentWireMessage> settled = agent.wire();
    agent.stop();
    agent.stop();
    EXPECT_EQ(agent.wire(), settled);
}

// --- Failures ---------------------------------------------------------------------------------------

TEST_P(AgentSessionTest, AFailedRoundShowsTheErrorAndRetryResendsTheSameConversation)
{
    tools.add(QStringLiteral("list_apps"));
    // The first request fails with an HTTP error before any reply text, and the second queued
    // reply serves the retry.
    replies.push_back(Support::FakeReply::json("{}", 503));
    reply(QStringLiteral("Here you go."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Hello"));
    ASSERT_TRUE(finished());
    const QString provider = isOpenAI ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic");
    EXPECT_EQ(noticeTexts(), QStringList{provider + QStringLiteral(" is having trouble. Try again shortly.")});
    EXPECT_EQ(entriesOf<AgentNoticeEntry>().first().kind, AgentNoticeEntry::Kind::failure);
    // The failed round leaves the question on the wire and adds nothing to it, which is what lets
    // retry() send the same conversation again.
    EXPECT_EQ(agent.wire(), QList<AgentWireMessage>{AgentWireMessage::user(QStringLiteral("Hello"))});

    const qint64 revision = agent.revision();
    agent.retry();
    // Compared before the test waits, so the changes made by the new round have not come in yet.
    EXPECT_EQ(agent.revision(), revision); // removing the notice does not count
    ASSERT_TRUE(finished());
    EXPECT_TRUE(noticeTexts().isEmpty());
    // Just the question and the answer: the failure notice was removed and the question was not
    // entered a second time.
    ASSERT_EQ(agent.entries().size(), 2);
    EXPECT_EQ(std::get<AgentReplyEntry>(agent.entries().at(1)).markdown, QStringLiteral("Here you go."));
    const QList<AgentJSON> sent = bodies(path());
    ASSERT_EQ(sent.size(), 2);
    const QString key = isOpenAI ? QStringLiteral("input") : QStringLiteral("messages");
    // The conversation is found under a different key for each provider, but its content must be
    // identical in both requests.
    EXPECT_EQ(sent.at(0)[key], sent.at(1)[key]);
}

// The conversation as the transcript shows it: each user message and each reply, in order.
QStringList shownConversation(const QList<AgentEntry> &entries)
{
    // Tool rows and notices are passed over. What remains can be compared directly with the result
    // of sentConversation().
    QStringList shown;
    for (const AgentEntry &entry : entries) {
        if (const auto *user = std::get_if<AgentUserEntry>(&entry))
            shown.append(QStringLiteral("user:") + user->text);
        else if (const auto *reply = std::get_if<AgentReplyEntry>(&entry))
            shown.append(QStringLiteral("assistant:") + reply->markdown);
    }
    return shown;
}

// The same of a request body, either provider.
QStringList sentConversation(const AgentJSON &body)
{
    QStringList sent;
    // Content comes either as one string or as a list of parts. Parts without a "text" member add
    // nothing, so [{"text":"a"},{"text":"b"}] gives "ab".
    const auto textOf = [](const AgentJSON &content) {
        if (content.isString())
            return content.toString();
        QString text;
        for (const AgentJSON &part : content.toArray())
            text += part[QStringLiteral("text")].stringValue().value_or(QString());
        return text;
    };
    // The presence of a "messages" array tells the Anthropic format from the OpenAI one, which
    // uses "input".
    const AgentJSON::Array items = body[QStringLiteral("messages")].isArray() ? body[QStringLiteral("messages")].toArray()
                                                                             : body[QStringLiteral("input")].toArray();
    for (const AgentJSON &item : items) {
        const QString role = item[QStringLiteral("role")].stringValue().value_or(QString());
        // Items without one of these roles, such as OpenAI function calls, are left out. Anthropic
        // sends tool results under the role user, and such a message would show as "user:" with no
        // text, but the conversations compared here use no tools.
        if (role == QLatin1String("user") || role == QLatin1String("assistant"))
            sent.append(role + u':' + textOf(item[QStringLiteral("content")]));
    }
    return sent;
}

// Lists the ids in transcript order. Two equal lists mean that no entry was added, removed, moved
// or replaced, but not that the content of an entry is unchanged.
QList<QUuid> idsOf(const QList<AgentEntry> &entries)
{
    QList<QUuid> ids;
    for (const AgentEntry &entry : entries)
        ids.append(entryId(entry));
    return ids;
}

// Goes through a failure that is passed over, an answered turn, and a failure that is retried. A
// retry has to concern the last turn and nothing older.
TEST_P(AgentSessionTest, OnlyTheLatestFailedTurnOffersTryAgainAndWhatIsSentIsWhatIsShown)
{
    // The four replies serve A, which fails, B, then C, which fails, and the retry of C.
    replies.push_back(Support::FakeReply::json("{}", 503));
    reply(QStringLiteral("OK"));
    replies.push_back(Support::FakeReply::json("{}", 503));
    reply(QStringLiteral("Again."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("A"));
    ASSERT_TRUE(finished());
    // A failed turn ends with its notice, so the last entry is the one that offers the retry.
    const QUuid firstFailure = entryId(agent.entries().last());
    EXPECT_EQ(agent.retryableNotice(), firstFailure);

    // B is answered: A's notice no longer offers Try again, and pressing it changes nothing.
    agent.send(QStringLiteral("B"));
    EXPECT_EQ(agent.retryableNotice(), std::nullopt); // not while running either
    ASSERT_TRUE(finished());
    EXPECT_EQ(agent.retryableNotice(), std::nullopt);
    // Taken before the retry that must do nothing. Neither the entries nor the number of requests
    // may change.
    const QList<QUuid> answered = idsOf(agent.entries());
    const qsizetype requests = bodies(path()).size();
    agent.retry();
    EXPECT_FALSE(agent.isRunning());
    EXPECT_EQ(bodies(path()).size(), requests);
    EXPECT_EQ(idsOf(agent.entries()), answered);

    // C fails: its notice is the one; retrying asks C again after everything above it.
    agent.send(QStringLiteral("C"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(agent.retryableNotice(), entryId(agent.entries().last()));
    agent.retry();
    ASSERT_TRUE(finished());
    EXPECT_EQ(agent.retryableNotice(), std::nullopt);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
    // A stays in the conversation although it was not answered, so two user messages follow each
    // other. The last request and the transcript must agree on exactly this.
    const QStringList expected = {QStringLiteral("user:A"), QStringLiteral("user:B"), QStringLiteral("assistant:OK"),
                                  QStringLiteral("user:C")};
    EXPECT_EQ(sentConversation(bodies(path()).last()), expected);
    EXPECT_EQ(shownConversation(agent.entries()), expected + QStringList{QStringLiteral("assistant:Again.")});
    // A's failure stays on the page as it happened; C's is gone.
    EXPECT_EQ(noticeTexts().size(), 1);
    // Counting notices would not tell which failure is left; the id shows that it is A's.
    EXPECT_TRUE(idsOf(agent.entries()).contains(firstFailure));
}

// The turn fails in its second round, after a tool has already run. A retry may take back that
// round alone, as the tool's result from the first is already on the wire.
TEST_P(AgentSessionTest, RetryingARoundThatFailedAfterToolsKeepsTheirRowsAsTheWireDoes)
{
    tools.add(QStringLiteral("list_apps"));
    reply(QStringLiteral("Looking."), {{QStringLiteral("c1"), QStringLiteral("list_apps")}});
    // Both the text and the call of the second round arrive, but the closing event is dropped,
    // which makes the round fail.
    QList<QByteArray> cut = events(QStringLiteral("Half"), {{QStringLiteral("c2"), QStringLiteral("list_apps")}});
    cut.removeLast();
    replies.push_back(sseReply(cut));
    reply(QStringLiteral("All done."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Go"));
    ASSERT_TRUE(finished());
    ASSERT_TRUE(agent.retryableNotice());
    agent.retry();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
    // A single run in total: the retry did not repeat the finished call c1, and c2 was not run
    // from the cut-off reply.
    EXPECT_EQ(tools.ran, QStringList{QStringLiteral("list_apps")});
    // The first round's reply and row stay; the failed round's half reply, row and notice went.
    EXPECT_EQ(shownConversation(agent.entries()),
              (QStringList{QStringLiteral("user:Go"), QStringLiteral("assistant:Looking."), QStringLiteral("assistant:All done.")}));
    EXPECT_EQ(activity(QStringLiteral("c1"))->state.kind, State::Kind::done);
    EXPECT_FALSE(activity(QStringLiteral("c2")));
    EXPECT_TRUE(noticeTexts().isEmpty());
}

// A conversation in one provider's format cannot go on with the other, so a retry after the switch
// begins a new wire with the failed question.
TEST_P(AgentSessionTest, TryAgainAfterSwitchingProviderAsksTheNewOneFromTheFailedMessage)
{
    // Worked out before the switch, since isOpenAI speaks of the new provider after
    // serveProvider(other). The expected notice below depends on that.
    const QString other = isOpenAI ? QStringLiteral("anthropic") : QStringLiteral("openai");
    reply(QStringLiteral("First."));
    replies.push_back(Support::FakeReply::json("{}", 503));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("One"));
    ASSERT_TRUE(finished());
    agent.send(QStringLiteral("Two"));
    ASSERT_TRUE(finished());
    ASSERT_TRUE(agent.retryableNotice());

    replies.clear();
    serveProvider(other);
    reply(QStringLiteral("Second."));
    reply(QStringLiteral("Third."));
    agent.retry();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Switched to ") + (isOpenAI ? QStringLiteral("OpenAI") : QStringLiteral("Claude"))
                                         + QStringLiteral(", so this starts a new conversation. Everything above is still here to read.")});
    // Index 3 follows One, First and Two. The failure notice that stood there is gone, and the
    // switch notice now marks where the new conversation starts.
    EXPECT_TRUE(std::holds_alternative<AgentNoticeEntry>(agent.entries().at(3)));
    // Neither One nor its answer is sent. The new provider sees just the question that failed.
    EXPECT_EQ(sentConversation(bodies(path()).last()), QStringList{QStringLiteral("user:Two")});

    // The conversation goes on with the new provider.
    agent.send(QStringLiteral("Three"));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
    EXPECT_EQ(noticeTexts().size(), 1);
    EXPECT_EQ(sentConversation(bodies(path()).last()),
              (QStringList{QStringLiteral("user:Two"), QStringLiteral("assistant:Second."), QStringLiteral("user:Three")}));
    // Two is shown twice, once above the switch with the old conversation and once below it as the
    // start of the new one. The transcript keeps what the wire has dropped.
    EXPECT_EQ(shownConversation(agent.entries()),
              (QStringList{QStringLiteral("user:One"), QStringLiteral("assistant:First."), QStringLiteral("user:Two"),
                           QStringLiteral("user:Two"), QStringLiteral("assistant:Second."), QStringLiteral("user:Three"),
                           QStringLiteral("assistant:Third.")}));
}

// A call from a reply that did not end properly must not run, as nothing confirms that the
// provider had finished it. The text already shown is kept for the user.
TEST_P(AgentSessionTest, AReplyCutOffRunsNoneOfItsCallsAndKeepsItsText)
{
    tools.add(QStringLiteral("list_apps"));
    QList<QByteArray> cut = events(QStringLiteral("Let me look."), {{QStringLiteral("x1"), QStringLiteral("list_apps")}});
    cut.removeLast();
    // The body ends without the closing event; or the connection breaks before the body is whole.
    Support::FakeReply broken;
    broken.headers = {{"Content-Type", "text/event-stream"}};
    broken.body = cut.join();
    // Declares 4096 bytes more than are sent. The client then sees the connection end before the
    // body is whole, unlike the other case, where the body is whole but lacks its closing event.
    broken.declaredLength = broken.body.size() + 4096;
    const struct
    {
        const char *name;
        Support::FakeReply reply;
    } cases[] = {{"body ends early", sseReply(cut)}, {"connection breaks", broken}};
    const QString provider = isOpenAI ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic");
    AgentSession &agent = makeSession();
    for (const auto &test : cases) {
        // Both cases share one session, so the old entries must go. Otherwise first() and the
        // notice list would still find those of the case before.
        agent.newConversation();
        tools.ran.clear();
        replies = {test.reply};
        agent.send(QStringLiteral("Look"));
        ASSERT_TRUE(finished()) << test.name;
        EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("The connection to ") + provider
                                             + QStringLiteral(" closed before the reply was complete.")})
            << test.name;
        EXPECT_TRUE(tools.ran.isEmpty()) << test.name;
        // The row was opened when the call began to stream. It has to be ended, or it would look
        // as if it were still running.
        EXPECT_EQ(activity(QStringLiteral("x1"))->state, State::failed(QStringLiteral("Not run"))) << test.name;
        EXPECT_EQ(entriesOf<AgentReplyEntry>().first().markdown, QStringLiteral("Let me look.")) << test.name;
        // The wire holds the question alone. The partial text is shown to the user but is not
        // handed to the model as a finished answer.
        EXPECT_EQ(agent.wire().size(), 1) << test.name;
    }
}

// A reply of nothing but white space counts as no reply, both on the page and for the next
// request.
TEST_P(AgentSessionTest, ABlankReplyLeavesNoRowAndNoEmptyMessageInTheConversation)
{
    reply(QStringLiteral(" \n "));
    reply(QStringLiteral("Now with words."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Say nothing"));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(entriesOf<AgentReplyEntry>().isEmpty());
    agent.send(QStringLiteral("Say something"));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
    EXPECT_EQ(entriesOf<AgentReplyEntry>().size(), 1);
    // An assistant message with empty content is refused by the Anthropic rules tested in
    // ProviderRulesTest, so a blank reply must not leave one behind.
    for (const AgentWireMessage &message : agent.wire()) {
        if (message.kind == AgentWireMessage::Kind::assistant) {
            EXPECT_FALSE(message.content.toArray().isEmpty());
        }
    }
}

// Without a usable key the turn ends inside send(): the notice is there at once, and no request
// goes out.
TEST_P(AgentSessionTest, NoKeyOrAssistantSwitchedOffAsksNothing)
{
    defaults()->setValue(QStringLiteral("settings.aiEnabled"), false);
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Anyone?"));
    EXPECT_FALSE(agent.isRunning());
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("No API key is saved, so there is nothing to ask. Add one in "
                                                        "Settings under Intelligence.")});
    EXPECT_EQ(server.requestCount("POST", path()), 0);
    // The question is still kept on the wire, although it was not sent.
    EXPECT_EQ(agent.wire().size(), 1);
    // A blank message does nothing.
    agent.send(QStringLiteral(" \n "));
    // The user entry and the notice from the first message. The blank message added neither an
    // entry nor a second notice.
    EXPECT_EQ(agent.entries().size(), 2);
}

// Lets the provider repeat the key in its error text, once as an HTTP error and once as an event
// in the stream, as the two reach the transcript by different ways.
TEST_P(AgentSessionTest, KeysNeverReachTheTranscriptOrTheLog)
{
    // The message handler is a plain function pointer, so the lambda can capture nothing and needs
    // a static list. The list is cleared because the test runs once per provider, possibly in one
    // process.
    static QStringList logged;
    logged.clear();
    // The handler that was in place is kept and put back once both turns are over, before the
    // results are checked.
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        logged.append(message);
    });
    const QByteArray echo = "{\"error\":{\"message\":\"Key " + testKey.toUtf8() + " was refused\"}}";
    replies.push_back(Support::FakeReply::json(echo, 418));
    // The two providers wrap an error event differently: OpenAI puts the message at the top level,
    // Anthropic inside an "error" object.
    const QByteArray errorEvent = isOpenAI
                                      ? "data: {\"type\":\"error\",\"message\":\"key " + testKey.toUtf8() + "\"}\n\n"
                                      : "data: {\"type\":\"error\",\"error\":{\"message\":\"key " + testKey.toUtf8() + "\"}}\n\n";
    replies.push_back(sseReply({errorEvent}));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("One"));
    ASSERT_TRUE(finished());
    agent.send(QStringLiteral("Two"));
    ASSERT_TRUE(finished());
    qInstallMessageHandler(previous);

    ASSERT_EQ(noticeTexts().size(), 2);
    // An HTTP error is shown with its status in front, a streamed error as its bare message. In
    // both, just the key is replaced and the words around it stay readable.
    EXPECT_TRUE(noticeTexts().first().endsWith(QStringLiteral("returned 418: Key [redacted] was refused")));
    EXPECT_EQ(noticeTexts().last(), QStringLiteral("key [redacted]"));
    for (const AgentEntry &entry : agent.entries()) {
        // The entry types have different fields, so each is checked for the text or markdown it
        // has, and a type with neither is passed over at compile time.
        std::visit([](const auto &payload) {
            if constexpr (requires { payload.text; }) {
                EXPECT_FALSE(payload.text.contains(testKey));
            }
            if constexpr (requires { payload.markdown; }) {
                EXPECT_FALSE(payload.markdown.contains(testKey));
            }
        }, entry);
    }
    for (const QString &line : logged)
        EXPECT_FALSE(line.contains(testKey)) << line.toStdString();
}

// A change of model alone, with the same provider, is enough to start a new wire.
TEST_P(AgentSessionTest, ChangingTheModelBetweenTurnsStartsANewWire)
{
    reply(QStringLiteral("First."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("One"));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(noticeTexts().isEmpty()); // the first turn never shows the switch
    EXPECT_EQ(agent.wire().size(), 2);

    Services::LLMService::setModel(QStringLiteral("another-model"),
                                   isOpenAI ? Services::LLMProvider::openai : Services::LLMProvider::anthropic);
    agent.send(QStringLiteral("Two"));
    ASSERT_TRUE(finished());
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Switched to ") + (isOpenAI ? QStringLiteral("OpenAI") : QStringLiteral("Claude"))
                                         + QStringLiteral(", so this starts a new conversation. Everything above is still here to read.")});
    // The question Two and its answer. Had the old wire been continued, there would be four
    // messages.
    EXPECT_EQ(agent.wire().size(), 2);
    EXPECT_EQ(agent.wire().first(), AgentWireMessage::user(QStringLiteral("Two")));
    // The notice stands just above the new user entry; the old transcript stays.
    EXPECT_EQ(agent.entries().size(), 5);
    EXPECT_TRUE(std::holds_alternative<AgentNoticeEntry>(agent.entries().at(2)));

    // Unlike a change of model, a new conversation empties the transcript as well as the wire.
    agent.newConversation();
    EXPECT_TRUE(agent.entries().isEmpty());
    EXPECT_TRUE(agent.wire().isEmpty());
}

// Has no provider parameter, because the event tested here belongs to the OpenAI stream alone.
class AgentOpenAIReplyTest : public SessionBench
{
};

TEST_F(AgentOpenAIReplyTest, AnIncompleteReplyEndsTheRowsOfItsCallsAsNotRun)
{
    serveProvider(QStringLiteral("openai"));
    tools.add(QStringLiteral("list_apps"));
    // Cut short by the provider: no completed response, so the call it began is never reported.
    QList<QByteArray> incomplete = events(QStringLiteral("Let me look."), {{QStringLiteral("x1"), QStringLiteral("list_apps")}});
    // The closing event is replaced by one that says the reply is incomplete. The stream thus ends
    // in an orderly way, but without confirming the call.
    incomplete.removeLast();
    incomplete.append(sseEvent(
        QStringLiteral("response.incomplete"),
        AgentJSON::object({{QStringLiteral("type"), "response.incomplete"},
                           {QStringLiteral("response"),
                            AgentJSON::object({{QStringLiteral("status"), "incomplete"},
                                               {QStringLiteral("incomplete_details"),
                                                AgentJSON::object({{QStringLiteral("reason"), "max_output_tokens"}})}})}})));
    replies.push_back(sseReply(incomplete));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Look"));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(tools.ran.isEmpty());
    ASSERT_TRUE(activity(QStringLiteral("x1")));
    EXPECT_EQ(activity(QStringLiteral("x1"))->state, State::failed(QStringLiteral("Not run")));
    // The row must also get its end time, so that it counts as over and not just as failed.
    EXPECT_TRUE(activity(QStringLiteral("x1"))->finishedAt);
    EXPECT_EQ(entriesOf<AgentReplyEntry>().first().markdown, QStringLiteral("Let me look."));
}

// --- Apple Ads ----------------------------------------------------------------------------------------

class AgentAdsTest : public SessionBench
{
protected:
    void SetUp() override
    {
        SessionBench::SetUp();
        serveProvider(QStringLiteral("anthropic"));
        // Each proposal writes its new id into ads.pending, over the one before, and returns the
        // same id in its approval request. A row can therefore tell later whether the pending
        // change is still its own.
        tools.add(QStringLiteral("propose_ad_change"), Script::answering(AgentTool::Kind::ads, [this](const AgentJSON::Object &) {
                                                            const QUuid id = QUuid::createUuid();
                                                            ads.pending = id;
                                                            proposed.append(id);
                                                            return AgentToolOutput{
                                                                AgentJSON::object({{QStringLiteral("summary"), "Update \"yoga\""}}),
                                                                QStringLiteral("Bid $1.00 to $1.50"), {},
                                                                AgentApprovalRequest{QStringLiteral("Update \"yoga\""), {QStringLiteral("Bid $1.00 to $1.50")}, false, id}};
                                                        }));
    }

    // The ids in the order they were proposed, so first() and last() name the older and the newer
    // change.
    QList<QUuid> proposed;
};

// Both proposals carry the same summary, so just the id can tell them apart. The older row must
// not send the newer change.
TEST_F(AgentAdsTest, OnlyTheLatestOfTwoProposalsWithOneSummaryIsSent)
{
    reply(QString(), {{QStringLiteral("p1"), QStringLiteral("propose_ad_change")}});
    reply(QString(), {{QStringLiteral("p2"), QStringLiteral("propose_ad_change")}});
    reply(QStringLiteral("Both are shown."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Raise the bid"));
    // The turn finishes while the rows still wait for approval. An ad proposal does not hold up
    // the model as a tool_keywords-style change does; the user decides after the turn.
    ASSERT_TRUE(finished());
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
    const QList<AgentToolResult> results = wireResults();
    ASSERT_EQ(results.size(), 2);
    // The tool's own output comes first, then a line that tells the model that nothing has been
    // sent yet. Without it, the model could report the change as made.
    EXPECT_TRUE(results.first().content.endsWith(
        QStringLiteral("\n{\"applied\":false,\"awaitingUser\":true,\"message\":\"Shown to the user to confirm. It has NOT "
                       "been sent to Apple. Do not report it as done.\"}")));
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::awaitingApproval());

    // waitFor() runs the event loop until the send has ended, so the checks below see the final
    // state.
    QCoro::waitFor(agent.sendAdsChange(activity(QStringLiteral("p1"))->id));
    // The id of p1 is no longer the pending one, so the row is ended before the ads service is
    // asked to send.
    EXPECT_EQ(ads.sendCalls, 0);
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::failed(QStringLiteral("Superseded by a later change, so it was not sent")));
    EXPECT_FALSE(activity(QStringLiteral("p1"))->approval);
    EXPECT_TRUE(noticeTexts().isEmpty());

    QCoro::waitFor(agent.sendAdsChange(activity(QStringLiteral("p2"))->id));
    EXPECT_EQ(ads.sent, 1);
    EXPECT_EQ(activity(QStringLiteral("p2"))->state, State::done());
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Applied to Apple Search Ads.")});
}

// The second press comes while the first send is still under way, which the gate makes certain.
TEST_F(AgentAdsTest, ADoublePressSendsOnce)
{
    reply(QString(), {{QStringLiteral("p1"), QStringLiteral("propose_ad_change")}});
    reply(QStringLiteral("Shown."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Raise the bid"));
    ASSERT_TRUE(finished());
    ads.gate = std::make_shared<Support::Wakeup>();
    const QUuid row = activity(QStringLiteral("p1"))->id;
    // Neither call is waited for. The first marks the row as running before it returns, and that
    // state is what the second press meets.
    agent.sendAdsChange(row);
    agent.sendAdsChange(row);
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::running());
    ads.gate->fire();
    ASSERT_TRUE(waitUntil([&] { return activity(QStringLiteral("p1"))->state == State::done(); }));
    // sendCalls counts attempts and sent counts successes. Both have to be one, as a second
    // attempt could charge the user for a change made twice.
    EXPECT_EQ(ads.sendCalls, 1);
    EXPECT_EQ(ads.sent, 1);
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Applied to Apple Search Ads.")});
}

// The missing connection is reported in the row itself and not as a notice, and the change is not
// lost.
TEST_F(AgentAdsTest, NotConnectedFailsTheRowSayingWhyAndKeepsTheChange)
{
    ads.connected = false;
    reply(QString(), {{QStringLiteral("p1"), QStringLiteral("propose_ad_change")}});
    reply(QStringLiteral("Shown."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Raise the bid"));
    ASSERT_TRUE(finished());
    QCoro::waitFor(agent.sendAdsChange(activity(QStringLiteral("p1"))->id));
    EXPECT_EQ(activity(QStringLiteral("p1"))->state,
              State::failed(QStringLiteral("Apple Search Ads is not connected, so the change was not sent.")));
    EXPECT_TRUE(noticeTexts().isEmpty());
    // The proposal is still held under its id, so the failure has not used it up.
    EXPECT_EQ(ads.pending, proposed.first());
}

// Declining a row drops the pending change just when the ids match. Declining the older row must
// not throw away the newer change.
TEST_F(AgentAdsTest, DecliningAHeldChangeDiscardsItOnlyWhenItIsStillTheRowsOwn)
{
    reply(QString(), {{QStringLiteral("p1"), QStringLiteral("propose_ad_change")}});
    reply(QString(), {{QStringLiteral("p2"), QStringLiteral("propose_ad_change")}});
    reply(QStringLiteral("Shown."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Two changes"));
    ASSERT_TRUE(finished());
    agent.decline(activity(QStringLiteral("p1"))->id);
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::declined());
    EXPECT_EQ(ads.pending, proposed.last()); // the other row's change stays
    agent.decline(activity(QStringLiteral("p2"))->id);
    EXPECT_FALSE(ads.pending);
}

// With confirmations off, a proposal is sent within the turn, so the model learns the outcome
// directly in the tool result.
TEST_F(AgentAdsTest, WithConfirmationsOffAFailingSendIsAnErrorResult)
{
    settings->setAssistantConfirmsChanges(false);
    ads.failure = QStringLiteral("Apple Ads returned 500.");
    reply(QString(), {{QStringLiteral("p1"), QStringLiteral("propose_ad_change")}});
    reply(QStringLiteral("It failed."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Raise the bid"));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
    const QList<AgentToolResult> results = wireResults();
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results.first().isError);
    // The content is the error object alone. It parses as one JSON value, unlike the waiting
    // result, which has the tool's output on a line of its own before it.
    EXPECT_EQ(AgentJSON::parse(results.first().content),
              AgentJSON::object({{QStringLiteral("applied"), false}, {QStringLiteral("error"), "Apple Ads returned 500."}}));
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::failed(QStringLiteral("Apple Ads returned 500.")));
    // The failure is told in the row and to the model; the notice is kept for changes that went
    // through.
    EXPECT_TRUE(noticeTexts().isEmpty());
    // The model reads the error: the next request carries it as an error result.
    const AgentJSON lastMessage = bodies(path()).last()[QStringLiteral("messages")].toArray().last();
    EXPECT_EQ(lastMessage[QStringLiteral("content")].toArray().first()[QStringLiteral("is_error")], AgentJSON(true));

    // Sent at once when it goes through.
    ads.failure.clear();
    replies.clear();
    // The same session goes on with a second proposal after the failure setting has been cleared,
    // so the failed change must not stand in the way of the next.
    reply(QString(), {{QStringLiteral("p2"), QStringLiteral("propose_ad_change")}});
    reply(QStringLiteral("Done."));
    agent.send(QStringLiteral("Again"));
    ASSERT_TRUE(finished());
    EXPECT_TRUE(wireResults().last().content.endsWith(
        QStringLiteral("{\"applied\":true,\"message\":\"Sent to Apple and the account re-read. Say what changed and what it costs.\"}")));
    EXPECT_EQ(noticeTexts(), QStringList{QStringLiteral("Applied to Apple Search Ads.")});
}

// --- The fake providers' rules -------------------------------------------------------------------

TEST(ProviderRulesTest, TheFakeProvidersRefuseWhatTheRealOnesRefuse)
{
    // Passes conversations straight to the request builders and the rule checks, with no session
    // between. If these rules let everything through, the empty violations expected elsewhere
    // would prove nothing.
    const auto user = AgentWireMessage::user(QStringLiteral("hi"));
    // The same call t1 is written once in each provider's format, since assistant content on the
    // wire is kept in the form of the provider it came from.
    const auto anthropicCall = AgentWireMessage::assistant(AgentJSON::array({AgentJSON::object(
        {{QStringLiteral("type"), "tool_use"}, {QStringLiteral("id"), "t1"}, {QStringLiteral("name"), "x"}, {QStringLiteral("input"), AgentJSON(AgentJSON::Object())}})}));
    const auto openAICall = AgentWireMessage::assistant(AgentJSON::array({AgentJSON::object(
        {{QStringLiteral("type"), "function_call"}, {QStringLiteral("call_id"), "t1"}, {QStringLiteral("name"), "x"}, {QStringLiteral("arguments"), "{}"}})}));
    const auto answer = [](const char *id) {
        return AgentWireMessage::toolResults({{QString::fromLatin1(id), QStringLiteral("x"), QStringLiteral("ok"), false}});
    };
    const auto blankText = AgentWireMessage::assistant(
        AgentJSON::array({AgentJSON::object({{QStringLiteral("type"), "text"}, {QStringLiteral("text"), " "}})}));
    // A row holds one conversation per provider and one verdict for both. The two need not match
    // in kind: in the row with empty content, Anthropic gets an empty assistant message and OpenAI
    // an empty user message.
    const struct
    {
        QList<AgentWireMessage> anthropic;
        QList<AgentWireMessage> openAI;
        bool valid;
    } cases[] = {
        {{user, anthropicCall, answer("t1")}, {user, openAICall, answer("t1")}, true},
        {{user, anthropicCall, user}, {user, openAICall, user}, false},            // a call never answered
        {{user, answer("t9")}, {user, answer("t9")}, false},                       // an answer without its call
        {{user, anthropicCall, answer("t1"), answer("t1")}, {user, openAICall, answer("t1"), answer("t1")}, false},
        {{user, AgentWireMessage::assistant(AgentJSON(AgentJSON::Array()))}, {AgentWireMessage::user(QString())}, false},
        {{user, blankText}, {user, openAICall}, false},
        {{user, openAICall, answer("t1")}, {user, anthropicCall, answer("t1")}, false}, // the other one's content
    };
    for (const auto &c : cases) {
        const QString anthropic =
            anthropicViolation(AnthropicAgentTransport::requestBody({}, {}, c.anthropic, QStringLiteral("m")));
        const QString openAI = openAIViolation(OpenAIAgentTransport::requestBody({}, {}, c.openAI, QStringLiteral("m")));
        // A violation is described in words and an empty string means none, so being empty has to
        // agree with the expected verdict in both directions.
        EXPECT_EQ(anthropic.isEmpty(), c.valid) << anthropic.toStdString();
        EXPECT_EQ(openAI.isEmpty(), c.valid) << openAI.toStdString();
    }
}

// --- Entry updates ------------------------------------------------------------------------------------

class AgentEntryUpdateTest : public SessionBench
{
};

// Calls the update methods directly on a finished turn. Each has to change the one row, keep its
// id and place, and move the revision on by exactly one.
TEST_F(AgentEntryUpdateTest, EachUpdateRewritesOneActivityInPlaceAndCountsOnce)
{
    serveProvider(QStringLiteral("anthropic"));
    // The tool supplies both a detail and a widget, so that the completeActivity step has
    // something to clear.
    tools.add(QStringLiteral("list_apps"), Script::answering(AgentTool::Kind::read, [](const AgentJSON::Object &) {
                                                return AgentToolOutput{AgentJSON(), QStringLiteral("2 apps"),
                                                                       AgentWidget(AgentKeywordTable{QStringLiteral("Keywords"), {}}), {}};
                                            }));
    reply(QStringLiteral("Hi."), {{QStringLiteral("c1"), QStringLiteral("list_apps")}});
    reply(QStringLiteral("Bye."));
    AgentSession &agent = makeSession();
    agent.send(QStringLiteral("Go"));
    ASSERT_TRUE(finished());
    const QUuid id = activity(QStringLiteral("c1"))->id;
    // The row follows the user entry and the first reply. An update that removed the row and added
    // it again at the end would fail at this index.
    const qsizetype index = 2;
    const AgentApprovalRequest request{QStringLiteral("Change"), {QStringLiteral("one")}, false, QUuid::createUuid()};

    // Each update, after what it needs first; the update itself is one revision step.
    const struct
    {
        const char *name;
        // Brings the row into the state the step needs. It runs before the revision is read, so
        // its own changes are not counted; where it is empty, the step builds on the state the one
        // before left, as markDeclined does with the request from markAwaitingApproval.
        std::function<void()> before;
        std::function<void()> update;
        std::function<void(const AgentActivityEntry &)> check;
    } steps[] = {
        {"setProgress", {}, [&] { agent.setProgress(id, QStringLiteral("Half way…")); },
         [](const AgentActivityEntry &e) { EXPECT_EQ(e.progress, QStringLiteral("Half way…")); EXPECT_EQ(e.state, State::done()); }},
        {"completeActivity", {}, [&] { agent.completeActivity(id, std::nullopt, std::nullopt); },
         [](const AgentActivityEntry &e) { EXPECT_FALSE(e.detail); EXPECT_FALSE(e.widget); EXPECT_FALSE(e.progress); EXPECT_EQ(e.state, State::done()); }},
        {"markAwaitingApproval", {}, [&] { agent.markAwaitingApproval(id, request); },
         [&](const AgentActivityEntry &e) { EXPECT_EQ(e.approval, request); EXPECT_EQ(e.state, State::awaitingApproval()); }},
        {"markDeclined", {}, [&] { agent.markDeclined(id); },
         [&](const AgentActivityEntry &e) { EXPECT_EQ(e.state, State::declined()); EXPECT_EQ(e.approval, request); EXPECT_TRUE(e.finishedAt); }},
        {"markApproved", {}, [&] { agent.markApproved(id); },
         [](const AgentActivityEntry &e) { EXPECT_EQ(e.state, State::running()); EXPECT_FALSE(e.approval); }},
        {"finishActivity", [&] { agent.setProgress(id, QStringLiteral("x")); },
         [&] { agent.finishActivity(id, State::failed(QStringLiteral("Boom"))); },
         [](const AgentActivityEntry &e) { EXPECT_EQ(e.state, State::failed(QStringLiteral("Boom"))); EXPECT_FALSE(e.progress); }},
        {"setActivityState", {}, [&] { agent.setActivityState(id, State::running()); },
         [](const AgentActivityEntry &e) { EXPECT_EQ(e.state, State::running()); }},
        {"markApplied", [&] { agent.markAwaitingApproval(id, request); }, [&] { agent.markApplied(id); },
         [](const AgentActivityEntry &e) { EXPECT_EQ(e.state, State::done()); EXPECT_FALSE(e.approval); EXPECT_TRUE(e.finishedAt); }},
        {"markDiscarded", [&] { agent.markAwaitingApproval(id, request); }, [&] { agent.markDiscarded(id); },
         [](const AgentActivityEntry &e) { EXPECT_EQ(e.state, State::declined()); EXPECT_FALSE(e.approval); }},
        {"markSuperseded", [&] { agent.markAwaitingApproval(id, request); }, [&] { agent.markSuperseded(id); },
         [](const AgentActivityEntry &e) {
             EXPECT_EQ(e.state, State::failed(QStringLiteral("Superseded by a later change, so it was not sent")));
             EXPECT_FALSE(e.approval);
         }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // An empty std::function must not be called, as that would throw, so steps without a
        // preparation are tested for here.
        if (step.before)
            step.before();
        const qint64 before = agent.revision();
        step.update();
        EXPECT_EQ(agent.revision(), before + 1);
        // Fetched again after the update, so that the check reads the row as it is now in the
        // list.
        const auto *entry = std::get_if<AgentActivityEntry>(&agent.entries().at(index));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->id, id);
        step.check(*entry);
    }

    // Two updates count twice; an unknown id or another kind of entry changes nothing.
    qint64 revision = agent.revision();
    // Two updates to the same field are not merged into one, even when they follow each other
    // directly.
    agent.setProgress(id, QStringLiteral("a"));
    agent.setProgress(id, QStringLiteral("b"));
    EXPECT_EQ(agent.revision(), revision + 2);
    revision = agent.revision();
    agent.setProgress(QUuid::createUuid(), QStringLiteral("c"));
    // This id exists but belongs to the user entry at the top, not to an activity. The update must
    // leave that entry as it is and not count as a change.
    agent.completeActivity(entryId(agent.entries().first()), QStringLiteral("d"), std::nullopt);
    EXPECT_EQ(agent.revision(), revision);
    EXPECT_EQ(agent.entries().size(), 4);
}

} // namespace
} // namespace Velmora::Assistant::Testing
