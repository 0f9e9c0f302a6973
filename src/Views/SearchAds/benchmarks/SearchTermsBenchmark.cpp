// Sorting and laying out the search-term table at its largest: 8,000 terms (8 report pages of
// 1,000), in each order, and the table built and painted for one screen of rows.

#include "Views/SearchAds/SearchAdsReport.h"
#include "Views/SearchAds/SearchTermTable.h"
#include "Views/SearchAds/SearchTermTableModel.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

constexpr int termCount = 8000;

QList<SearchAds::SearchAdsTermPerf> makeTerms()
{
    QRandomGenerator random(28);
    QList<SearchAds::SearchAdsTermPerf> terms;
    terms.reserve(termCount);
    for (int i = 0; i < termCount; ++i) {
        const qint64 impressions = random.bounded(100000);
        const qint64 taps = impressions / (2 + random.bounded(40));
        // A third of the terms bring no install, so the cost order has a long tail.
        const qint64 installs = i % 3 == 0 ? 0 : taps / (1 + random.bounded(8));
        terms.append({QStringLiteral("search term %1").arg(i), impressions, taps, installs,
                      double(random.bounded(50000)) / 100.0});
    }
    return terms;
}

void BM_SortTerms(benchmark::State &state)
{
    const QList<SearchAds::SearchAdsTermPerf> terms = makeTerms();
    const auto sort = SearchAdsReport::Sort(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchAdsReport::sortedTerms(terms, sort));
    state.SetLabel(SearchAdsReport::rawValue(sort).toStdString());
}
BENCHMARK(BM_SortTerms)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A new read or a new order: the rows replaced, the table sized to all of them and one screen
// (900 points) of it painted.
void BM_LayOutTable(benchmark::State &state)
{
    const QList<SearchAds::SearchAdsTermPerf> terms = makeTerms();
    SearchTermTable table;
    table.resize(1148, 600);
    QImage screen(1148, 900, QImage::Format_ARGB32_Premultiplied);
    int order = 0;
    for (auto _ : state) {
        table.setTerms(terms, QStringLiteral("USD"), {}, SearchAdsReport::Sort(order++ % 4));
        table.adjustSize();
        table.rows()->doItemsLayout();
        QPainter painter(&screen);
        table.render(&painter, QPoint(), QRegion(0, 0, 1148, 900));
    }
}
BENCHMARK(BM_LayOutTable)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
