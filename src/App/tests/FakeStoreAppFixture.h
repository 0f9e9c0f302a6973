#pragma once

#include "App/VelmoraApp.h"
#include "FakeStoreAppEnvironment.h"
#include "Model/Keychain.h"
#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/HintsCache.h"
#include "Support/HttpClient.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Store/AppStore.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace Velmora::App::Testing {

// The whole application in a temporary folder, its App Store and cache service on a fake server
// the test routes, every request paced on `ClockType` (which the test may move), no tray.
template<class ClockType>
class FakeStoreAppFixture : public ::testing::Test
{
protected:
    FakeStoreAppFixture() { Model::Keychain::setStore(std::make_shared<Support::InMemorySecretStore>()); }
    ~FakeStoreAppFixture() override { Model::Keychain::setStore(nullptr); }

    std::unique_ptr<VelmoraApp> create()
    {
        QString error;
        auto app = VelmoraApp::create(fakeStoreAppEnvironment(dir, client, cache, clock), &error);
        EXPECT_TRUE(app) << error.toStdString();
        return app;
    }

    // A test app (no listing to look up) with never measured keywords in the US, made the selected
    // one, which starts its warm-up.
    Model::TrackedApp *selectTestApp(VelmoraApp &app, Model::TrackedApp::Data data, const QStringList &keywords = {})
    {
        data.trackId = -1;
        data.isTest = true;
        data.dateAdded = clock->now();
        Model::ModelContext &context = app.store().modelContext();
        Model::TrackedApp *tracked = context.insert(std::make_unique<Model::TrackedApp>(data));
        for (const QString &text : keywords)
            context.insert(std::make_unique<Model::Keyword>(text, QStringLiteral("us"), clock->now()))->setApp(tracked);
        EXPECT_TRUE(context.save());
        app.store().setSelectedApp(tracked);
        return tracked;
    }

    // Quits the application, then runs whatever its teardown left waiting.
    static void quit(std::unique_ptr<VelmoraApp> &app)
    {
        app.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    Support::FakeHttpServer server;
    Support::HttpClient http;
    std::shared_ptr<ClockType> clock = std::make_shared<ClockType>();
    Services::AppStoreClient client{http, clock, Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                    std::make_shared<Services::HintsCache>()};
    Services::CacheClient cache{Services::CacheClient::Configuration{}, http, clock};
};

} // namespace Velmora::App::Testing
