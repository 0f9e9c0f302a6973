/*
 * Times keyword suggestion over many competitors and phrase mining over single listings, on
 * invented App Store texts. The texts come from a seeded generator and are built before the timed
 * loops, so only the research code is measured and each run sees the same input.
 */
#include "Research/KeywordSuggestion.h"

#include <QStringList>
#include <benchmark/benchmark.h>

using namespace Velmora;

namespace {

// Listing-like text: words drawn from a fixed vocabulary by a simple generator, so runs repeat.
QString listingText(int seed, int characters)
{
    static const QStringList vocabulary = QStringLiteral(
        "photo editor filters collage maker for your the best and with video music sleep sounds habit tracker "
        "daily planner budget money workout yoga meditation recipes kids learning games puzzle chess notes "
        "calendar reminders focus timer weather radar maps hiking travel journal diary scanner pdf")
                                              .split(QLatin1Char(' '));
    QString text;
    // Unsigned arithmetic wraps by definition, which the generator relies on; the + 1 gives seed 0
    // a state other than zero.
    unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
    while (text.size() < characters) {
        state = state * 1664525u + 1013904223u;
        // The word comes from the higher bits because the low bits of such a generator repeat
        // quickly. The low three run through all eight values in turn, so exactly every eighth
        // word ends a sentence.
        text += vocabulary.at(static_cast<qsizetype>((state >> 8) % vocabulary.size()));
        text += (state & 7) == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    // The cut may fall inside a word, but the length is exact.
    return text.left(characters);
}

QList<Model::AppStoreApp> apps(int count, int descriptionLength)
{
    QList<Model::AppStoreApp> list;
    for (int index = 0; index < count; ++index) {
        Model::AppStoreApp app;
        app.trackId = index + 1;
        // Seeds overlap on purpose or not, with a visible effect: the name of app 2 uses seed 6
        // and so equals the opening of app 6's description.
        app.trackName = listingText(index * 3, 30);
        app.sellerName = QStringLiteral("Maker %1 Labs").arg(index);
        app.primaryGenreName = QStringLiteral("Productivity");
        app.description = listingText(index, descriptionLength);
        list.append(app);
    }
    return list;
}

// The suggestion count over 400 competing apps (descriptions cut to their first 180 characters).
void BM_SuggestKeywords400Apps(benchmark::State &state)
{
    const QList<Model::AppStoreApp> competitors = apps(400, 4000);
    // Both words occur in every seller name built by apps(), and "maker" is in the vocabulary as
    // well.
    const QSet<QString> brand{QStringLiteral("maker"), QStringLiteral("labs")};
    for (auto _ : state)
        benchmark::DoNotOptimize(Research::suggestKeywords(competitors, {}, brand, {}));
}
BENCHMARK(BM_SuggestKeywords400Apps)->Unit(benchmark::kMillisecond);

// An app's own phrases from 100 descriptions of 4,000 characters, phrases and words.
void BM_Mine100Descriptions(benchmark::State &state)
{
    const QList<Model::AppStoreApp> listings = apps(100, 4000);
    const bool wordsOnly = state.range(0) != 0;
    for (auto _ : state) {
        for (const Model::AppStoreApp &app : listings)
            benchmark::DoNotOptimize(Research::KeywordSuggestion::mine(app, 8, 4, wordsOnly));
    }
}
// Argument 0 mines phrases and 1 mines words only, reported as two separate results.
BENCHMARK(BM_Mine100Descriptions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
