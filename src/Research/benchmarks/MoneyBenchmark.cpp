/*
 * Times the two text readers behind the money figures: mining feature requests and complaints from
 * reviews, and finding the in-app purchases in a very large product page. Both inputs are
 * generated before the timed loop from fixed sentences and fragments, so they are the same in
 * every run.
 */
#include "Research/InAppPurchases.h"
#include "Research/ReviewMining.h"

#include <benchmark/benchmark.h>

using namespace Velmora::Research;

namespace {

const QDateTime start(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);

// Reviews as the feed brings them: a few sentences each, some asking, some complaining, some with
// emoji or in Japanese, a rating from 1 to 5, an hour apart.
QList<AppReview> reviews(int count)
{
    const QStringList sentences{
        QStringLiteral("Great app, I use it every day for my budget and my savings goals"),
        QStringLiteral("I wish it had a way to share the household budget with my partner"),
        QStringLiteral("It crashes every time I open the reports screen on my phone"),
        QStringLiteral("Would love a dark theme for late night planning \U0001F319\U0001F319"),
        QStringLiteral("家計簿の機能はとても便利ですが、would be nice to have 共有の機能"),
        QStringLiteral("Too many ads since the last update, it is almost unusable now"),
        QStringLiteral("Please add widgets for the home screen and the lock screen!"),
    };
    QList<AppReview> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The strides 1, 3 and 5 share no factor with the seven sentences, so each position goes
        // through all of them. Review 1 takes sentences 1, 4 and 0, while review 3 takes sentence
        // 3 three times; the pattern repeats every seven reviews.
        const QString content = sentences.at(i % sentences.size()) + QStringLiteral(". ")
                                + sentences.at((i * 3 + 1) % sentences.size()) + QStringLiteral("!\n")
                                + sentences.at((i * 5 + 2) % sentences.size()) + QLatin1Char('?');
        list.append(AppReview{start.addSecs(3600LL * i), 1 + i % 5, QStringLiteral("Title %1").arg(i), content});
    }
    return list;
}

void BM_MineTenThousandReviews(benchmark::State &state)
{
    const QList<AppReview> input = reviews(10'000);
    for (auto _ : state) {
        QList<FeatureRequest> requests = featureRequests(input, QStringLiteral("Budget App"));
        // Complaints join the requests, so the ranking below works on both kinds together.
        requests += complaints(input, QStringLiteral("Budget App"));
        benchmark::DoNotOptimize(MinedReviews::velocityOf(input));
        benchmark::DoNotOptimize(topRequests(requests, 10));
    }
    state.SetItemsProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_MineTenThousandReviews)->Unit(benchmark::kMillisecond);

// A product page of about 5 MB whose purchase section sits near its end.
QString largePage()
{
    QString page = QStringLiteral("<html><body><script type=\"application/json\">{\"shelves\":[");
    const QString filler = QStringLiteral(R"({"$kind":"Lockup","title":"Another app","subtitle":"Something else"},)");
    // size() counts UTF-16 units, so the page takes about 10 MB in memory.
    while (page.size() < 5'000'000)
        page += filler;
    page += QStringLiteral(R"({"title":"In-App Purchases","summary":"Yes","items":[)");
    for (int i = 0; i < 40; ++i)
        page += QStringLiteral(R"(["Pack %1","\u00a5%2,200"],)").arg(i).arg(1 + i % 9);
    page += QStringLiteral(R"(["Monthly","$4.99"]]},{"$kind":"Annotation","title":"Size"}]}</script></body></html>)");
    return page;
}

void BM_ReadPurchasesFromFiveMegabytePage(benchmark::State &state)
{
    const QString page = largePage();
    for (auto _ : state) {
        const auto info = readInAppPurchases(page);
        // The 40 packs and the "Monthly" entry make 41; a reader that stops early would otherwise
        // look fast.
        if (!info || info->items.size() != 41)
            state.SkipWithError("purchases not read");
        benchmark::DoNotOptimize(info);
    }
    // Counts two bytes for each QChar, so the throughput refers to the text in memory and not to a
    // UTF-8 page.
    state.SetBytesProcessed(state.iterations() * page.size() * qint64(sizeof(QChar)));
}
BENCHMARK(BM_ReadPurchasesFromFiveMegabytePage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
