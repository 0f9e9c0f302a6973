#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Velmora::Model;

namespace {

// A workspace of `apps` apps with 50 keywords each and `days` daily snapshots per keyword.
QString makeWorkspace(const QTemporaryDir &dir, int apps, int days)
{
    const QString path = dir.filePath(QStringLiteral("w%1-%2.sqlite").arg(apps).arg(days));
    QString error;
    auto container = ModelContainer::open(path, &error);
    ModelContext *ctx = container->mainContext();
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-days);
    for (int a = 0; a < apps; ++a) {
        auto *app = ctx->insert(std::make_unique<TrackedApp>(a + 1, QStringLiteral("App %1").arg(a)));
        for (int k = 0; k < 50; ++k) {
            auto *keyword = ctx->insert(std::make_unique<Keyword>(QStringLiteral("term %1").arg(k), QStringLiteral("us")));
            keyword->setApp(app);
            for (int d = 0; d < days; ++d) {
                RankSnapshot::Data data;
                data.date = start.addDays(d);
                data.position = (k + d) % 40;
                ctx->insert(std::make_unique<RankSnapshot>(data))->setKeyword(keyword);
            }
        }
        ctx->save();
    }
    return path;
}

void BM_OpenAndLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeWorkspace(dir, int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        QString error;
        auto container = ModelContainer::open(path, &error);
        benchmark::DoNotOptimize(container->mainContext()->appCount());
    }
    state.counters["snapshots"] = double(state.range(0) * 50 * state.range(1));
}
BENCHMARK(BM_OpenAndLoad)->Args({2, 30})->Args({10, 365})->Unit(benchmark::kMillisecond);

// One refresh of 50 keywords: new figures plus one snapshot each, saved at once.
void BM_SaveRefreshBatch(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeWorkspace(dir, 2, 30);
    QString error;
    auto container = ModelContainer::open(path, &error);
    ModelContext *ctx = container->mainContext();
    const QList<Keyword *> keywords = ctx->fetchAllApps().first()->keywords();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (Keyword *keyword : keywords) {
            keyword->setCurrentPosition(round % 50 + 1);
            RankSnapshot::Data data;
            data.position = round % 50 + 1;
            ctx->insert(std::make_unique<RankSnapshot>(data))->setKeyword(keyword);
        }
        benchmark::DoNotOptimize(ctx->save());
    }
}
BENCHMARK(BM_SaveRefreshBatch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
