/*
 * Runs the tools that measure, search and load, using a fake web server, scripted measurements and
 * a clock moved by hand. A call made with run is checked once it has ended, while start hands back
 * a running call whose progress, error and output can be watched as it goes. A gate holds one
 * measurement open until it is fired, and moving the clock wakes the relay that reports what is
 * still being measured. The search route reads the fixture's fields on each request, so a test
 * changes the store's behaviour by setting them before its next call.
 */
#include "AgentToolKitFixture.h"

#include <QUrlQuery>

namespace Velmora::Assistant::Testing {
namespace {

using namespace std::chrono_literals;

// The order of the records is the ranking the tools report, so the second record is position 2.
QByteArray searchReply(const QList<QJsonObject> &records)
{
    QJsonArray results;
    for (const QJsonObject &record : records)
        results.append(record);
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

// Builds a feed with odd entries at fixed places: entry 1 has an empty body and entry 2 has no
// date. Ratings go round from 1 to 5: with firstRating 1, entries 0, 1 and 2 get 2, 3 and 4. Days
// run from 20 down to 11 and then start again, so entry 10 has the same date as entry 0.
QByteArray reviewFeed(int count, int firstRating)
{
    QJsonArray entries;
    for (int i = 0; i < count; ++i) {
        QJsonObject entry{{"im:rating", QJsonObject{{"label", QString::number((firstRating + i) % 5 + 1)}}},
                          {"title", QJsonObject{{"label", QStringLiteral("Title %1").arg(i)}}},
                          {"content", QJsonObject{{"label", i == 1 ? QString() : QStringLiteral("Body %1").arg(i)}}}};
        if (i != 2)
            entry.insert("updated", QJsonObject{{"label", QStringLiteral("2026-02-%1T10:00:00-07:00").arg(20 - i % 10, 2, 10, QLatin1Char('0'))}});
        entries.append(entry);
    }
    return QJsonDocument(QJsonObject{{"feed", QJsonObject{{"entry", entries}}}}).toJson();
}

class ResearchToolsTest : public AgentToolKitFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so the search route is added to a server that is ready
        // for it.
        AgentToolKitFixture::SetUp();
        // Every search answers the searched apps with Habit Loop (111) second, unless its term fails.
        server.respond("GET", QStringLiteral("/search"), [this](const Support::RecordedRequest &request) {
            // Fully decoded, so that a term with a space compares equal to the plain text in
            // failingTerms.
            const QString term = request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
            // Recorded before the failure check, so a failed search counts as well. The measuring
            // test relies on this: it expects 12 searches although one of them fails.
            searched.append(term);
            // An asterisk in the set makes every search fail, whatever its term.
            if (failingTerms.contains(term) || failingTerms.contains(QStringLiteral("*")))
                return FakeReply::json("{}", 503);
            // The first result is named after the term, which shows which search an answer came
            // from: "sheep counter" leads to "sheep counter Pro" with id 900.
            QJsonObject first = appRecord(900, term + QStringLiteral(" Pro"));
            first.insert("averageUserRating", 4.25);
            QJsonObject own = appRecord(111, QStringLiteral("Habit Loop"));
            // 4.24 and the 4.25 above lie on either side of a rounding step, so to one decimal
            // they become 4.2 and 4.3.
            own.insert("averageUserRating", 4.24);
            QList<QJsonObject> records{first, own};
            for (int i = 0; i < searchExtra; ++i)
                records.append(appRecord(1000 + i, QStringLiteral("Extra %1").arg(i)));
            return FakeReply::json(searchReply(records));
        });
    }

    // Compares the path alone and exactly, so one page of one app's reviews can be counted.
    int count(const QString &path) const
    {
        int n = 0;
        for (const Support::RecordedRequest &request : server.requests())
            n += request.path() == path ? 1 : 0;
        return n;
    }

    QStringList searched;
    QSet<QString> failingTerms;
    // Results added after the two fixed ones; 40 makes 42 records, more than the search tool
    // returns at its highest limit.
    int searchExtra = 0;
};

TEST_F(ResearchToolsTest, MeasuringTakesTwelveTermsInTurnAndInventsNothingForAFailedSearch)
{
    QStringList terms;
    for (int i = 1; i <= 15; ++i)
        terms.append(QStringLiteral("term %1").arg(i));
    // Of the 17 entries, "x" is dropped as too short, which leaves 16. The first twelve are then
    // "term 1", "habit tracker" and "term 2" to "term 11", so the short term doesn't use up a
    // place.
    terms.insert(1, QStringLiteral("x"));
    terms.insert(2, QStringLiteral("  HABIT Tracker "));
    failingTerms.insert(QStringLiteral("term 3"));
    AgentJSON::Array items;
    for (const QString &term : terms)
        items.append(AgentJSON(term));
    const Outcome outcome = run(QStringLiteral("measure_terms"), AgentJSON::Object{{QStringLiteral("terms"), AgentJSON(items)}});
    ASSERT_TRUE(outcome.output) << outcome.error.toStdString();
    // There is one progress line per term taken, and the failing term has its line too.
    ASSERT_EQ(outcome.progress.size(), 12);
    EXPECT_EQ(outcome.progress.first(), QStringLiteral("Measuring \u201Cterm 1\u201D (1 of 12)\u2026"));
    EXPECT_EQ(outcome.progress.at(1), QStringLiteral("Measuring \u201Chabit tracker\u201D (2 of 12)\u2026"));
    EXPECT_EQ(outcome.progress.last(), QStringLiteral("Measuring \u201Cterm 11\u201D (12 of 12)\u2026"));
    const AgentJSON::Array &rows = outcome.output->json.toArray();
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.at(1)[QStringLiteral("term")], AgentJSON("habit tracker"));
    EXPECT_EQ(rows.at(1)[QStringLiteral("alreadyTracked")], AgentJSON(true));
    // Habit Loop is the second record of each answered search, hence position 2 here and "you rank
    // #2" in the table.
    EXPECT_EQ(rows.at(1)[QStringLiteral("positionIfTracked")], AgentJSON(2));
    EXPECT_TRUE(rows.at(1)[QStringLiteral("difficulty")].isNumber());
    EXPECT_TRUE(rows.at(1).contains(QStringLiteral("demandSource")));
    // The failed term keeps its place in the list and carries an error instead of figures, so the
    // model can't take a zero for a measurement. The detail then counts 11, not 12.
    EXPECT_EQ(rows.at(3), json(R"({"term": "term 3", "error": "Not measured: the live search failed."})"));
    EXPECT_EQ(outcome.output->detail, QStringLiteral("Measured 11 terms"));
    const auto &table = std::get<AgentTermTable>(*outcome.output->widget);
    EXPECT_EQ(table.title, QStringLiteral("Measured against the live store"));
    EXPECT_EQ(table.rows.at(1).note, QStringLiteral("you rank #2"));
    EXPECT_EQ(searched.size(), 12); // one search per term; the cut terms are never searched

    // From here on no search succeeds. When not one term is measured, the call fails as a whole
    // instead of returning a list of failed rows.
    failingTerms.insert(QStringLiteral("*"));
    EXPECT_EQ(run(QStringLiteral("measure_terms"), args(R"({"terms": "new one, new two"})")).error,
              QStringLiteral("Nothing could be measured: the App Store did not answer. Try again later."));
    // One-letter and blank terms are dropped before any search, so this sentence wins even though
    // the store is still failing.
    EXPECT_EQ(run(QStringLiteral("measure_terms"), args(R"({"terms": ["a", " "]})")).error, QStringLiteral("No terms to measure."));
    EXPECT_EQ(run(QStringLiteral("measure_terms"), args(R"({"terms": {"t": "habit"}})")).error, QStringLiteral("No terms to measure."));
}

TEST_F(ResearchToolsTest, RefreshingRelaysWhatIsStillMeasuredAndCountsOnlyWhatWasRecorded)
{
    // The third figure, 44, is the demand expected in the JSON once this keyword has been
    // recorded.
    measurement.live.insert(QStringLiteral("habit tracker"), {Store::Testing::metricsOf(3, 40, 44, 50), {}});
    auto gate = std::make_shared<Support::Wakeup>();
    measurement.gates.insert(QStringLiteral("streak app"), gate); // then fails: no script
    const auto running = start(QStringLiteral("refresh_keywords"), {});
    // One id left means that "habit tracker" is finished and "streak app" is held at its gate.
    // Moving the clock earlier could report another number.
    ASSERT_TRUE(waitUntil([&] { return store->refreshingKeywordIDs().size() == 1; }));
    EXPECT_EQ(running->progress, QStringList{QStringLiteral("Re-measuring 2 keywords against the live store\u2026")});
    // The relay looks once per 700 ms of this clock, so each of the two steps adds one line. No
    // real time has to pass.
    relayClock->advance(700ms);
    relayClock->advance(700ms);
    EXPECT_EQ(running->progress.mid(1), (QStringList{QStringLiteral("1 still measuring\u2026"), QStringLiteral("1 still measuring\u2026")}));
    // Fired only after the progress has been checked, because the call can end as soon as the held
    // keyword is let go.
    gate->fire();
    ASSERT_TRUE(waitUntil([&] { return running->done; }));
    EXPECT_EQ(running->progress.size(), 3); // the last look finds nothing left and says nothing
    ASSERT_TRUE(running->output) << running->error.toStdString();
    EXPECT_EQ(running->output->detail, QStringLiteral("Refreshed 1 of 2 keywords"));
    // The keyword that failed has no row, so the model doesn't take its old figures for fresh
    // ones.
    ASSERT_EQ(running->output->json.toArray().size(), 1);
    EXPECT_EQ(running->output->json.toArray().first()[QStringLiteral("demand")], AgentJSON(44));
    EXPECT_EQ(std::get<AgentKeywordTable>(*running->output->widget).title, QStringLiteral("Just refreshed"));
    // A sleeper left here would mean that the relay outlived the call it reports on.
    EXPECT_EQ(relayClock->pendingSleepers(), 0);

    // Terms match every storefront; nothing measured is an error, not a refresh.
    measurement.live.clear();
    const auto failing = start(QStringLiteral("refresh_keywords"), args(R"({"terms": ["Habit Tracker"]})"));
    ASSERT_TRUE(waitUntil([&] { return failing->done; }));
    // One term gives two keywords, because "habit tracker" is tracked in more than one storefront.
    // The first call named no terms and reached its two through the current storefront.
    EXPECT_EQ(failing->progress.first(), QStringLiteral("Re-measuring 2 keywords against the live store\u2026"));
    EXPECT_EQ(failing->error, QStringLiteral("None of these keywords could be measured, so their figures are unchanged. Try again later."));

    EXPECT_EQ(run(QStringLiteral("refresh_keywords"), args(R"({"terms": ["yoga"]})")).error,
              QStringLiteral("None of those terms are tracked for Habit Loop."));
    // This app has no keywords, so the call fails with its own sentence, different from the one
    // for terms that aren't tracked.
    addApp(333, 2);
    EXPECT_EQ(run(QStringLiteral("refresh_keywords"), args(R"({"app": "333"})")).error,
              QStringLiteral("App 333 has no keywords in US to refresh."));
}

TEST_F(ResearchToolsTest, StoppingTheConversationStopsTheRelayAfterOneLastLook)
{
    auto gate = std::make_shared<Support::Wakeup>();
    // Only this keyword is held. "streak app" finishes at once, which leaves exactly one to
    // report.
    measurement.gates.insert(QStringLiteral("habit tracker"), gate);
    measurement.live.insert(QStringLiteral("habit tracker"), {Store::Testing::metricsOf(3, 40, 44, 50), {}});
    measurement.live.insert(QStringLiteral("streak app"), {Store::Testing::metricsOf(0, 20, 21, 30), {}});
    const auto running = start(QStringLiteral("refresh_keywords"), {});
    ASSERT_TRUE(waitUntil([&] { return store->refreshingKeywordIDs().size() == 1; }));
    relayClock->advance(700ms);
    // The opening line and one look; the cancel below has to add exactly one more.
    ASSERT_EQ(running->progress.size(), 2);
    running->cancel.cancel(); // the cut sleep still looks once
    // Checked without waiting, so the last look has to happen inside cancel itself.
    EXPECT_EQ(running->progress.size(), 3);
    EXPECT_EQ(relayClock->pendingSleepers(), 0);
    // Longer than two relay intervals, so a relay that was still running would add a line here.
    relayClock->advance(2000ms);
    EXPECT_EQ(running->progress.size(), 3);
    gate->fire();
    ASSERT_TRUE(waitUntil([&] { return running->done; }));
    // Cancelling ends the reports but not the measuring: both keywords are still recorded and
    // counted.
    EXPECT_EQ(running->output->detail, QStringLiteral("Refreshed 2 keywords"));
}

TEST_F(ResearchToolsTest, SearchingTheStoreCutsToItsLimitAndSaysWhenTheSearchFailed)
{
    searchExtra = 40;
    const struct
    {
        const char *arguments;
        // There are 42 results to cut. Without a usable limit 15 are kept, 100 is lowered to 30,
        // and 0 and -4 are raised to 1. The huge 1e300 counts as unusable and gives 15, not the
        // maximum.
        int rows;
    } cases[] = {{R"({"query": "habit"})", 15}, {R"({"query": "habit", "limit": 0})", 1}, {R"({"query": "habit", "limit": -4})", 1},
                 {R"({"query": "habit", "limit": 100})", 30}, {R"({"query": "habit", "limit": 1e300})", 15},
                 {R"({"query": "habit", "limit": "3"})", 3}};
    for (const auto &c : cases)
        EXPECT_EQ(run(QStringLiteral("search_apps"), args(c.arguments)).output->json.toArray().size(), c.rows) << c.arguments;
    // The query is trimmed, and the trimmed text is what the detail and the title show.
    const Outcome found = run(QStringLiteral("search_apps"), args(R"({"query": " habit ", "limit": 2})"));
    EXPECT_EQ(found.output->detail, QStringLiteral("2 apps for \u201Chabit\u201D"));
    EXPECT_EQ(found.output->json.toArray().at(0)[QStringLiteral("rating")], AgentJSON(4.3));
    EXPECT_EQ(found.output->json.toArray().at(1),
              json(R"({"position": 2, "appId": 111, "name": "Habit Loop", "developer": "Maker 111", "category": "Productivity",
                  "price": "Free", "rating": 4.2, "ratingCount": 420, "alreadyTracked": true})"));
    const auto &table = std::get<AgentAppTable>(*found.output->widget);
    EXPECT_EQ(table.title, QStringLiteral("Ranking for \u201Chabit\u201D"));
    EXPECT_EQ(table.rows.at(1).subtitle, QStringLiteral("#2 \u00B7 Maker 111"));
    // The table keeps the exact 4.24, while the JSON for the model has 4.2.
    EXPECT_EQ(table.rows.at(1).rating, 4.24);

    const Outcome none = run(QStringLiteral("search_apps"), args(R"({"query": ["habit"]})"));
    // Here a bad query is no failed call: the output is set and the error is inside its JSON. The
    // failed search below is answered in the same way.
    EXPECT_EQ(none.output->json, json(R"({"error": "A \"query\" is required."})"));
    EXPECT_EQ(none.output->detail, QStringLiteral("No query"));
    failingTerms.insert(QStringLiteral("*"));
    const Outcome failed = run(QStringLiteral("search_apps"), args(R"({"query": "habit"})"));
    EXPECT_EQ(failed.output->json, json(R"({"error": "The App Store search failed. Try again in a moment."})"));
    EXPECT_EQ(failed.output->detail, QStringLiteral("Search failed"));
    EXPECT_FALSE(failed.output->widget);
}

TEST_F(ResearchToolsTest, ReviewsAreReadForTheAppTheTextNames)
{
    // App 123 isn't tracked, so its name can come only from this record. App 456 gets no record
    // and is called "App 456" instead.
    records.insert(123, appRecord(123, QStringLiteral("Calm Sheep")));
    for (const qint64 id : {111, 123, 900}) {
        // Page 1 has 20 reviews and pages 2 and 3 have 10 each, so an app has 40 in total. The
        // page number is also the first rating, which makes the ratings on each page start at a
        // different value.
        for (int page = 1; page <= 3; ++page)
            server.route("GET", QStringLiteral("/us/rss/customerreviews/page=%1/id=%2/sortby=mostrecent/json").arg(page).arg(id),
                         FakeReply::json(reviewFeed(page == 1 ? 20 : 10, page)));
    }
    // The number of pages follows from the limit, not from what arrives: 26 asks for the third
    // page although the first two already hold 30. The default gives 25 reviews from two pages,
    // and a limit of 200 gives the 40 that exist. App 456 has no feed, which means an empty list
    // and no error. A name that is neither tracked nor an id is searched first, so its first
    // progress line is different.
    const struct
    {
        const char *arguments;
        const char *name;
        qint64 id;
        int pages;
        int reviews;
        const char *firstProgress;
    } cases[] = {
        {R"({"app": "Habit Loop"})", "Habit Loop", 111, 2, 25, "Reading recent reviews for Habit Loop\u2026"},
        {R"({"app": "+123", "limit": 26})", "Calm Sheep", 123, 3, 26, "Reading recent reviews for Calm Sheep\u2026"},
        {R"({"app": "456", "limit": 0})", "App 456", 456, 2, 0, "Reading recent reviews for App 456\u2026"},
        {R"({"app": "sheep counter", "limit": 200})", "sheep counter Pro", 900, 3, 40,
         "Finding \u201Csheep counter\u201D on the App Store\u2026"},
    };
    for (const auto &c : cases) {
        // Clears the log so that the count of third pages covers this case alone.
        server.clearRequests();
        const Outcome outcome = run(QStringLiteral("read_reviews"), args(c.arguments));
        ASSERT_TRUE(outcome.output) << c.arguments << outcome.error.toStdString();
        EXPECT_EQ(outcome.progress.first(), QString::fromUtf8(c.firstProgress)) << c.arguments;
        EXPECT_EQ(outcome.output->json[QStringLiteral("app")], AgentJSON(QString::fromUtf8(c.name))) << c.arguments;
        EXPECT_EQ(outcome.output->json[QStringLiteral("appId")], AgentJSON(c.id)) << c.arguments;
        EXPECT_EQ(outcome.output->json[QStringLiteral("reviews")].toArray().size(), std::min(c.reviews, 60)) << c.arguments;
        const QString third = QStringLiteral("/us/rss/customerreviews/page=3/id=%1/sortby=mostrecent/json").arg(c.id);
        EXPECT_EQ(count(third), c.pages == 3 ? 1 : 0) << c.arguments;
    }
    const Outcome read = run(QStringLiteral("read_reviews"), args(R"({"app": "Habit Loop", "limit": 3})"));
    EXPECT_EQ(read.output->detail, QStringLiteral("3 reviews for Habit Loop"));
    const AgentJSON::Array &reviews = read.output->json[QStringLiteral("reviews")].toArray();
    // The feed's time of 10:00 at seven hours behind UTC becomes 17:00Z. The rating is (1 + 0) % 5
    // + 1 = 2.
    EXPECT_EQ(reviews.at(0), json(R"({"date": "2026-02-20T17:00:00Z", "rating": 2, "title": "Title 0", "text": "Body 0"})"));
    EXPECT_EQ(reviews.at(2)[QStringLiteral("date")], AgentJSON("")); // a review without a date
    const auto &cells = std::get<QList<AgentReviewCell>>(*read.output->widget);
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells.at(1).text, QStringLiteral("Title 1")); // no body: the title
    // Entry 0 has 2 stars and is a complaint; entry 2 has 4 stars and is not.
    EXPECT_TRUE(cells.at(0).isComplaint);
    EXPECT_FALSE(cells.at(2).isComplaint);
    const Outcome many = run(QStringLiteral("read_reviews"), args(R"({"app": "Habit Loop", "limit": 60})"));
    // The widget stops at twelve reviews, however many the JSON holds.
    EXPECT_EQ(std::get<QList<AgentReviewCell>>(*many.output->widget).size(), 12);

    // Habit Loop is selected here, yet it isn't used: this tool needs the app to be named, unlike
    // the lookups that fall back to the selection.
    EXPECT_EQ(run(QStringLiteral("read_reviews"), {}).error,
              QStringLiteral("An \"app\" is required: a tracked name, a store name, or an id."));
    failingTerms.insert(QStringLiteral("*"));
    EXPECT_EQ(run(QStringLiteral("read_reviews"), args(R"({"app": "Nowhere"})")).error,
              QStringLiteral("Could not find an App Store app called \"Nowhere\"."));
}

TEST_F(ResearchToolsTest, DiscoveryToolsAnswerAsTheirReadToolsAfterTheirLoad)
{
    caches.mined = QList<MCP::MCPWorkspaceCaches::Suggestion>{{QStringLiteral("habit app"), 1, false}};
    // The text "no" is accepted for force and doesn't make the call fail.
    const Outcome mined = run(QStringLiteral("find_suggestions"), args(R"({"force": "no"})"));
    ASSERT_TRUE(mined.output) << mined.error.toStdString();
    EXPECT_EQ(mined.progress.first(),
              QStringLiteral("Reading Habit Loop's listing and validating phrases against live demand\u2026"));
    EXPECT_EQ(mined.output->detail, QStringLiteral("1 suggestion for Habit Loop"));

    const Outcome swept = run(QStringLiteral("find_competitors"), {});
    EXPECT_EQ(swept.progress.first(), QStringLiteral("Searching Habit Loop's tracked terms and collecting who ranks\u2026"));
    // Both tools must give the same JSON, so the model can read a sweep again later without
    // running it twice.
    EXPECT_EQ(swept.output->json, run(QStringLiteral("get_competitors"), {}).output->json);

    const auto built = start(QStringLiteral("build_space"), args(R"({"app": "Sleep Well"})"));
    // The build sleeps on the hand-moved clock, so the wait has to advance it on each try. This is
    // also why the call is started and not simply run.
    ASSERT_TRUE(waitUntil([&] {
        relayClock->advance(700ms);
        return built->done;
    }));
    ASSERT_TRUE(built->output) << built->error.toStdString();
    EXPECT_EQ(built->progress.first(), QStringLiteral("Discovering everything that does the same job as Sleep Well\u2026"));
    // The cache fake still has no space after the load, so the tool gives the same answer as
    // get_space would.
    EXPECT_EQ(built->output->detail, QStringLiteral("Not aggregated yet"));
    EXPECT_EQ(relayClock->pendingSleepers(), 0);

    const Outcome rising = run(QStringLiteral("find_trending"), args(R"({"app": "Sleep Well", "force": 0})"));
    ASSERT_TRUE(rising.output) << rising.error.toStdString();
    EXPECT_EQ(rising.progress.first(), QStringLiteral("Measuring demand for terms rising around Sleep Well\u2026"));
    EXPECT_EQ(rising.output->detail, run(QStringLiteral("get_trending"), args(R"({"app": "Sleep Well"})")).output->detail);

    // Comes last, because the calls above that name no app need the selection.
    store->setSelectedApp(nullptr);
    const Outcome unresolved = run(QStringLiteral("build_space"), {});
    EXPECT_EQ(unresolved.error, QStringLiteral("Which app? Tracked apps: Habit Loop, Sleep Well"));
    // The app is resolved before any work is announced, so a failed lookup leaves no progress line
    // behind.
    EXPECT_TRUE(unresolved.progress.isEmpty());
}

} // namespace
} // namespace Velmora::Assistant::Testing
