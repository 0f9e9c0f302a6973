#include "Views/Kit/testing/TestWorkspace.h"

#include "Listing/ListingStore.h"
#include "Research/ChartStore.h"
#include "Research/CompetitorStore.h"
#include "Research/MarketStore.h"
#include "Research/MonetizationStore.h"
#include "Research/RankingScanMoneySource.h"
#include "Research/RankingScanStore.h"
#include "Research/SpaceStore.h"
#include "Research/SuggestionStore.h"
#include "Research/TrendingStore.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAStore.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"

#include <QUrl>

namespace Velmora::Views::Testing {

namespace {

// Port 9 (discard) is closed on the test machines: a request there fails at once.
const QUrl closedPort(QStringLiteral("http://127.0.0.1:9"));

} // namespace

TestWorkspace::TestWorkspace(Store::AppStore &store) : TestWorkspace(store, Parts{}) {}

TestWorkspace::TestWorkspace(Store::AppStore &store, Parts parts)
{
    Services::AppStoreClient *client = parts.appStoreClient;
    if (!client) {
        m_offlineClient = std::make_unique<Services::AppStoreClient>(
            Support::HttpClient::shared(), Support::Clock::system(), Services::AppStoreEndpoints::allAt(closedPort),
            nullptr);
        client = m_offlineClient.get();
    }
    Services::CacheClient *cache = parts.cacheClient;
    if (!cache) {
        m_offlineCache = std::make_unique<Services::CacheClient>(Services::CacheClient::Configuration{closedPort, {}, true},
                                                                 Support::HttpClient::shared(), Support::Clock::system());
        cache = m_offlineCache.get();
    }
    SearchAds::ASAStore *asa = parts.asa;
    if (!asa) {
        SearchAds::ASAStoreEnvironment environment;
        environment.defaults = parts.defaults;
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        environment.environmentValue = [](const QString &) { return std::optional<QString>(); };
        m_asa = std::make_unique<SearchAds::ASAStore>(std::move(environment));
        asa = m_asa.get();
    }
    SearchAds::ASACampaignStore *campaigns = parts.campaigns;
    if (!campaigns) {
        m_campaigns = std::make_unique<SearchAds::ASACampaignStore>(*asa);
        campaigns = m_campaigns.get();
    }
    m_suggestions = std::make_unique<Research::SuggestionStore>(store, *client, *cache);
    m_monetization = std::make_unique<Research::MonetizationStore>(store, *client, *cache);
    m_charts = std::make_unique<Research::ChartStore>(store, *client, *cache);
    // A sweep loads the money of its terms as it goes, as in the application.
    Research::RankingScanEnvironment sweeps;
    sweeps.money = Research::rankingScanMoney(*m_monetization);
    m_rankingScans = std::make_unique<Research::RankingScanStore>(store, *m_suggestions, *client, *cache, sweeps);
    m_competitors = std::make_unique<Research::CompetitorStore>(store, *m_suggestions, *m_rankingScans, *client);
    m_trending = std::make_unique<Research::TrendingStore>(store, *m_rankingScans, *client);
    m_market = std::make_unique<Research::MarketStore>(store, *client);
    m_space = std::make_unique<Research::SpaceStore>(store, *client);
    m_listing = std::make_unique<Listing::ListingStore>(
        store,
        Listing::ListingSources{client, m_charts.get(), m_rankingScans.get(), m_market.get(), m_monetization.get(), cache});
    m_workspace = std::make_unique<Store::Workspace>(
        Store::Workspace{store, *asa, *campaigns, *m_suggestions, *m_monetization, *m_charts, *m_rankingScans,
                         *m_competitors, *m_trending, *m_market, *m_space, *m_listing, *client});
}

TestWorkspace::~TestWorkspace() = default;

} // namespace Velmora::Views::Testing
