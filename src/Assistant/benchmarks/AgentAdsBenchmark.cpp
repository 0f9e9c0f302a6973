// The assistant's Apple Ads reads over a large account: the campaign list of 50 campaigns × 20 ad
// groups × 200 keywords once the campaign store holds it, and 30-day results of 20,000 search
// terms once the connection store holds them. The account is a fake one on 127.0.0.1.

#include "Assistant/AgentToolKit.h"

#include "AppleAdsTesting.h"
#include "Assistant/tests/AgentWorkspaceStores.h"
#include "MCP/MCPWorkspaceCaches.h"
#include "Model/AppSettings.h"
#include "Model/Keychain.h"
#include "Model/ModelContainer.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAStore.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/HttpClient.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"
#include "Support/testing/BenchmarkMain.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace Velmora;
using namespace Velmora::Assistant;

namespace {

// The App Store and cache clients are pointed here, so a stray request from them stays on this
// machine instead of reaching a real service.
const QUrl closedPort(QStringLiteral("http://127.0.0.1:9"));
// Together these give 50 × 20 = 1,000 ad groups and 1,000 × 200 = 200,000 keywords. The id scheme
// in serveAccount sets the limits: at most 100 ad groups per campaign and 1,000 keywords per ad
// group, or ids would collide.
constexpr int campaignCount = 50;
constexpr int adGroupsPerCampaign = 20;
constexpr int keywordsPerAdGroup = 200;
constexpr int termCount = 20'000;

// Answers each cache question with nothing, so the tool kit gets no market, space or suggestion
// data from this side and the timings do not depend on it.
class NoCaches final : public MCP::MCPWorkspaceCaches
{
public:
    std::optional<MarketRead> monetization(const QString &, const QString &) const override { return std::nullopt; }
    std::optional<MCP::MCPSpace> space(const Model::TrackedApp &) const override { return std::nullopt; }
    std::optional<QList<Suggestion>> suggestions(const Model::TrackedApp &) const override { return std::nullopt; }
};

// Amounts are written as strings with two decimals, so 0.5 becomes "0.50"; the currency is the
// same throughout.
QJsonObject money(double amount)
{
    return QJsonObject{{QStringLiteral("amount"), QString::number(amount, 'f', 2)}, {QStringLiteral("currency"), QStringLiteral("USD")}};
}

// Wraps the rows in the object with a data member that the fake query routes reply with.
QByteArray rows(const QJsonArray &data)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

// The parent id a level's query filters on.
qint64 parentOf(const Support::RecordedRequest &request)
{
    // Just the first filter is read, so the parent id has to come first in the query.
    const QJsonArray filters = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("filters")).toArray();
    // Going through a variant accepts the id as a number or as a numeric string. A query without
    // filters gives 0, which is no campaign's id, as those start at 1.
    return filters.isEmpty() ? 0 : filters.first().toObject().value(QStringLiteral("value")).toVariant().toLongLong();
}

// The account served level by level, its stores connected, and everything read once.
struct AdsBench
{
    // The order matters: secrets and settings come first, then the fake routes, then the stores
    // that read them, and last the tool kit on top. The first reads at the end fill the stores, so
    // their cost stays out of the timed loops.
    AdsBench()
    {
        // Replaces the store behind the Keychain before anything reads a key, so the benchmark
        // works on memory and not on the user's real secrets.
        Model::Keychain::setStore(secrets);
        QString error;
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        // The settings live in the temporary directory, apart from those of an installed
        // application.
        defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
        settings = std::make_unique<Model::AppSettings>(defaults);
        // Both the API and the sign-in address lead to the fake server. They have to be set before
        // the connection store is built and connected.
        defaults->setValue(SearchAds::AppleSearchAds::apiBaseKey, fake.server.baseUrl().toString());
        defaults->setValue(SearchAds::AppleSearchAds::authBaseKey, fake.server.baseUrl().toString());
        defaults->setValue(SearchAds::ASAStore::enabledKey, true);
        defaults->setValue(SearchAds::ASAStore::clientIdKey, QStringLiteral("SEARCHADS.client-1"));
        defaults->setValue(SearchAds::ASAStore::teamIdKey, QStringLiteral("SEARCHADS.team-1"));
        defaults->setValue(SearchAds::ASAStore::keyIdKey, QStringLiteral("key-1"));
        // The same number is passed to routeAccounts in serveAccount; change both together.
        defaults->setValue(SearchAds::ASAStore::orgIdKey, 7);
        // The key is generated for the run and written under the service and account names that
        // the connection store uses, which completes the credentials set above.
        secrets->write(Model::Keychain::service, SearchAds::ASAStore::privateKeyAccount,
                       SearchAds::Testing::makePrivateKeyPem(), &error);
        // The routes must exist before connect, whose requests go to this server.
        serveAccount();

        SearchAds::ASAStoreEnvironment asaEnvironment;
        asaEnvironment.defaults = defaults;
        asaEnvironment.clock = fake.clock;
        asaEnvironment.http = &http;
        // Reports each environment variable as unset, so the shell that starts the benchmark
        // cannot change the account.
        asaEnvironment.environmentValue = [](const QString &) { return std::optional<QString>(); };
        // Analytics events are dropped here, and likewise for the app store below.
        asaEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        asa = std::make_unique<SearchAds::ASAStore>(asaEnvironment);
        campaigns = std::make_unique<SearchAds::ASACampaignStore>(*asa);
        // Waits for the connection to finish, because the reads further down need a connected
        // account.
        Support::syncWait(asa->connect());

        Store::AppStoreEnvironment environment;
        environment.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        environment.appStoreClient = &appStore;
        environment.cacheClient = &cache;
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        store = std::make_unique<Store::AppStore>(*container->mainContext(), *settings, nullptr, environment);
        stores = std::make_unique<Assistant::Testing::AgentWorkspaceStores>(*store, defaults, appStore, cache);
        workspace = std::make_unique<Store::Workspace>(stores->withAds(*asa, *campaigns));
        kit = std::make_unique<AgentToolKit>(*workspace, caches);
        // Everything read once: what follows is served from the stores.
        run("get_campaigns", {});
        run("get_ads_performance", {});
        // Forgets the requests made during set-up, so that the apiRequests counters show just what
        // the measured reads caused.
        fake.server.clearRequests();
    }

    // Fixed lists use route, with a reply encoded once; ad groups and keywords use respond,
    // because their rows depend on the parent named in the request.
    void serveAccount()
    {
        fake.routeAccounts({{101, 7}});
        QJsonArray campaignRows;
        for (int c = 1; c <= campaignCount; ++c)
            campaignRows.append(QJsonObject{{QStringLiteral("id"), c},
                                            {QStringLiteral("name"), QStringLiteral("Campaign %1").arg(c)},
                                            {QStringLiteral("status"), QStringLiteral("ENABLED")},
                                            {QStringLiteral("dailyBudget"), money(50 + c)}});
        fake.server.route("POST", QStringLiteral("/v1/campaigns/query"), Support::FakeReply::json(rows(campaignRows)));
        // An ad group's id is campaign × 100 + g, so campaign 50 has groups 5000 to 5019. The id
        // alone thus tells the parent and stays unique across campaigns.
        fake.server.respond("POST", QStringLiteral("/v1/adgroups/query"), [](const Support::RecordedRequest &request) {
            const qint64 campaign = parentOf(request);
            QJsonArray groups;
            for (int g = 0; g < adGroupsPerCampaign; ++g)
                groups.append(QJsonObject{{QStringLiteral("id"), campaign * 100 + g},
                                          {QStringLiteral("name"), QStringLiteral("Group %1").arg(g)},
                                          {QStringLiteral("status"), QStringLiteral("ENABLED")},
                                          {QStringLiteral("bidStrategy"), QJsonObject{{QStringLiteral("bid"), money(1.25)}}}});
            return Support::FakeReply::json(rows(groups));
        });
        // Keyword ids continue the scheme with ad group × 1000 + k: the last keyword of group 5019
        // is 5019199. Bids run from 0.50 to 9.50 and repeat every ten keywords.
        fake.server.respond("POST", QStringLiteral("/v1/keywords/query"), [](const Support::RecordedRequest &request) {
            const qint64 adGroup = parentOf(request);
            QJsonArray keywords;
            for (int k = 0; k < keywordsPerAdGroup; ++k)
                keywords.append(QJsonObject{{QStringLiteral("id"), adGroup * 1000 + k},
                                            {QStringLiteral("text"), QStringLiteral("keyword %1 %2").arg(adGroup).arg(k)},
                                            {QStringLiteral("matchType"), QStringLiteral("EXACT")},
                                            {QStringLiteral("status"), QStringLiteral("ENABLED")},
                                            {QStringLiteral("bid"), money(0.5 + k % 10)}});
            return Support::FakeReply::json(rows(keywords));
        });
        // No negative keywords exist, but the query still gets a valid, empty answer.
        fake.server.route("POST", QStringLiteral("/v1/negative-keywords/query"), Support::FakeReply::json(rows({})));
        QJsonArray report;
        // The remainders use different cycles so that neighbouring rows differ while each run gets
        // the same data. For t = 19,999 the numbers are 100 + 199 = 299, then 19, then 1, and the
        // amount is 49.99.
        for (int t = 0; t < termCount; ++t)
            report.append(SearchAds::Testing::searchTermRow(QStringLiteral("term %1").arg(t), 1, 100 + t % 900, t % 37,
                                                            t % 11, QString::number(0.01 * (t % 5000), 'f', 2)));
        fake.server.route("POST", QStringLiteral("/v1/reports/apps/searchterms/query"),
                          Support::FakeReply::json(SearchAds::Testing::resultRows(report)));
    }

    AgentToolOutput run(const char *name, const AgentJSON::Object &arguments)
    {
        // Blocks until the tool has answered. The name must belong to a tool in the catalogue, as
        // the lookup result is dereferenced without a check. Progress messages are discarded.
        return Support::syncWait(kit->run(*AgentToolKit::findTool(QString::fromLatin1(name)), arguments,
                                          [](const QString &) {}, std::nullopt, {}));
    }

    // Members are destroyed in reverse order, so the order here is part of the design: the kit
    // goes before the workspace and stores it was built on, and the directory goes last, after the
    // database in it has been released.
    QTemporaryDir dir;
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    SearchAds::Testing::FakeAppleAds fake;
    std::unique_ptr<Model::ModelContainer> container;
    std::shared_ptr<Model::UserDefaults> defaults;
    std::unique_ptr<Model::AppSettings> settings;
    // Declared ahead of the two clients below, whose initialisers take it.
    Support::HttpClient http;
    Services::AppStoreClient appStore{http, Support::Clock::system(), Services::AppStoreEndpoints::allAt(closedPort),
                                      std::make_shared<Services::HintsCache>()};
    Services::CacheClient cache{Services::CacheClient::Configuration{closedPort, {}, true}, http, Support::Clock::system()};
    NoCaches caches;
    std::unique_ptr<SearchAds::ASAStore> asa;
    std::unique_ptr<SearchAds::ASACampaignStore> campaigns;
    std::unique_ptr<Store::AppStore> store;
    std::unique_ptr<Assistant::Testing::AgentWorkspaceStores> stores;
    std::unique_ptr<Store::Workspace> workspace;
    std::unique_ptr<AgentToolKit> kit;
};

// Built on the first call and then shared, so the costly set-up happens once even though the
// library may enter each benchmark function several times. Callers fetch it before their loop,
// which keeps it untimed.
AdsBench &bench()
{
    static AdsBench shared;
    return shared;
}

void getCampaigns(benchmark::State &state)
{
    AdsBench &b = bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.run("get_campaigns", {}));
    // Counts requests since set-up, over all benchmarks run so far. It should read 0 when the
    // stores serve everything; a higher number means that a read went back to the server.
    state.counters["apiRequests"] = double(b.fake.apiRequests().size());
}
BENCHMARK(getCampaigns)->Unit(benchmark::kMillisecond);

// The answer as the session sends it to the model: 200,000 keyword objects as JSON text.
void encodeCampaigns(benchmark::State &state)
{
    // The tool runs once outside the loop, so the loop times the JSON encoding alone.
    const AgentToolOutput output = bench().run("get_campaigns", {});
    for (auto _ : state)
        benchmark::DoNotOptimize(output.json.jsonBytes());
    state.counters["bytes"] = double(output.json.jsonBytes().size());
}
BENCHMARK(encodeCampaigns)->Unit(benchmark::kMillisecond);

// One campaign of 4,000 keywords, found by name.
void getOneCampaign(benchmark::State &state)
{
    AdsBench &b = bench();
    // The name is that of the last campaign created, so it exists just while campaignCount is at
    // least 50. It covers 20 × 200 keywords.
    const AgentJSON::Object arguments{{QStringLiteral("campaign"), QStringLiteral("Campaign 50")}};
    for (auto _ : state)
        benchmark::DoNotOptimize(b.run("get_campaigns", arguments));
}
BENCHMARK(getOneCampaign)->Unit(benchmark::kMillisecond);

void getAdsPerformance(benchmark::State &state)
{
    AdsBench &b = bench();
    // Includes turning the answer into JSON text, unlike getCampaigns, so the two timings are not
    // directly comparable.
    for (auto _ : state)
        benchmark::DoNotOptimize(b.run("get_ads_performance", {}).json.jsonBytes());
    state.counters["apiRequests"] = double(b.fake.apiRequests().size());
}
BENCHMARK(getAdsPerformance)->Unit(benchmark::kMillisecond);

} // namespace

// Nothing here needs a window, so the core application type is enough.
int main(int argc, char **argv)
{
    return Velmora::Support::runBenchmarks<QCoreApplication>(argc, argv);
}
