#pragma once

// The ranking screen on the real workspace store (SQLite in a temporary folder) with every feature
// store around it, asking the demo's invented App Store on 127.0.0.1 (or, for failures, a closed
// port), with the money of sweeps loaded as in the application.

#include "RankingsTestSupport.h"

#include "FakeAppStoreServer.h"
#include "Research/MonetizationCache.h"
#include "Research/MonetizationStore.h"
#include "Research/RankingScanCache.h"
#include "Research/RankingScanStore.h"
#include "Services/DerivedCache.h"
#include "Services/ConcurrencyGate.h"
#include "Store/tests/StoreFixture.h"
#include "Views/Kit/testing/TestWorkspace.h"
#include "Views/Rankings/RankingForView.h"

#include "YieldingClock.h"

#include <QCoro/QCoroTask>

namespace Velmora::Views::Testing {

class RankingForFixture : public Store::Testing::StoreFixture
{
protected:
    static constexpr qint64 demoId = Demo::FakeAppStoreCatalog::demoAppId;

    RankingForFixture()
    {
        Motion::setEnabled(false);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QString error;
        EXPECT_TRUE(demoServer.listen({}, &error)) << error.toStdString();
        demoClient = std::make_unique<Services::AppStoreClient>(
            http, clock, Services::AppStoreEndpoints::allAt(demoServer.baseUrl()), std::make_shared<Services::HintsCache>());
    }

    ~RankingForFixture() override
    {
        settle();
        m_stores.reset();
    }

    // The stores, all asking `client` (none: the demo App Store), measuring as the application does.
    Store::Workspace &makeWorkspace(Services::AppStoreClient *client = nullptr)
    {
        Services::AppStoreClient *asking = client ? client : demoClient.get();
        m_stores.reset();
        store.reset();
        Store::AppStoreEnvironment env = environment();
        env.clock = storeClock;
        env.hints = {};
        env.measurement = {};
        env.appStoreClient = asking;
        store = std::make_unique<Store::AppStore>(context(), *settings, appleAds, env);
        m_stores = std::make_unique<TestWorkspace>(
            *store, TestWorkspace::Parts{asking, &cacheClient, nullptr, nullptr, defaults});
        return m_stores->workspace();
    }
    Store::Workspace &stores() { return m_stores->workspace(); }

    // The demo's own app, named and described as its listing is (so a sweep reads no description).
    Model::TrackedApp *addDemoApp(qint64 trackId = demoId)
    {
        Model::TrackedApp *made = addApp(trackId);
        made->setName(QStringLiteral("Calm Habit Tracker"));
        made->setGenre(QStringLiteral("Health & Fitness"));
        made->setAppDescription(QStringLiteral("Tick off a habit in one tap and keep your streak going."));
        EXPECT_TRUE(context().save());
        return made;
    }

    static Model::AppKeywordRank ranked(const QString &term, int position, std::optional<int> total = 120)
    {
        return Model::AppKeywordRank{term, position, 40 + position, 30, {QStringLiteral("https://x/%1.png").arg(term)},
                                     total};
    }

    // A sweep result of the app cached now, under its sweep key (its own storefront).
    void cacheResult(const Model::TrackedApp &of, const QList<Model::AppKeywordRank> &found,
                     const QList<Model::AppKeywordRank> &missed)
    {
        const QString key = scans().rankingScanKey(of);
        store->derivedCache().setEntry(Services::DerivedCache::Section::profiles, key, Research::encodeRanks(found));
        store->derivedCache().setEntry(Services::DerivedCache::Section::profiles, Research::missedKey(key),
                                       Research::encodeRanks(missed));
    }

    // A money read of the term held in the cache: one app earning `revenue` a month.
    void holdMoney(const QString &term, const QString &code, double revenue)
    {
        Research::MonetizationSummary summary;
        Research::AppMonetization one;
        one.appId = 1;
        one.estMonthlyRevenue = revenue;
        one.reviewsPerDay = 2;
        summary.apps.append(one);
        Research::MonetizationCache::storeSummary(store->derivedCache(),
                                                  Research::MonetizationCache::monetizationKey(term, code), summary);
    }

    // Lets the sweeps, money loads and measurements under way end.
    void settle()
    {
        if (!m_stores || !store)
            return;
        Services::ConcurrencyGate &gate = Services::ConcurrencyGate::rankingSweepGate();
        waitUntil([&] {
            return gate.active() == 0 && gate.waiting() == 0 && !anyLoadInFlight()
                && store->refreshingKeywordIDs().isEmpty();
        }, 60000);
    }

    bool anyLoadInFlight() const
    {
        for (const QString &key : scans().rankingScans().keys()) {
            if (store->isLoadInFlight(QStringLiteral("rankmoney|") + key))
                return true;
        }
        return false;
    }
    Research::RankingScanStore &scans() const { return m_stores->workspace().rankingScans; }

    // The screen of the app, shown off screen at a size with room for a dozen rows.
    std::unique_ptr<RankingForView> show(Model::TrackedApp *of, RankingForView::OpenKeyword open = {})
    {
        auto view = std::make_unique<RankingForView>(stores(), of, std::move(open));
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1180, 760);
        view->show();
        return view;
    }

    Demo::FakeAppStoreServer demoServer;
    std::unique_ptr<Services::AppStoreClient> demoClient;
    std::shared_ptr<YieldingClock> storeClock = std::make_shared<YieldingClock>();

private:
    std::unique_ptr<TestWorkspace> m_stores;
};

} // namespace Velmora::Views::Testing
