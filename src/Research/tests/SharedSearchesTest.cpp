#include "Research/CompetitorStore.h"
#include "Research/RankingScanStore.h"
#include "Research/SuggestionStore.h"

#include "Store/tests/StoreFixture.h"
#include "Support/ManualClock.h"

#include <QDeadlineTimer>

#include <functional>
#include <memory>

using namespace Velmora;
using namespace Velmora::Research;
using Store::Testing::StoreFixture;

namespace {

constexpr auto phrase = "health & fitness";

// A search reply of `count` apps, from id 500 on, each with a description.
QByteArray searchReply(int count)
{
    QByteArray results;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            results += ',';
        const QByteArray id = QByteArray::number(500 + i);
        results += "{\"trackId\":" + id + ",\"trackName\":\"Fit Coach " + id
                   + "\",\"description\":\"workout plans and step tracking\",\"userRatingCount\":" + id + "}";
    }
    return "{\"resultCount\":" + QByteArray::number(count) + ",\"results\":[" + results + "]}";
}

// The workspace's keyword measurement, suggestion seeds and competitors as the application wires
// them, on an invented App Store whose requests wait at pacers that move only with the test's clock:
// each search of the phrase answers 60 apps.
class SharedSearchesTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        server.route("GET", QStringLiteral("/search"), Support::FakeReply::json(searchReply(60)));
        server.route("GET", QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints"),
                     Support::FakeReply::text("<plist><dict><key>hints</key><array/></dict></plist>"));
        Store::AppStoreEnvironment env = environment();
        env.appStoreClient = &paced;
        env.hints = {};
        // Nothing pooled: every keyword is measured live, by the store's own measurement.
        env.measurement.pooled = [](QString, qint64, QString) -> QCoro::Task<std::optional<Services::TrackedRanking>> {
            co_return std::nullopt;
        };
        env.measurement.live = {};
        store = std::make_unique<Store::AppStore>(context(), *settings, appleAds, env);
        suggestions = std::make_unique<SuggestionStore>(*store, paced, cacheClient);
        rankingScans = std::make_unique<RankingScanStore>(*store, *suggestions, paced, cacheClient);
        competitors = std::make_unique<CompetitorStore>(*store, *suggestions, *rankingScans, paced);

        app = addListedApp(100);
        keyword = addKeyword(app, QString::fromLatin1(phrase));
        store->setSelectedApp(app);
    }

    void TearDown() override
    {
        competitors.reset();
        rankingScans.reset();
        suggestions.reset();
        store.reset();
    }

    // A listed app whose first listing seed is its genre, the phrase (its suggestions start loading
    // as it is added).
    Model::TrackedApp *addListedApp(qint64 trackId)
    {
        Model::TrackedApp::Data data;
        data.trackId = trackId;
        data.name = QStringLiteral("App %1").arg(trackId);
        data.genre = QStringLiteral("Health & Fitness");
        data.appDescription = QStringLiteral("Workout plans, step tracking and workout reminders.");
        data.sortIndex = int(trackId);
        data.dateAdded = clock->now();
        Model::TrackedApp *added = context().insert(std::make_unique<Model::TrackedApp>(data));
        EXPECT_TRUE(context().save());
        return added;
    }

    // Runs the event loop, moving the pacers' clock a search slot at a time, until `done` holds.
    bool runUntil(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(30'000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!done())
                pacerClock->advance(Services::AppStoreClient::searchSpacing);
        }
        return done();
    }

    // The App Store searches of the phrase received so far, and the limits they asked.
    QStringList limitsOfPhraseSearches() const
    {
        QStringList limits;
        for (const Support::RecordedRequest &request : server.requests()) {
            if (request.path() == QStringLiteral("/search")
                && request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded) == QString::fromLatin1(phrase))
                limits.append(request.query().queryItemValue(QStringLiteral("limit")));
        }
        return limits;
    }

    std::shared_ptr<Support::ManualClock> pacerClock = std::make_shared<Support::ManualClock>();
    Services::AppStoreClient paced{http, pacerClock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                   std::make_shared<Services::HintsCache>()};
    std::unique_ptr<SuggestionStore> suggestions;
    std::unique_ptr<RankingScanStore> rankingScans;
    std::unique_ptr<CompetitorStore> competitors;
    Model::TrackedApp *app = nullptr;
    Model::Keyword *keyword = nullptr;
};

} // namespace

// A tracked phrase that is also a suggestion seed and a competitor term is searched once while
// that search is on its way, however many of them ask; what came back then answers later unforced
// loads for a day, and only a load the person forces asks again.
TEST_F(SharedSearchesTest, OnePhraseMeasuredSeededAndSearchedForCompetitorsGoesOutOnce)
{
    const QStringList terms{QString::fromLatin1(phrase)};
    auto measuring = store->refreshKeywords({keyword});
    auto seeding = suggestions->loadSuggestions(app, false, Support::FetchPriority::user);
    auto tallying = competitors->loadCompetitors(app, terms, false, Support::FetchPriority::user);
    ASSERT_TRUE(runUntil([&] { return measuring.isReady() && seeding.isReady() && tallying.isReady(); }));
    EXPECT_EQ(limitsOfPhraseSearches(), QStringList{QStringLiteral("200")});
    EXPECT_GT(keyword->rankedAppsTotal(), 0) << "the keyword was measured from the shared answer";
    ASSERT_TRUE(competitors->competitors(*app));
    EXPECT_EQ(competitors->competitors(*app)->size(), 50) << "competitors count the first 50 results";
    ASSERT_TRUE(suggestions->suggestions(*app));

    // Another app of the same genre: its seeds and competitors take the page kept today.
    Model::TrackedApp *sibling = addListedApp(101);
    auto siblingSeeds = suggestions->loadSuggestions(sibling, false, Support::FetchPriority::background);
    auto siblingRivals = competitors->loadCompetitors(sibling, terms, false, Support::FetchPriority::background);
    ASSERT_TRUE(runUntil([&] { return siblingSeeds.isReady() && siblingRivals.isReady(); }));
    EXPECT_EQ(limitsOfPhraseSearches().size(), 1);
    ASSERT_TRUE(competitors->competitors(*sibling));
    EXPECT_EQ(competitors->competitors(*sibling)->size(), 50);

    // A forced load asks the App Store again, once for both stores that ask together.
    auto forcedSeeds = suggestions->loadSuggestions(sibling, true, Support::FetchPriority::user);
    auto forcedRivals = competitors->loadCompetitors(sibling, terms, true, Support::FetchPriority::user);
    ASSERT_TRUE(runUntil([&] { return forcedSeeds.isReady() && forcedRivals.isReady(); }));
    EXPECT_EQ(limitsOfPhraseSearches().size(), 2);
}
