#include "Services/AppStoreReplies.h"
#include "Services/JsonTape.h"
#include "Services/KeywordMeasurement.h"
#include "Services/RankedPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <optional>

#if defined(VELMORA_HAVE_SIMDJSON)
#include <simdjson.h>
#endif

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

// The same reply read as a measured keyword's search reads it: long texts of the leading records only.
void ParseMeasuredSearchReply200(benchmark::State &state)
{
    const QByteArray body = searchReplyOf200();
    for (auto _ : state) {
        auto apps = Velmora::Services::AppStoreReplies::parseSearchReply(body, Velmora::Services::describedResultLimit);
        benchmark::DoNotOptimize(apps);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
}
BENCHMARK(ParseMeasuredSearchReply200)->Unit(benchmark::kMillisecond);

// A measured keyword's page as the derived cache keeps it: the leading 40 apps written as JSON text.
void EncodeRankedPage40(benchmark::State &state)
{
    const QList<Velmora::Model::AppStoreApp> apps =
        Velmora::Services::AppStoreReplies::parseSearchReply(searchReplyOf200(), Velmora::Services::describedResultLimit);
    Velmora::Services::RankedPage page;
    page.total = apps.size();
    page.apps = apps.mid(0, 40);
    for (const auto &app : apps)
        page.rankedIDs.append(app.trackId);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray text = Velmora::Services::encodeRankedPageText(page);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(EncodeRankedPage40)->Unit(benchmark::kMillisecond);

// The reader alone, on the same reply: every value found, checked and placed, no string decoded.
void ReadSearchReply200Tape(benchmark::State &state)
{
    const QByteArray body = searchReplyOf200();
    for (auto _ : state) {
        Velmora::Services::JsonTape tape(body);
        benchmark::DoNotOptimize(tape.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
}
BENCHMARK(ReadSearchReply200Tape)->Unit(benchmark::kMillisecond);

#if defined(VELMORA_HAVE_SIMDJSON)
// simdjson on the same reply, for the comparison with the reader above. Its document form checks
// the whole text and copies every string out unescaped into the parser's buffers, so a tape built on
// it would keep a parser of its own, made for each reply: argument 0. A reply read from the network is
// first copied into a padded buffer; argument 1 keeps one parser for every reply, argument 2 also
// leaves the copy out (the most the document form could give).
void ReadSearchReply200SimdjsonDom(benchmark::State &state)
{
    const QByteArray body = searchReplyOf200();
    const bool keptParser = state.range(0) >= 1;
    const bool padded = state.range(0) >= 2;
    const simdjson::padded_string copied(body.constData(), size_t(body.size()));
    std::optional<simdjson::dom::parser> kept;
    if (keptParser)
        kept.emplace();
    for (auto _ : state) {
        std::optional<simdjson::dom::parser> own;
        simdjson::dom::parser &parser = keptParser ? *kept : own.emplace();
        std::optional<simdjson::padded_string> copy;
        const simdjson::padded_string &text = padded ? copied : copy.emplace(body.constData(), size_t(body.size()));
        simdjson::dom::element document;
        if (parser.parse(text).get(document) != simdjson::SUCCESS)
            state.SkipWithError("simdjson refused the reply");
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
    state.SetLabel(std::string(simdjson::get_active_implementation()->name()));
}
BENCHMARK(ReadSearchReply200SimdjsonDom)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Its on-demand form, walked over every value so that all of the text is checked as the tape checks it.
void walk(simdjson::ondemand::value value, size_t &count)
{
    ++count;
    switch (value.type()) {
    case simdjson::ondemand::json_type::object:
        for (auto field : value.get_object()) {
            benchmark::DoNotOptimize(field.key());
            walk(field.value(), count);
        }
        break;
    case simdjson::ondemand::json_type::array:
        for (auto element : value.get_array())
            walk(element.value(), count);
        break;
    case simdjson::ondemand::json_type::string:
        benchmark::DoNotOptimize(value.get_raw_json_string());
        break;
    case simdjson::ondemand::json_type::number:
        benchmark::DoNotOptimize(value.get_double());
        break;
    case simdjson::ondemand::json_type::boolean:
        benchmark::DoNotOptimize(value.get_bool());
        break;
    case simdjson::ondemand::json_type::null:
        benchmark::DoNotOptimize(value.is_null());
        break;
    }
}

void ReadSearchReply200SimdjsonOnDemand(benchmark::State &state)
{
    const QByteArray body = searchReplyOf200();
    simdjson::ondemand::parser parser;
    size_t values = 0;
    for (auto _ : state) {
        const simdjson::padded_string padded(body.constData(), size_t(body.size()));
        simdjson::ondemand::document document = parser.iterate(padded);
        size_t count = 0;
        walk(document.get_value(), count);
        values = count;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
    state.counters["values"] = static_cast<double>(values);
    state.SetLabel(std::string(simdjson::builtin_implementation()->name()));
}
BENCHMARK(ReadSearchReply200SimdjsonOnDemand)->Unit(benchmark::kMillisecond);
#endif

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
