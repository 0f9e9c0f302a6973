/*
 * Sets up what a test of the campaign screens needs and answers its requests from fixed routes.
 * ready() scripts the server, connects the account store and puts a new campaign store on it;
 * stores() then gathers these and the app store into one workspace. The app store and the
 * workspace are built at first use and kept, while another ready() drops the workspace and the
 * campaign store, so a reference from an earlier call must not be used after it. addApp() and
 * addKeyword() write to the same model container that the app store works on.
 */
#pragma once

// The real connection, campaign and workspace stores on temporary files, talking to a fake Apple
// Ads server on 127.0.0.1 that records every request.

#include "ASAStoreFixture.h"

#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "SearchAds/ASACampaignStore.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/Clock.h"
#include "Support/testing/SyncWait.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <QApplication>
#include <QJsonArray>
#include <QLocale>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace Velmora::Views::Testing {

inline const QString campaignsPath = QStringLiteral("/v1/campaigns/query");
inline const QString adGroupsPath = QStringLiteral("/v1/adgroups/query");
inline const QString keywordsPath = QStringLiteral("/v1/keywords/query");
inline const QString negativesPath = QStringLiteral("/v1/negative-keywords/query");
inline const QString reportPath = QStringLiteral("/v1/reports/apps/searchterms/query");

class AdsViewsFixture : public SearchAds::Testing::ASAStoreFixture
{
protected:
    AdsViewsFixture()
    {
        // Expected texts such as "50.00" depend on the locale, so it is fixed here whatever the
        // machine uses.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Motion::setEnabled(false);
        QString error;
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor,
        // so a container that does not open is reported by an exception.
        if (!container)
            throw std::runtime_error(error.toStdString());
        settings = std::make_unique<Model::AppSettings>(defaults);
    }
    ~AdsViewsFixture() override
    {
        // Windows are closed first, while the stores behind them still exist. The workspace goes
        // next because it was handed plain pointers to the stores, then the campaign store and the
        // app store. The container and the settings are members, so they outlive this body.
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->close();
        testWorkspace.reset();
        campaignStore.reset();
        workspace.reset();
        // No event loop runs at this point, so objects given to deleteLater() would stay. A null
        // receiver delivers the deferred deletes of all objects in this thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Organisation 7's account 101, switched on and connected, with the campaigns given (two by
    // default: Brand, enabled, and Search, paused).
    Store::Workspace &ready(const QJsonArray &campaignRows = defaultCampaigns(), bool connected = true)
    {
        // The workspace points at the campaign store, and that was built on the account store, so
        // they are dropped in this order before connectedStore() is called below.
        testWorkspace.reset();
        campaignStore.reset();
        fake.routeAccounts({{101, 7}});
        fake.routeRows(campaignsPath, campaignRows);
        fake.routeRows(adGroupsPath, QJsonArray{QJsonObject{{QStringLiteral("id"), 11},
                                                            {QStringLiteral("name"), QStringLiteral("Exact")},
                                                            {QStringLiteral("status"), QStringLiteral("ENABLED")},
                                                            {QStringLiteral("bidStrategy"),
                                                             QJsonObject{{QStringLiteral("bid"), money(QStringLiteral("1.25"))}}}}});
        fake.routeRows(keywordsPath, QJsonArray{});
        fake.routeRows(negativesPath, QJsonArray{});
        fake.server.route("POST", reportPath, Support::FakeReply::json(SearchAds::Testing::resultRows({})));
        // The writes answer with empty data and change nothing: after a confirmed pause of
        // campaign 1, the next read still lists it as ENABLED. A test that needs the written value
        // read back has to install its own handlers.
        for (const auto &[method, path] : QList<std::pair<QByteArray, QString>>{
                 {"POST", QStringLiteral("/v1/campaigns")}, {"PUT", QStringLiteral("/v1/campaigns/1")},
                 {"DELETE", QStringLiteral("/v1/campaigns/1")}, {"PUT", QStringLiteral("/v1/campaigns/2")},
                 {"PUT", QStringLiteral("/v1/adgroups/11")}, {"POST", QStringLiteral("/v1/keywords/bulk-create")}})
            fake.server.route(method, path, Support::FakeReply::json(R"({"data":{}})"));
        SearchAds::ASAStore &asa = connectedStore(7);
        // With `connected` false the store is switched off and connect() is not run, but the
        // routes above are in place all the same.
        asa.setEnabled(connected);
        if (connected)
            Support::syncWait(asa.connect());
        // Forgets the requests made while connecting, so a test's counts start from zero.
        fake.server.clearRequests();
        campaignStore = std::make_unique<SearchAds::ASACampaignStore>(asa);
        return stores();
    }

    // Every store of the workspace, with the connection and campaigns ready() made.
    Store::Workspace &stores()
    {
        // Kept after the first call, so a test can call ready(), change the server's routes and
        // then get the same workspace from here. It takes the store pointers as they are now,
        // which is why ready() has to drop it before replacing them.
        if (!testWorkspace)
            testWorkspace = std::make_unique<TestWorkspace>(
                appStore(), TestWorkspace::Parts{nullptr, nullptr, store.get(), campaignStore.get(), nullptr});
        return testWorkspace->workspace();
    }

    Store::AppStore &appStore()
    {
        if (!workspace) {
            Store::AppStoreEnvironment env;
            env.clock = fake.clock;
            env.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
            env.capture = [](const QString &, const Model::AnalyticsProperties &) {};
            env.hints = [](QString, qint64) -> QCoro::Task<std::optional<QStringList>> { co_return std::nullopt; };
            env.measurement.pooled = [](QString, qint64, QString) -> QCoro::Task<std::optional<Services::TrackedRanking>> {
                co_return std::nullopt;
            };
            env.measurement.live = [](QString, qint64, QString, std::optional<Services::AppleAdsKeywordSignal>,
                                      std::optional<int>,
                                      Support::FetchContext) -> QCoro::Task<Services::TrackedRanking> {
                throw std::runtime_error("no search in tests");
                // Not reached, but the co_return makes this lambda a coroutine: the exception then
                // travels in the task to whoever awaits it. Without it the lambda would be a plain
                // function that throws at the call.
                co_return Services::TrackedRanking{};
            };
            workspace = std::make_unique<Store::AppStore>(*container->mainContext(), *settings,
                                                          std::make_shared<Store::AppleAdsSignals>(), env);
        }
        return *workspace;
    }

    Model::TrackedApp *addApp(qint64 trackId, const QString &name, bool isTest = false)
    {
        Model::TrackedApp::Data data;
        data.trackId = trackId;
        data.name = name;
        data.isTest = isTest;
        // The number of apps already there puts the new one last: the first gets 0, the third 2.
        data.sortIndex = int(container->mainContext()->fetchAllApps().size());
        data.dateAdded = fake.clock->now();
        // The context takes over the object; the pointer returned is for use, not for deletion.
        auto *app = container->mainContext()->insert(std::make_unique<Model::TrackedApp>(data));
        container->mainContext()->save();
        return app;
    }

    // A measured keyword of the app in the storefront.
    Model::Keyword *addKeyword(Model::TrackedApp *app, const QString &text, int position, int demand = 50,
                               int difficulty = 50, const QString &code = QStringLiteral("us"))
    {
        auto *keyword = container->mainContext()->insert(std::make_unique<Model::Keyword>(text, code, fake.clock->now()));
        keyword->setApp(app);
        keyword->setCurrentPosition(position);
        keyword->setCurrentDemand(demand);
        keyword->setCurrentDifficulty(difficulty);
        keyword->setLastUpdated(fake.clock->now());
        container->mainContext()->save();
        return keyword;
    }

    // Holds the answer back so that a test can act while the request is still running.
    static Support::FakeReply delayed(Support::FakeReply reply, int milliseconds)
    {
        reply.delay = std::chrono::milliseconds(milliseconds);
        return reply;
    }
    static QJsonObject money(const QString &amount)
    {
        // The amount is a JSON string, so "1.25" goes out digit for digit.
        return QJsonObject{{QStringLiteral("amount"), amount}, {QStringLiteral("currency"), QStringLiteral("USD")}};
    }
    static QJsonObject campaign(qint64 id, const QString &name, const QString &status,
                                const QStringList &countries = {QStringLiteral("US")})
    {
        QJsonObject row = SearchAds::Testing::campaignRow(id, countries);
        // insert() replaces a value already under the key, so these win over what campaignRow()
        // filled in.
        row.insert(QStringLiteral("name"), name);
        row.insert(QStringLiteral("status"), status);
        return row;
    }
    static QJsonArray defaultCampaigns()
    {
        return {campaign(1, QStringLiteral("Brand"), QStringLiteral("ENABLED")),
                campaign(2, QStringLiteral("Search"), QStringLiteral("PAUSED"))};
    }
    // Counts since the last clearRequests(), which ready() calls at its end.
    int requestsTo(const QByteArray &method, const QString &path) const
    {
        return fake.server.requestCount(method, path);
    }
    QList<Support::RecordedRequest> requestsOf(const QByteArray &method) const
    {
        QList<Support::RecordedRequest> found;
        for (const Support::RecordedRequest &request : fake.server.requests())
            if (request.method == method)
                found.append(request);
        return found;
    }

    std::unique_ptr<Model::ModelContainer> container;
    std::unique_ptr<Model::AppSettings> settings;
    // The app store, despite the name; the Store::Workspace is inside `testWorkspace`.
    std::unique_ptr<Store::AppStore> workspace;
    std::unique_ptr<SearchAds::ASACampaignStore> campaignStore;
    std::unique_ptr<TestWorkspace> testWorkspace;
};

} // namespace Velmora::Views::Testing
