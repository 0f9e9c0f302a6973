#pragma once

#include "App/VelmoraApp.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Support/Clock.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace Velmora::App::Testing {

// What the application is started with in tests and benchmarks: its workspace, settings, login item
// and installer home in `dir`, the given App Store client, cache client and clock for its stores,
// nothing sent or migrated, no tray and no update feed.
inline VelmoraApp::Environment fakeStoreAppEnvironment(const QTemporaryDir &dir, Services::AppStoreClient &client,
                                                      Services::CacheClient &cache,
                                                      std::shared_ptr<Support::Clock> clock)
{
    VelmoraApp::Environment env;
    env.databasePath = dir.filePath(QStringLiteral("workspace.sqlite"));
    env.defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
    env.loginItem = LoginItem(dir.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/velmora"));
    env.trayAvailable = false;
    env.storeEnvironment.derivedCachePath = dir.filePath(QStringLiteral("derived-cache.json"));
    env.storeEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
    env.storeEnvironment.appStoreClient = &client;
    env.storeEnvironment.cacheClient = &cache;
    env.storeEnvironment.clock = std::move(clock);
    env.asaEnvironment.environmentValue = [](const QString &) { return std::optional<QString>(); };
    env.capture = [](const QString &) {};
    env.migrateSettings = [] {};
    env.quit = [] {};
    env.updates.environmentFeedUrl = QString();
    env.selfInstall.home = dir.filePath(QStringLiteral("home"));
    return env;
}

} // namespace Velmora::App::Testing
