#pragma once

#include "Research/ChartStore.h"
#include "Research/MarketStore.h"
#include "Research/MarketSummary.h"
#include "Research/MonetizationStore.h"
#include "Research/ReviewRates.h"
#include "Services/DerivedCache.h"
#include <QWidget>

#include "Views/Rankings/tests/RankingsViewFixture.h"

#include <QJsonArray>

namespace Velmora::Views::Testing {

// The workspace's stores as the application builds them, but with a market store that sums up
// categories (the test workspace's own one does not): from the fake cache service's pooled
// summaries, the kept summaries and charts, and the fake App Store.
class MarketViewFixture : public RankingsViewFixture
{
protected:
    void SetUp() override
    {
        RankingsViewFixture::SetUp();
        Store::Workspace &base = RankingsViewFixture::workspace();
        market = std::make_unique<Research::MarketStore>(
            *store, appStoreClient, Research::CategorySummarySources{&base.charts, &appStoreClient, &cache, &rates});
        marketWorkspace = std::make_unique<Store::Workspace>(
            Store::Workspace{base.store, base.asa, base.campaigns, base.suggestions, base.monetization, base.charts,
                             base.rankingScans, base.competitors, base.trending, *market, base.space, base.listing,
                             base.appStoreClient});
    }

    void TearDown() override
    {
        // Loads still on their way resume through the clients, which go with the fixture.
        waitUntil([this] {
            return RankingsViewFixture::workspace().monetization.monetizationLoadsInFlight() == 0
                   && market->loadingCategoryKeys().isEmpty() && market->loadingCategoryMarketKeys().isEmpty()
                   && market->loadingCategorySummaryKeys().isEmpty() && !market->isSweepingCategories();
        });
        settle(50);
        marketWorkspace.reset();
        market.reset();
        RankingsViewFixture::TearDown();
    }

    Store::Workspace &workspace() { return *marketWorkspace; }
    QString code() const { return store->selectedCountry().code; }

    // A summary of `apps` chart entries (100: complete).
    static Services::CategorySummary summary(int demand, std::optional<double> revenue, int apps = 100,
                                             std::optional<double> audience = std::nullopt)
    {
        Services::CategorySummary made;
        made.demand = demand;
        made.audience = audience;
        made.difficulty = 40;
        made.estDailyDownloads = 12000;
        made.estMonthlyRevenue = revenue;
        made.subscriptionShare = 0.25;
        made.appsSampled = 20;
        made.pricedApps = 20;
        made.appCount = apps;
        return made;
    }

    // Keeps the summary as a earlier load would have, so the next load of the genre takes it.
    void keepSummary(int genreId, const Services::CategorySummary &made)
    {
        store->derivedCache().setEntry(Services::DerivedCache::Section::categorySummary,
                                       Research::MarketStore::summaryKey(genreId, code()), made.toJson());
    }

    // Keeps the category's popular terms, as a finished exploration would have.
    void keepTerms(const QString &genre, const QList<Research::ExploredTerm> &terms)
    {
        QJsonArray list;
        for (const Research::ExploredTerm &term : terms)
            list.append(term.toJson());
        store->derivedCache().setEntry(Services::DerivedCache::Section::categoryTerms,
                                       Research::MarketStore::categoryKey(genre, code()), list);
    }

    void keepMarket(const QString &genre, const Research::MarketSummary &summary)
    {
        Research::storeMarket(store->derivedCache(),
                              Research::MarketStore::marketKey(Research::MarketStore::categoryKey(genre, code())),
                              summary);
    }

    // `count` terms, demand falling from 99.
    static QList<Research::ExploredTerm> termsOf(int count)
    {
        QList<Research::ExploredTerm> terms;
        for (int index = 0; index < count; ++index)
            terms.append({QStringLiteral("term %1").arg(index, 3, 10, QLatin1Char('0')), std::max(1, 99 - index / 6),
                          30 + index % 50});
        return terms;
    }

    Research::ReviewRates rates{[]() -> QCoro::Task<std::optional<Research::ReviewRates::Table>> { co_return std::nullopt; },
                                clock};
    std::unique_ptr<Research::MarketStore> market;
    std::unique_ptr<Store::Workspace> marketWorkspace;
};

} // namespace Velmora::Views::Testing
