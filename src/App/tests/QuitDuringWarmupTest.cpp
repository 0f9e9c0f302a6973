#include "FakeStoreAppFixture.h"

#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Research/SuggestionStore.h"
#include "Store/AppStore.h"
#include "Support/testing/JumpingClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace Velmora;
using App::VelmoraApp;
using namespace std::chrono_literals;

namespace {

// The application on an App Store that takes every search and answers none while the test runs,
// on a clock that skips the warm-up's pause and the pacers' waits.
class QuitDuringWarmupTest : public App::Testing::FakeStoreAppFixture<Support::JumpingClock>
{
protected:
    QuitDuringWarmupTest()
    {
        Support::FakeReply held = Support::FakeReply::json(R"({"resultCount":0,"results":[]})");
        held.delay = 10min;
        server.route("GET", QStringLiteral("/search"), held);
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
    data.name = QStringLiteral("Calm Habits");
    Model::TrackedApp *tracked = selectTestApp(*app, data);
    ASSERT_TRUE(runUntil([this] { return server.requestCount("GET", QStringLiteral("/search")) > 0; }))
        << "the warm-up's suggestion mining searches the App Store";
    ASSERT_TRUE(app->workspace().suggestions.isLoadingSuggestions(*tracked));

    // Whatever the teardown left waiting runs here.
    quit(app);
}

} // namespace
