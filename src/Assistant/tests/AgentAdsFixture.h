/*
 * Builds rows shaped like the Apple Ads API's and serves them to the tool kit through stores that
 * connect for real. SetUp stores the credentials, registers the routes, connects, and only then
 * builds a kit over a workspace that includes the ads stores. A test fills the row members and the
 * set of failing paths; the route handlers read them on each request, so they can change between
 * two calls. TearDown releases the kit, the workspace and the stores in that order, since each is
 * built on the next.
 */
#pragma once

// The tool kit's Apple Ads tools on the real connection and campaign stores, talking to a fake
// Apple Ads account on 127.0.0.1 that answers each level's query for the parent it names and
// records every request.

#include "AgentToolKitFixture.h"
#include "AppleAdsTesting.h"

#include "Model/Keychain.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAStore.h"
#include "Support/testing/InMemorySecretStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Velmora::Assistant::Testing {

// The amount is sent as a text with two decimals, so 1 becomes "1.00".
inline QJsonObject moneyRow(double amount, const QString &currency = QStringLiteral("USD"))
{
    return QJsonObject{{QStringLiteral("amount"), QString::number(amount, 'f', 2)}, {QStringLiteral("currency"), currency}};
}

// The promoted object is 111, the id of the seeded app Habit Loop, which ties the campaign to a
// tracked app.
inline QJsonObject campaignRecord(qint64 id, const QString &name, std::optional<double> budget = 50,
                                  const QString &status = QStringLiteral("ENABLED"),
                                  const QString &currency = QStringLiteral("USD"))
{
    QJsonObject row{{QStringLiteral("id"), id},
                    {QStringLiteral("name"), name},
                    {QStringLiteral("status"), status},
                    {QStringLiteral("countriesOrRegions"), QJsonArray{QStringLiteral("US")}},
                    {QStringLiteral("promotedObjectId"), QStringLiteral("111")}};
    // A campaign without a budget lacks the key altogether, which is different from a budget of 0.
    if (budget)
        row.insert(QStringLiteral("dailyBudget"), moneyRow(*budget, currency));
    return row;
}

// An ad group carries its bid inside bidStrategy, whereas a keyword has it at the top level of its
// row.
inline QJsonObject adGroupRecord(qint64 id, const QString &name, double bid = 1.0,
                                 const QString &status = QStringLiteral("ENABLED"))
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("bidStrategy"), QJsonObject{{QStringLiteral("bid"), moneyRow(bid)}}}};
}

inline QJsonObject keywordRecord(qint64 id, const QString &text, double bid = 1.0,
                                 const QString &status = QStringLiteral("ENABLED"),
                                 const QString &matchType = QStringLiteral("EXACT"))
{
    return QJsonObject{{QStringLiteral("id"), id},         {QStringLiteral("text"), text},
                       {QStringLiteral("status"), status}, {QStringLiteral("matchType"), matchType},
                       {QStringLiteral("bid"), moneyRow(bid)}};
}

class AgentAdsFixture : public AgentToolKitFixture
{
protected:
    static inline const QString campaignsPath = QStringLiteral("/v1/campaigns/query");
    static inline const QString adGroupsPath = QStringLiteral("/v1/adgroups/query");
    static inline const QString keywordsPath = QStringLiteral("/v1/keywords/query");
    static inline const QString negativesPath = QStringLiteral("/v1/negative-keywords/query");
    // SetUp registers no rows for this path, unlike the four above, so a test that reads the
    // report has to supply the answer.
    static inline const QString reportPath = QStringLiteral("/v1/reports/apps/searchterms/query");

    void SetUp() override
    {
        AgentToolKitFixture::SetUp();
        // The keychain's store is shared by the whole process, so it is swapped before anything
        // connects and put back in TearDown.
        Model::Keychain::setStore(secrets);
        // Both the API and the sign-in address point at the fake server, so connecting stays on
        // this machine.
        defaults->setValue(SearchAds::AppleSearchAds::apiBaseKey, ads.server.baseUrl().toString());
        defaults->setValue(SearchAds::AppleSearchAds::authBaseKey, ads.server.baseUrl().toString());
        defaults->setValue(SearchAds::ASAStore::enabledKey, true);
        defaults->setValue(SearchAds::ASAStore::clientIdKey, QStringLiteral("SEARCHADS.client-1"));
        defaults->setValue(SearchAds::ASAStore::teamIdKey, QStringLiteral("SEARCHADS.team-1"));
        defaults->setValue(SearchAds::ASAStore::keyIdKey, QStringLiteral("key-1"));
        // Has to match the organisation of the account routed below, which is account 101 in
        // organisation 7.
        defaults->setValue(SearchAds::ASAStore::orgIdKey, 7);
        QString error;
        ASSERT_TRUE(secrets->write(Model::Keychain::service, SearchAds::ASAStore::privateKeyAccount,
                                   SearchAds::Testing::makePrivateKeyPem(), &error));
        ads.routeAccounts({{101, 7}});
        // Campaigns have no parent, so the id is ignored. The other levels look their rows up by
        // it, and an id without an entry gives an empty list, not an error.
        serveLevel(campaignsPath, [this](qint64) { return campaignRows; });
        serveLevel(adGroupsPath, [this](qint64 id) { return adGroupRows.value(id); });
        serveLevel(keywordsPath, [this](qint64 id) { return keywordRows.value(id); });
        serveLevel(negativesPath, [this](qint64 id) { return negativeRows.value(id); });

        SearchAds::ASAStoreEnvironment environment;
        environment.defaults = defaults;
        environment.clock = ads.clock;
        environment.http = &adsHttp;
        // Reports every environment variable as unset, so the credentials come from the settings
        // above whatever the machine defines.
        environment.environmentValue = [](const QString &) { return std::optional<QString>(); };
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        asa = std::make_unique<SearchAds::ASAStore>(environment);
        campaignStore = std::make_unique<SearchAds::ASACampaignStore>(*asa);
        // Waits for the connection to finish, because the state is checked next and the kit is
        // meant to start out connected.
        Support::syncWait(asa->connect());
        ASSERT_EQ(asa->state(), SearchAds::ASAStore::ConnectionState::connected());
        adsWorkspace = std::make_unique<Store::Workspace>(stores->withAds(*asa, *campaignStore));
        // Assigns the kit member inherited from the base fixture, so the inherited helpers that
        // use it reach the ads tools as well.
        kit = std::make_unique<AgentToolKit>(*adsWorkspace, caches, relayClock);
        // Forgets the requests made while connecting, so a test's counts start at zero.
        ads.server.clearRequests();
    }

    void TearDown() override
    {
        // The kit refers to the workspace, and the workspace to both stores, so each goes before
        // what it uses.
        kit.reset();
        adsWorkspace.reset();
        campaignStore.reset();
        asa.reset();
        AgentToolKitFixture::TearDown();
        Model::Keychain::setStore(nullptr);
    }

    // Answers `path` with the rows `rows` gives for the parent id the query filters on (0: none),
    // or a server error while `path` is in `failing`.
    void serveLevel(const QString &path, std::function<QJsonArray(qint64)> rows)
    {
        ads.server.respond("POST", path, [this, path, rows](const Support::RecordedRequest &request) {
            // Checked on each request, so a test can make a path fail for one call and answer
            // again for the next.
            if (failing.contains(path))
                return FakeReply::json(R"({"error":{"errors":[{"message":"Server trouble"}]}})", 500);
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const QJsonArray filters = body.value(QStringLiteral("filters")).toArray();
            // Only the first filter is read. Going through a variant accepts the id as a number or
            // as a text, so 12 and "12" find the same rows.
            const qint64 parent =
                filters.isEmpty() ? 0 : filters.first().toObject().value(QStringLiteral("value")).toVariant().toLongLong();
            return FakeReply::json(QJsonDocument(QJsonObject{{QStringLiteral("data"), rows(parent)}}).toJson());
        });
    }

    // Requests of `method` to `path` the account received since the last clear.
    int requestsTo(const QByteArray &method, const QString &path) const { return ads.server.requestCount(method, path); }
    // Every request that would change the account.
    int writes() const
    {
        int count = 0;
        for (const Support::RecordedRequest &request : ads.apiRequests()) {
            // Queries are sent as POST too, so the path decides: a POST to /v1/keywords/query only
            // reads and is not counted, while one to /v1/keywords would be.
            if (request.method == "PUT" || request.method == "DELETE" ||
                (request.method == "POST" && !request.path().endsWith(QLatin1String("/query"))))
                ++count;
        }
        return count;
    }

    SearchAds::Testing::FakeAppleAds ads;
    Support::HttpClient adsHttp;
    // Shared ownership, because the keychain is handed the same store in SetUp and a test can
    // still look into it here.
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    QJsonArray campaignRows;
    // This and the two tables below are keyed by the parent id that a query filters on, not by the
    // id of the rows themselves.
    QHash<qint64, QJsonArray> adGroupRows;
    QHash<qint64, QJsonArray> keywordRows;
    QHash<qint64, QJsonArray> negativeRows;
    // Holds request paths such as campaignsPath. Those in it get a 500 answer.
    QSet<QString> failing;
    std::unique_ptr<SearchAds::ASAStore> asa;
    std::unique_ptr<SearchAds::ASACampaignStore> campaignStore;
    std::unique_ptr<Store::Workspace> adsWorkspace;
};

} // namespace Velmora::Assistant::Testing
