#include "StoreFixture.h"

#include "Support/ManualClock.h"
#include "Support/testing/SyncWait.h"

#include <QDeadlineTimer>

using namespace Velmora;
using Store::AppStore;
using Store::Testing::StoreFixture;
using Support::FakeReply;
using Support::FetchPriority;

namespace {

class AppStoreUserFirstTest : public StoreFixture
{
protected:
    // Runs the event loop until `done` holds or a generous deadline passes.
    template<class Condition>
    static bool pumpUntil(Condition done)
    {
        QDeadlineTimer deadline(10'000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    QStringList searchedTerms() const { return server.queryValues(QStringLiteral("/search"), QStringLiteral("term")); }
};

} // namespace

// An automatic refresh of many keywords is background work at the App Store pacer: the add-app
// sheet's search, which a person waits on, is sent at the next pacing slot instead of after the batch.
TEST_F(AppStoreUserFirstTest, TheAddAppSearchGoesOutWithinOnePacingIntervalOfARunningRefresh)
{
    auto pacerClock = std::make_shared<Support::ManualClock>();
    Services::AppStoreClient paced{http, pacerClock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                   std::make_shared<Services::HintsCache>()};
    server.route("GET", QStringLiteral("/search"), FakeReply::json(R"({"resultCount":0,"results":[]})"));
    server.route("GET", QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints"), FakeReply::json("{\"hints\":[]}"));

    Model::TrackedApp *app = addApp(10);
    QList<Model::Keyword *> keywords;
    for (int i = 0; i < 12; ++i)
        keywords.append(addKeyword(app, QStringLiteral("batch phrase %1").arg(i)));
    Store::AppStoreEnvironment env = environment();
    env.appStoreClient = &paced;
    env.measurement = {}; // the application's own measurements, on the paced client
    store = std::make_unique<AppStore>(context(), *settings, appleAds, env);

    auto refresh = store->loadAppleAdsSignals(keywords, Support::FetchContext::forBackground("AppStore.autoRefresh"));
    Services::RateLimiter &pacer = paced.searchPacer();
    ASSERT_TRUE(pumpUntil([&] {
        return pacer.waiting(FetchPriority::user) == 0 && pacer.waiting(FetchPriority::background) > 0;
    }));
    ASSERT_TRUE(pumpUntil([&] { return searchedTerms().size() == 1; }));

    auto addAppSearch = paced.searchAppsMerged(QStringLiteral("calm habit"), QStringLiteral("us"), 50, {});
    pacerClock->advance(Services::AppStoreClient::searchSpacing);
    EXPECT_TRUE(pumpUntil([&] { return searchedTerms().size() == 2; }));
    EXPECT_EQ(searchedTerms().value(1), QStringLiteral("calm habit"));
    // Its iPad half takes the slot after, still ahead of the batch.
    EXPECT_TRUE(pumpUntil([&] { return pacer.waiting(FetchPriority::user) == 1; }));
    pacerClock->advance(Services::AppStoreClient::searchSpacing);
    EXPECT_TRUE(pumpUntil([&] { return searchedTerms().size() == 3; }));
    EXPECT_EQ(searchedTerms().value(2), QStringLiteral("calm habit"));

    // Everything then runs to its end (also when the order above was wrong, so nothing is left waiting).
    QDeadlineTimer deadline(30'000);
    while (!(refresh.isReady() && addAppSearch.isReady()) && !deadline.hasExpired()) {
        pacerClock->advance(Services::AppStoreClient::searchSpacing);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(refresh.isReady() && addAppSearch.isReady());
    EXPECT_TRUE(Support::syncWait(std::move(addAppSearch)).isEmpty());
    Support::syncWait(std::move(refresh));
    EXPECT_EQ(searchedTerms().size(), 14); // twelve phrases and the add-app search for iPhone and iPad
}
