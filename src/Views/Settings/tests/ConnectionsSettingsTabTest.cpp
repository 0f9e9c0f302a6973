/*
 * Drives the Connections tab through clicks, keys and direct calls, then checks the visible
 * labels, the stored setting, the clipboard and the usage events that result. Each test sets the
 * MCP flag first and then calls makeTab, which joins the fixture's settings, stores and bridge
 * with a helper path and a clock moved by hand. The bridge and the clock outlive the tab, so a
 * test can start or stop the one, advance the other, or destroy the tab while a wait is pending.
 * Copy feedback is timed by that clock, while socket changes need the Qt event loop to run.
 */
#include "MCP/MCPBridge.h"
#include "Model/AppSettings.h"
#include "Support/ManualClock.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/WorkspaceSegmentedControl.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"
#include "Views/Settings/ConnectionsSettingsParts.h"
#include "Views/Settings/ConnectionsSettingsTab.h"
#include "Views/Settings/SettingsFeatureToggle.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsStatusNote.h"
#include "Views/Settings/SettingsSwitch.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLocalSocket>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using namespace std::chrono_literals;

namespace {

class ConnectionsSettingsTabTest : public Testing::StoreWorkspaceFixture
{
protected:
    // The runtime folder is made and named in the environment before any test starts the bridge,
    // so its socket lands in a temporary folder and not in that of the running session.
    void SetUp() override
    {
        Motion::setEnabled(false);
        QDir().mkpath(runtime.filePath(QStringLiteral("run")));
        // The XDG convention wants a runtime directory that only its owner can enter, and mkpath
        // alone leaves the mode to the umask.
        QFile::setPermissions(runtime.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.filePath(QStringLiteral("run")).toUtf8());
        makeWorkspace();
        bridge = std::make_unique<MCP::MCPBridge>(stores());
    }
    void TearDown() override
    {
        // The tab holds a raw pointer to the bridge, so it has to go before the bridge is stopped
        // and freed.
        tab.reset();
        if (bridge)
            bridge->stop();
        bridge.reset();
    }

    // The fixture keeps the tab and hands out a reference, which dangles once tab is reset or
    // makeTab is called again.
    ConnectionsSettingsTab &makeTab()
    {
        tab = std::make_unique<ConnectionsSettingsTab>(SettingsContext{*settings, stores(), bridge.get()},
                                                       ConnectionsSettingsTab::Environment{helper, clock});
        tab->resize(560, 700);
        tab->show();
        return *tab;
    }

    // The texts of the tab's visible labels, in order.
    static QStringList visibleTexts(QWidget *root)
    {
        QStringList texts;
        for (SettingsLabel *label : root->findChildren<SettingsLabel *>()) {
            // isVisibleTo asks whether the label would show if root did, so labels inside a hidden
            // section are left out even when root itself is not on screen.
            if (label->isVisibleTo(root) && !label->sourceText().isEmpty())
                texts.append(label->sourceText());
        }
        return texts;
    }

    // Members are destroyed in reverse order, so being declared first keeps the folder in place
    // until the tab and the bridge are gone.
    QTemporaryDir runtime;
    // The space and the apostrophe matter: unquoted, the shell would split this path in two, and
    // inside plain single quotes the apostrophe would end the word early.
    QString helper = QStringLiteral("/home/o'brien/my apps/bin/velmora-mcp");
    std::shared_ptr<Support::ManualClock> clock = std::make_shared<Support::ManualClock>();
    std::unique_ptr<MCP::MCPBridge> bridge;
    std::unique_ptr<ConnectionsSettingsTab> tab;
};

TEST_F(ConnectionsSettingsTabTest, theSwitchAloneShowsWhileAgentsAreNotAllowed)
{
    settings->setMcpEnabled(false);
    ConnectionsSettingsTab &view = makeTab();
    EXPECT_FALSE(view.accessToggle()->isOn());
    EXPECT_EQ(view.accessToggle()->titleLabel()->sourceText(), QStringLiteral("Let AI agents use this workspace"));
    EXPECT_TRUE(view.accessToggle()->subtitleLabel()->sourceText().contains(QStringLiteral("Everything stays on this "
                                                                                           "computer")));
    EXPECT_FALSE(view.statusNote()->isVisibleTo(&view));
    EXPECT_FALSE(view.setUpSection()->isVisibleTo(&view));
    EXPECT_FALSE(view.capabilitiesSection()->isVisibleTo(&view));

    // The user's flip writes the setting at once and brings the rest of the tab.
    QTest::mouseClick(view.accessToggle()->toggle(), Qt::LeftButton);
    EXPECT_TRUE(settings->mcpEnabled());
    EXPECT_TRUE(view.statusNote()->isVisibleTo(&view));
    EXPECT_TRUE(view.setUpSection()->isVisibleTo(&view));
    EXPECT_TRUE(view.capabilitiesSection()->isVisibleTo(&view));
    // The sentence is exactly 18 characters long, so the words after it may change without failing
    // this check.
    EXPECT_EQ(view.capabilitiesSection()->footerLabel()->sourceText().left(18), QStringLiteral("Read-only for now."));

    // A change made elsewhere (the application, another window) shows too.
    settings->setMcpEnabled(false);
    EXPECT_FALSE(view.accessToggle()->isOn());
    EXPECT_FALSE(view.setUpSection()->isVisibleTo(&view));
}

TEST_F(ConnectionsSettingsTabTest, theStatusLineFollowsTheBridge)
{
    settings->setMcpEnabled(true);
    ConnectionsSettingsTab &view = makeTab();
    // The bridge exists but has not been started, and the tab reports that as information, not as
    // a failure.
    EXPECT_EQ(view.statusNote()->kind(), SettingsStatusNote::Kind::info);
    EXPECT_EQ(view.statusNote()->message(), QStringLiteral("Starting…"));

    // No event loop turn lies between start() and the checks, so the note has to be up to date by
    // the time the call returns.
    bridge->start();
    ASSERT_TRUE(bridge->isRunning()) << bridge->lastError().value_or(QString()).toStdString();
    EXPECT_EQ(view.statusNote()->kind(), SettingsStatusNote::Kind::success);
    EXPECT_EQ(view.statusNote()->message(), QStringLiteral("Ready. No agent is connected yet."));

    // Real clients on the bridge's socket.
    QList<std::shared_ptr<QLocalSocket>> agents;
    const QStringList expected{QStringLiteral("1 agent connected."), QStringLiteral("2 agents connected.")};
    // Each round adds one agent and keeps the earlier ones: the first expects the singular text
    // for 1, the second the plural for 2.
    for (const QString &message : expected) {
        auto agent = std::make_shared<QLocalSocket>();
        agent->connectToServer(*bridge->socketPath());
        ASSERT_TRUE(agent->waitForConnected(2000));
        // The list keeps the socket alive past this round; without it the connection would close
        // and the count would never reach 2.
        agents.append(agent);
        // The wait runs the event loop, which the bridge needs to notice a new connection, and
        // ends as soon as the text matches.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.statusNote()->message() == message; }, 5000))
            << view.statusNote()->message().toStdString();
        EXPECT_EQ(view.statusNote()->kind(), SettingsStatusNote::Kind::success);
    }
    // Dropping the last references destroys both sockets, and the closed connections bring the
    // count back to none.
    agents.clear();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view.statusNote()->message() == QStringLiteral("Ready. No agent is connected yet."); }, 5000));

    // A bridge that cannot listen shows its error as it stands.
    bridge->stop();
    // A plain file stands where a folder is needed, so no socket can be created beneath it,
    // whatever rights the user running the tests has.
    const QString notAFolder = runtime.filePath(QStringLiteral("not-a-folder"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_RUNTIME_DIR", notAFolder.toUtf8());
    bridge->start();
    // The bad path is needed only during start(), so the working folder is restored before any
    // check can leave the test early.
    qputenv("XDG_RUNTIME_DIR", runtime.filePath(QStringLiteral("run")).toUtf8());
    ASSERT_TRUE(bridge->lastError());
    EXPECT_EQ(view.statusNote()->kind(), SettingsStatusNote::Kind::failure);
    EXPECT_EQ(view.statusNote()->message(), *bridge->lastError());
}

TEST_F(ConnectionsSettingsTabTest, eachClientShowsItsStepsAndASnippetNamingTheHelperBesideTheProgram)
{
    settings->setMcpEnabled(true);
    ConnectionsSettingsTab &view = makeTab();
    const QList<MCP::MCPClientRecipe> recipes = MCP::MCPClientRecipe::all(helper);
    // An assertion, because the loop and the fixed indexes below rely on both lists being the
    // same.
    ASSERT_EQ(view.recipes(), recipes);
    EXPECT_EQ(view.selectedClient(), QStringLiteral("claude-code"));
    EXPECT_EQ(view.clientPicker()->segments()->count(), 4);
    for (const MCP::MCPClientRecipe &recipe : recipes) {
        SCOPED_TRACE(recipe.id.toStdString());
        view.setSelectedClient(recipe.id);
        EXPECT_EQ(view.snippetBox()->snippet(), recipe.snippet);
        EXPECT_EQ(view.setUpSection()->footerLabel()->sourceText(), recipe.verify);
        const QStringList texts = visibleTexts(view.setUpSection());
        EXPECT_TRUE(texts.contains(recipe.destination));
        for (const QString &step : recipe.steps)
            EXPECT_TRUE(texts.contains(step)) << step.toStdString();
        // findChildren counts hidden labels too, so a step left over from the previously selected
        // client would make the number too high.
        EXPECT_EQ(view.stepList()->findChildren<SettingsLabel *>().size(), recipe.steps.size());
    }
    // Each format quotes the path its own way, and the path is whole in every snippet.
    EXPECT_TRUE(recipes[0].snippet.contains(MCP::MCPClientRecipe::shellWord(helper)));
    // The indexes rest on the order of the recipe list: a shell command first, TOML second, JSON
    // third. Reordering the recipes means changing these lines as well.
    EXPECT_TRUE(recipes[1].snippet.contains(MCP::MCPClientRecipe::tomlString(helper)));
    EXPECT_TRUE(recipes[2].snippet.contains(MCP::MCPClientRecipe::jsonString(helper)));

    // An unknown client falls back to the first recipe.
    view.setSelectedClient(QStringLiteral("nobody"));
    EXPECT_EQ(view.snippetBox()->snippet(), recipes[0].snippet);
    EXPECT_EQ(view.setUpSection()->footerLabel()->sourceText(), recipes[0].verify);

    // Long lines scroll sideways instead of wrapping.
    EXPECT_FALSE(view.snippetBox()->label()->wordWrap());
    // This policy hides the bar only; the content keeps its scroll range.
    EXPECT_EQ(view.snippetBox()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(ConnectionsSettingsTabTest, copyingShowsCopiedForTwoSecondsFromTheFirstPress)
{
    settings->setMcpEnabled(true);
    ConnectionsSettingsTab &view = makeTab();
    view.setSelectedClient(QStringLiteral("codex"));
    // Known text goes in first, so a copy that does nothing cannot pass on what the clipboard held
    // before.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), view.selectedRecipe().snippet);
    EXPECT_TRUE(view.isCopied());
    EXPECT_EQ(view.copyButton()->text(), QStringLiteral("Copied"));
    EXPECT_EQ(view.copyButton()->symbol(), QStringLiteral("checkmark"));
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().first, QStringLiteral("mcp_snippet_copied"));
    EXPECT_EQ(events.last().second, (Model::AnalyticsProperties{{QStringLiteral("client"), QStringLiteral("codex")}}));

    // A second press a second later does not extend the first press's two seconds.
    clock->advance(1s);
    view.copySnippet();
    // Counted from the first press, the clock now stands at 1000 + 999 = 1999 ms, one short of the
    // limit; the next millisecond reaches 2000 and turns the button back.
    clock->advance(999ms);
    EXPECT_TRUE(view.isCopied());
    clock->advance(1ms);
    EXPECT_FALSE(view.isCopied()) << "back two seconds after the first press";
    EXPECT_EQ(view.copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_EQ(view.copyButton()->symbol(), QStringLiteral("doc.on.doc"));
    // Takes the clock to 4000 ms, past the 3000 at which a wait begun by the second press would
    // have ended.
    clock->advance(2s);
    EXPECT_FALSE(view.isCopied());

    // Choosing another client turns it back at once.
    view.copySnippet();
    ASSERT_TRUE(view.isCopied());
    QTest::keyClick(view.clientPicker(), Qt::Key_Right);
    EXPECT_EQ(view.selectedClient(), QStringLiteral("cursor"));
    EXPECT_FALSE(view.isCopied());
    // Lets the wait of the abandoned copy run out, so the next copy starts with nothing pending.
    clock->advance(2s);

    // Closing the tab mid-wait leaves the wait nothing to touch.
    view.copySnippet();
    // From here on view refers to a destroyed tab, so only the clock may be used.
    tab.reset();
    clock->advance(2s);
}

TEST_F(ConnectionsSettingsTabTest, tabReachesEveryControl)
{
    settings->setMcpEnabled(true);
    ConnectionsSettingsTab &view = makeTab();
    // Without an active window focusWidget() would be null, and the key presses below would have
    // no target.
    QApplication::setActiveWindow(&view);
    view.accessToggle()->toggle()->setFocus(Qt::TabFocusReason);
    QList<QWidget *> reached{QApplication::focusWidget()};
    // Each press goes to whichever widget holds focus at that moment. Six presses leave room for
    // other stops or a wrap back to the start, and a widget met twice is listed once.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (!reached.contains(QApplication::focusWidget()))
            reached.append(QApplication::focusWidget());
    }
    EXPECT_TRUE(reached.contains(view.accessToggle()->toggle()));
    EXPECT_TRUE(reached.contains(view.clientPicker()));
    EXPECT_TRUE(reached.contains(view.copyButton()));

    // Space on the focused copy button copies.
    view.copyButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.copyButton(), Qt::Key_Space);
    EXPECT_TRUE(view.isCopied());
}

} // namespace
