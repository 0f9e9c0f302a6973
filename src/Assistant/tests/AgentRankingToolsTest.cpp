// The ranking and chart tools on the real sweep and chart stores: sweeps restored from the derived
// cache, held waiting for their turn, failing and finishing against the fake App Store, and top
// charts read from its feeds, with the sweep's waits on the manual clock.

#include "AgentToolKitFixture.h"

#include "Research/KeywordSuggestion.h"
#include "Research/RankingScanCache.h"
#include "Research/RankingScanStore.h"
#include "Services/ConcurrencyGate.h"
#include "Services/DerivedCache.h"

#include <QUrlQuery>

namespace Velmora::Assistant::Testing {
namespace {

using namespace std::chrono_literals;
using Section = Services::DerivedCache::Section;

// Position 0 means the app was not found for the term and is reported as null, as is a total of
// `std::nullopt`. The popularity given here comes out of the tools as "demand".
Model::AppKeywordRank ranked(const QString &term, int position, int popularity = 40, int difficulty = 30,
                             std::optional<int> total = 120)
{
    return Model::AppKeywordRank{term, position, popularity, difficulty, {}, total};
}

// Adds App Store look-ups and searches to the tool kit fixture, with helpers that plant finished
// sweeps and chart feeds. The handlers read `records` and `searchesFail` when a request arrives,
// so a test may change either at any time after set-up.
class RankingToolsTest : public AgentToolKitFixture
{
protected:
    void SetUp() override
    {
        AgentToolKitFixture::SetUp();
        // Look-ups of several ids at once answer the records known; searches list Habit Loop second.
        server.respond("GET", QStringLiteral("/lookup"), [this](const Support::RecordedRequest &request) {
            QJsonArray results;
            // The ids come as one comma-separated value whose commas may be percent-encoded, so it
            // is fully decoded before the split. Unknown ids are left out of the results rather
            // than answered with an error.
            for (const QString &id : request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).split(u','))
                if (const auto it = records.constFind(id.toLongLong()); it != records.constEnd())
                    results.append(*it);
            return FakeReply::json(QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson());
        });
        server.respond("GET", QStringLiteral("/search"), [this](const Support::RecordedRequest &) {
            if (searchesFail)
                return FakeReply::json("{}", 503);
            // The answer is the same for any term, so a sweep of app 111 that gets answers finds
            // it at position 2.
            const QJsonArray results{appRecord(900, QStringLiteral("Rival")), appRecord(111, QStringLiteral("Habit Loop"))};
            return FakeReply::json(QJsonDocument(QJsonObject{{"resultCount", 2}, {"results", results}}).toJson());
        });
    }

    // A sweep belongs to the store and goes on after the tool call that started it, so it has to
    // end before the fixture is taken down. The wait covers app 111 in the "us" storefront only; a
    // test that sweeps another app needs a wait of its own.
    void TearDown() override
    {
        // No sweep outlives its test.
        waitUntil([&] { return !stores->rankingScans->hasRankingScanTask(sweepKey()); });
        AgentToolKitFixture::TearDown();
    }

    QString sweepKey(qint64 trackId = 111) const { return Research::RankingScanStore::rankingScanKey(trackId, QStringLiteral("us")); }

    // A sweep result of the app kept in the cache now, as a sweep of an earlier run left it.
    void cacheSweep(const QList<Model::AppKeywordRank> &found, const QList<Model::AppKeywordRank> &missed, qint64 trackId = 111)
    {
        // A sweep is kept as two entries, the found terms under the sweep's key and the missed
        // ones under a key derived from it. A second call for the same app replaces both.
        store->derivedCache().setEntry(Section::profiles, sweepKey(trackId), Research::encodeRanks(found));
        store->derivedCache().setEntry(Section::profiles, Research::missedKey(sweepKey(trackId)), Research::encodeRanks(missed));
    }

    // A chart feed of the App Store listing `ids` in order.
    void serveChart(const QString &path, const QList<qint64> &ids)
    {
        // The feed carries nothing but ids, written as strings. Names, prices and ratings in a
        // tool's answer come from `records`, so a test must fill those too.
        QJsonArray entries;
        for (const qint64 id : ids)
            entries.append(QJsonObject{{"id", QJsonObject{{"attributes", QJsonObject{{"im:id", QString::number(id)}}}}}});
        server.route("GET", path, FakeReply::json(QJsonDocument(QJsonObject{{"feed", QJsonObject{{"entry", entries}}}}).toJson()));
    }

    // The chart feeds asked for, in order.
    QStringList chartsRead() const
    {
        // Look-ups and searches go to the same server, and only the feed paths contain "/rss/".
        QStringList paths;
        for (const Support::RecordedRequest &request : server.requests()) {
            if (request.path().contains(QLatin1String("/rss/")))
                paths.append(request.path());
        }
        return paths;
    }

    // Makes searches answer 503 while set. It is read for every search, so a test can let one
    // sweep fail and the next succeed.
    bool searchesFail = false;
};

TEST_F(RankingToolsTest, AnAppNeverSweptIsSentToTheSweepAndARestoredOneListsBothCutToTheLimit)
{
    // Without an "app" argument the tool takes the selected app, here Habit Loop.
    const Outcome never = run(QStringLiteral("get_ranking_for"), {});
    EXPECT_EQ(never.output->json, json(R"({"swept": false, "message": "No ranking sweep has run for Habit Loop yet. Run )"
                                       R"(scan_ranking, which takes several minutes because it probes one term at a time."})"));
    EXPECT_EQ(never.output->detail, QStringLiteral("Not swept yet"));
    EXPECT_FALSE(never.output->widget);

    addKeyword(habitLoop, QStringLiteral("mood log"), QStringLiteral("gb")); // tracked in another storefront
    // With the loop below this makes 17 found terms: these three, then "found 1" at position 3 up
    // to "found 14" at position 16. "odd one" has neither a position nor a total, to show how
    // absent values are reported.
    QList<Model::AppKeywordRank> found{ranked(QStringLiteral("Habit Tracker"), 1), ranked(QStringLiteral("mood log"), 2),
                                       ranked(QStringLiteral("odd one"), 0, 10, 120, std::nullopt)};
    for (int i = 1; i <= 14; ++i)
        found.append(ranked(QStringLiteral("found %1").arg(i), 2 + i));
    // One tracked term and 119 others make 120 gaps, more than the largest limit of 100, so that
    // the cap can be seen.
    QList<Model::AppKeywordRank> missed{ranked(QStringLiteral("streak app"), 0, -1, 30)};
    for (int i = 1; i <= 119; ++i)
        missed.append(ranked(QStringLiteral("gap %1").arg(i), 0));
    cacheSweep(found, missed);

    // The limit is held between 1 and 100 and is 30 when absent. It cuts the two lists separately,
    // so 500 gives 100 gaps but still just the 17 found terms. A numeric text is accepted, 2.9 is
    // truncated to 2, and 1e300 fits no integer and falls back to 30.
    const struct
    {
        const char *arguments;
        int rankingFor;
        int gaps;
    } limits[] = {{"{}", 17, 30}, {R"({"limit": 0})", 1, 1}, {R"({"limit": -5})", 1, 1}, {R"({"limit": 500})", 17, 100},
                  {R"({"limit": "12"})", 12, 12}, {R"({"limit": 1e300})", 17, 30}, {R"({"limit": 2.9})", 2, 2}};
    for (const auto &c : limits) {
        const Outcome outcome = run(QStringLiteral("get_ranking_for"), args(c.arguments));
        EXPECT_EQ(outcome.output->json[QStringLiteral("rankingFor")].toArray().size(), c.rankingFor) << c.arguments;
        EXPECT_EQ(outcome.output->json[QStringLiteral("gaps")].toArray().size(), c.gaps) << c.arguments;
    }

    // The app is named by its id as text here, and by its name further down.
    const Outcome read = run(QStringLiteral("get_ranking_for"), args(R"({"app": "111", "limit": 3})"));
    const AgentJSON &answer = read.output->json;
    EXPECT_EQ(answer[QStringLiteral("app")], AgentJSON("Habit Loop"));
    EXPECT_EQ(answer[QStringLiteral("stillRunning")], AgentJSON(false));
    // This is the length of the found list before the cut to 3; the 120 gaps are not part of it.
    EXPECT_EQ(answer[QStringLiteral("termsProbed")], AgentJSON(17));
    // The key is left out after a sweep that did not fail, rather than being set to false.
    EXPECT_FALSE(answer.contains(QStringLiteral("failed")));
    // "mood log" counts as tracked although its keyword belongs to the "gb" storefront. A demand
    // of 10 against a difficulty of 120 gives an opportunity of 0, not a negative one.
    EXPECT_EQ(answer[QStringLiteral("rankingFor")],
              json(R"([{"term": "Habit Tracker", "position": 1, "demand": 40, "difficulty": 30, "opportunity": 53,
                        "competingApps": 120, "alreadyTracked": true},
                       {"term": "mood log", "position": 2, "demand": 40, "difficulty": 30, "opportunity": 53,
                        "competingApps": 120, "alreadyTracked": true},
                       {"term": "odd one", "position": null, "demand": 10, "difficulty": 120, "opportunity": 0,
                        "competingApps": null, "alreadyTracked": false}])"));
    // A demand of -1 is passed on as it is and makes the opportunity -1 as well, so it cannot be
    // mistaken for a score of 0.
    EXPECT_EQ(answer[QStringLiteral("gaps")].toArray().first(),
              json(R"({"term": "streak app", "position": null, "demand": -1, "difficulty": 30, "opportunity": -1,
                       "competingApps": 120, "alreadyTracked": true})"));
    EXPECT_EQ(read.output->detail, QStringLiteral("17 terms ranked, 120 gaps"));
    // The widget keeps the untracked found terms, at most 12, whatever the limit.
    const auto &table = std::get<AgentTermTable>(*read.output->widget);
    EXPECT_EQ(table.title, QStringLiteral("Habit Loop already ranks for these"));
    EXPECT_EQ(table.appId, 111);
    // Of the 17 found terms two are tracked, which leaves 15. The first 12 are "odd one" and
    // "found 1" to "found 11".
    ASSERT_EQ(table.rows.size(), 12);
    EXPECT_EQ(table.rows.at(0).term, QStringLiteral("odd one"));
    // The note gives the position, so a term without one has no note.
    EXPECT_FALSE(table.rows.at(0).note);
    EXPECT_EQ(table.rows.at(1).term, QStringLiteral("found 1"));
    EXPECT_EQ(table.rows.at(1).note, QStringLiteral("#3"));
    EXPECT_EQ(table.rows.at(1).demand, 40);
    EXPECT_EQ(table.rows.last().term, QStringLiteral("found 11"));

    // One term each way; a restored sweep that found nothing still counts as swept.
    cacheSweep({ranked(QStringLiteral("calm"), 5)}, {ranked(QStringLiteral("rain"), 0)}, 222);
    EXPECT_EQ(run(QStringLiteral("get_ranking_for"), args(R"({"app": "Sleep Well"})")).output->detail,
              QStringLiteral("1 term ranked, 1 gap"));
    cacheSweep({}, {}, 222);
    // The lower-case name still finds Sleep Well.
    const Outcome empty = run(QStringLiteral("get_ranking_for"), args(R"({"app": "sleep well"})"));
    EXPECT_EQ(empty.output->json[QStringLiteral("rankingFor")], AgentJSON(AgentJSON::Array()));
    EXPECT_EQ(empty.output->detail, QStringLiteral("0 terms ranked, 0 gaps"));
    EXPECT_FALSE(empty.output->widget);
    EXPECT_EQ(run(QStringLiteral("get_ranking_for"), args(R"({"app": "Nope"})")).error,
              QStringLiteral("No tracked app called \"Nope\". Tracked apps: Habit Loop, Sleep Well"));
}

TEST_F(RankingToolsTest, ScanningATestAppIsRefusedAndAFinishedSweepAnswersAtOnce)
{
    Model::TrackedApp *lab = store->createTestApp(QStringLiteral("Lab"), QStringLiteral("Utilities"), QString());
    ASSERT_TRUE(lab);
    // Even "force" does not get a test app swept.
    EXPECT_EQ(run(QStringLiteral("scan_ranking"), args(R"({"app": "Lab", "force": true})")).error,
              QStringLiteral("Lab is a test app with a synthetic id, so it appears in no live search and cannot rank for "
                             "anything. Use measure_terms instead."));
    // The refusal comes before the store is asked for anything, so no scan is left behind under
    // the app's key.
    EXPECT_FALSE(stores->rankingScans->rankingScans().contains(stores->rankingScans->rankingScanKey(*lab)));

    // With a finished sweep in the cache and no "force" argument, the tool answers from it and
    // starts nothing.
    cacheSweep({ranked(QStringLiteral("habit app"), 3)}, {});
    const Outcome swept = run(QStringLiteral("scan_ranking"), args(R"({"app": "Habit Loop"})"));
    ASSERT_TRUE(swept.output) << swept.error.toStdString();
    // A single progress line shows that the call did not get as far as reporting checked terms.
    EXPECT_EQ(swept.progress, QStringList{QStringLiteral("Finding candidate terms for Habit Loop\u2026")});
    EXPECT_EQ(swept.output->detail, QStringLiteral("Swept Habit Loop: 1 term ranked, 0 gaps"));
    // Both tools must describe the same sweep with the same JSON; only their details differ.
    EXPECT_EQ(swept.output->json, run(QStringLiteral("get_ranking_for"), args(R"({"app": "Habit Loop"})")).output->json);
    EXPECT_EQ(relayClock->pendingSleepers(), 0);
    EXPECT_TRUE(server.requests().isEmpty()) << "restored, not swept";
}

TEST_F(RankingToolsTest, AStopEndsTheWaitNotTheSweepAndAFailedSweepSaysSo)
{
    // The test holds the sweeps' turn, so the sweep waits, running, with its two tracked terms to check.
    std::optional<Support::GateSlot> turn = Support::syncWait(Services::ConcurrencyGate::rankingSweepGate().acquire());
    const auto waiting = start(QStringLiteral("scan_ranking"), {});
    EXPECT_EQ(waiting->progress, (QStringList{QStringLiteral("Finding candidate terms for Habit Loop\u2026"),
                                              QStringLiteral("Checked 0 of 2 \u00B7 0 found")}));
    // The call polls once a second. At 999 ms there are still two progress lines, and the next
    // millisecond brings the third, although the sweep has not moved.
    relayClock->advance(999ms);
    EXPECT_EQ(waiting->progress.size(), 2);
    relayClock->advance(1ms);
    EXPECT_EQ(waiting->progress.size(), 3);
    const Outcome meanwhile = run(QStringLiteral("get_ranking_for"), {});
    EXPECT_EQ(meanwhile.output->json[QStringLiteral("stillRunning")], AgentJSON(true));
    EXPECT_EQ(meanwhile.output->detail, QStringLiteral("Checked 0 of 2, 0 found so far"));

    // Cancelling ends the call with an output that tells how far the sweep has come, not with an
    // error.
    waiting->cancel.cancel();
    ASSERT_TRUE(waitUntil([&] { return waiting->done; }));
    ASSERT_TRUE(waiting->output) << waiting->error.toStdString();
    EXPECT_EQ(waiting->output->detail, QStringLiteral("Swept Habit Loop: Checked 0 of 2, 0 found so far"));
    // The cancelled call must take its sleeper off the clock, or it would stay there waiting for
    // the next second.
    EXPECT_EQ(relayClock->pendingSleepers(), 0);
    EXPECT_TRUE(stores->rankingScans->hasRankingScanTask(sweepKey())) << "the sweep goes on in the store";

    // Given its turn, the sweep gets no answer from the App Store.
    searchesFail = true;
    turn.reset();
    ASSERT_TRUE(waitUntil([&] { return !stores->rankingScans->hasRankingScanTask(sweepKey()); }));
    const Outcome failed = run(QStringLiteral("get_ranking_for"), {});
    // After a failed sweep the empty lists do not mean that the app ranks for nothing. The flag,
    // the message and the "Incomplete" prefix tell the two cases apart.
    EXPECT_EQ(failed.output->json[QStringLiteral("failed")], AgentJSON(true));
    EXPECT_EQ(failed.output->json[QStringLiteral("message")],
              AgentJSON("The last sweep got no answers from the App Store, so these lists are empty or incomplete. Run "
                        "scan_ranking again later."));
    EXPECT_EQ(failed.output->json[QStringLiteral("stillRunning")], AgentJSON(false));
    EXPECT_EQ(failed.output->detail, QStringLiteral("Incomplete: 0 terms ranked, 0 gaps"));

    // Swept again while the App Store still fails: the flag comes first in the detail.
    const auto failing = start(QStringLiteral("scan_ranking"), args(R"({"force": "true"})"));
    // Time stands still unless the test moves it, so the condition itself advances the clock.
    // Without that the call would sleep through its first poll and `done` would not be set.
    ASSERT_TRUE(waitUntil([&] {
        relayClock->advance(1s);
        return failing->done;
    }));
    EXPECT_EQ(failing->output->detail, QStringLiteral("Incomplete: Swept Habit Loop: 0 terms ranked, 0 gaps"));

    // Swept again while the App Store answers: the call polls each second until the sweep ends.
    searchesFail = false;
    const auto sweeping = start(QStringLiteral("scan_ranking"), args(R"({"force": true})"));
    ASSERT_TRUE(waitUntil([&] {
        relayClock->advance(1s);
        return sweeping->done;
    }));
    ASSERT_TRUE(sweeping->output) << sweeping->error.toStdString();
    // How many polls fit in before the sweep ends depends on timing, so only the two opening lines
    // are certain: the search for candidates and the first count.
    EXPECT_GE(sweeping->progress.size(), 2);
    EXPECT_TRUE(sweeping->progress.at(1).startsWith(QStringLiteral("Checked 0 of "))) << sweeping->progress.at(1).toStdString();
    EXPECT_FALSE(sweeping->output->json.contains(QStringLiteral("failed")));
    const AgentJSON::Array found = sweeping->output->json[QStringLiteral("rankingFor")].toArray();
    ASSERT_FALSE(found.isEmpty());
    // Rival comes first in the search answer, which puts Habit Loop at 2.
    EXPECT_EQ(found.first()[QStringLiteral("position")], AgentJSON(2));
    // The expected text stops at " term", so it matches both the singular and the plural.
    EXPECT_TRUE(sweeping->output->detail.startsWith(QStringLiteral("Swept Habit Loop: ") + QString::number(found.size()) +
                                                    QStringLiteral(" term")))
        << sweeping->output->detail.toStdString();
}

TEST_F(RankingToolsTest, TopAppsReadTheChartTheArgumentsName)
{
    // The second placeholder is the genre segment with its own slash. It stays empty for Overall,
    // which gives "limit=100/json".
    const QString base = QStringLiteral("/us/rss/%1/limit=100%2/json");
    // Case and surrounding spaces in the chart name are ignored, so " PAID " is read as Top Paid.
    // A name that is not recognised, such as "top-paid", or a value that is not a text falls back
    // to Top Free. "fitness" is enough to find Health & Fitness, but "s" and "Gaming" match no
    // category and give Overall.
    const struct
    {
        const char *arguments;
        const char *feed;
        const char *genre;
        const char *chart;
        const char *category;
    } cases[] = {
        {"{}", "topfreeapplications", "", "Top Free", "Overall"},
        {R"({"chart": "TopGrossing", "category": "fitness"})", "topgrossingapplications", "/genre=6013", "Top Grossing",
         "Health & Fitness"},
        {R"({"chart": "top-paid", "category": "s"})", "topfreeapplications", "", "Top Free", "Overall"},
        {R"({"chart": " PAID ", "category": "Gaming"})", "toppaidapplications", "", "Top Paid", "Overall"},
        {R"({"chart": "grossing", "category": "Overall"})", "topgrossingapplications", "", "Top Grossing", "Overall"},
        {R"({"chart": ["paid"], "category": "GAMES"})", "topfreeapplications", "/genre=6014", "Top Free", "Games"},
    };
    for (const auto &c : cases) {
        // The requests pile up over the cases, so they are cleared to let `chartsRead` show this
        // case's feed alone.
        server.clearRequests();
        const Outcome outcome = run(QStringLiteral("get_top_apps"), args(c.arguments));
        ASSERT_TRUE(outcome.output) << c.arguments << outcome.error.toStdString();
        const QString title = QString::fromLatin1(c.chart);
        const QString label = QString::fromUtf8(c.category);
        EXPECT_EQ(chartsRead(), QStringList{base.arg(QString::fromLatin1(c.feed), QString::fromLatin1(c.genre))}) << c.arguments;
        EXPECT_EQ(outcome.progress, QStringList{QStringLiteral("Reading the ") + title + QStringLiteral(" chart in ") + label +
                                                QStringLiteral("\u2026")})
            << c.arguments;
        // The feed is not served: an empty chart, no widget.
        EXPECT_EQ(outcome.output->json, AgentJSON::object({{QStringLiteral("chart"), title},
                                                           {QStringLiteral("category"), label},
                                                           {QStringLiteral("apps"), AgentJSON(AgentJSON::Array())}}))
            << c.arguments;
        EXPECT_EQ(outcome.output->detail, title + QStringLiteral(" in ") + label) << c.arguments;
        EXPECT_FALSE(outcome.output->widget) << c.arguments;
    }
}

TEST_F(RankingToolsTest, TopAppsListTheChartInRankOrderCutToTheLimit)
{
    QList<qint64> ids;
    // Thirty apps are more than the default limit of 25 and fewer than the 500 asked for below, so
    // both the default and the end of the chart can be seen.
    for (qint64 id = 901; id <= 930; ++id) {
        ids.append(id);
        records.insert(id, appRecord(id, QStringLiteral("Chart %1").arg(id)));
    }
    // The JSON rounds this rating to 4.7, while the widget's row keeps 4.66.
    records[901].insert("averageUserRating", 4.66);
    records[901].insert("releaseDate", "2026-02-19T12:00:00Z"); // ten days before the store's now
    records[901].insert("formattedPrice", "$2.99");
    serveChart(QStringLiteral("/us/rss/topfreeapplications/limit=100/json"), ids);

    // As with the rankings, a limit below 1 becomes 1 and a numeric text is accepted, but here the
    // default is 25. Asking for 500 returns the whole chart of 30.
    const struct
    {
        const char *arguments;
        int apps;
    } limits[] = {{"{}", 25}, {R"({"limit": 0})", 1}, {R"({"limit": -5})", 1}, {R"({"limit": 500})", 30}, {R"({"limit": "3"})", 3}};
    for (const auto &c : limits)
        EXPECT_EQ(run(QStringLiteral("get_top_apps"), args(c.arguments)).output->json[QStringLiteral("apps")].toArray().size(), c.apps)
            << c.arguments;

    const Outcome top = run(QStringLiteral("get_top_apps"), args(R"({"limit": 2})"));
    // App 901 has 420 ratings in ten days, which makes 42 a day. The test sets no release date for
    // 902, and its rate is null rather than 0.
    EXPECT_EQ(top.output->json[QStringLiteral("apps")],
              json(R"([{"rank": 1, "appId": 901, "name": "Chart 901", "developer": "Maker 901", "price": "$2.99", "rating": 4.7,
                        "ratingCount": 420, "ratingsPerDaySinceLaunch": 42},
                       {"rank": 2, "appId": 902, "name": "Chart 902", "developer": "Maker 902", "price": "Free", "rating": 4.5,
                        "ratingCount": 420, "ratingsPerDaySinceLaunch": null}])"));
    const auto &table = std::get<AgentAppTable>(*top.output->widget);
    EXPECT_EQ(table.title, QStringLiteral("Top Free \u00B7 Overall"));
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.rows.at(0).subtitle, QStringLiteral("#1 \u00B7 Maker 901"));
    EXPECT_EQ(table.rows.at(0).rating, 4.66);
    EXPECT_EQ(table.rows.at(0).iconURL, QStringLiteral("https://is1.mzstatic.com/901.png"));
    EXPECT_EQ(table.rows.at(1).ratingCount, 420);
    EXPECT_FALSE(table.rows.at(1).estMonthlyRevenue);
}

TEST_F(RankingToolsTest, ChartKeywordsListEveryPhraseAndShowTheFirstTwenty)
{
    QJsonArray phrases;
    // The count falls by one with each phrase, so phrase 3 has 30 - 3 = 27 apps. That one is named
    // "streak app", a tracked term, to show the mark.
    for (int i = 0; i < 25; ++i)
        phrases.append(Research::KeywordSuggestion{i == 3 ? QStringLiteral("streak app") : QStringLiteral("phrase %1").arg(i), 30 - i, false}.toJson());
    // The phrases are read from the cache under storefront, feed name and genre. The key must be
    // exactly what "Fitness" and "free" resolve to below, or the tool would not find this entry.
    store->derivedCache().setEntry(Section::trending, QStringLiteral("trendkw|us|topfreeapplications|6013"), phrases);

    const Outcome fitness = run(QStringLiteral("get_chart_keywords"), args(R"({"category": "Fitness", "chart": "free"})"));
    ASSERT_TRUE(fitness.output) << fitness.error.toStdString();
    EXPECT_EQ(fitness.progress, QStringList{QStringLiteral("Reading the Top Free chart in Health & Fitness\u2026")});
    EXPECT_EQ(fitness.output->detail, QStringLiteral("25 terms from Top Free, Health & Fitness"));
    const AgentJSON &answer = fitness.output->json;
    EXPECT_EQ(answer[QStringLiteral("chart")], AgentJSON("Top Free"));
    EXPECT_EQ(answer[QStringLiteral("category")], AgentJSON("Health & Fitness"));
    const AgentJSON::Array &terms = answer[QStringLiteral("terms")].toArray();
    // The JSON carries all 25 phrases, whereas the widget further down stops at 20.
    ASSERT_EQ(terms.size(), 25);
    EXPECT_EQ(terms.at(0), json(R"({"term": "phrase 0", "chartingAppsUsingIt": 30, "alreadyTracked": false})"));
    EXPECT_EQ(terms.at(3), json(R"({"term": "streak app", "chartingAppsUsingIt": 27, "alreadyTracked": true})"));
    const auto &table = std::get<AgentTermTable>(*fitness.output->widget);
    EXPECT_EQ(table.title, QStringLiteral("Top Free \u00B7 Health & Fitness"));
    EXPECT_EQ(table.appId, 111);
    ASSERT_EQ(table.rows.size(), 20);
    EXPECT_EQ(table.rows.at(3).note, QStringLiteral("27 charting apps use it"));
    EXPECT_TRUE(table.rows.at(3).alreadyTracked);
    // The chart tells how many apps use a phrase but gives no demand for it, so that field stays
    // unset.
    EXPECT_FALSE(table.rows.at(3).demand);

    // With no app selected nothing is marked tracked; a chart that cannot be read gives no phrases.
    store->setSelectedApp(nullptr);
    // The chart is left out and defaults to Top Free, so this call finds the same cached entry.
    // "streak app" is still a keyword of Habit Loop, but there is no selected app to compare it
    // with.
    const Outcome unselected = run(QStringLiteral("get_chart_keywords"), args(R"({"category": "fitness"})"));
    EXPECT_EQ(unselected.output->json[QStringLiteral("terms")].toArray().at(3)[QStringLiteral("alreadyTracked")], AgentJSON(false));
    EXPECT_FALSE(std::get<AgentTermTable>(*unselected.output->widget).appId);
    // "toppaid" is recognised and "s" falls back to Overall. Nothing is cached or served for that
    // chart, and the call still gives an output with an empty list rather than an error.
    const Outcome unread = run(QStringLiteral("get_chart_keywords"), args(R"({"chart": "toppaid", "category": "s"})"));
    EXPECT_EQ(unread.output->json[QStringLiteral("terms")], AgentJSON(AgentJSON::Array()));
    EXPECT_EQ(unread.output->detail, QStringLiteral("0 terms from Top Paid, Overall"));
    EXPECT_FALSE(unread.output->widget);
}

} // namespace
} // namespace Velmora::Assistant::Testing
