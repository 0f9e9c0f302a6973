/*
 * Measures a keyword with the real App Store client against a local fake server that plays both
 * the search and the autocomplete endpoint. Each test scripts the server's replies, runs
 * measureTerm to its end, then checks the figures or the error and often the requests the server
 * recorded. The order of the scripted hint replies matters, because they are handed out in the
 * order in which the measurement asks. The later tests cover failures and cancellation, which must
 * surface as exceptions and not as figures worked out from incomplete data.
 */
#include "Services/KeywordMeasurement.h"

#include "MeasurementFixtures.h"

#include "Services/AppStoreClient.h"
#include "Services/CompetitionFormulas.h"
#include "Services/iTunesError.h"
#include "Support/CancelToken.h"
#include "Support/HttpClient.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/SyncWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Velmora;
using Model::DemandSource;
using Services::TrackedRanking;
using Services::Testing::resultList;
using Services::KeywordMetrics;
using Support::FakeReply;
using Support::syncWait;

namespace {

// These paths serve both to script replies and to pick requests out of the server's record, so
// they must match the paths the client uses under the base address given to
// AppStoreEndpoints::allAt.
const QString searchPath = QStringLiteral("/search");
const QString hintsPath = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");

// Builds the search reply from the same app values that the expected difficulty is computed from,
// so both sides of that comparison share one source.
QByteArray searchReply(const QList<Model::AppStoreApp> &apps)
{
    QJsonArray results;
    for (const Model::AppStoreApp &app : apps) {
        QJsonObject record{{"trackId", app.trackId},
                           {"trackName", app.trackName},
                           {"sellerName", app.sellerName},
                           {"userRatingCount", app.userRatingCount},
                           {"artworkUrl100", app.artworkUrl100}};
        // The key is left out when there is no large icon, which lets a test see the fallback: app
        // 1002 ends up with its 100.png in topIcons, while its neighbours show 512.png.
        if (app.artworkUrl512)
            record.insert("artworkUrl512", *app.artworkUrl512);
        results.append(record);
    }
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

// The order of the terms is part of the script, because demand depends on the place at which the
// measured term is listed.
QByteArray hintsReply(const QStringList &terms)
{
    QJsonArray hints;
    for (const QString &term : terms)
        hints.append(QJsonObject{{"term", term}});
    return QJsonDocument(QJsonObject{{"hints", hints}}).toJson();
}

class MeasureTermTest : public ::testing::Test
{
protected:
    // Blocks until the measurement is finished; an error inside the task is thrown from this call,
    // which the failure tests rely on. The storefront is fixed to "gb", so the requests are
    // expected to carry that country.
    TrackedRanking measure(const QString &term, qint64 appId,
                           std::optional<Services::AppleAdsKeywordSignal> ads = std::nullopt,
                           std::optional<int> applePopularity = std::nullopt, Support::FetchContext context = {})
    {
        return syncWait(Services::measureTerm(term, Model::Country::lookup(QStringLiteral("gb")), appId, ads,
                                              applePopularity, context, client));
    }

    // Gives the terms in the order received, repeats included. Decoding them fully turns an
    // encoded space back into a plain one, so "x ray" can be compared as typed.
    QStringList hintTermsAsked() const
    {
        QStringList terms;
        for (const auto &request : server.requests()) {
            if (request.path() == hintsPath)
                terms.append(request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded));
        }
        return terms;
    }

    // The order of these members matters: the initialiser of client uses http and server, so both
    // must be declared before it.
    Support::FakeHttpServer server;
    Support::HttpClient http;
    // With the instant clock the waits between paced requests take no real time. The hints cache
    // is new for each test, so no answer is carried over from another one.
    Services::AppStoreClient client{http, std::make_shared<Services::Testing::InstantClock>(),
                                    Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                    std::make_shared<Services::HintsCache>()};
};

} // namespace

TEST_F(MeasureTermTest, MeasuresSearchResultsAndHintsOfTheStorefront)
{
    const QList<Model::AppStoreApp> apps = resultList(3);
    server.route("GET", searchPath, FakeReply::json(searchReply(apps)));
    // The probe of "yoga" (the whole short term), then the demand probe at 2 characters, which settles it.
    server.enqueue("GET", hintsPath, FakeReply::json(hintsReply({"yoga", "yoga mat"})));
    server.enqueue("GET", hintsPath, FakeReply::json(hintsReply({"youtube", "yoga"})));

    const TrackedRanking ranking = measure(QStringLiteral("yoga"), 1002);

    KeywordMetrics expected;
    // Positions count from 1: the results start at id 1001, so app 1002 is second here and sits at
    // index 1 in the results below.
    expected.position = 2;
    expected.difficulty = Services::keywordDifficulty(QStringLiteral("yoga"), apps);
    // c = 0.3 × 3/200 + 0.2 = 0.2045 and x = 1: round(100 × (0.0818 + 0.6)).
    expected.popularity = 68;
    // Index 1 of 2 after 2 characters: round((0.5 × 0.4 + 0.6) × 100); few results, so confidence 1.
    expected.demand = 80;
    expected.confidence = 1;
    expected.demandSource = DemandSource::autocomplete;
    // No Apple Ads signal was passed, so there are no impressions to report.
    expected.adsImpressions = 0;
    expected.rankedAppsTotal = 3;
    expected.topIcons = {QStringLiteral("https://img.example.com/1001/512.png"),
                         QStringLiteral("https://img.example.com/1002/100.png"),
                         QStringLiteral("https://img.example.com/1003/512.png")};
    EXPECT_EQ(ranking.metrics, expected);
    EXPECT_EQ(ranking.results.size(), 3);
    EXPECT_EQ(ranking.results[1].trackId, 1002);

    // Stops the test unless there was exactly one search. The parameters are then read from the
    // first request of all, so the search must also have gone out before the hints.
    ASSERT_EQ(server.requestCount("GET", searchPath), 1);
    const QUrlQuery search = server.requests().first().query();
    EXPECT_EQ(search.queryItemValue(QStringLiteral("term")), QStringLiteral("yoga"));
    EXPECT_EQ(search.queryItemValue(QStringLiteral("country")), QStringLiteral("gb"));
    EXPECT_EQ(search.queryItemValue(QStringLiteral("limit")), QStringLiteral("200"));
    // The climb through the prefixes ends at "yo", because "yoga" is already listed there; "yog"
    // is not asked.
    EXPECT_EQ(hintTermsAsked(), (QStringList{"yoga", "yo"}));
    for (const auto &request : server.requests()) {
        if (request.path() == hintsPath) {
            // For hints the storefront travels in this header, so a wrong country would show here
            // and not in the search parameters.
            EXPECT_EQ(request.header("X-Apple-Store-Front"), QByteArray("143444,29"));
        }
    }
}

TEST_F(MeasureTermTest, WithoutHintsPopularityStopsAt69AndDemandFallsBackToCompetition)
{
    // The probe prefix "x" is too short to ask; every hint list asked for is a real, empty answer.
    server.route("GET", searchPath, FakeReply::json(searchReply(resultList(200, 9'999'999))));
    // A route keeps answering, unlike the queued replies, so this one empty list serves however
    // many prefixes are asked.
    server.route("GET", hintsPath, FakeReply::json(hintsReply({})));
    const Services::AppleAdsKeywordSignal ads{900, 40, 10, 80};

    const TrackedRanking ranking = measure(QStringLiteral("x ray"), 1200, ads);

    // The ids run on from 1001, so app 1200 is the last of the 200 results. That equals the search
    // limit, which makes it the lowest position that can be found.
    EXPECT_EQ(ranking.metrics.position, 200);
    EXPECT_EQ(ranking.metrics.popularity, 69);
    // Proxy demand of 200 results is 14; blended with exposure 80: round(9.8 + 24) = 34.
    EXPECT_EQ(ranking.metrics.demand, 34);
    // The source names the ads signal, not the competition estimate, although both went into the
    // figure: 0.7 × 14 + 0.3 × 80 = 33.8.
    EXPECT_EQ(ranking.metrics.demandSource, DemandSource::appleAdsObserved);
    EXPECT_EQ(ranking.metrics.confidence, 2);
    EXPECT_EQ(ranking.metrics.adsImpressions, 900);
    EXPECT_EQ(ranking.metrics.rankedAppsTotal, 200);
    EXPECT_EQ(ranking.results.size(), 200);
    // "x " trims to one character and is not asked either.
    EXPECT_EQ(hintTermsAsked(), (QStringList{"x r", "x ra", "x ray"}));
}

TEST_F(MeasureTermTest, AFailedHintRequestFailsTheMeasurementWhereverItComes)
{
    // "meditation app" asks, in order: the probe "meditation", the prefixes me, med, medi, medit, medita
    // and meditati, the whole term, then its second word "app".
    FakeReply hangUp;
    // Drops the connection without a reply, which has to be told apart from an HTTP error status.
    hangUp.hangUp = true;
    const struct
    {
        const char *name;
        // This count also selects the request that fails: with 4, the replies for "meditation",
        // "me", "med" and "medi" are good and "medit" gets the failure.
        int goodAnswers; // real, empty answers before the failing one
        FakeReply failure;
        Services::iTunesError::Kind kind;
    } cases[] = {
        {"the probe fails", 0, FakeReply::json(R"({"error":"busy"})", 503), Services::iTunesError::Kind::http},
        {"the two-letter prefix is refused", 1, FakeReply::json("", 404), Services::iTunesError::Kind::http},
        {"a later prefix loses its connection", 4, hangUp, Services::iTunesError::Kind::transport},
        {"the whole term is unreadable", 7, FakeReply::text("<html>maintenance</html>"),
         Services::iTunesError::Kind::decoding},
        {"the word probe fails", 8, FakeReply::json("", 500), Services::iTunesError::Kind::http},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Each row has its own server, client and hints cache. With a shared cache, a term
        // answered in one row might not be asked again in the next, and the failure would hit a
        // different request.
        Support::FakeHttpServer failing;
        Services::AppStoreClient appStore{http, std::make_shared<Services::Testing::InstantClock>(),
                                          Services::AppStoreEndpoints::allAt(failing.baseUrl()),
                                          std::make_shared<Services::HintsCache>()};
        // The search succeeds in every row, so an error can only come from the hints.
        failing.route("GET", searchPath, FakeReply::json(searchReply(resultList(3))));
        for (int i = 0; i < row.goodAnswers; ++i)
            failing.enqueue("GET", hintsPath, FakeReply::json(hintsReply({})));
        // Queued after the good answers, so it is handed out right behind them.
        failing.enqueue("GET", hintsPath, row.failure);
        try {
            syncWait(Services::measureTerm(QStringLiteral("meditation app"), Model::Country::lookup(QStringLiteral("gb")),
                                           1001, std::nullopt, std::nullopt, {}, appStore));
            // Reached only if no exception was thrown; without it a row that wrongly produced
            // figures would pass the catch block unnoticed.
            ADD_FAILURE() << "a measurement was made from hints that never came";
        } catch (const Services::iTunesError &error) {
            EXPECT_EQ(error.kind, row.kind);
        }
        // Nothing is asked after the failure (a dropped connection may be tried again by the client).
        QStringList asked;
        // Counts different terms, not requests, so a repeated attempt at the same term does not
        // add to the total.
        for (const auto &request : failing.requests()) {
            const QString term = request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
            if (request.path() == hintsPath && !asked.contains(term))
                asked.append(term);
        }
        // The good answers plus the failing one: the row with 8 expects 9 terms, the full
        // sequence, and the row with 0 expects the probe alone.
        EXPECT_EQ(asked.size(), row.goodAnswers + 1);
    }
}

TEST_F(MeasureTermTest, AFailedSearchEndsTheMeasurement)
{
    // A route and not a single queued reply, so a repeated search would get the same 503.
    server.route("GET", searchPath, FakeReply::json(R"({"errorMessage":"down"})", 503));
    try {
        measure(QStringLiteral("yoga"), 1001);
        ADD_FAILURE() << "the failed search was not reported";
    } catch (const Services::iTunesError &error) {
        EXPECT_EQ(error.kind, Services::iTunesError::Kind::http);
        EXPECT_EQ(error.status, 503);
    }
    // No hint was asked at all, because the search goes first and its failure ends the measurement
    // before the probe.
    EXPECT_TRUE(hintTermsAsked().isEmpty());
}

TEST_F(MeasureTermTest, ACancelledMeasurementAsksNothing)
{
    Support::CancelSource cancel;
    // Cancelled before the measurement starts, so the token is already set when the first request
    // would go out.
    cancel.cancel();
    Support::FetchContext context;
    context.cancel = cancel.token();
    // The type matters: a cancellation must stay distinguishable from an iTunesError, which stands
    // for a failed request.
    EXPECT_THROW(measure(QStringLiteral("yoga"), 1001, {}, {}, context), Support::CancelledError);
    EXPECT_TRUE(server.requests().isEmpty());
}

namespace {

// A clock that cancels a measurement the first time a request has to wait at a pacer.
class CancellingClock final : public Support::Clock
{
public:
    // Keeps a reference, so the source must outlive the clock; the test below declares it before
    // the client that holds the clock.
    explicit CancellingClock(Support::CancelSource &source) : m_source(source) {}
    QDateTime now() const override { return m_now; }
    // Cancels first and checks the token afterwards, so a caller that passed a token of this
    // source gets CancelledError out of its wait. The time still moves on by the requested
    // duration, as after a real sleep, and no real waiting takes place.
    QCoro::Task<> sleep(std::chrono::milliseconds duration, Support::CancelToken cancel = {}) override
    {
        m_source.cancel();
        m_now = m_now.addMSecs(duration.count());
        cancel.checkCancelled();
        co_return;
    }

private:
    Support::CancelSource &m_source;
    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
};

} // namespace

TEST_F(MeasureTermTest, ACancellationAfterTheSearchIsReportedNotMeasuredFromMissingHints)
{
    // The search and the probe go out at once; the next hint request waits at its pacer and is cancelled
    // there. Figures from the hints that never came would be a wrong measurement reported as a good one.
    Support::CancelSource cancel;
    // Built separately from the fixture's client, because only this clock turns a wait into a
    // cancellation; it still talks to the fixture's server, so hintTermsAsked sees its requests.
    Services::AppStoreClient cancelling{http, std::make_shared<CancellingClock>(cancel),
                                        Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                        std::make_shared<Services::HintsCache>()};
    server.route("GET", searchPath, FakeReply::json(searchReply(resultList(3))));
    // Every hint request would get a good answer that lists "yoga", so the exception below can
    // come only from the cancellation.
    server.route("GET", hintsPath, FakeReply::json(hintsReply({"yoga mat", "yoga"})));
    Support::FetchContext context;
    context.cancel = cancel.token();

    EXPECT_THROW(syncWait(Services::measureTerm(QStringLiteral("yoga"), Model::Country::lookup(QStringLiteral("gb")),
                                                1001, std::nullopt, std::nullopt, context, cancelling)),
                 Support::CancelledError);
    // Only the probe reached the server. The next prefix, "yo", was stopped during its wait,
    // before it was sent.
    EXPECT_EQ(hintTermsAsked(), QStringList{QStringLiteral("yoga")});
}
