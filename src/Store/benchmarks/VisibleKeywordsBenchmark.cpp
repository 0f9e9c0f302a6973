#include "BenchmarkWorkspace.h"

#include "Model/Keyword.h"
#include "Model/RankSnapshot.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Velmora;

namespace {

// A workspace on disk with one app; no request leaves the process (nothing is measured).
struct Workspace : Benchmarks::BenchmarkWorkspace
{
    Workspace() : BenchmarkWorkspace(Support::Clock::system(), QUrl(QStringLiteral("http://127.0.0.1:9")), 1) {}

    // Keywords with spread figures and `points` daily history points each.
    void fill(int count, int points)
    {
        Model::ModelContext &context = this->context();
        const QDateTime start = clock->now().addDays(-30);
        for (int i = 0; i < count; ++i) {
            Model::Keyword::Data data;
            data.text = QStringLiteral("term %1 %2").arg((i * 7919) % count).arg(i);
            data.countryCode = QStringLiteral("us");
            data.dateAdded = start.addSecs(i);
            data.currentPopularity = (i * 37) % 101 - 1;
            data.currentDemand = (i * 53) % 101 - 1;
            data.currentDifficulty = (i * 29) % 101 - 1;
            data.currentPosition = (i * 13) % 60;
            auto *keyword = context.insert(std::make_unique<Model::Keyword>(data));
            keyword->setApp(app);
            for (int day = points - 1; day >= 0; --day) {
                Model::RankSnapshot::Data point;
                point.date = clock->now().addDays(-day);
                point.position = (i * (day + 3)) % 50;
                keyword->addSnapshot(point);
            }
        }
        store->save();
    }
};

// The 10,000-keyword workspace with 50 history points per keyword, built on first use and dropped before the application object.
std::unique_ptr<Workspace> bigWorkspace;

void visibleKeywords(benchmark::State &state)
{
    if (!bigWorkspace) {
        bigWorkspace = std::make_unique<Workspace>();
        bigWorkspace->fill(10000, 50);
    }
    Workspace *workspace = bigWorkspace.get();
    const auto sort = Store::AppStore::allKeywordSorts().at(int(state.range(0)));
    workspace->store->setKeywordSort(sort);
    state.SetLabel(Store::AppStore::rawValue(sort).toStdString());
    qsizetype shown = 0;
    for (auto _ : state) {
        // A new revision of the inputs, so the list is computed afresh every time.
        workspace->store->noteMonetizationChanged();
        shown = workspace->store->visibleKeywords().size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["keywords"] = double(shown);
}
BENCHMARK(visibleKeywords)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

// Typing in the search field: the 10,000 keywords filtered by a text, in the default order (the first
// filter folds each keyword's text once; the figure is of the filters after it). The texts match about
// a tenth, one in a hundred, and none; one is typed in capitals.
void filterKeywords(benchmark::State &state)
{
    if (!bigWorkspace) {
        bigWorkspace = std::make_unique<Workspace>();
        bigWorkspace->fill(10000, 50);
    }
    static const QStringList needles{QStringLiteral("term 1"), QStringLiteral("TERM 42"), QStringLiteral("zebra")};
    Workspace *workspace = bigWorkspace.get();
    workspace->store->setKeywordSort(Store::AppStore::allKeywordSorts().first());
    const QString needle = needles.at(int(state.range(0)));
    state.SetLabel(needle.toStdString());
    workspace->store->setSearchText(needle);
    qsizetype shown = 0;
    for (auto _ : state) {
        // A new revision of the inputs, so the list is filtered afresh every time.
        workspace->store->noteMonetizationChanged();
        shown = workspace->store->visibleKeywords().size();
        benchmark::DoNotOptimize(shown);
    }
    workspace->store->setSearchText(QString());
    state.counters["shown"] = double(shown);
}
BENCHMARK(filterKeywords)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A pasted list of N phrases added to an empty app (1,000, and the 5,000 of a large paste).
void addPastedKeywords(benchmark::State &state)
{
    QStringList phrases;
    for (int i = 0; i < state.range(0); ++i)
        phrases.append(QStringLiteral("phrase number %1").arg(i));
    const QString text = phrases.join(QLatin1Char('\n'));
    for (auto _ : state) {
        state.PauseTiming();
        auto workspace = std::make_unique<Workspace>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(workspace->store->addKeywords(text, workspace->app, false));
        state.PauseTiming();
        workspace.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(addPastedKeywords)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraBenchmarks"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bigWorkspace.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
