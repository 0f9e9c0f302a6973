#pragma once

#include "Model/AppSettings.h"
#include "Model/ModelContainer.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Store/AppStore.h"
#include "Support/ManualClock.h"
#include "Support/testing/FakeHttpServer.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <QTemporaryDir>

#include <memory>

// A workspace on a fresh SQLite file in a temporary folder, with a real AppStore whose App Store
// and cache clients point at a local fake server and whose measurements are scripted, so nothing
// leaves the machine.
class ChromeTestWorkspace final
{
public:
    ChromeTestWorkspace();
    ~ChromeTestWorkspace();

    Velmora::Store::AppStore &store() { return *m_store; }
    // Every store of the workspace around store(), on the same App Store client.
    Velmora::Store::Workspace &workspace() { return m_stores->workspace(); }
    Velmora::Services::AppStoreClient &appStoreClient() { return *m_client; }
    Velmora::Model::ModelContext &context() { return *m_container->mainContext(); }
    Velmora::Support::ManualClock &clock() { return *m_clock; }
    // Keywords measured so far, as "term|storefront".
    const QStringList &measured() const { return *m_measured; }
    // Each live measurement then takes this long on the workspace clock.
    void setMeasurementDelay(std::chrono::milliseconds delay) { *m_measurementDelay = delay; }

    // A tracked App Store app inserted and saved directly (not selected).
    Velmora::Model::TrackedApp *addApp(qint64 trackId, const QString &name, int sortIndex, bool isTest = false);

private:
    QTemporaryDir m_dir;
    std::shared_ptr<Velmora::Support::ManualClock> m_clock;
    std::shared_ptr<Velmora::Model::UserDefaults> m_previousDefaults;
    std::shared_ptr<Velmora::Model::UserDefaults> m_defaults;
    std::unique_ptr<Velmora::Model::ModelContainer> m_container;
    std::unique_ptr<Velmora::Model::AppSettings> m_settings;
    Velmora::Support::FakeHttpServer m_server;
    std::unique_ptr<Velmora::Services::AppStoreClient> m_client;
    std::unique_ptr<Velmora::Services::CacheClient> m_cache;
    std::shared_ptr<QStringList> m_measured = std::make_shared<QStringList>();
    std::shared_ptr<std::chrono::milliseconds> m_measurementDelay = std::make_shared<std::chrono::milliseconds>(0);
    std::unique_ptr<Velmora::Store::AppStore> m_store;
    std::unique_ptr<Velmora::Views::Testing::TestWorkspace> m_stores;
};
