/*
 * Builds a throwaway workspace for a benchmark to refresh. The constructor opens the database and
 * settings in a temporary directory, inserts and saves one app, then builds the store over them
 * and selects that app. The store is handed pointers and references to sibling members, so the
 * order of the members matters both in construction and in teardown.
 */
#pragma once

#include "Model/AppSettings.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"

#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace Velmora::Benchmarks {

// A workspace on disk with one tracked app (selected) and a store over it, whose App Store is the
// one at `appStoreUrl` and whose clock is `clock`; the shared cache service is off.
struct BenchmarkWorkspace
{
    BenchmarkWorkspace(std::shared_ptr<Support::Clock> time, const QUrl &appStoreUrl, qint64 trackId)
        : clock(std::move(time)),
          appStoreClient(http, clock, Services::AppStoreEndpoints::allAt(appStoreUrl),
                         std::make_shared<Services::HintsCache>())
    {
        QString error;
        container = Model::ModelContainer::open(dir.filePath(QStringLiteral("workspace.sqlite")), &error);
        defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
        settings = std::make_unique<Model::AppSettings>(defaults);
        Model::ModelContext &context = *container->mainContext();
        // The context takes the object over; `app` is only a borrowed pointer to it.
        app = context.insert(std::make_unique<Model::TrackedApp>(trackId, QStringLiteral("Bench")));
        context.save();

        Store::AppStoreEnvironment environment;
        environment.clock = clock;
        // Kept in this workspace's own directory, so no run starts with results cached by an
        // earlier one.
        environment.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
        environment.appStoreClient = &appStoreClient;
        environment.cacheClient = &cacheClient;
        // Analytics events are dropped.
        environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        store = std::make_unique<Store::AppStore>(context, *settings, nullptr, environment);
        store->setSelectedApp(app);
    }

    Model::ModelContext &context() { return *container->mainContext(); }

    // Declared first so that it is destroyed last: its destructor deletes the directory, after the
    // members using files there are gone.
    QTemporaryDir dir;
    // Must stay above the two clients, whose initializers read this member.
    std::shared_ptr<Support::Clock> clock;
    Support::HttpClient http;
    Services::AppStoreClient appStoreClient;
    Services::CacheClient cacheClient{Services::CacheClient::Configuration{}, http, clock};
    std::unique_ptr<Model::ModelContainer> container;
    std::shared_ptr<Model::UserDefaults> defaults;
    std::unique_ptr<Model::AppSettings> settings;
    Model::TrackedApp *app = nullptr;
    // Declared last so that it is destroyed first, while what it was given still exists.
    std::unique_ptr<Store::AppStore> store;
};

} // namespace Velmora::Benchmarks
