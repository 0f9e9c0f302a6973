#pragma once

// The tool kit on a real workspace: SQLite in a temporary folder, every store of the workspace, a
// fake App Store on 127.0.0.1, the step clock, and research caches the test fills.

#include "Assistant/AgentToolKit.h"

#include "Listing/ListingStore.h"
#include "MCP/MCPWorkspaceCaches.h"
#include "Model/RankSnapshot.h"
#include "Research/ChartStore.h"
#include "Research/CompetitorStore.h"
#include "Research/MarketStore.h"
#include "Research/MonetizationStore.h"
#include "Research/RankingScanStore.h"
#include "Research/SpaceStore.h"
#include "Research/SuggestionStore.h"
#include "Research/TrendingStore.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAStore.h"
#include "Store/Workspace.h"
#include "Store/tests/StoreFixture.h"
#include "Support/testing/SyncWait.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Velmora::Assistant::Testing {

using Support::FakeReply;

// Research caches holding what a test puts in them.
class FakeCaches final : public MCP::MCPWorkspaceCaches
{
public:
    std::optional<MarketRead> monetization(const QString &, const QString &) const override { return std::nullopt; }
    std::optional<MCP::MCPSpace> space(const Model::TrackedApp &) const override { return spaceRow; }
    std::optional<QList<Suggestion>> suggestions(const Model::TrackedApp &) const override { return mined; }

    std::optional<MCP::MCPSpace> spaceRow;
    std::optional<QList<Suggestion>> mined;
};

inline QJsonObject appRecord(qint64 id, const QString &name)
{
    return QJsonObject{{"trackId", double(id)},
                       {"trackName", name},
                       {"sellerName", QStringLiteral("Maker %1").arg(id)},
                       {"kind", "software"},
                       {"primaryGenreName", "Productivity"},
                       {"genres", QJsonArray{"Productivity"}},
                       {"userRatingCount", 420},
                       {"averageUserRating", 4.5},
                       {"price", 0},
                       {"formattedPrice", "Free"},
                       {"artworkUrl100", QStringLiteral("https://is1.mzstatic.com/%1.png").arg(id)},
                       {"description", QStringLiteral("Plan your day.")}};
}

// Two apps: "Habit Loop" (111, selected) tracks "habit tracker" in us (three history points) and gb,
// and "streak app" (us, tagged core); "Sleep Well" (222) tracks "sleep sounds" in us.
class AgentToolKitFixture : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        server.respond("GET", QStringLiteral("/lookup"), [this](const Support::RecordedRequest &request) {
            const QString id = request.query().queryItemValue(QStringLiteral("id"));
            QJsonArray results;
            if (lookupFails)
                return FakeReply::json("{}", 503);
            if (const auto it = records.constFind(id.toLongLong()); it != records.constEnd())
                results.append(*it);
            return FakeReply::json(QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson());
        });
        habitLoop = addApp(111, 0);
        habitLoop->setName(QStringLiteral("Habit Loop"));
        sleepWell = addApp(222, 1);
        sleepWell->setName(QStringLiteral("Sleep Well"));
        habitUS = addKeyword(habitLoop, QStringLiteral("habit tracker"));
        habitGB = addKeyword(habitLoop, QStringLiteral("habit tracker"), QStringLiteral("gb"));
        streak = addKeyword(habitLoop, QStringLiteral("streak app"));
        streak->setTags({QStringLiteral("core")});
        sounds = addKeyword(sleepWell, QStringLiteral("sleep sounds"));
        const int positions[] = {12, 0, 4};
        for (int i = 0; i < 3; ++i) {
            Model::RankSnapshot::Data data;
            data.date = QDateTime(QDate(2026, 2, 1 + 7 * i), QTime(9, 0), Qt::UTC);
            data.position = positions[i];
            data.demand = 40 + i;
            data.popularity = 30;
            data.difficulty = i == 1 ? -1 : 55;
            context().insert(std::make_unique<Model::RankSnapshot>(data))->setKeyword(habitUS);
        }
        habitUS->setCurrentDemand(42);
        habitUS->setCurrentDifficulty(55);
        habitUS->setCurrentPosition(4);
        habitUS->setRankedAppsTotal(37);
        habitUS->setLastUpdated(clock->now());
        ASSERT_TRUE(context().save()) << context().lastError().toStdString();

        makeStore();
        store->setSelectedApp(habitLoop);
        SearchAds::ASAStoreEnvironment asaEnvironment;
        asaEnvironment.defaults = defaults;
        asaEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        asaEnvironment.environmentValue = [](const QString &) { return std::optional<QString>(); };
        asa = std::make_unique<SearchAds::ASAStore>(std::move(asaEnvironment));
        campaigns = std::make_unique<SearchAds::ASACampaignStore>(*asa);
        suggestions = std::make_unique<Research::SuggestionStore>(*store, appStoreClient, cacheClient);
        monetization = std::make_unique<Research::MonetizationStore>(*store, appStoreClient, cacheClient);
        charts = std::make_unique<Research::ChartStore>(*store, appStoreClient);
        rankingScans = std::make_unique<Research::RankingScanStore>(*store, *suggestions, appStoreClient, cacheClient);
        competitors = std::make_unique<Research::CompetitorStore>(*store, *suggestions, *rankingScans, appStoreClient);
        trending = std::make_unique<Research::TrendingStore>(*store, *rankingScans, appStoreClient);
        market = std::make_unique<Research::MarketStore>(*store, appStoreClient);
        space = std::make_unique<Research::SpaceStore>(*store, appStoreClient);
        listing = std::make_unique<Listing::ListingStore>(
            *store, Listing::ListingSources{&appStoreClient, charts.get(), rankingScans.get(), market.get(),
                                           monetization.get(), &cacheClient});
        workspace = std::make_unique<Store::Workspace>(
            Store::Workspace{*store, *asa, *campaigns, *suggestions, *monetization, *charts, *rankingScans,
                             *competitors, *trending, *market, *space, *listing, appStoreClient});
        kit = std::make_unique<AgentToolKit>(*workspace, caches);
    }

    void TearDown() override
    {
        settle();
        kit.reset();
        workspace.reset();
        listing.reset();
        space.reset();
        market.reset();
        trending.reset();
        competitors.reset();
        rankingScans.reset();
        charts.reset();
        monetization.reset();
        suggestions.reset();
        campaigns.reset();
        asa.reset();
        store.reset();
    }

    // Lets background work the tools started (measuring added keywords, mining a new app) finish.
    void settle()
    {
        QDeadlineTimer deadline(20000);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        } while ((store->isRefreshingApp() || !store->refreshingKeywordIDs().isEmpty() ||
                  !suggestions->loadingSuggestionKeys().isEmpty()) &&
                 !deadline.hasExpired());
    }

    static AgentJSON::Object args(const char *json)
    {
        const std::optional<AgentJSON> parsed = AgentJSON::parse(QByteArray(json));
        EXPECT_TRUE(parsed && parsed->isObject()) << json;
        return parsed ? parsed->toObject() : AgentJSON::Object();
    }

    static AgentJSON json(const char *text)
    {
        const std::optional<AgentJSON> parsed = AgentJSON::parse(QByteArray(text));
        EXPECT_TRUE(parsed) << text;
        return parsed.value_or(AgentJSON());
    }

    // Runs the tool; a failure comes back as its message.
    struct Outcome
    {
        std::optional<AgentToolOutput> output;
        QString error;
        QStringList progress;
    };
    Outcome run(const QString &name, const AgentJSON::Object &arguments,
                std::optional<AgentToolTarget> target = std::nullopt)
    {
        Outcome outcome;
        const AgentTool tool = AgentToolKit::findTool(name).value_or(AgentTool{name, {}, {}, {}, AgentTool::Kind::read});
        try {
            outcome.output = Support::syncWait(
                kit->run(tool, arguments, [&outcome](const QString &text) { outcome.progress.append(text); }, target));
        } catch (const Model::WorkspaceError &failure) {
            outcome.error = failure.message;
        }
        return outcome;
    }

    std::optional<AgentApprovalRequest> preview(const QString &name, const AgentJSON::Object &arguments)
    {
        return kit->preview(*AgentToolKit::findTool(name), arguments);
    }

    // Every keyword of the workspace as "app|text|storefront|tags|notes", to show nothing changed.
    QStringList snapshot()
    {
        QStringList rows;
        for (Model::TrackedApp *app : context().fetchAppsBySortIndex()) {
            for (const Model::Keyword *keyword : app->keywords())
                rows.append(app->name() + u'|' + keyword->text() + u'|' + keyword->countryCode() + u'|' +
                            keyword->tags().join(u',') + u'|' + keyword->notes());
            if (app->keywords().isEmpty())
                rows.append(app->name());
        }
        return rows;
    }

    Model::TrackedApp *habitLoop = nullptr;
    Model::TrackedApp *sleepWell = nullptr;
    Model::Keyword *habitUS = nullptr;
    Model::Keyword *habitGB = nullptr;
    Model::Keyword *streak = nullptr;
    Model::Keyword *sounds = nullptr;
    QHash<qint64, QJsonObject> records;
    bool lookupFails = false;
    FakeCaches caches;
    std::unique_ptr<SearchAds::ASAStore> asa;
    std::unique_ptr<SearchAds::ASACampaignStore> campaigns;
    std::unique_ptr<Research::SuggestionStore> suggestions;
    std::unique_ptr<Research::MonetizationStore> monetization;
    std::unique_ptr<Research::ChartStore> charts;
    std::unique_ptr<Research::RankingScanStore> rankingScans;
    std::unique_ptr<Research::CompetitorStore> competitors;
    std::unique_ptr<Research::TrendingStore> trending;
    std::unique_ptr<Research::MarketStore> market;
    std::unique_ptr<Research::SpaceStore> space;
    std::unique_ptr<Listing::ListingStore> listing;
    std::unique_ptr<Store::Workspace> workspace;
    std::unique_ptr<AgentToolKit> kit;
};

} // namespace Velmora::Assistant::Testing
