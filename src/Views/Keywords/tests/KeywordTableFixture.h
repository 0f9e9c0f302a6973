/*
 * Gives a test everything a keyword table needs to run, and takes it down in a fixed order.
 * Constructing KeywordWorkspaceData opens the database and the settings; makeStore() then builds
 * the store on them with scripted hints and measurements, and the workspace around that store.
 * Until makeStore() has run there is no workspace, so stores() must not be called before it. Apps
 * and keywords go in through the same context the store is given, stamped by a clock that moves
 * only when a test moves it.
 */
#pragma once

// A real workspace store on a temporary SQLite file for the keyword table's tests and benchmark,
// with a fake App Store server on 127.0.0.1 and scripted measurements, so nothing leaves the host.

#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreClient.h"
#include "Services/AppStoreEndpoints.h"
#include "Services/CacheClient.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Store/AppleAdsSignals.h"
#include "Store/KeywordClipboard.h"
#include "Research/MonetizationStore.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/JumpingClock.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/testing/PaintCounter.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <stdexcept>

namespace Velmora::Views::Testing {

// Time stands still unless advance() moves it. sleep() finishes at once and leaves now() as it
// was, so code that waits on this clock neither delays a test nor sees time pass.
class FixedClock final : public Support::Clock
{
public:
    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds, Support::CancelToken = {}) override { co_return; }
    // A negative count goes back in time, which lets a test date a record in the past.
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
};

class RecordingClipboard final : public Store::KeywordClipboard
{
public:
    void setPlainText(const QString &value) override
    {
        text = value;
        ++writes;
    }
    // A marker instead of an empty start value, so that a write of empty text can be told from no
    // write.
    QString text = QStringLiteral("(untouched)");
    int writes = 0;
};

class KeywordWorkspaceData
{
public:
    KeywordWorkspaceData()
    {
        // The switch is static and not part of this object, so it stays off after the object is
        // gone.
        Motion::setEnabled(false);
        QString error;
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        // A constructor has no result to return, so a failed open throws with the reason that
        // open() wrote to error.
        if (!container)
            throw std::runtime_error(error.toStdString());
        defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
        settings = std::make_unique<Model::AppSettings>(defaults);
    }

    ~KeywordWorkspaceData()
    {
        // The workspace was built on *store, so it has to go before the store does.
        testWorkspace.reset();
        store.reset();
        // Objects released with deleteLater() are destroyed here, while the container, settings
        // and clients still exist; those members go only after this body ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Model::ModelContext &context() { return *container->mainContext(); }

    // Before a second call, reset testWorkspace and then store: the assignment below destroys the
    // old store, on which the old workspace was built.
    Store::AppStore &makeStore()
    {
        Store::AppStoreEnvironment env;
        env.clock = clock;
        env.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        env.appStoreClient = &appStoreClient;
        env.cacheClient = &cacheClient;
        env.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        env.hints = [](QString, qint64) -> QCoro::Task<std::optional<QStringList>> { co_return std::nullopt; };
        env.measurement.pooled = [](QString, qint64, QString) -> QCoro::Task<std::optional<Services::TrackedRanking>> {
            co_return std::nullopt;
        };
        env.measurement.live = [](QString, qint64, QString, std::optional<Services::AppleAdsKeywordSignal>,
                                  std::optional<int>,
                                  Support::FetchContext) -> QCoro::Task<Services::TrackedRanking> {
            // Thrown inside a coroutine, the error reaches whoever awaits the task. The co_return
            // after it never runs, but without it the lambda would be a plain function that throws
            // at the call.
            throw std::runtime_error("no search in tests");
            co_return Services::TrackedRanking{};
        };
        store = std::make_unique<Store::AppStore>(context(), *settings, std::make_shared<Store::AppleAdsSignals>(), env);
        testWorkspace = std::make_unique<TestWorkspace>(
            *store, TestWorkspace::Parts{&appStoreClient, &cacheClient, nullptr, nullptr, defaults});
        return *store;
    }
    Store::Workspace &makeWorkspace()
    {
        makeStore();
        return stores();
    }
    // Lets the market reads of the visible keywords (started by their rows) end.
    void finishMarketReads()
    {
        // Each round runs the event loop for about a millisecond so that replies can arrive. The
        // cap of 1000 rounds ends the wait, without an error, if a read never finishes.
        for (int round = 0; round < 1000 && stores().monetization.monetizationLoadsInFlight() > 0; ++round) {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // Every store of the workspace around the store makeStore() made.
    Store::Workspace &stores() { return testWorkspace->workspace(); }

    // Saves at once. An empty name is replaced by one made from the id, so addApp(100) gives "App
    // 100". The context takes ownership and the caller only borrows the pointer.
    Model::TrackedApp *addApp(qint64 trackId, const QString &name = {})
    {
        Model::TrackedApp::Data data;
        data.trackId = trackId;
        data.name = name.isEmpty() ? QStringLiteral("App %1").arg(trackId) : name;
        data.dateAdded = clock->now();
        auto *app = context().insert(std::make_unique<Model::TrackedApp>(data));
        context().save();
        return app;
    }

    // Adds keywords without saving each one; call save() after.
    Model::Keyword *insertKeyword(Model::TrackedApp *app, const QString &text, const QString &code = QStringLiteral("us"))
    {
        auto *keyword = context().insert(std::make_unique<Model::Keyword>(text, code, clock->now()));
        keyword->setApp(app);
        return keyword;
    }

    // Declared first and so destroyed last: the directory is removed only after the container
    // whose file lies in it is gone.
    QTemporaryDir dir;
    std::unique_ptr<Model::ModelContainer> container;
    std::shared_ptr<Model::UserDefaults> defaults;
    std::unique_ptr<Model::AppSettings> settings;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    // Declaration order matters from here on: the clients below are initialised with the server's
    // address, http and the clocks, which must exist by then.
    Support::FakeHttpServer server;
    Support::HttpClient http;
    // The rows' market reads search the fake App Store, which has no routes: each fails at once, and
    // the client's request spacing passes on a clock of its own without real time.
    std::shared_ptr<Support::JumpingClock> pacingClock = std::make_shared<Support::JumpingClock>();
    Services::AppStoreClient appStoreClient{http, pacingClock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                            std::make_shared<Services::HintsCache>()};
    Services::CacheClient cacheClient{Services::CacheClient::Configuration{}, http, clock};
    std::unique_ptr<Store::AppStore> store;
    std::unique_ptr<TestWorkspace> testWorkspace;
};

} // namespace Velmora::Views::Testing
