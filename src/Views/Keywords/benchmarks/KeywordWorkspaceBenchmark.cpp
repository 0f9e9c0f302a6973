// What a person feels in the keyword workspace, each from the input to the window painted again: a
// wheel notch over 20,000 keywords with 50 history points each, a key in the search field over
// 10,000, and opening the detail of a keyword with 1,000 points. The window is shown on the
// offscreen platform, so what an input asks to repaint is painted into its backing store as on a
// screen; each step ends when no paint or layout is left waiting.

#include "../tests/KeywordTableFixture.h"

#include "Model/RankSnapshot.h"
#include "Views/Keywords/KeywordDetail.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Keywords/KeywordWorkspace.h"
#include "Views/Kit/LazyRowList.h"
#include "Support/testing/BenchmarkMain.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <memory>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// Delivers what the input posted: layouts, the repaint of the window and the paints it makes.
void drainEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
}

// A measurement of a keyword that drifts as real ones do: slow swings with a little noise.
Model::RankSnapshot::Data point(const QDateTime &date, int i)
{
    const auto drift = [i](double period, int middle, int swing) {
        return middle + int(std::lround(swing * std::sin(i / period))) + (i * 7) % 3;
    };
    Model::RankSnapshot::Data data;
    data.date = date;
    data.position = drift(23, 40, 30);
    data.popularity = drift(41, 50, 25);
    data.demand = drift(31, 45, 30);
    data.difficulty = drift(53, 60, 20);
    data.confidence = i % 3;
    data.rankedAppsTotal = 200;
    return data;
}

// One app's keywords with their history, and the keyword workspace over them, shown.
struct Window
{
    Testing::KeywordWorkspaceData data;
    Testing::RecordingClipboard clipboard;
    std::unique_ptr<KeywordWorkspace> workspace;
    // The paints of the workspace and its parts, to tell a step that painted from one that did not.
    std::unique_ptr<Testing::PaintCounter> painted;

    Window(int keywordCount, int pointsEach)
    {
        Model::TrackedApp *app = data.addApp(100);
        const QDateTime now = data.clock->now();
        for (int i = 0; i < keywordCount; ++i) {
            Model::Keyword *k = data.insertKeyword(app, QStringLiteral("term %1").arg((i * 7919) % keywordCount));
            for (int p = 0; p < pointsEach; ++p)
                k->addSnapshot(point(now.addDays(p - pointsEach), i + p));
            k->setCurrentDemand(i % 101);
            k->setCurrentPopularity((i * 3) % 101);
            k->setCurrentDifficulty((i * 7) % 101);
            k->setCurrentPosition(i % 60);
            k->setLastUpdated(now.addSecs(-3600 - i));
        }
        data.context().save();
        data.makeStore();
        data.store->setKeywordSort(Store::AppStore::KeywordSort::alphabetical);
        data.store->setSelectedApp(app);
        workspace = std::make_unique<KeywordWorkspace>(data.stores(), clipboard, KeywordWorkspace::Actions{});
        workspace->resize(1180, 760);
        workspace->show();
        painted = std::make_unique<Testing::PaintCounter>(workspace.get(), true);
        drainEvents();
        data.finishMarketReads();
        drainEvents();
    }

    LazyRowList *rows() const { return workspace->findChild<KeywordTableView *>()->rowList(); }
};

// Made on first use and dropped by main() while the application object still exists.
std::map<std::pair<int, int>, std::unique_ptr<Window>> &windows()
{
    static std::map<std::pair<int, int>, std::unique_ptr<Window>> made;
    return made;
}

Window &window(int keywordCount, int pointsEach)
{
    auto &slot = windows()[{keywordCount, pointsEach}];
    if (!slot) {
        windows().clear(); // one window at a time
        auto &fresh = windows()[{keywordCount, pointsEach}];
        fresh = std::make_unique<Window>(keywordCount, pointsEach);
        return *fresh;
    }
    return *slot;
}

// One wheel notch (120 eighths of a degree) down the list, back up at its end; state.range(0)
// keywords with state.range(1) points each.
void BM_WheelNotchToRepaint(benchmark::State &state)
{
    Window &w = window(int(state.range(0)), int(state.range(1)));
    LazyRowList *list = w.rows();
    QWidget *viewport = list->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    int direction = -1;
    const int paintsBefore = w.painted->paints();
    for (auto _ : state) {
        const int offset = list->scrollOffset();
        if (offset == 0)
            direction = -1;
        else if (offset >= list->verticalScrollBar()->maximum())
            direction = 1;
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * direction), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        drainEvents();
    }
    state.counters["paintsPerNotch"] =
        benchmark::Counter(double(w.painted->paints() - paintsBefore) / double(state.iterations()));
}
BENCHMARK(BM_WheelNotchToRepaint)->Args({20000, 50})->ArgNames({"keywords", "points"})->Unit(benchmark::kMillisecond);

// A key in the search field that changes the rows shown: the filter narrows to one keyword and
// widens back to all, in turn.
void BM_SearchKeyToRepaint(benchmark::State &state)
{
    Window &w = window(int(state.range(0)), int(state.range(1)));
    const QString narrow = QStringLiteral("term 4321");
    bool narrowed = false;
    for (auto _ : state) {
        narrowed = !narrowed;
        w.data.store->setSearchText(narrowed ? narrow : narrow.left(narrow.size() - 1));
        drainEvents();
    }
    w.data.store->setSearchText(QString());
    drainEvents();
}
BENCHMARK(BM_SearchKeyToRepaint)->Args({10000, 50})->ArgNames({"keywords", "points"})->Unit(benchmark::kMillisecond);

// A keyword's detail, from nothing to drawn with its charts: state.range(0) history points.
void BM_OpenDetailToDrawn(benchmark::State &state)
{
    Testing::KeywordWorkspaceData data;
    Model::TrackedApp *app = data.addApp(100);
    Model::Keyword *keyword = data.insertKeyword(app, QStringLiteral("habit tracker"));
    const QDateTime now = data.clock->now();
    for (int p = 0; p < state.range(0); ++p)
        keyword->addSnapshot(point(now.addSecs(3600 * (p - state.range(0))), p));
    keyword->setCurrentPosition(12);
    keyword->setLastUpdated(now);
    data.context().save();
    data.makeStore();
    data.store->setSelectedApp(app);
    Store::Workspace &workspace = data.stores();
    for (auto _ : state) {
        KeywordDetailView detail(workspace, keyword, [] {});
        detail.resize(1180, 760);
        detail.show();
        drainEvents();
        benchmark::DoNotOptimize(detail.isVisible());
    }
}
BENCHMARK(BM_OpenDetailToDrawn)->Arg(1000)->ArgNames({"points"})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return Velmora::Support::runBenchmarks<QApplication>(argc, argv, [] { windows().clear(); });
}
