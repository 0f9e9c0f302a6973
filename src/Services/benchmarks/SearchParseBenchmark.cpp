#include "Services/AppStoreReplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// A search reply shaped like the service's: 200 records with the usual keys,
// a description of a few kilobytes and screenshot and language lists.
QByteArray searchReplyOf200()
{
    QJsonArray results;
    const QString description = QStringLiteral("Track your daily practice with gentle reminders. ").repeated(60);
    for (int i = 0; i < 200; ++i) {
        QJsonArray screenshots;
        for (int s = 0; s < 8; ++s)
            screenshots.append(QStringLiteral("https://is1-ssl.mzstatic.com/image/thumb/p%1/s%2/392x696bb.jpg").arg(i).arg(s));
        results.append(QJsonObject{
            {QStringLiteral("wrapperType"), QStringLiteral("software")},
            {QStringLiteral("kind"), QStringLiteral("software")},
            {QStringLiteral("trackId"), 1000000000 + i},
            {QStringLiteral("trackName"), QStringLiteral("Practice App %1").arg(i)},
            {QStringLiteral("sellerName"), QStringLiteral("Maker %1 Ltd").arg(i % 37)},
            {QStringLiteral("bundleId"), QStringLiteral("com.maker%1.app%2").arg(i % 37).arg(i)},
            {QStringLiteral("primaryGenreName"), QStringLiteral("Health & Fitness")},
            {QStringLiteral("genres"), QJsonArray{QStringLiteral("Health & Fitness"), QStringLiteral("Lifestyle")}},
            {QStringLiteral("description"), description},
            {QStringLiteral("price"), i % 5 == 0 ? 2.99 : 0.0},
            {QStringLiteral("formattedPrice"), i % 5 == 0 ? QStringLiteral("$2.99") : QStringLiteral("Free")},
            {QStringLiteral("userRatingCount"), i * 137},
            {QStringLiteral("averageUserRating"), 3.5 + (i % 15) / 10.0},
            {QStringLiteral("artworkUrl100"), QStringLiteral("https://is1-ssl.mzstatic.com/image/thumb/a%1/100x100bb.jpg").arg(i)},
            {QStringLiteral("artworkUrl512"), QStringLiteral("https://is1-ssl.mzstatic.com/image/thumb/a%1/512x512bb.jpg").arg(i)},
            {QStringLiteral("releaseDate"), QStringLiteral("2019-03-04T08:00:00Z")},
            {QStringLiteral("currentVersionReleaseDate"), QStringLiteral("2024-11-20T17:45:12Z")},
            {QStringLiteral("releaseNotes"), QStringLiteral("Bug fixes and improvements.")},
            {QStringLiteral("screenshotUrls"), screenshots},
            {QStringLiteral("ipadScreenshotUrls"), QJsonArray{screenshots[0], screenshots[1]}},
            {QStringLiteral("languageCodesISO2A"), QJsonArray{QStringLiteral("EN"), QStringLiteral("DE"), QStringLiteral("FR")}},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("resultCount"), 200}, {QStringLiteral("results"), results}})
        .toJson(QJsonDocument::Compact);
}

void ParseSearchReply200(benchmark::State &state)
{
    const QByteArray body = searchReplyOf200();
    for (auto _ : state) {
        auto apps = Velmora::Services::AppStoreReplies::parseSearchReply(body);
        benchmark::DoNotOptimize(apps);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
    state.counters["replyBytes"] = static_cast<double>(body.size());
}
BENCHMARK(ParseSearchReply200)->Unit(benchmark::kMillisecond);

// The subtitle search over a 5 MB product page that holds none.
void ScanPageWithoutSubtitle5MB(benchmark::State &state)
{
    QString page;
    page.reserve(5 * 1024 * 1024 + 64);
    while (page.size() < 5 * 1024 * 1024)
        page += QStringLiteral("<div data-x=\"subtitle\" title='\"subtitle\" : x'>\\\"</div>\n");
    for (auto _ : state) {
        auto subtitle = Velmora::Services::AppStoreReplies::subtitleFromPage(page);
        benchmark::DoNotOptimize(subtitle);
    }
}
BENCHMARK(ScanPageWithoutSubtitle5MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
