/*
 * Lets a test play a whole conversation without outside services. A test picks a provider, queues
 * replies as text and tool calls, and creates the session; the replies are encoded as that
 * provider's event stream and handed out one per accepted request. Each request body is first
 * checked for well-paired tool calls, and a breach is both recorded and answered with a 400. Tools
 * and the ads account count what they were asked to do and can be held at a gate, so a test can
 * act while work is under way. The provider has to be chosen before replies are queued, because
 * the encoding depends on it.
 */
#pragma once

// The session's test bench: a real workspace store on SQLite in a temporary folder, scripted
// tools and a scripted Apple Ads account, and a fake provider on 127.0.0.1 that checks every
// request by the rules the real provider enforces and refuses like it.

#include "AgentTestSupport.h"

#include "Assistant/AgentAdsAccount.h"
#include "Assistant/AgentSession.h"

#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Store/AppStore.h"
#include "Support/HttpClient.h"
#include "Support/Wakeup.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <deque>
#include <memory>

namespace Velmora::Assistant::Testing {

// --- Scripted replies -------------------------------------------------------------------------------

struct ScriptedCall
{
    QString id;
    QString name;
    AgentJSON arguments = AgentJSON(AgentJSON::Object());
};

// The type goes on the event line only; callers repeat it inside the data. The JSON has to stay on
// one line, because the stream is read line by line, and the blank line closes the event.
inline QByteArray sseEvent(const QString &type, const AgentJSON &data)
{
    return "event: " + type.toUtf8() + "\ndata: " + data.jsonBytes() + "\n\n";
}

// Encodes a reply as content blocks, each with a start, one delta and a stop. Text and two calls
// give blocks 0, 1 and 2 and 11 events in all: the message start, three times three, and the
// message stop. Empty text with no calls leaves just the message start and stop, a reply without
// content.
inline QList<QByteArray> anthropicEvents(const QString &text, const QList<ScriptedCall> &calls = {})
{
    QList<QByteArray> events;
    events.append(sseEvent(QStringLiteral("message_start"),
                           AgentJSON::object({{QStringLiteral("type"), "message_start"},
                                              {QStringLiteral("message"), AgentJSON::object({{QStringLiteral("id"), "msg"},
                                                                                             {QStringLiteral("content"), AgentJSON(AgentJSON::Array())}})}})));
    // Blocks are numbered without gaps. When there is no text, the first call takes index 0.
    int index = 0;
    if (!text.isEmpty()) {
        events.append(sseEvent(QStringLiteral("content_block_start"),
                               AgentJSON::object({{QStringLiteral("type"), "content_block_start"},
                                                  {QStringLiteral("index"), index},
                                                  {QStringLiteral("content_block"), AgentJSON::object({{QStringLiteral("type"), "text"}, {QStringLiteral("text"), ""}})}})));
        events.append(sseEvent(QStringLiteral("content_block_delta"),
                               AgentJSON::object({{QStringLiteral("type"), "content_block_delta"},
                                                  {QStringLiteral("index"), index},
                                                  {QStringLiteral("delta"), AgentJSON::object({{QStringLiteral("type"), "text_delta"}, {QStringLiteral("text"), text}})}})));
        events.append(sseEvent(QStringLiteral("content_block_stop"),
                               AgentJSON::object({{QStringLiteral("type"), "content_block_stop"}, {QStringLiteral("index"), index}})));
        ++index;
    }
    for (const ScriptedCall &call : calls) {
        events.append(sseEvent(QStringLiteral("content_block_start"),
                               AgentJSON::object({{QStringLiteral("type"), "content_block_start"},
                                                  {QStringLiteral("index"), index},
                                                  {QStringLiteral("content_block"), AgentJSON::object({{QStringLiteral("type"), "tool_use"},
                                                                                                       {QStringLiteral("id"), call.id},
                                                                                                       {QStringLiteral("name"), call.name},
                                                                                                       {QStringLiteral("input"), AgentJSON(AgentJSON::Object())}})}})));
        // The start event carries an empty input; the real arguments come here as JSON text, so
        // the reader has to take them from the delta and parse them.
        events.append(sseEvent(QStringLiteral("content_block_delta"),
                               AgentJSON::object({{QStringLiteral("type"), "content_block_delta"},
                                                  {QStringLiteral("index"), index},
                                                  {QStringLiteral("delta"), AgentJSON::object({{QStringLiteral("type"), "input_json_delta"},
                                                                                               {QStringLiteral("partial_json"), call.arguments.jsonText()}})}})));
        events.append(sseEvent(QStringLiteral("content_block_stop"),
                               AgentJSON::object({{QStringLiteral("type"), "content_block_stop"}, {QStringLiteral("index"), index}})));
        ++index;
    }
    events.append(sseEvent(QStringLiteral("message_stop"), AgentJSON::object({{QStringLiteral("type"), "message_stop"}})));
    return events;
}

// Encodes a reply in which the same content travels twice: piecemeal in the early events and
// complete in the output of the closing event. Empty text with no calls yields only the closing
// event, with an empty output.
inline QList<QByteArray> openAIEvents(const QString &text, const QList<ScriptedCall> &calls = {})
{
    QList<QByteArray> events;
    AgentJSON::Array output;
    if (!text.isEmpty()) {
        events.append(sseEvent(QStringLiteral("response.output_text.delta"),
                               AgentJSON::object({{QStringLiteral("type"), "response.output_text.delta"}, {QStringLiteral("delta"), text}})));
        output.append(AgentJSON::object(
            {{QStringLiteral("id"), "msg_1"},
             {QStringLiteral("type"), "message"},
             {QStringLiteral("role"), "assistant"},
             {QStringLiteral("content"), AgentJSON::array({AgentJSON::object({{QStringLiteral("type"), "output_text"}, {QStringLiteral("text"), text}})})}}));
    }
    for (const ScriptedCall &call : calls) {
        // The item id and the call id differ on purpose: a call "a" has the item id "fc_a" and the
        // call_id "a". An answer that names the item id is refused by openAIViolation.
        const AgentJSON item = AgentJSON::object({{QStringLiteral("id"), QStringLiteral("fc_") + call.id},
                                                  {QStringLiteral("type"), "function_call"},
                                                  {QStringLiteral("call_id"), call.id},
                                                  {QStringLiteral("name"), call.name},
                                                  {QStringLiteral("arguments"), call.arguments.jsonText()}});
        // The announcement blanks the arguments. They appear in full only in the closing event, so
        // a reader that stops at the announcement would run the tool without them.
        events.append(sseEvent(QStringLiteral("response.output_item.added"),
                               AgentJSON::object({{QStringLiteral("type"), "response.output_item.added"},
                                                  {QStringLiteral("item"), item.with(QStringLiteral("arguments"), "")}})));
        output.append(item);
    }
    events.append(sseEvent(QStringLiteral("response.completed"),
                           AgentJSON::object({{QStringLiteral("type"), "response.completed"},
                                              {QStringLiteral("response"), AgentJSON::object({{QStringLiteral("status"), "completed"},
                                                                                              {QStringLiteral("output"), AgentJSON(output)}})}})));
    return events;
}

// --- The provider's rules ---------------------------------------------------------------------------

// What the real Anthropic API refuses: empty content, a text block without text, a tool use not
// answered in the very next message, an answer to a call the previous message did not make.
inline QString anthropicViolation(const AgentJSON &body)
{
    const AgentJSON::Array messages = body[QStringLiteral("messages")].toArray();
    // The emptiness test has to come first, since first() may not be called on an empty list.
    if (messages.isEmpty() || messages.first()[QStringLiteral("role")].toString() != QLatin1String("user"))
        return QStringLiteral("messages: the first message must use the user role");
    // The ids of the tool uses in the previous message, which the current one must answer in full.
    // If message 1 uses A and B and message 2 answers only A, then {A} differs from {A, B} and
    // message 2 is refused.
    QSet<QString> pending;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const AgentJSON::Array content = messages.at(i)[QStringLiteral("content")].toArray();
        if (content.isEmpty())
            return QStringLiteral("messages.%1: all messages must have non-empty content").arg(i);
        QSet<QString> answered;
        QSet<QString> uses;
        for (const AgentJSON &block : content) {
            const QString type = block[QStringLiteral("type")].toString();
            static const QStringList known = {QStringLiteral("text"), QStringLiteral("tool_use"), QStringLiteral("tool_result"),
                                              QStringLiteral("thinking"), QStringLiteral("redacted_thinking")};
            if (!known.contains(type))
                return QStringLiteral("messages.%1: Input tag '%2' found using 'type' does not match any of the expected tags")
                    .arg(i)
                    .arg(type);
            if (type == QLatin1String("text") && block[QStringLiteral("text")].toString().trimmed().isEmpty())
                return QStringLiteral("messages.%1: text content blocks must be non-empty").arg(i);
            if (type == QLatin1String("tool_use"))
                uses.insert(block[QStringLiteral("id")].toString());
            if (type == QLatin1String("tool_result")) {
                const QString id = block[QStringLiteral("tool_use_id")].toString();
                // Refuses an id the previous message did not use, and also a second answer to the
                // same id within one message.
                if (!pending.contains(id) || answered.contains(id))
                    return QStringLiteral("messages.%1: unexpected tool_use_id %2 in tool_result").arg(i).arg(id);
                answered.insert(id);
            }
        }
        // Compared only after the whole message is read, so answers may come in any order. With
        // nothing pending both sets are empty and an ordinary message passes.
        if (answered != pending)
            return QStringLiteral("messages.%1: tool_use ids were found without tool_result blocks immediately after").arg(i);
        // Replaced, not added to: a call can be answered only in the message right after it.
        pending = uses;
    }
    // Catches calls made in the last message, which no later message could answer in the loop.
    if (!pending.isEmpty())
        return QStringLiteral("tool_use ids were found without tool_result blocks immediately after");
    return {};
}

// What the real OpenAI API refuses: a call without its one output, an output without its call,
// an empty user message, an item of a kind it does not know (another provider's content).
inline QString openAIViolation(const AgentJSON &body)
{
    // Maps each call id to its number of outputs, 0 or 1. The list is read once from front to
    // back, so an output placed before its call is refused as unknown. Unlike the Anthropic check,
    // other items may stand between a call and its output.
    QHash<QString, int> calls;
    for (const AgentJSON &item : body[QStringLiteral("input")].toArray()) {
        const QString type = item[QStringLiteral("type")].toString();
        static const QStringList known = {QStringLiteral("message"), QStringLiteral("function_call"),
                                          QStringLiteral("function_call_output"), QStringLiteral("reasoning")};
        // Items without a type are let through, which allows plain messages given by role and
        // content alone.
        if (item[QStringLiteral("type")].isString() && !known.contains(type))
            return QStringLiteral("Invalid value: '%1'. Supported values are: 'message', 'function_call', "
                                  "'function_call_output' and 'reasoning'.")
                .arg(type);
        if (item[QStringLiteral("role")].toString() == QLatin1String("user")
            && item[QStringLiteral("content")].toString().trimmed().isEmpty())
            return QStringLiteral("Invalid 'input': empty user content.");
        // Inserting an id again sets its count back to 0, so a call id that is reused needs
        // another output.
        if (type == QLatin1String("function_call"))
            calls.insert(item[QStringLiteral("call_id")].toString(), 0);
        if (type == QLatin1String("function_call_output")) {
            const QString id = item[QStringLiteral("call_id")].toString();
            if (!calls.contains(id) || calls.value(id) > 0)
                return QStringLiteral("No tool call found for function call output with call_id %1.").arg(id);
            calls[id] = 1;
        }
    }
    // The hash has no fixed order. When several calls lack an output, which of them the message
    // names can vary, so a test should not depend on it.
    for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
        if (it.value() == 0)
            return QStringLiteral("No tool output found for function call %1.").arg(it.key());
    }
    return {};
}

// --- Scripted tools and account ---------------------------------------------------------------------

class ScriptedTools final : public AgentToolProvider
{
public:
    // The fields combine in a fixed order when the tool runs: wait for the gate, then fail if a
    // failure is set, then use the answer, then fall back to the default result. A script with
    // both a failure and an answer therefore throws.
    struct Script
    {
        AgentTool::Kind kind = AgentTool::Kind::read;
        std::optional<AgentApprovalRequest> preview;
        // None: answers {"ok": true} with the detail "Done".
        std::function<AgentToolOutput(const AgentJSON::Object &)> answer;
        // Set: the tool waits until it fires.
        std::shared_ptr<Support::Wakeup> gate;
        // Empty means no failure. Other text is thrown as a std::runtime_error once the gate, if
        // there is one, has fired.
        QString failure;

        static Script answering(AgentTool::Kind kind, std::function<AgentToolOutput(const AgentJSON::Object &)> answer)
        {
            Script script;
            script.kind = kind;
            script.answer = std::move(answer);
            return script;
        }
        // A tool that acts and has a preview to approve. With no answer set, a run gives the
        // default result.
        static Script change(AgentApprovalRequest preview)
        {
            Script script;
            script.kind = AgentTool::Kind::act;
            script.preview = std::move(preview);
            return script;
        }
        static Script failing(QString failure)
        {
            Script script;
            script.failure = std::move(failure);
            return script;
        }
        // A tool that stays unfinished until the test fires the gate. The pointer is shared, so
        // the test's gate and the one in every copy of the script are the same object.
        static Script held(std::shared_ptr<Support::Wakeup> gate)
        {
            Script script;
            script.kind = AgentTool::Kind::research;
            script.gate = std::move(gate);
            return script;
        }
    };

    void add(const QString &name) { add(name, Script()); }
    // Add a name once: a second add replaces the script but puts the name in the order again, and
    // allTools would list it twice.
    void add(const QString &name, Script script)
    {
        scripts.insert(name, std::move(script));
        order.append(name);
    }

    QList<AgentTool> allTools() const override
    {
        QList<AgentTool> tools;
        for (const QString &name : order)
            tools.append(*tool(name));
        return tools;
    }
    // An unknown name gives no tool, which lets a test have the model call something that does not
    // exist. The schema declares no properties, whatever arguments the script reads.
    std::optional<AgentTool> tool(const QString &name) const override
    {
        if (!scripts.contains(name))
            return std::nullopt;
        return AgentTool{name, QStringLiteral("Running ") + name, QStringLiteral("Tool ") + name + u'.',
                         AgentJSON::object({{QStringLiteral("type"), "object"},
                                            {QStringLiteral("properties"), AgentJSON(AgentJSON::Object())}}),
                         scripts.value(name).kind};
    }
    // The arguments are ignored. A name without a script yields a default Script and so no
    // preview.
    std::optional<AgentApprovalRequest> preview(const AgentTool &tool, const AgentJSON::Object &) override
    {
        return scripts.value(tool.name).preview;
    }
    // The tool and its arguments are taken by value because the coroutine can be suspended at the
    // gate long after the caller's own objects are gone. The cancel token is unused, so a cancel
    // does not wake a held tool; only its gate does.
    QCoro::Task<AgentToolOutput> run(AgentTool tool, AgentJSON::Object arguments, Progress progress,
                                     std::optional<AgentToolTarget> target, Support::CancelToken) override
    {
        // Noted before the wait, so an entry means the tool was started, not that it finished. The
        // two lists grow together: the same index in both is the same run.
        ran.append(tool.name);
        targets.append(target);
        // A copy, so changes to the scripts during the wait do not affect this run, and the gate
        // stays alive until it ends.
        const Script script = scripts.value(tool.name);
        progress(QStringLiteral("Working…"));
        if (script.gate)
            co_await script.gate->wait();
        if (!script.failure.isEmpty())
            throw std::runtime_error(script.failure.toStdString());
        if (script.answer)
            co_return script.answer(arguments);
        co_return AgentToolOutput{AgentJSON::object({{QStringLiteral("ok"), true}}), QStringLiteral("Done"), {}, {}};
    }

    QHash<QString, Script> scripts;
    QStringList order;
    QStringList ran;
    QList<std::optional<AgentToolTarget>> targets;
};

class ScriptedAds final : public AgentAdsAccount
{
public:
    bool isConnected() const override { return connected; }
    std::optional<QUuid> pendingChangeId() const override { return pending; }
    // Counts the attempt first, then waits, and only then looks at the state. A change discarded
    // or replaced during the wait is thus reported as not sent. Refusals and failures leave the
    // change pending, so it can be tried again; success alone clears it.
    QCoro::Task<SendOutcome> sendPending(QUuid id) override
    {
        ++sendCalls;
        if (gate)
            co_await gate->wait();
        // An empty pending value is unequal to any id, so this also covers the case where nothing
        // is pending.
        if (pending != id || sending)
            co_return SendOutcome{SendOutcome::Kind::notSent, QStringLiteral("That change is no longer pending.")};
        if (!connected)
            co_return SendOutcome{SendOutcome::Kind::notSent,
                                  QStringLiteral("Apple Search Ads is not connected, so the change was not sent.")};
        if (!failure.isEmpty())
            co_return SendOutcome{SendOutcome::Kind::failed, failure};
        ++sent;
        pending.reset();
        co_return SendOutcome{SendOutcome::Kind::sent, {}};
    }
    void discardPending() override { pending.reset(); }

    bool connected = true;
    // Nothing in this class changes it. While it is true, a send is refused as no longer pending,
    // even with the right id.
    bool sending = false;
    std::optional<QUuid> pending;
    QString failure;
    std::shared_ptr<Support::Wakeup> gate;
    // Attempts, including refused and failed ones; the next counter grows only on success. One
    // refused send followed by a good one gives 2 and 1.
    int sendCalls = 0;
    int sent = 0;
};

// --- The bench --------------------------------------------------------------------------------------

class SessionBench : public ProviderEnvironment
{
protected:
    void SetUp() override
    {
        ProviderEnvironment::SetUp();
        QString error;
        container = Model::ModelContainer::open(directory.filePath(QStringLiteral("workspace.sqlite")), &error);
        // A failed assertion leaves SetUp at once, with settings and store still null. TearDown
        // runs even then, so it has to cope with missing objects.
        ASSERT_TRUE(container) << error.toStdString();
        settings = std::make_unique<Model::AppSettings>(defaults());
        Store::AppStoreEnvironment storeEnvironment;
        storeEnvironment.derivedCachePath = directory.filePath(QStringLiteral("derived-cache.json"));
        // Drops the store's analytics, so the captured list holds only what the session reports.
        storeEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        store = std::make_unique<Store::AppStore>(*container->mainContext(), *settings, nullptr, storeEnvironment);
    }

    // The order matters: leave the conversation, release what is held, let it run out, then
    // destroy the session before the store it was built on. Only the gates in the tools and the
    // bench's own ads account are fired; a test that passes another account has to release that
    // one itself.
    void TearDown() override
    {
        // Null when the test never made a session.
        if (session) {
            session->newConversation();
            // Let stale work that waits on a gate finish, so nothing is left suspended.
            for (const auto &script : tools.scripts)
                if (script.gate)
                    script.gate->fire();
            if (ads.gate)
                ads.gate->fire();
            // Gives released work a turn of the event loop while the session and the store still
            // exist.
            QCoreApplication::processEvents();
        }
        session.reset();
        store.reset();
        // A plain processEvents call does not carry out deleteLater requests, so they are flushed
        // here before the base class cleans up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProviderEnvironment::TearDown();
    }

    // Answers every request to the chosen provider from `replies` (the last one repeats), after
    // checking it by the provider's rules; a broken request is refused as the provider would.
    void serveProvider(const QString &provider)
    {
        // Set before anything else, since path() and the encoding of replies read it.
        isOpenAI = provider == QLatin1String("openai");
        enableProvider(provider);
        server.respond("POST", path(), [this](const Support::RecordedRequest &request) {
            const AgentJSON body = AgentJSON::parse(request.body).value_or(AgentJSON());
            const QString violation = isOpenAI ? openAIViolation(body) : anthropicViolation(body);
            // A refused request leaves the queue untouched, so its reply is still there for the
            // next one. The breach is kept as well, because the session may handle the 400 without
            // the test noticing.
            if (!violation.isEmpty()) {
                violations.append(violation);
                return Support::FakeReply::json(
                    AgentJSON::object({{QStringLiteral("type"), "error"},
                                       {QStringLiteral("error"), AgentJSON::object({{QStringLiteral("type"), "invalid_request_error"},
                                                                                    {QStringLiteral("message"), violation}})}})
                        .jsonBytes(),
                    400);
            }
            // With nothing queued the request fails with a server error, so a forgotten reply
            // shows up as a failed turn.
            if (replies.empty())
                return Support::FakeReply::json("{}", 500);
            Support::FakeReply reply = replies.front();
            // With A and B queued, the requests get A, B, B. The last reply stays in the queue
            // even after use: if C is added then, the next request still gets B and only the one
            // after it C.
            if (replies.size() > 1)
                replies.pop_front();
            return reply;
        });
    }

    QString path() const { return isOpenAI ? QStringLiteral("/v1/responses") : QStringLiteral("/v1/messages"); }
    QList<QByteArray> events(const QString &text, const QList<ScriptedCall> &calls = {}) const
    {
        return isOpenAI ? openAIEvents(text, calls) : anthropicEvents(text, calls);
    }
    // Encodes at once in the format chosen at this moment, so serveProvider has to come first.
    void reply(const QString &text, const QList<ScriptedCall> &calls = {}) { replies.push_back(sseReply(events(text, calls))); }

    AgentSession &makeSession() { return makeSession(ads); }
    // Builds the session on the bench's store, settings, tools and HTTP client, with an account
    // the test may supply. The session gets a pointer to the client, which therefore has to
    // outlive it. The reference returned is valid until the next makeSession call or TearDown.
    AgentSession &makeSession(AgentAdsAccount &account)
    {
        AgentSession::Environment environment;
        environment.capture = [this](const QString &event, const Model::AnalyticsProperties &properties) {
            captured.append({event, properties});
        };
        environment.transportOptions.http = &http;
        environment.transportOptions.idleTimeout = 20s;
        session = std::make_unique<AgentSession>(*store, account, *settings, tools, environment);
        return *session;
    }

    Model::TrackedApp *addApp(qint64 trackId, const QString &name)
    {
        Model::TrackedApp::Data data;
        data.trackId = trackId;
        data.name = name;
        data.genre = QStringLiteral("Health & Fitness");
        data.dateAdded = QDateTime::currentDateTimeUtc();
        // The context takes ownership; the pointer returned is only borrowed.
        auto *app = container->mainContext()->insert(std::make_unique<Model::TrackedApp>(data));
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(container->mainContext()->save());
        return app;
    }

    // Needs a session. One that has not been started counts as finished at once, so call this
    // after the turn has begun.
    bool finished() { return waitUntil([this] { return !session->isRunning(); }); }

    // Picks the entries of one kind out of the session's mixed list, in their order there. They
    // are copies: later changes in the session do not show, so ask again after each step.
    template<class Entry>
    QList<Entry> entriesOf() const
    {
        QList<Entry> found;
        for (const AgentEntry &entry : session->entries())
            if (const auto *typed = std::get_if<Entry>(&entry))
                found.append(*typed);
        return found;
    }
    QStringList noticeTexts() const
    {
        QStringList texts;
        for (const auto &notice : entriesOf<AgentNoticeEntry>())
            texts.append(notice.text);
        return texts;
    }
    // The first activity with that call id, or nothing when the call left none.
    std::optional<AgentActivityEntry> activity(const QString &callId) const
    {
        for (const auto &entry : entriesOf<AgentActivityEntry>())
            if (entry.callId == callId)
                return entry;
        return std::nullopt;
    }
    // The results the wire holds for each call id, in order of appearance.
    QList<AgentToolResult> wireResults() const
    {
        QList<AgentToolResult> results;
        // Repeated ids are kept, so a call answered twice shows up as two results.
        for (const AgentWireMessage &message : session->wire())
            results.append(message.results);
        return results;
    }

    // Members are destroyed from the bottom up, so the settings and the container go after the
    // store and the session that use them.
    std::unique_ptr<Model::ModelContainer> container;
    std::unique_ptr<Model::AppSettings> settings;
    std::unique_ptr<Store::AppStore> store;
    Support::HttpClient http;
    ScriptedTools tools;
    ScriptedAds ads;
    std::unique_ptr<AgentSession> session;
    // False means Anthropic, which is also the format used when no provider has been chosen.
    bool isOpenAI = false;
    std::deque<Support::FakeReply> replies;
    // One text per refused request. A test whose requests should all be well formed can expect
    // this list to be empty.
    QStringList violations;
    QList<std::pair<QString, Model::AnalyticsProperties>> captured;
};

} // namespace Velmora::Assistant::Testing
