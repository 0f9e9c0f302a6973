// The program the crash-kill test kills: the application as main.cpp builds it (workspace window
// offscreen, real stores, database and derived cache), plus a seeded stream of the work a user
// causes: adding and deleting keywords, batch refreshes, tags, a changed sort order, and the derived
// cache written soon after each change. Saves are reported on VELMORA_REPORT_FD like the real
// program does; each step is announced there too ("op add", "cache 7"), so the test can aim its kill.
// The App Store client's pacing runs fifty times faster than in the real program.
//
// usage: velmora-crash-child <seed> [ops] [--real-pacing]

#include "App/SaveReport.h"
#include "App/VelmoraApp.h"
#include "App/WorkspaceParts.h"
#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Services/AppStoreClient.h"
#include "Services/AppStoreEndpoints.h"
#include "Services/DerivedCache.h"
#include "Services/HintsCache.h"
#include "Store/AppStore.h"
#include "Support/HttpClient.h"
#include "Support/SystemClock.h"
#include "Views/Kit/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <cstdio>
#include <random>

using namespace Velmora;

namespace {

// A clock fifty times faster than the wall clock, for the App Store client's pacing only: its time
// and its waits both run fast, so the spacing between requests stays consistent.
class HurriedClock final : public Support::Clock
{
public:
    QDateTime now() const override { return m_start.addMSecs(m_elapsed.elapsed() * speed); }
    QCoro::Task<> sleep(std::chrono::milliseconds duration, Support::CancelToken cancel = {}) override
    {
        const auto wait = duration.count() > 0 ? std::max(duration / speed, std::chrono::milliseconds(1)) : duration;
        return m_system.sleep(wait, std::move(cancel));
    }

private:
    static constexpr int speed = 50;
    Support::SystemClock m_system;
    const QDateTime m_start = QDateTime::currentDateTimeUtc();
    QElapsedTimer m_elapsed = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
};

QList<Model::Keyword *> churnKeywords(Model::ModelContext &context)
{
    QList<Model::Keyword *> found;
    for (Model::Keyword *keyword : context.fetchAllKeywords()) {
        if (keyword->text().startsWith(QLatin1String("churn ")))
            found.append(keyword);
    }
    return found;
}

template<class T>
QList<T *> sample(QList<T *> items, int count, std::mt19937 &random)
{
    std::shuffle(items.begin(), items.end(), random);
    return items.mid(0, count);
}

// Runs random ops without end. With `ops` above zero it settles after that many: from then on it
// only refreshes one keyword every half second, so a loaded App Store catches up and the derived
// cache's trailing save (which a busy child keeps postponing) comes due between refreshes.
QCoro::Task<> work(Store::AppStore &store, quint32 seed, int ops)
{
    std::mt19937 random(seed);
    Model::ModelContext &context = store.modelContext();
    int added = 0;
    for (int done = 0;; ++done) {
        const QList<Model::TrackedApp *> apps = context.fetchAllApps();
        if (apps.isEmpty()) {
            std::fprintf(stderr, "crash child: the workspace has no apps\n");
            std::exit(2);
        }
        Model::TrackedApp *app = apps.at(int(random() % apps.size()));
        if (ops > 0 && done >= ops) {
            App::SaveReport::line("op refresh");
            QList<Model::Keyword *> one = sample(app->keywords(), 1, random);
            auto refreshing = store.refreshKeywords(std::move(one));
            co_await refreshing;
            auto settled = QCoro::sleepFor(std::chrono::milliseconds(500));
            co_await settled;
            continue;
        }
        switch (random() % 6) {
        case 0:
        case 1: {
            App::SaveReport::line("op add");
            QStringList phrases;
            const int count = 1 + int(random() % 25);
            for (int i = 0; i < count; ++i)
                phrases.append(QStringLiteral("churn %1 %2").arg(seed).arg(++added));
            store.addKeywords(phrases.join(u'\n'), app, true);
            break;
        }
        case 2: {
            App::SaveReport::line("op delete");
            const QList<Model::Keyword *> victims = sample(churnKeywords(context), 1 + int(random() % 10), random);
            store.deleteKeywords(victims);
            break;
        }
        case 3: {
            App::SaveReport::line("op refresh");
            // Like the toolbar's refresh: it runs on while the user goes on working.
            QList<Model::Keyword *> batch = sample(app->keywords(), 1 + int(random() % 12), random);
            QCoro::connect(store.refreshKeywords(std::move(batch)), &store, [] {});
            break;
        }
        case 4: {
            App::SaveReport::line("op tag");
            const QList<Model::Keyword *> tagged = sample(app->keywords(), 1 + int(random() % 20), random);
            store.addTag(QStringLiteral("tag %1").arg(random() % 5), tagged);
            break;
        }
        case 5: {
            App::SaveReport::line("op setting");
            const auto &sorts = Store::AppStore::allKeywordSorts();
            store.setKeywordSort(sorts.at(int(random() % sorts.size())));
            store.setSelectedApp(app);
            break;
        }
        }
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(random() % 40));
        co_await pause;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!App::SaveReport::installFromEnvironment()) {
        std::fprintf(stderr, "crash child: VELMORA_REPORT_FD must name an open descriptor\n");
        return 2;
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);
    Views::Theme::install();
    const quint32 seed = argc > 1 ? quint32(QByteArray(argv[1]).toULong()) : 1;

    Services::AppStoreClient client(Support::HttpClient::shared(), std::make_shared<HurriedClock>(),
                                    Services::AppStoreEndpoints::fromEnvironment(),
                                    Services::HintsCache::shared());
    App::VelmoraApp::Environment environment;
    environment.configureParts = &App::WorkspaceParts::configure;
    if (!app.arguments().contains(QStringLiteral("--real-pacing")))
        environment.storeEnvironment.appStoreClient = &client;
    QString error;
    std::unique_ptr<App::VelmoraApp> velmora = App::VelmoraApp::create(std::move(environment), &error);
    if (!velmora) {
        std::fprintf(stderr, "crash child: %s\n", qPrintable(error));
        return 1;
    }
    Services::DerivedCache &cache = velmora->store().derivedCache();
    cache.setSaveDelay(std::chrono::milliseconds(60));
    cache.setBeforeWriteHook([](quint64 generation) { App::SaveReport::line("cache " + QByteArray::number(generation)); });
    velmora->openWorkspaceWindow();
    App::SaveReport::line("opened");

    const int ops = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
    auto running = work(velmora->store(), seed, ops);
    return app.exec();
}
