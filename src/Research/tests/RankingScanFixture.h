#pragma once

#include "DiscoveryPrinters.h"

#include "FakeAppStoreRoutes.h"
#include "Research/RankingScanStore.h"
#include "Research/SuggestionStore.h"
#include "Services/ConcurrencyGate.h"
#include "Store/tests/StoreFixture.h"
#include "Support/Wakeup.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace Velmora::Research::Testing {

// The workspace store on SQLite with the suggestion and sweep stores, the App Store being the
// invented one of the demo (search, lookup, hints and product pages answered from its catalog by
// the recording fake server). Time jumps over every wait, so the request pacers cost nothing.
class RankingScanFixture : public Store::Testing::StoreFixture
{
protected:
    static constexpr qint64 demoId = Demo::FakeAppStoreCatalog::demoAppId;

    RankingScanFixture()
    {
        for (const char *path : {"/search", "/lookup", "/WebObjects/MZSearchHints.woa/wa/hints"})
            server.respond("GET", QString::fromLatin1(path), [this](const Support::RecordedRequest &r) { return answer(r); });
    }

    void SetUp() override
    {
        makeStores();
        app = addApp(demoId);
        app->setName(QStringLiteral("Calm Habit Tracker"));
        app->setGenre(QStringLiteral("Health & Fitness"));
        app->setAppDescription(QStringLiteral("Tick off a habit in one tap and keep your streak going."));
        ASSERT_TRUE(context().save());
    }

    void TearDown() override
    {
        settle();
        scans.reset();
        suggestions.reset();
    }

    // The stores afresh on the same workspace and cache file (as after a restart).
    void makeStores()
    {
        scans.reset();
        suggestions.reset();
        store.reset();
        Store::AppStoreEnvironment env = environment();
        env.hints = {};
        env.measurement = {};
        env.appStoreClient = sweepClient;
        store = std::make_unique<Store::AppStore>(context(), *settings, appleAds, env);
        suggestions = std::make_unique<SuggestionStore>(*store, *sweepClient, cacheClient);
        makeSweepStore();
    }
    // The sweep store afresh, with the fixture's judge and cache client.
    void makeSweepStore()
    {
        scans.reset();
        RankingScanEnvironment sweepEnvironment;
        sweepEnvironment.gate = &gate;
        sweepEnvironment.judge = judge;
        sweepEnvironment.clock = sweepClock;
        sweepEnvironment.money = money;
        scans = std::make_unique<RankingScanStore>(*store, *suggestions, *sweepClient, *sweepCache, sweepEnvironment);
    }

    // Serves the product page of an app of the catalog in a storefront.
    void serveProductPage(qint64 trackId, const QString &code = QStringLiteral("us"))
    {
        server.respond("GET", QStringLiteral("/%1/app/id%2").arg(code).arg(trackId),
                       [this](const Support::RecordedRequest &r) { return answer(r); });
    }

    // Suggestions held for the app, so a sweep mines nothing.
    void holdSuggestions(const QList<KeywordSuggestion> &list, Model::TrackedApp *of = nullptr)
    {
        suggestions->storeSuggestions(store->appKey(of ? *of : *app), list);
    }
    // A subtitle cached for the app now, so a sweep fetches none.
    void holdSubtitle(const QString &subtitle, Model::TrackedApp *of = nullptr)
    {
        Model::TrackedApp &target = of ? *of : *app;
        store->derivedCache().setEntry(Services::DerivedCache::Section::subtitles,
                                       subtitleKey(target.trackId(), store->country(target).code), subtitle);
    }

    static Model::AppKeywordRank ranked(const QString &term, int position)
    {
        return Model::AppKeywordRank{term, position, 40, 30, {}, 120};
    }
    // A sweep result of the app cached now.
    void cacheResult(const QList<Model::AppKeywordRank> &found, const QList<Model::AppKeywordRank> &missed)
    {
        store->derivedCache().setEntry(Services::DerivedCache::Section::profiles, key(), encodeRanks(found));
        store->derivedCache().setEntry(Services::DerivedCache::Section::profiles, missedKey(key()), encodeRanks(missed));
    }
    // Every stage text the sweeps show from now on, once each, in order of first showing.
    std::shared_ptr<QStringList> recordStages()
    {
        auto stages = std::make_shared<QStringList>();
        QObject::connect(scans.get(), &RankingScanStore::rankingScansChanged, scans.get(), [this, stages](const QString &changed) {
            const auto stage = scans->rankingScans().value(changed).stage;
            if (stage && !stages->contains(*stage))
                stages->append(*stage);
        });
        return stages;
    }

    QString key(Model::TrackedApp *of = nullptr) const { return scans->rankingScanKey(of ? *of : *app); }
    RankingScanState state(Model::TrackedApp *of = nullptr) const { return scans->rankingScanState(of ? *of : *app); }

    // Runs the event loop until `done` holds (at most two minutes of real time, for the local servers).
    template<class Predicate>
    bool waitUntil(Predicate done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 120000) {
            QEventLoop loop;
            QTimer::singleShot(2, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done();
    }
    bool waitForSweep(Model::TrackedApp *of = nullptr)
    {
        const QString sweepKey = key(of);
        return waitUntil([&] { return !scans->hasRankingScanTask(sweepKey) && !scans->rankingScans().value(sweepKey).isRunning; });
    }
    // Lets every run and fetch still under way end.
    void settle()
    {
        if (!scans)
            return;
        waitUntil([&] { return scans->subtitleFetchesInFlight() == 0 && gate.active() == 0 && gate.waiting() == 0; });
    }

    // The terms searched, in order.
    QStringList searchedTerms() const
    {
        QStringList terms;
        for (const Support::RecordedRequest &request : server.requests()) {
            if (request.path() == QLatin1String("/search"))
                terms.append(request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded));
        }
        return terms;
    }

    std::optional<QJsonValue> cachedProfile(const QString &cacheKey) const
    {
        return store->derivedCache().freshValue(Services::DerivedCache::Section::profiles, cacheKey, 86400);
    }

    const Demo::FakeAppStoreCatalog &catalog() const { return routes.catalog(); }

    Support::FakeReply answer(const Support::RecordedRequest &request)
    {
        if (request.path() == QLatin1String("/search")) {
            const QString term = request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
            if (failingTerms.contains(term))
                return Support::FakeReply::json("{}", 503);
            if (emptyTerms.contains(term) || allEmpty)
                return Support::FakeReply::json(R"({"resultCount":0,"results":[]})");
        }
        const Demo::FakeAppStoreReply reply = routes.answer(request.method, request.pathAndQuery);
        Support::FakeReply fake;
        fake.status = reply.status;
        fake.body = reply.body;
        fake.headers = {{"Content-Type", reply.contentType}};
        return fake;
    }

    Demo::FakeAppStoreRoutes routes{server.baseUrl()};
    QSet<QString> failingTerms;
    QSet<QString> emptyTerms;
    bool allEmpty = false;
    Services::ConcurrencyGate gate{1};
    // The follower's clock (none: the workspace store's) and monetization (none: it loads nothing).
    std::shared_ptr<Support::Clock> sweepClock;
    RankingScanMoney money;
    // The App Store the stores ask: the recording server unless a test says.
    Services::AppStoreClient *sweepClient = &appStoreClient;
    // The shared cache service the sweep store asks (subtitles): none configured unless a test says.
    Services::CacheClient *sweepCache = &cacheClient;
    // Keeps every term, as the language-model service does with no provider configured (the hosted
    // test asks the real service).
    std::function<QCoro::Task<QSet<QString>>(QString, QString, QStringList)> judge =
        [](QString, QString, QStringList terms) -> QCoro::Task<QSet<QString>> {
        co_return QSet<QString>(terms.cbegin(), terms.cend());
    };
    std::unique_ptr<SuggestionStore> suggestions;
    std::unique_ptr<RankingScanStore> scans;
    Model::TrackedApp *app = nullptr;
};

// A judge that keeps `kept` once fire() is called, recording what it was asked.
struct HeldJudge
{
    std::shared_ptr<Support::Wakeup> release = std::make_shared<Support::Wakeup>();
    QSet<QString> kept;
    QList<QStringList> asked;
    bool holding = true;

    std::function<QCoro::Task<QSet<QString>>(QString, QString, QStringList)> function()
    {
        return [this](QString, QString, QStringList terms) -> QCoro::Task<QSet<QString>> {
            asked.append(terms);
            if (holding)
                co_await release->wait();
            co_return kept;
        };
    }
};

} // namespace Velmora::Research::Testing
