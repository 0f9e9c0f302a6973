/*
 * Sets up the workspace that chrome tests share and takes it down again. The constructor works
 * upwards: defaults and SQLite file in the temporary folder, then the clients, then an AppStore
 * whose environment is scripted, then the stores around it. Pooled measurements give no ranking,
 * so live ones run; these log the keyword and may sleep on the manual clock. The process-wide
 * standard defaults are swapped for the lifetime of the object, and the destructor puts the
 * earlier ones back.
 */
#include "ChromeTestWorkspace.h"

#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Services/HintsCache.h"
#include "Support/HttpClient.h"
#include "Views/Kit/Motion.h"

#include <gtest/gtest.h>

using namespace Velmora;

namespace {

// Compiled into every chrome test: no motion, so every change lands at once.
class ChromeEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { Views::Motion::setEnabled(false); }
};

// The initializer runs before main, which registers the environment in time for the first test.
// GoogleTest takes ownership of the object, and nothing reads the pointer.
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ChromeEnvironment);

} // namespace

ChromeTestWorkspace::ChromeTestWorkspace() : m_clock(std::make_shared<Support::ManualClock>())
{
    m_defaults = Model::UserDefaults::fromFile(m_dir.filePath(QStringLiteral("defaults.ini")));
    // setStandard hands back the defaults it replaces; they are kept for the destructor.
    m_previousDefaults = Model::UserDefaults::setStandard(m_defaults);
    QString error;
    m_container = Model::ModelContainer::open(m_dir.filePath(QStringLiteral("workspace.sqlite")), &error);
    if (!m_container)
        ADD_FAILURE() << error.toStdString();
    m_settings = std::make_unique<Model::AppSettings>(m_defaults);
    m_client = std::make_unique<Services::AppStoreClient>(Support::HttpClient::shared(), m_clock,
                                                          Services::AppStoreEndpoints::allAt(m_server.baseUrl()),
                                                          std::make_shared<Services::HintsCache>());
    m_cache = std::make_unique<Services::CacheClient>(Services::CacheClient::Configuration{},
                                                      Support::HttpClient::shared(), m_clock);

    Store::AppStoreEnvironment environment;
    environment.clock = m_clock;
    environment.derivedCachePath = m_dir.filePath(QStringLiteral("derived-cache.json"));
    environment.appStoreClient = m_client.get();
    environment.cacheClient = m_cache.get();
    environment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
    environment.hints = [](QString, qint64) -> QCoro::Task<std::optional<QStringList>> { co_return std::nullopt; };
    // The live lambda captures these shared pointers, not this. It reads *delay when a measurement
    // runs, so a delay set after construction still counts.
    std::shared_ptr<QStringList> measured = m_measured;
    std::shared_ptr<std::chrono::milliseconds> delay = m_measurementDelay;
    std::shared_ptr<Support::ManualClock> clock = m_clock;
    environment.measurement.pooled = [](QString, qint64, QString) -> QCoro::Task<std::optional<Services::TrackedRanking>> {
        co_return std::nullopt;
    };
    environment.measurement.live = [measured, delay, clock](QString term, qint64, QString country,
                                                            std::optional<Services::AppleAdsKeywordSignal>,
                                                            std::optional<int>,
                                                            Support::FetchContext) -> QCoro::Task<Services::TrackedRanking> {
        // The keyword is logged before the sleep, so a measurement still waiting on the clock
        // already shows in measured().
        measured->append(term + QLatin1Char('|') + country);
        if (*delay > std::chrono::milliseconds(0))
            co_await clock->sleep(*delay);
        co_return Services::TrackedRanking{};
    };
    m_store = std::make_unique<Store::AppStore>(*m_container->mainContext(), *m_settings, nullptr,
                                                std::move(environment));
    m_stores = std::make_unique<Views::Testing::TestWorkspace>(
        *m_store, Views::Testing::TestWorkspace::Parts{m_client.get(), m_cache.get(), nullptr, nullptr, m_defaults});
}

ChromeTestWorkspace::~ChromeTestWorkspace()
{
    // The stores were built on *m_store, so they go first. The previous defaults return only after
    // both are gone.
    m_stores.reset();
    m_store.reset();
    Model::UserDefaults::setStandard(m_previousDefaults);
}

Model::TrackedApp *ChromeTestWorkspace::addApp(qint64 trackId, const QString &name, int sortIndex, bool isTest)
{
    Model::TrackedApp::Data data;
    data.trackId = trackId;
    data.name = name;
    data.isTest = isTest;
    data.sortIndex = sortIndex;
    data.dateAdded = m_clock->now();
    // Ownership moves into the context; the raw pointer is for the test to use and not to delete.
    auto *app = context().insert(std::make_unique<Model::TrackedApp>(data));
    EXPECT_TRUE(context().save());
    return app;
}
