// Plays the assistant in the real workspace window, with synthetic keys and clicks, against a fake
// Anthropic or OpenAI server on 127.0.0.1 (in this process) that streams its replies in timed
// pieces:
//   1. Ctrl+Shift+A opens the panel (the empty state);
//   2. a question sent with Return: a reply with a heading, a list, a table and code streams in
//      (a picture mid-stream and one after it), then a tool call with a keyword table;
//   3. a change waits on its approval card and "Do it" lets it run;
//   4. a long reply is stopped with Escape;
//   5. the provider fails with a 500 and "Try again" sends the message again.
// The key is given in the environment, the provider's address by VELMORA_ANTHROPIC_URL or
// VELMORA_OPENAI_URL. Saves a PNG of the screen and of the window after each step.
//
// usage: velmora-assistant-road <output folder> [anthropic|openai]   (on an X display, e.g. xvfb-run)
// Exits 0 when every step was seen through; otherwise prints the step that failed and exits 1.

#include "Assistant/tests/AgentSessionSupport.h"

#include "App/VelmoraApp.h"
#include "App/WorkspaceParts.h"
#include "App/WorkspaceWindow.h"
#include "Assistant/AgentSession.h"
#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Views/Assistant/ActivityRow.h"
#include "Views/Assistant/AgentBubbleButton.h"
#include "Views/Assistant/AgentComposer.h"
#include "Views/Assistant/AgentComposerField.h"
#include "Views/Assistant/AgentDock.h"
#include "Views/Assistant/AgentEntryView.h"
#include "Views/Assistant/ApprovalCard.h"
#include "Views/Kit/Theme.h"
#include "Views/Shell/ContentView.h"

#include "ScenarioSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace Velmora;
using namespace Velmora::Scenario;
using namespace Velmora::Assistant;
using namespace Velmora::Assistant::Testing;

namespace {

constexpr int patience = 15000;

const QString firstReply = QStringLiteral(
    "## How your keywords are doing\n\n"
    "Three of your five keywords moved up this week:\n\n"
    "- **habit tracker** rose to #4\n- *streak app* holds #12\n- daily habits is new at #31\n\n"
    "| Keyword | Rank | Change |\n|---|---|---|\n| habit tracker | #4 | +3 |\n| streak app | #12 | 0 |\n\n"
    "```\nrank(habit tracker) = 4\n```\n\nLet me pull the full table.");

// The text cut into pieces of 40 characters, as a provider streams it.
QStringList pieces(const QString &text)
{
    QStringList parts;
    for (qsizetype at = 0; at < text.size(); at += 40)
        parts.append(text.mid(at, 40));
    return parts;
}

// The provider's events for `text` sent in pieces, then the calls.
QList<QByteArray> streamed(bool openAI, const QString &text, const QList<ScriptedCall> &calls)
{
    QList<QByteArray> events = openAI ? openAIEvents(text, calls) : anthropicEvents(text, calls);
    if (text.isEmpty())
        return events;
    const qsizetype at = openAI ? 0 : 2; // the one event that carries the whole text
    events.removeAt(at);
    QList<QByteArray> deltas;
    for (const QString &piece : pieces(text)) {
        deltas.append(openAI ? sseEvent(QStringLiteral("response.output_text.delta"),
                                        AgentJSON::object({{QStringLiteral("type"), "response.output_text.delta"},
                                                           {QStringLiteral("delta"), piece}}))
                             : sseEvent(QStringLiteral("content_block_delta"),
                                        AgentJSON::object({{QStringLiteral("type"), "content_block_delta"},
                                                           {QStringLiteral("index"), 0},
                                                           {QStringLiteral("delta"), AgentJSON::object({{QStringLiteral("type"), "text_delta"},
                                                                                                        {QStringLiteral("text"), piece}})}})));
    }
    for (qsizetype i = deltas.size() - 1; i >= 0; --i)
        events.insert(at, deltas.at(i));
    return events;
}

QPushButton *buttonNamed(QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    prepareOfflineRoad();
    const bool openAI = argc > 2 && QByteArray(argv[2]) == "openai";
    const QString provider = openAI ? QStringLiteral("openai") : QStringLiteral("anthropic");
    roadName = QStringLiteral("assistant road (") + provider + u')';
    outputDir = (argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/assistant-shots")) + u'/' + provider;
    QDir().mkpath(outputDir);

    // The provider: each request is answered by the next reply of the script.
    Support::FakeHttpServer server;
    const QByteArray serverUrl = server.baseUrl().toString().toUtf8();
    qputenv(openAI ? "OPENAI_API_KEY" : "ANTHROPIC_API_KEY", "sk-road-test-0123456789");
    qputenv(openAI ? "VELMORA_OPENAI_URL" : "VELMORA_ANTHROPIC_URL", serverUrl);
    const auto reply = [openAI](const QString &text, const QList<ScriptedCall> &calls, int pieceMs) {
        return sseReply(streamed(openAI, text, calls), Cut::wholeEvents, std::chrono::milliseconds(pieceMs));
    };
    QList<Support::FakeReply> script{
        reply(firstReply, {{QStringLiteral("call_1"), QStringLiteral("keyword_table")}}, 90),
        reply(QStringLiteral("Two terms are missing. I can track them for you."),
              {{QStringLiteral("call_2"), QStringLiteral("track_keywords")}}, 60),
        reply(QStringLiteral("Done: **streak app** and **daily habits** are tracked now."), {}, 60),
        reply(QString(QStringLiteral("A long plan, step by step. ")).repeated(40), {}, 400),
        Support::FakeReply::json(R"({"type":"error","error":{"type":"api_error","message":"Internal server error"}})", 500),
        reply(QStringLiteral("Here is the answer after all: start with **habit tracker**."), {}, 60),
    };
    std::atomic<int> served = 0;
    server.respond("POST", openAI ? "/v1/responses" : "/v1/messages", [&](const Support::RecordedRequest &) {
        const int at = served++;
        return at < script.size() ? script.at(at) : Support::FakeReply::json("{}", 500);
    });

    QTemporaryDir home;
    auto secrets = std::make_shared<Support::InMemorySecretStore>();
    Model::Keychain::setStore(secrets);
    std::shared_ptr<Model::UserDefaults> defaults = Model::UserDefaults::fromFile(home.filePath(QStringLiteral("settings.ini")));
    Model::UserDefaults::setStandard(defaults);
    for (const auto &[key, value] : QList<std::pair<QString, QVariant>>{
             {QStringLiteral("onboarding.completed"), true},
             {QStringLiteral("tutorial.seen"), true},
             {QStringLiteral("settings.analyticsEnabled"), false},
             {QStringLiteral("settings.autoRefreshEnabled"), false},
             {QStringLiteral("settings.weeklyRefreshEnabled"), false},
             {QStringLiteral("settings.mcpEnabled"), false},
             {QStringLiteral("settings.aiEnabled"), true},
             {QStringLiteral("settings.llmProvider"), provider}})
        defaults->setValue(key, value);

    // Two tools stand in for the tool kit: a keyword table to read, and a change to approve.
    App::VelmoraApp::Environment environment;
    environment.agentTools = [](Store::Workspace &) {
        auto tools = std::make_unique<ScriptedTools>();
        tools->add(QStringLiteral("keyword_table"), ScriptedTools::Script::answering(AgentTool::Kind::read, [](const AgentJSON::Object &) {
            AgentKeywordTable table{QStringLiteral("Tracked keywords"), {}};
            const char *terms[] = {"habit tracker", "streak app", "daily habits", "routine planner", "goal tracker",
                                   "mood journal", "water reminder"};
            for (int i = 0; i < 7; ++i)
                table.rows.append({QString::fromLatin1(terms[i]), 74 - i * 9, 22 + i * 8, {}, i == 4 ? std::nullopt : std::optional<int>(4 + i * 6),
                                   i == 0 ? 3 : i == 2 ? -2 : 0, {}});
            return AgentToolOutput{AgentJSON::object({{QStringLiteral("count"), 7}}), QStringLiteral("7 keywords"), AgentWidget(table), {}};
        }));
        tools->add(QStringLiteral("track_keywords"),
                   ScriptedTools::Script::change({QStringLiteral("Track 2 keywords for Tally"),
                                                  {QStringLiteral("streak app"), QStringLiteral("daily habits")}, false, std::nullopt}));
        return std::unique_ptr<AgentToolProvider>(std::move(tools));
    };
    environment.databasePath = home.filePath(QStringLiteral("workspace.sqlite"));
    environment.defaults = defaults;
    environment.configureParts = &App::WorkspaceParts::configure;
    environment.configureAdsParts = &App::WorkspaceParts::configureAds;
    environment.trayAvailable = false;
    environment.quit = [] {};
    environment.capture = [](const QString &) {};
    environment.storeEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
    environment.asaEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
    QString error;
    std::unique_ptr<App::VelmoraApp> velmora = App::VelmoraApp::create(std::move(environment), &error);
    if (!velmora)
        fail(error);
    AgentSession &session = velmora->assistant();
    velmora->openWorkspaceWindow();
    App::WorkspaceWindow *window = velmora->window();
    window->move(0, 0);
    window->resize(1400, 860);
    waitFor(QStringLiteral("the workspace window is on screen"), [&] { return window->isVisible(); }, patience);
    window->activateWindow();
    pump(300);
    auto *dock = window->findChild<Views::AgentDock *>();
    if (!dock || !dock->isVisible())
        fail(QStringLiteral("the assistant button is on screen (a key is in the environment)"));
    shot(QStringLiteral("0-button"), window);

    // 1. Ctrl+Shift+A opens the panel.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    waitFor(QStringLiteral("Ctrl+Shift+A opens the panel"), [&] { return dock->panel() && dock->panel()->isVisible(); }, patience);
    Views::AgentPanel *panel = dock->panel();
    shot(QStringLiteral("1-empty-state"), window);

    // 2. A question sent with Return; the reply streams in.
    Views::AgentComposerField *field = panel->composer()->field();
    field->setFocus();
    type(field, QStringLiteral("How are my keywords doing?"));
    key(field, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    waitFor(QStringLiteral("the reply is half streamed"), [&] {
        for (const AgentEntry &entry : session.entries())
            if (const auto *r = std::get_if<AgentReplyEntry>(&entry))
                return r->isStreaming && r->markdown.size() > 150;
        return false;
    }, patience);
    shot(QStringLiteral("2-mid-stream"), window);
    waitFor(QStringLiteral("the tool's keyword table arrives"), [&] {
        Views::ActivityRow *row = findVisible<Views::ActivityRow>(panel);
        return row && row->widgetView();
    }, patience);
    shot(QStringLiteral("3-reply-and-keyword-widget"), window);

    // 3. The change waits on its card; "Do it" runs it.
    Views::ApprovalCard *card = nullptr;
    waitFor(QStringLiteral("the change waits on its approval card"), [&] { return (card = findVisible<Views::ApprovalCard>(panel)); },
            patience);
    shot(QStringLiteral("4-approval-card"), window);
    click(buttonNamed(card, QStringLiteral("Do it")));
    waitFor(QStringLiteral("the turn ends after the change"), [&] { return !session.isRunning(); }, patience);
    shot(QStringLiteral("5-after-do-it"), window);

    // 4. Escape stops a long reply.
    type(field, QStringLiteral("Write me a long plan"));
    key(field, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    waitFor(QStringLiteral("the long reply streams"), [&] {
        const auto *r = std::get_if<AgentReplyEntry>(&session.entries().last());
        return r && r->markdown.size() > 60;
    }, patience);
    key(field, Qt::Key_Escape);
    waitFor(QStringLiteral("Escape stops the turn"), [&] { return !session.isRunning(); }, 3000);
    if (!panel->isVisible())
        fail(QStringLiteral("Escape stopped the turn without closing the panel"));
    shot(QStringLiteral("6-stopped"), window);

    // 5. A 500, then "Try again".
    type(field, QStringLiteral("One more question"));
    key(field, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QPushButton *retry = nullptr;
    waitFor(QStringLiteral("the failure offers Try again"), [&] { return (retry = buttonNamed(panel, QStringLiteral("Try again"))); },
            patience);
    shot(QStringLiteral("7-failure"), window);
    click(retry);
    waitFor(QStringLiteral("the retried turn answers"), [&] {
        const auto *r = std::get_if<AgentReplyEntry>(&session.entries().last());
        return !session.isRunning() && r && r->markdown.contains(QStringLiteral("after all"));
    }, patience);
    shot(QStringLiteral("8-retried"), window);

    // Escape with nothing running closes the panel; the button stays.
    key(field, Qt::Key_Escape);
    waitFor(QStringLiteral("Escape closes the idle panel"), [&] { return !session.isOpen(); }, patience);
    shot(QStringLiteral("9-closed"), window);
    note(QStringLiteral("every step was seen through"));
    velmora.reset();
    return 0;
}
