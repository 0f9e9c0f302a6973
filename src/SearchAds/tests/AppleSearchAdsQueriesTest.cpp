#include "AppleAdsTesting.h"

#include "SearchAds/AppleSearchAds.h"
#include "Support/HttpClient.h"
#include "Support/testing/SyncWait.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::SearchAds;
using namespace Velmora::SearchAds::Testing;
using Support::syncWait;

namespace {

QJsonObject row(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(AppleSearchAdsQueries, FourQueriesPostTheirSelectorAndReadTheirRows)
{
    FakeAppleAds fake;
    Support::HttpClient http;
    const AppleSearchAds client = fake.client(http);
    const ASACredentials credentials = testCredentials(7);
    fake.routeRows(QStringLiteral("/v1/campaigns/query"),
                   QJsonArray{row(R"({"id":1,"name":"A"})"), row(R"({"id":"2"})"), row(R"({"name":"no id"})"),
                              row(R"({"id":3})")});
    fake.routeJson("POST", QStringLiteral("/v1/adgroups/query"),
                   QJsonObject{{QStringLiteral("result"), QJsonArray{row(R"({"id":11,"campaignId":999})")}}});
    fake.routeRows(QStringLiteral("/v1/negative-keywords/query"), QJsonArray{row(R"({"id":21,"text":"free"})")});
    fake.routeRows(QStringLiteral("/v1/keywords/query"),
                   QJsonArray{row(R"({"id":31,"text":"yoga"})"), row(R"({"id":32})")});

    const QList<ASACampaign> campaigns = syncWait(client.queryCampaigns(credentials, 500));
    ASSERT_EQ(campaigns.size(), 2) << "rows without an integer id are left out, the rest keep their order";
    EXPECT_EQ(campaigns[0].id, 1);
    EXPECT_EQ(campaigns[1].id, 3);
    EXPECT_EQ(campaigns[1].name, QStringLiteral("Untitled"));

    const QList<ASAAdGroup> adGroups = syncWait(client.queryAdGroups(credentials, 500, 1));
    ASSERT_EQ(adGroups.size(), 1);
    EXPECT_EQ(adGroups[0].campaignId, 1) << "the campaign asked for, not the row's";

    EXPECT_EQ(syncWait(client.queryNegativeKeywords(credentials, 500, 1)),
              QList<ASANegativeKeyword>({{21, QStringLiteral("free"), QStringLiteral("EXACT"), QString()}}));
    const QList<ASAKeyword> keywords = syncWait(client.queryKeywords(credentials, 500, 11));
    ASSERT_EQ(keywords.size(), 1);
    EXPECT_EQ(keywords[0].adGroupId, 11);

    const QList<Support::RecordedRequest> api = fake.apiRequests();
    ASSERT_EQ(api.size(), 4);
    const struct {
        const char *path;
        const char *body;
    } expected[] = {
        {"/v1/campaigns/query", R"({"pagination":{"offset":0,"pageSize":1000}})"},
        {"/v1/adgroups/query",
         R"({"filters":[{"field":"campaignId","operator":"EQUALS","value":1}],"pagination":{"offset":0,"pageSize":1000}})"},
        {"/v1/negative-keywords/query",
         R"({"filters":[{"field":"campaignId","operator":"EQUALS","value":1}],"pagination":{"offset":0,"pageSize":1000}})"},
        {"/v1/keywords/query",
         R"({"filters":[{"field":"adGroupId","operator":"EQUALS","value":11}],"pagination":{"offset":0,"pageSize":1000}})"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(api[i].method, "POST");
        EXPECT_EQ(api[i].pathAndQuery, QString::fromUtf8(expected[i].path));
        EXPECT_EQ(api[i].body, QByteArray(expected[i].body));
        EXPECT_EQ(api[i].header("X-AP-Context"), "adAccountId=500");
    }
}

TEST(AppleSearchAdsQueries, CampaignRowsAreReadTolerantly)
{
    const auto budget = [](std::optional<double> amount, const char *currency) {
        ASACampaign campaign{1, QStringLiteral("Untitled"), QString(), {}, amount, QString::fromUtf8(currency), {}};
        return campaign;
    };
    const struct {
        const char *row;
        std::optional<ASACampaign> expected;
    } cases[] = {
        {R"({"id":"1"})", std::nullopt},
        {R"({"id":1.5})", std::nullopt},
        {R"({"id":1})", budget({}, "USD")},
        {R"({"id":1,"dailyBudget":{"value":{"amount":"25.50","currency":"EUR"}}})", budget(25.5, "EUR")},
        {R"({"id":1,"dailyBudget":{"amount":"25.50","currency":"EUR"}})", budget(25.5, "EUR")},
        {R"({"id":1,"dailyBudget":{"amount":25.5,"currency":"EUR"}})", budget({}, "EUR")},
        {R"({"id":1,"dailyBudget":{"amount":" 25.50"}})", budget({}, "USD")},
        {R"({"id":1,"dailyBudget":{"amount":"nan"}})", budget({}, "USD")},
        {R"({"id":1,"dailyBudget":{"amount":"inf","currency":"GBP"}})", budget({}, "GBP")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppleSearchAds::parseCampaign(row(c.row)), c.expected) << c.row;

    const struct {
        const char *row;
        std::optional<qint64> promoted;
    } promoted[] = {
        {R"({"id":1,"promotedObjectId":"123456"})", 123456},  {R"({"id":1,"promotedObjectId":"+123456"})", 123456},
        {R"({"id":1,"promotedObjectId":123456})", 123456},    {R"({"id":1,"promotedObjectId":"12a4"})", std::nullopt},
        {R"({"id":1,"promotedObjectId":""})", std::nullopt},   {R"({"id":1,"promotedObjectId":"-"})", std::nullopt},
        {R"({"id":1,"promotedObjectId":"99999999999999999999"})", std::nullopt},
    };
    for (const auto &c : promoted)
        EXPECT_EQ(AppleSearchAds::parseCampaign(row(c.row))->promotedAppId, c.promoted) << c.row;

    const struct {
        const char *row;
        QStringList countries;
    } countries[] = {
        {R"({"id":1,"targeting":{"countryOrRegion":{"include":["US","GB"]}},"countriesOrRegions":["DE"]})",
         {QStringLiteral("US"), QStringLiteral("GB")}},
        {R"({"id":1,"targeting":{"countryOrRegion":{"include":[]}},"countriesOrRegions":["DE"]})", {}},
        {R"({"id":1,"targeting":{"countriesOrRegions":["FR"]},"countriesOrRegions":["DE"]})", {QStringLiteral("FR")}},
        {R"({"id":1,"targeting":{},"countriesOrRegions":["DE"]})", {QStringLiteral("DE")}},
        {R"({"id":1,"countriesOrRegions":["DE",4]})", {}},
        {R"({"id":1})", {}},
    };
    for (const auto &c : countries)
        EXPECT_EQ(AppleSearchAds::parseCampaign(row(c.row))->countriesOrRegions, c.countries) << c.row;

    const auto full = AppleSearchAds::parseCampaign(row(R"({"id":7,"name":"Brand","status":"PAUSED"})"));
    EXPECT_EQ(full->name, QStringLiteral("Brand"));
    EXPECT_EQ(full->status, QStringLiteral("PAUSED"));
}

TEST(AppleSearchAdsQueries, AdGroupKeywordAndExcludedTermRowsTakeTheirDefaults)
{
    EXPECT_EQ(AppleSearchAds::parseAdGroup(row(R"({"id":5})"), 1),
              (ASAAdGroup{5, 1, QStringLiteral("Untitled"), QString(), 0, QStringLiteral("USD")}));
    EXPECT_EQ(AppleSearchAds::parseAdGroup(
                  row(R"({"id":5,"name":"Exact","status":"ENABLED","bidStrategy":{"bid":{"amount":"1.25","currency":"EUR"}}})"), 1),
              (ASAAdGroup{5, 1, QStringLiteral("Exact"), QStringLiteral("ENABLED"), 1.25, QStringLiteral("EUR")}));
    EXPECT_FALSE(AppleSearchAds::parseAdGroup(row(R"({"name":"x"})"), 1));

    EXPECT_EQ(AppleSearchAds::parseKeyword(row(R"({"id":9,"text":"Yoga Mat"})"), 5),
              (ASAKeyword{9, 5, QStringLiteral("Yoga Mat"), QStringLiteral("EXACT"), QString(), 0, QStringLiteral("USD")}));
    EXPECT_EQ(AppleSearchAds::parseKeyword(
                  row(R"({"id":9,"text":"yoga","matchType":"BROAD","status":"PAUSED","bid":{"amount":"0.80","currency":"GBP"}})"), 5),
              (ASAKeyword{9, 5, QStringLiteral("yoga"), QStringLiteral("BROAD"), QStringLiteral("PAUSED"), 0.8,
                          QStringLiteral("GBP")}));
    EXPECT_FALSE(AppleSearchAds::parseKeyword(row(R"({"id":9})"), 5));
    EXPECT_FALSE(AppleSearchAds::parseKeyword(row(R"({"id":9,"text":7})"), 5));

    EXPECT_EQ(AppleSearchAds::parseNegativeKeyword(row(R"({"id":3,"text":"free","status":"ACTIVE"})")),
              (ASANegativeKeyword{3, QStringLiteral("free"), QStringLiteral("EXACT"), QStringLiteral("ACTIVE")}));
    EXPECT_FALSE(AppleSearchAds::parseNegativeKeyword(row(R"({"text":"free"})")));
}
