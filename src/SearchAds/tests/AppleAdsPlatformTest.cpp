#include "AppleAdsTesting.h"

#include "SearchAds/ASAError.h"
#include "SearchAds/AppleAdsPlatform.h"
#include "Support/HttpClient.h"
#include "Support/testing/SyncWait.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <functional>
#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::SearchAds;
using namespace Velmora::SearchAds::Testing;
using Support::FakeReply;
using Support::syncWait;

namespace {

const QString reportPath = QStringLiteral("/v1/reports/apps/searchterms/query");
const QString popularityPath = QStringLiteral("/v1/insights/apps/search-term-popularity/query");

FakeReply reportPage(int rows, const QString &prefix = QStringLiteral("term"))
{
    QJsonArray list;
    for (int i = 0; i < rows; ++i)
        list.append(searchTermRow(prefix + QString::number(i), 1));
    return FakeReply::json(resultRows(list));
}

FakeReply popularityPage(int rows, std::optional<qint64> totalCount = std::nullopt)
{
    QJsonArray list;
    for (int i = 0; i < rows; ++i)
        list.append(QJsonObject{{QStringLiteral("searchTerm"), QStringLiteral("Term %1").arg(i)},
                                {QStringLiteral("searchPopularity1to100"), 50}});
    QJsonObject answer{{QStringLiteral("result"), QJsonObject{{QStringLiteral("rows"), list}}}};
    if (totalCount)
        answer.insert(QStringLiteral("pagination"), QJsonObject{{QStringLiteral("totalCount"), *totalCount}});
    return FakeReply::json(compactJson(answer));
}

QList<qint64> offsetsOf(const QList<Support::RecordedRequest> &requests)
{
    QList<qint64> offsets;
    for (const Support::RecordedRequest &request : requests)
        offsets.append(parsedBody(request).value(QStringLiteral("pagination")).toObject().value(QStringLiteral("offset")).toInteger());
    return offsets;
}

class AppleAdsPlatformTest : public ::testing::Test
{
protected:
    template<class T>
    std::optional<ASAError> failureOf(QCoro::Task<T> task)
    {
        try {
            syncWait(std::move(task));
        } catch (const ASAError &error) {
            return error;
        }
        return std::nullopt;
    }
    QList<ASASearchTermRow> report(std::optional<qint64> campaign = std::nullopt)
    {
        return syncWait(platform.searchTermReport(credentials, 77, campaign, fake.clock->now().addDays(-30),
                                                  fake.clock->now()));
    }

    FakeAppleAds fake;
    Support::HttpClient http;
    AppleAdsPlatform platform{fake.client(http)};
    ASACredentials credentials = testCredentials(7);
};

} // namespace

TEST_F(AppleAdsPlatformTest, AccountListIsAPlainGetWithDefaultsForWhatIsAbsent)
{
    fake.server.route("GET", QStringLiteral("/v1/acls"), FakeReply::json(R"({"result":{"acls":[
        {"adAccount":{"id":12345},"extra":1},
        {"adAccount":{"id":2,"name":"","orgId":9,"currency":""},"roles":["Admin","Read Only"]}]}})"));
    EXPECT_EQ(syncWait(platform.adAccounts(credentials)),
              QList<ASAAdAccount>({{12345, QStringLiteral("Ad account 12345"), 0, {}, QStringLiteral("USD")},
                                   {2, QString(), 9, {QStringLiteral("Admin"), QStringLiteral("Read Only")}, QString()}}));
    const Support::RecordedRequest request = fake.apiRequests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Authorization"), "Bearer access-token-default");
    EXPECT_TRUE(request.header("X-AP-Context").isEmpty());
    EXPECT_TRUE(request.header("Content-Type").isEmpty());

    fake.server.route("GET", QStringLiteral("/v1/acls"), FakeReply::json(R"({"result":{"acls":[]}})"));
    EXPECT_TRUE(syncWait(platform.adAccounts(credentials)).isEmpty());

    for (const QByteArray &broken : {QByteArray(R"({"result":{"acls":[{"adAccount":{"id":1}},{"roles":[]}]}})"),
                                     QByteArray(R"({"result":{"acls":[{"adAccount":{"name":"x"}}]}})"),
                                     QByteArray(R"({"result":{"acls":[{"adAccount":{"id":1,"name":5}}]}})"),
                                     QByteArray(R"({"result":{}})"), QByteArray("not json")}) {
        fake.server.route("GET", QStringLiteral("/v1/acls"), FakeReply::json(broken));
        EXPECT_EQ(failureOf(platform.adAccounts(credentials)), ASAError::decoding()) << broken.toStdString();
    }
}

TEST_F(AppleAdsPlatformTest, ReportAsksWholeAccountOrOneCampaignForUtcDays)
{
    fake.clock->setNow(QDateTime(QDate(2026, 4, 1), QTime(0, 30), QTimeZone(3600))); // still 31 March in UTC
    fake.server.route("POST", reportPath, reportPage(1));
    report();
    report(42);
    const QList<Support::RecordedRequest> api = fake.apiRequests();
    ASSERT_EQ(api.size(), 2);
    EXPECT_EQ(api[0].header("X-AP-Context"), "adAccountId=77");
    EXPECT_EQ(api[0].header("Content-Type"), "application/json");
    EXPECT_EQ(parsedBody(api[0]), QJsonObject({{QStringLiteral("timeRange"),
                                                QJsonObject{{QStringLiteral("start"), QStringLiteral("2026-03-01")},
                                                            {QStringLiteral("end"), QStringLiteral("2026-03-31")}}},
                                               {QStringLiteral("pagination"),
                                                QJsonObject{{QStringLiteral("offset"), 0}, {QStringLiteral("pageSize"), 1000}}}}));
    EXPECT_EQ(parsedBody(api[1]).value(QStringLiteral("filters")),
              QJsonArray({QJsonObject{{QStringLiteral("field"), QStringLiteral("campaignId")},
                                      {QStringLiteral("operator"), QStringLiteral("EQUALS")},
                                      {QStringLiteral("value"), 42}}}));
    EXPECT_TRUE(api[1].body.contains(R"("value":42)")) << "the campaign id travels as a number";
}

TEST_F(AppleAdsPlatformTest, ReportRowsAreReadByKeyAndOddRowsSkipped)
{
    const QJsonObject spendAs[] = {
        QJsonObject{{QStringLiteral("amount"), QStringLiteral("12.50")}}, QJsonObject{{QStringLiteral("amount"), 12.5}},
        QJsonObject{{QStringLiteral("amount"), QStringLiteral(" 12.50")}}, QJsonObject{{QStringLiteral("amount"), QStringLiteral("12,50")}},
    };
    QJsonArray rows;
    for (const QJsonObject &spend : spendAs) {
        QJsonObject row = searchTermRow(QStringLiteral("Photo  Editor"), 3, 100);
        QJsonObject totals = row.value(QStringLiteral("totalMetrics")).toObject();
        totals.insert(QStringLiteral("localSpend"), spend);
        totals.insert(QStringLiteral("taps"), 2.5);
        row.insert(QStringLiteral("totalMetrics"), totals);
        rows.append(row);
    }
    rows.append(QJsonObject{{QStringLiteral("metadata"), QJsonObject{{QStringLiteral("searchTermText"), QStringLiteral("bare")},
                                                                      {QStringLiteral("campaignId"), 4}}}});
    rows.append(searchTermRow(QString(), 3));
    rows.append(QJsonObject{{QStringLiteral("metadata"), QJsonObject{{QStringLiteral("searchTermText"), QStringLiteral("x")},
                                                                      {QStringLiteral("campaignId"), QStringLiteral("3")}}}});
    fake.server.route("POST", reportPath, FakeReply::json(resultRows(rows)));
    EXPECT_EQ(report(), QList<ASASearchTermRow>({
                            {3, QStringLiteral("Photo  Editor"), 100, 0, 1, 12.5},
                            {3, QStringLiteral("Photo  Editor"), 100, 0, 1, 12.5},
                            {3, QStringLiteral("Photo  Editor"), 100, 0, 1, 0},
                            {3, QStringLiteral("Photo  Editor"), 100, 0, 1, 0},
                            {4, QStringLiteral("bare"), 0, 0, 0, 0},
                        }));
}

TEST_F(AppleAdsPlatformTest, ReportPagesWhileFullUpToEightAndFailsWhole)
{
    const struct {
        const char *name;
        QList<FakeReply> pages;
        int requests;
        qsizetype rows;
    } cases[] = {
        {"999 ends it", {reportPage(999)}, 1, 999},
        {"1000 then 999", {reportPage(1000), reportPage(999, QStringLiteral("second"))}, 2, 1999},
        {"eight full pages", {reportPage(1000)}, 8, 8000},
        {"second page of another shape", {reportPage(1000), FakeReply::json(R"({"data":[]})")}, 2, 1000},
        {"second page not an object", {reportPage(1000), FakeReply::json("[]")}, 2, 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake.server.clearRequests();
        fake.server.route("POST", reportPath, c.pages.front());
        for (qsizetype i = 1; i < c.pages.size(); ++i)
            fake.server.enqueue("POST", reportPath, c.pages[i]);
        EXPECT_EQ(report().size(), c.rows);
        EXPECT_EQ(fake.apiRequests().size(), c.requests);
        EXPECT_EQ(offsetsOf(fake.apiRequests()).last(), 1000 * (c.requests - 1));
        EXPECT_EQ(fake.tokenRequests(), 1) << "one token serves every page";
    }

    fake.server.route("POST", reportPath, reportPage(1000));
    fake.server.enqueue("POST", reportPath, FakeReply::text(QByteArray(300, 'e'), 500));
    EXPECT_EQ(failureOf(platform.searchTermReport(credentials, 77, std::nullopt, {}, {})),
              ASAError::http(500, QString(200, u'e')));
    fake.server.route("POST", reportPath, FakeReply::text("<html>", 200));
    EXPECT_EQ(failureOf(platform.searchTermReport(credentials, 77, std::nullopt, {}, {})), ASAError::decoding());
    fake.server.route("POST", reportPath, FakeReply::text("\xff\xfe", 404));
    EXPECT_EQ(failureOf(platform.searchTermReport(credentials, 77, std::nullopt, {}, {})), ASAError::http(404, QString()));
}

TEST_F(AppleAdsPlatformTest, PopularityAsksTheStorefrontByWeekAndReadsClampedLowerCasedTerms)
{
    fake.clock->setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 0), Qt::UTC));
    fake.server.route("POST", popularityPath, FakeReply::json(R"({"result":{"rows":[
        {"searchTerm":"Photo Editor","genre":"Photo","rankInGenre":3,"searchPopularity1to100":57},
        {"searchTerm":"low","searchPopularity1to100":-5},
        {"searchTerm":"zero","searchPopularity1to100":0},
        {"searchTerm":"high","searchPopularity1to100":150},
        {"searchTerm":"no figure","genre":"Photo"},
        {"searchPopularity1to100":40}]}})"));
    EXPECT_EQ(syncWait(platform.searchTermPopularity(credentials, 77, QStringLiteral("us"), 2)),
              QList<ASASearchTermPopularity>({{QStringLiteral("photo editor"), QStringLiteral("Photo"), 57, 3},
                                              {QStringLiteral("low"), QString(), 0, 0},
                                              {QStringLiteral("zero"), QString(), 0, 0},
                                              {QStringLiteral("high"), QString(), 100, 0}}));
    syncWait(platform.searchTermPopularity(credentials, 77, QStringLiteral("gb"), 0));
    syncWait(platform.searchTermPopularity(credentials, 77, QStringLiteral("gb"), -3));

    const QList<Support::RecordedRequest> api = fake.apiRequests();
    ASSERT_EQ(api.size(), 3);
    EXPECT_EQ(api[0].header("X-AP-Context"), "adAccountId=77");
    EXPECT_EQ(api[0].body,
              R"({"filters":[{"field":"countryOrRegion","operator":"EQUALS","value":"US"}],)"
              R"("pagination":{"offset":0,"pageSize":1000},)"
              R"("sorting":[{"field":"searchPopularity1to100","order":"DESC"}],)"
              R"("timeRange":{"end":"2026-03-15","granularity":"WEEKLY_SUN_SAT","start":"2026-03-01"}})");
    for (int i : {1, 2})
        EXPECT_EQ(parsedBody(api[i]).value(QStringLiteral("timeRange")).toObject().value(QStringLiteral("start")).toString(),
                  QStringLiteral("2026-03-08"));

    fake.server.route("POST", popularityPath, FakeReply::json(R"({"result":{"rows":[{"searchTerm":7}]}})"));
    EXPECT_EQ(failureOf(platform.searchTermPopularity(credentials, 77, QStringLiteral("us"), 2)), ASAError::decoding());
}

TEST_F(AppleAdsPlatformTest, PopularityStopsAtTotalCountOrAShortPageOrEightPages)
{
    const struct {
        const char *name;
        QList<FakeReply> pages;
        QList<qint64> offsets;
    } cases[] = {
        {"total 1000", {popularityPage(1000, 1000)}, {0}},
        {"total 2500", {popularityPage(1000, 2500), popularityPage(1000, 2500), popularityPage(500, 2500)}, {0, 1000, 2000}},
        {"no total", {popularityPage(1000)}, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000}},
        {"short page", {popularityPage(1000), popularityPage(3)}, {0, 1000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake.server.clearRequests();
        fake.server.route("POST", popularityPath, c.pages.front());
        for (qsizetype i = 1; i < c.pages.size(); ++i)
            fake.server.enqueue("POST", popularityPath, c.pages[i]);
        syncWait(platform.searchTermPopularity(credentials, 77, QStringLiteral("us"), 2));
        EXPECT_EQ(offsetsOf(fake.apiRequests()), c.offsets);
    }
}

TEST_F(AppleAdsPlatformTest, ReadsHideASecretTheServerEchoesAndFollowNoRedirectToAnotherHost)
{
    const QString keyLine = credentials.privateKeyPEM.split(u'\n').at(1);
    const struct {
        const char *name;
        QByteArray method;
        QString path;
        std::function<void()> read;
    } reads[] = {
        {"account list", "GET", QStringLiteral("/v1/acls"), [&] { syncWait(platform.adAccounts(credentials)); }},
        {"search-term report", "POST", reportPath, [&] { report(); }},
        {"popularity", "POST", popularityPath,
         [&] { syncWait(platform.searchTermPopularity(credentials, 77, QStringLiteral("us"), 2)); }},
    };
    Support::FakeHttpServer elsewhere;
    for (const auto &read : reads) {
        SCOPED_TRACE(read.name);
        fake.server.respond(read.method, read.path, [keyLine](const Support::RecordedRequest &request) {
            return FakeReply::text("refused " + request.header("authorization") + " for key " + keyLine.toUtf8(), 401);
        });
        try {
            read.read();
            ADD_FAILURE() << "the refusal was not reported";
        } catch (const ASAError &error) {
            EXPECT_EQ(error.body(), QStringLiteral("refused Bearer [redacted] for key [redacted]"));
        }

        elsewhere.route(read.method, read.path, FakeReply::json("{}"));
        fake.server.respond(read.method, read.path,
                            [&](const Support::RecordedRequest &) { return redirectTo(elsewhere.url(read.path)); });
        EXPECT_ANY_THROW(read.read());
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the access token stays with the Apple Ads API";
}
