#include "StoreFixture.h"

#include "Services/RequestLog.h"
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
    // The store goes before the client it was given.
    ~AppStoreUserFirstTest() override { store.reset(); }

    // A store on a client whose pacers wait on pacerClock; with `ownMeasurements` it measures
    // keywords as the application does, on that client, rather than by script.
    void makePacedStore(bool ownMeasurements)
    {
        Store::AppStoreEnvironment env = environment();
        env.appStoreClient = &paced;
        if (ownMeasurements)
            env.measurement = {};
        store = std::make_unique<AppStore>(context(), *settings, appleAds, env);
    }

    // Moves the pacer clock on by `step` and runs the event loop until `done` holds or a generous
    // deadline passes.
    template<class Condition>
    bool stepUntil(Condition done, std::chrono::milliseconds step)
    {
        QDeadlineTimer deadline(30'000);
        while (!done() && !deadline.hasExpired()) {
            pacerClock->advance(step);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return done();
    }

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

    std::shared_ptr<Support::ManualClock> pacerClock = std::make_shared<Support::ManualClock>();
    Services::AppStoreClient paced{http, pacerClock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                   std::make_shared<Services::HintsCache>()};
};

} // namespace

// An automatic refresh of many keywords is background work at the App Store pacer: the add-app
// sheet's search, which a person waits on, is sent at the next pacing slot instead of after the batch.
TEST_F(AppStoreUserFirstTest, TheAddAppSearchGoesOutWithinOnePacingIntervalOfARunningRefresh)
{
    server.route("GET", QStringLiteral("/search"), FakeReply::json(R"({"resultCount":0,"results":[]})"));
    server.route("GET", QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints"), FakeReply::json("{\"hints\":[]}"));

    Model::TrackedApp *app = addApp(10);
    QList<Model::Keyword *> keywords;
    for (int i = 0; i < 12; ++i)
        keywords.append(addKeyword(app, QStringLiteral("batch phrase %1").arg(i)));
    makePacedStore(true); // the application's own measurements, on the paced client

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
    ASSERT_TRUE(stepUntil([&] { return refresh.isReady() && addAppSearch.isReady(); },
                          Services::AppStoreClient::searchSpacing));
    EXPECT_TRUE(Support::syncWait(std::move(addAppSearch)).isEmpty());
    Support::syncWait(std::move(refresh));
    EXPECT_EQ(searchedTerms().size(), 14); // twelve phrases and the add-app search for iPhone and iPad
}

// A person's refresh of keywords an automatic refresh is measuring takes them over: each keyword is
// searched once and saved once, and from the click on its requests go at user priority.
TEST_F(AppStoreUserFirstTest, APersonsRefreshTakesOverTheKeywordsAnAutomaticOneHasNotSaved)
{
    server.route("GET", QStringLiteral("/search"), FakeReply::json(R"({"resultCount":0,"results":[]})"));
    server.route("GET", QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints"), FakeReply::json("{\"hints\":[]}"));

    Model::TrackedApp *app = addApp(10);
    QList<Model::Keyword *> keywords;
    for (int i = 0; i < 6; ++i)
        keywords.append(addKeyword(app, QStringLiteral("phrase %1").arg(i)));
    makePacedStore(true);

    auto automatic = store->loadAppleAdsSignals(keywords, Support::FetchContext::forBackground("AppStore.autoRefresh"));
    ASSERT_TRUE(pumpUntil([&] { return searchedTerms().size() == 1; }));
    pacerClock->advance(Services::AppStoreClient::searchSpacing);
    ASSERT_TRUE(pumpUntil([&] { return searchedTerms().size() == 2; }));

    // The click, while the first keyword's hints and the second one's search are on their way.
    QStringList sentSinceTheClick;
    Services::RequestLog::setSink([&sentSinceTheClick](const QString &line) {
        if (line.contains(QLatin1String(" sent ")))
            sentSinceTheClick.append(line);
    });
    auto clicked = store->refreshKeywords(keywords);
    ASSERT_TRUE(stepUntil([&] { return automatic.isReady() && clicked.isReady(); }, std::chrono::milliseconds(400)));
    Support::syncWait(std::move(automatic));
    Support::syncWait(std::move(clicked));
    Services::RequestLog::setSink({});

    QStringList searched = searchedTerms();
    searched.sort();
    EXPECT_EQ(searched, (QStringList{"phrase 0", "phrase 1", "phrase 2", "phrase 3", "phrase 4", "phrase 5"}));
    for (const Model::Keyword *keyword : std::as_const(keywords))
        EXPECT_EQ(keyword->snapshots().size(), 1) << keyword->text().toStdString();
    EXPECT_TRUE(store->refreshingKeywordIDs().isEmpty());
    ASSERT_FALSE(sentSinceTheClick.isEmpty());
    for (const QString &line : std::as_const(sentSinceTheClick))
        EXPECT_FALSE(line.contains(QLatin1String(" background "))) << line.toStdString();
}

// A person's search for a term that background work has waiting at the pacer shares that request and
// lifts it to user priority: it goes in the next slot, ahead of other background searches, and once.
TEST_F(AppStoreUserFirstTest, APersonsSearchSharesAWaitingBackgroundSearchAndLiftsIt)
{
    server.route("GET", QStringLiteral("/search"), FakeReply::json(R"({"resultCount":0,"results":[]})"));
    makePacedStore(false);

    const auto background = Support::FetchContext::forBackground("MonetizationStore.compute");
    auto first = store->searchPage(QStringLiteral("first"), QStringLiteral("us"), background); // at once
    auto other = store->searchPage(QStringLiteral("other"), QStringLiteral("us"), background);
    auto waiting = store->searchPage(QStringLiteral("shared"), QStringLiteral("us"), background);
    ASSERT_TRUE(pumpUntil([&] { return searchedTerms().size() == 1; }));
    auto person = store->searchPage(QStringLiteral("shared"), QStringLiteral("us"),
                                    Support::FetchContext::forUser("SearchView.search"));

    ASSERT_TRUE(stepUntil([&] { return first.isReady() && other.isReady() && waiting.isReady() && person.isReady(); },
                          Services::AppStoreClient::searchSpacing));
    EXPECT_EQ(searchedTerms(), (QStringList{"first", "shared", "other"}));
    EXPECT_TRUE(Support::syncWait(std::move(person)).has_value());
    EXPECT_TRUE(Support::syncWait(std::move(waiting)).has_value());
}

// An asker that shared a search whose first asker then went away asks for itself, and keeps and
// publishes the page its own request brought, as the first asker would have.
TEST_F(AppStoreUserFirstTest, AnAskerLeftAloneByTheFirstAskerKeepsThePageItAskedFor)
{
    server.route("GET", QStringLiteral("/search"), FakeReply::json(R"({"resultCount":1,"results":[{"trackId":5,"trackName":"Five"}]})"));
    makePacedStore(false);

    auto busy = store->searchPage(QStringLiteral("busy"), QStringLiteral("us"), {}); // takes the slot
    Support::CancelSource leaving;
    auto firstAsker = store->searchPage(QStringLiteral("calm"), QStringLiteral("us"),
                                        Support::FetchContext::forUser("ResearchView.load", leaving.token()));
    auto staying = store->searchPage(QStringLiteral("calm"), QStringLiteral("us"), Support::FetchContext::forUser("Other"));
    leaving.cancel();
    ASSERT_TRUE(stepUntil([&] { return busy.isReady() && firstAsker.isReady() && staying.isReady(); },
                          Services::AppStoreClient::searchSpacing));
    const std::optional<Services::RankedPage> page = Support::syncWait(std::move(staying));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->total, 1);
    EXPECT_EQ(searchedTerms(), (QStringList{"busy", "calm"}));

    // The page is kept: asking again makes no request.
    auto again = store->searchPage(QStringLiteral("calm"), QStringLiteral("us"), {});
    ASSERT_TRUE(pumpUntil([&] { return again.isReady(); }));
    EXPECT_EQ(Support::syncWait(std::move(again))->total, 1);
    EXPECT_EQ(searchedTerms(), (QStringList{"busy", "calm"}));
}

// While a person's refresh runs, background hint requests wait for it to end: the refresh asks its
// next hint a moment after the last one is answered, and a background request let through in
// between would take that slot.
TEST_F(AppStoreUserFirstTest, BackgroundHintRequestsWaitForAPersonsRefreshToEnd)
{
    const QString hintsPath = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");
    server.route("GET", QStringLiteral("/search"), FakeReply::json(R"({"resultCount":0,"results":[]})"));
    server.route("GET", hintsPath, FakeReply::json("{\"hints\":[]}"));
    Model::TrackedApp *app = addApp(10);
    QList<Model::Keyword *> keywords;
    for (const char *text : {"calm focus", "deep sleep", "quiet mind"})
        keywords.append(addKeyword(app, QLatin1String(text)));
    makePacedStore(true);

    auto refresh = store->refreshKeywords(keywords);
    ASSERT_TRUE(pumpUntil([&] { return searchedTerms().size() == 1; }));
    auto related = paced.searchHints(QStringLiteral("unrelated"), 143441,
                                     Support::FetchContext::forBackground("SuggestionStore.relatedSearches"));
    ASSERT_TRUE(stepUntil([&] { return refresh.isReady() && related.isReady(); }, std::chrono::milliseconds(400)));
    Support::syncWait(std::move(refresh));
    Support::syncWait(std::move(related));

    const QStringList asked = server.queryValues(hintsPath, QStringLiteral("term"));
    ASSERT_GT(asked.size(), 3);
    EXPECT_EQ(asked.indexOf(QStringLiteral("unrelated")), asked.size() - 1) << asked.join(QLatin1Char(',')).toStdString();
}
