// Scrolling through and re-sorting a table of 10,000 keywords: the cost of placing the rows in
// view (widgets reused from the pool) and of re-ordering the visible list.

#include "../tests/KeywordTableFixture.h"

#include "Views/Keywords/KeywordRow.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Kit/LazyRowList.h"
#include "Support/testing/BenchmarkMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

constexpr int keywordCount = 10000;

struct Table
{
    Testing::KeywordWorkspaceData data;
    Testing::RecordingClipboard clipboard;
    std::unique_ptr<KeywordTableView> view;

    Table()
    {
        Model::TrackedApp *app = data.addApp(100);
        for (int i = 0; i < keywordCount; ++i) {
            Model::Keyword *k = data.insertKeyword(app, QStringLiteral("term %1").arg((i * 7919) % keywordCount));
            k->setCurrentDemand(i % 101);
            k->setCurrentPopularity((i * 3) % 101);
            k->setCurrentDifficulty((i * 7) % 101);
            k->setCurrentPosition(i % 60);
            k->setLastUpdated(data.clock->now().addSecs(-i));
        }
        data.context().save();
        data.makeStore();
        data.store->setSelectedApp(app);
        view = std::make_unique<KeywordTableView>(data.stores(), clipboard);
        view->setSingleClickDelay(0);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1180, 800);
        view->show();
    }

    // Made on first use and dropped by main() while the application object still exists: widgets
    // and the store must not outlive it (a function-level static would go after main returns).
    static std::unique_ptr<Table> &slot()
    {
        static std::unique_ptr<Table> table;
        return table;
    }
    static Table &shared()
    {
        if (!slot())
            slot() = std::make_unique<Table>();
        return *slot();
    }
};

// One step of a scroll through the whole list, 37 pixels at a time (rows come and go at most
// steps), with the rows painted as a frame would.
void BM_ScrollTenThousandRows(benchmark::State &state)
{
    Table &table = Table::shared();
    LazyRowList *list = table.view->rowList();
    const int range = list->rowCount() * list->rowHeight();
    int offset = 0;
    for (auto _ : state) {
        offset = (offset + 37) % range;
        list->setScrollOffset(offset);
        if (state.range(0) != 0)
            benchmark::DoNotOptimize(table.view->grab());
    }
    state.counters["widgets"] = list->builtWidgetCount();
}
BENCHMARK(BM_ScrollTenThousandRows)->Arg(0)->Arg(1)->ArgNames({"paint"})->Unit(benchmark::kMicrosecond);

// A change of order: the store sorts its 10,000 keywords and the table places the rows again.
void BM_ResortTenThousandRows(benchmark::State &state)
{
    Table &table = Table::shared();
    const Store::AppStore::KeywordSort orders[] = {Store::AppStore::KeywordSort::alphabetical,
                                                   Store::AppStore::KeywordSort::demand,
                                                   Store::AppStore::KeywordSort::difficulty,
                                                   Store::AppStore::KeywordSort::recent};
    int next = 0;
    for (auto _ : state) {
        table.data.store->setKeywordSort(orders[next++ % 4]);
        benchmark::DoNotOptimize(table.view->rowList()->rowCount());
    }
    state.counters["widgets"] = table.view->rowList()->builtWidgetCount();
}
BENCHMARK(BM_ResortTenThousandRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return Velmora::Support::runBenchmarks<QApplication>(argc, argv, [] { Table::slot().reset(); });
}
