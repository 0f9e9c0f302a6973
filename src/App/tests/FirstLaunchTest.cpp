/*
 * Starts the complete application once in an empty temporary home and checks the order in which
 * its parts are built and then started. The environment variables are set first, because the
 * default paths are worked out from them. Creating the application fills one list of traced steps,
 * and opening the workspace window fills a second. The keychain is replaced by a store in memory
 * and must stay in place until the application is gone.
 */
#include "App/VelmoraApp.h"
#include "App/WorkspaceParts.h"
#include "App/WorkspaceWindow.h"
#include "MCP/MCPBridge.h"
#include "Model/Keychain.h"
#include "Model/ModelContainer.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Views/Shell/ContentView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmora;

// The program as a new user first starts it: an empty home folder, nothing but what the program
// takes by default. Its own test program, so that no earlier test has read settings elsewhere.
TEST(FirstLaunchTest, aFreshHomeBuildsEverythingInOrderAndOffersTheGuidedSetup)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    // An inherited XDG variable would take precedence over HOME and lead the default paths out of
    // the temporary home.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "VELMORA_UPDATE_FEED_URL"})
        qunsetenv(name);
    const QString runtime = QDir(home.path()).filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // The XDG rules ask for a runtime folder open to its owner alone, and Qt checks for that.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // In test mode QStandardPaths answers with separate test folders instead of the ones under
    // HOME.
    QStandardPaths::setTestModeEnabled(false);
    Model::Keychain::setStore(std::make_shared<Support::InMemorySecretStore>());

    // The trace callback keeps a reference to this list, so it is declared before the application
    // and outlives it.
    QStringList steps;
    App::VelmoraApp::Environment environment;
    environment.trayAvailable = false;
    environment.capture = [](const QString &) {};
    environment.storeEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
    environment.trace = [&steps](const QString &step) { steps.append(step); };
    environment.quit = [] {};
    environment.configureParts = &App::WorkspaceParts::configure;
    QString error;
    std::unique_ptr<App::VelmoraApp> app = App::VelmoraApp::create(std::move(environment), &error);
    ASSERT_TRUE(app) << error.toStdString();
    EXPECT_EQ(steps, (QStringList{"appDelegate", "updater", "menuBar", "container", "settings", "asa", "campaignStore",
                                  "store", "mcp", "assistant"}));
    EXPECT_TRUE(Model::ModelContainer::defaultPath().startsWith(home.path() + QLatin1Char('/')))
        << Model::ModelContainer::defaultPath().toStdString();
    EXPECT_TRUE(QFile::exists(Model::ModelContainer::defaultPath()))
        << "the workspace lives in the new home";

    // Emptied so that the next comparison holds the steps of opening the window and none from
    // creation.
    steps.clear();
    app->openWorkspaceWindow();
    EXPECT_EQ(steps, (QStringList{"selfInstall", "applyAppearance", "menuBar.apply", "windowOpen", "app_opened",
                                  "migrateSettings", "updater.start", "mcp.start"}));
    // Nothing has been set up: the guided setup is the first thing offered, not the tour.
    ASSERT_NE(app->window(), nullptr);
    EXPECT_TRUE(app->window()->content()->showingGuidedSetup());
    EXPECT_FALSE(app->window()->content()->showingTutorial());
    EXPECT_TRUE(app->mcp().isRunning()) << "agents are allowed by default";
    EXPECT_TRUE(app->updater().isStarted());
    EXPECT_TRUE(app->updater().feedUrl().isEmpty()) << "no update feed is built in";

    app->quit();
    app.reset();
    // The keychain store is shared by the whole process, so it is taken away after the
    // application's teardown.
    Model::Keychain::setStore(nullptr);
}
