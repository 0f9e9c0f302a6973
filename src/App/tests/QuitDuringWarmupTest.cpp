#include "App/VelmoraApp.h"
#include "Model/Keychain.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Research/SuggestionStore.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Support/HttpClient.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/JumpingClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace Velmora;
using App::VelmoraApp;
using namespace std::chrono_literals;

namespace {

// The application on an App Store that takes every search and answers none while the test runs,
// on a clock that skips the warm-up's pause and the pacers' waits.
class QuitDuringWarmupTest : public ::testing::Test
{
protected:
    QuitDuringWarmupTest()
    {
        Support::FakeReply held = Support::FakeReply::json(R"({"resultCount":0,"results":[]})");
        held.delay = 10min;
        server.route("GET", QStringLiteral("/search"), held);
        Model::Keychain::setStore(std::make_shared<Support::InMemorySecretStore>());
    }
    ~QuitDuringWarmupTest() override { Model::Keychain::setStore(nullptr); }

    std::unique_ptr<VelmoraApp> create()
    {
        VelmoraApp::Environment env;
        env.databasePath = dir.filePath(QStringLiteral("workspace.sqlite"));
        env.defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
        env.loginItem = App::LoginItem(dir.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/velmora"));
        env.trayAvailable = false;
        env.storeEnvironment.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        env.storeEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        env.storeEnvironment.appStoreClient = &client;
        env.storeEnvironment.cacheClient = &cache;
        env.storeEnvironment.clock = clock;
        env.asaEnvironment.environmentValue = [](const QString &) { return std::optional<QString>(); };
        env.capture = [](const QString &) {};
        env.migrateSettings = [] {};
        env.quit = [] {};
        env.updates.environmentFeedUrl = QString();
        env.selfInstall.home = dir.filePath(QStringLiteral("home"));
        QString error;
        auto app = VelmoraApp::create(std::move(env), &error);
        EXPECT_TRUE(app) << error.toStdString();
        return app;
    }

    // Runs the event loop until `done` holds or a generous limit passes; whether it held.
    static bool runUntil(const std::function<bool()> &done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        return done();
    }

    QTemporaryDir dir;
    Support::FakeHttpServer server;
    Support::HttpClient http;
    std::shared_ptr<Support::JumpingClock> clock = std::make_shared<Support::JumpingClock>();
    Services::AppStoreClient client{http, clock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                    std::make_shared<Services::HintsCache>()};
    Services::CacheClient cache{Services::CacheClient::Configuration{}, http, clock};
};

// Quitting while the selected app's suggestions are being mined: the suggestion store, among the last
// stores to go, ends its searches on the way out, and the warm-up must not go on from there into the
// competitor store freed before it (a use-after-free the address sanitizer reports).
TEST_F(QuitDuringWarmupTest, quittingWhileTheSelectedAppWarmsUpLeavesNothingToResumeIntoAFreedStore)
{
    auto app = create();
    ASSERT_TRUE(app);
    // A test app warms its suggestions, competitors and trending terms: no listing to look up.
    Model::TrackedApp::Data data;
    data.trackId = -1;
    data.name = QStringLiteral("Calm Habits");
    data.isTest = true;
    data.dateAdded = clock->now();
    Model::ModelContext &context = app->store().modelContext();
    Model::TrackedApp *tracked = context.insert(std::make_unique<Model::TrackedApp>(data));
    ASSERT_TRUE(context.save());

    app->store().setSelectedApp(tracked);
    ASSERT_TRUE(runUntil([this] { return server.requestCount("GET", QStringLiteral("/search")) > 0; }))
        << "the warm-up's suggestion mining searches the App Store";
    ASSERT_TRUE(app->workspace().suggestions.isLoadingSuggestions(*tracked));

    app.reset();
    // Whatever the teardown left waiting would run here.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
