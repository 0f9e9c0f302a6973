/*
 * Runs one sweep from mining to look-ups against a local demo App Store server and compares the
 * ranks it reports with the places in the demo catalog. Neither suggestions nor a subtitle are
 * held beforehand, so the sweep has to mine and fetch them itself. The server must listen before
 * the client is built, because the client takes its endpoints from the server's address.
 */
#include "RankingScanFixture.h"

#include "FakeAppStoreServer.h"

using namespace Velmora;
using namespace Velmora::Research;
using namespace Velmora::Research::Testing;

namespace {

// The whole road against the demo's own App Store server: the app's suggestions mined from the
// invented competitors, its subtitle read from its product page, every candidate kept by the judge
// (as the language-model service does without a provider) and looked up.
class RankingScanDemoTest : public RankingScanFixture
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(demoServer.listen({}, &error)) << error.toStdString();
        demoClient = std::make_unique<Services::AppStoreClient>(
            http, clock, Services::AppStoreEndpoints::allAt(demoServer.baseUrl()), std::make_shared<Services::HintsCache>());
        // Has to be set before the base SetUp, which hands *sweepClient to the stores it builds.
        sweepClient = demoClient.get();
        RankingScanFixture::SetUp();
    }

    // Declared before the client so that it is destroyed after it.
    Demo::FakeAppStoreServer demoServer;
    std::unique_ptr<Services::AppStoreClient> demoClient;
};

} // namespace

TEST_F(RankingScanDemoTest, TheDemoAppIsFoundWhereTheCatalogPlacesIt)
{
    for (const char *phrase : {"habit tracker", "morning routine", "sleep sounds"})
        addKeyword(app, QString::fromLatin1(phrase));
    const auto stages = recordStages();
    scans->startRankingScan(app, false);
    ASSERT_TRUE(waitForSweep());

    EXPECT_EQ(stages->value(0), QStringLiteral("Mining competitor phrases"));
    EXPECT_EQ(stages->value(1), QStringLiteral("Reading the listing"));
    const RankingScanState done = state();
    EXPECT_FALSE(done.failed);
    // Three phrases are tracked, so a higher count shows that other sources added terms.
    EXPECT_GT(done.checked, 3);
    EXPECT_EQ(done.checked, done.total);
    ASSERT_FALSE(done.found.isEmpty());
    EXPECT_FALSE(done.missed.isEmpty());
    EXPECT_LE(done.missed.size(), 15);
    for (const Model::AppKeywordRank &entry : done.found)
        EXPECT_EQ(std::optional<int>(entry.position), catalog().demoPosition(entry.term)) << entry.term.toStdString();
    for (const Model::AppKeywordRank &entry : done.missed)
        EXPECT_FALSE(catalog().demoPosition(entry.term).has_value()) << entry.term.toStdString();
    EXPECT_TRUE(std::any_of(done.found.cbegin(), done.found.cend(),
                            [](const Model::AppKeywordRank &entry) { return entry.term == QLatin1String("habit tracker"); }));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().second.value("rating_bucket"), Model::AnalyticsValue(QStringLiteral("<1k")));

    // The sweep can end while the subtitle is still being fetched, so the fetch must finish before
    // the value is read.
    settle();
    EXPECT_EQ(scans->loadSubtitle(*app), catalog().demoApp().subtitle) << "read from the product page meanwhile";
}
