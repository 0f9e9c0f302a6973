/*
 * Measures how close trending analysis and term exploration come to the least time that the App
 * Store's request spacings allow. Each iteration builds a fresh PacedAppStore, hands its hint and
 * search functions to the research code, and drives the returned task on a manual clock until it
 * ends. The store counts requests and memo hits while the work runs, and report turns those counts
 * and the clock time passed into benchmark counters. The memo lives in the store, so no iteration
 * profits from the one before it.
 */
#include "Research/TermExploration.h"
#include "Research/TrendingAnalyzer.h"

#include "Services/AppStoreClient.h"
#include "Services/RateLimiter.h"
#include "Support/ManualClock.h"
#include "Support/SharedTask.h"
#include "Support/testing/BenchmarkMain.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace Velmora;
using namespace std::chrono_literals;

namespace {

// The App Store as the discovery features meet it: hint and search requests wait at pacers with
// the client's real spacings on a clock that jumps (no real time passes), hint answers are memoised
// and shared while on their way, as the client does. Autocomplete is invented: every text offers
// ten longer searches, and every beginning of such a search lists it among its hints.
class PacedAppStore
{
public:
    PacedAppStore()
        : clock(std::make_shared<Support::ManualClock>()),
          hintsPacer(Services::AppStoreClient::hintsSpacing, clock),
          searchPacer(Services::AppStoreClient::searchSpacing, clock)
    {
    }

    Services::HintLookup hints()
    {
        // The coroutine reaches `this` through the closure, so both the store and the callable
        // must live until the last lookup has ended.
        return [this](QString text, qint64) -> QCoro::Task<std::optional<QStringList>> {
            const QString key = text.trimmed().toLower();
            // Too short a text gets no answer and takes no pacer slot; it counts neither as a
            // request nor as a memo hit.
            if (key.size() < 2)
                co_return std::nullopt;
            if (const auto memo = memoised.constFind(key); memo != memoised.cend()) {
                ++memoHits;
                co_return *memo;
            }
            // A second caller for a key still on its way joins the first fetch instead of queueing
            // for another slot, and that counts as a memo hit too.
            if (!inFlight.contains(key))
                inFlight.insert(key, Support::SharedTask<QStringList>(fetchHints(key)));
            else
                ++memoHits;
            // value() hands out a copy, so this wait does not depend on the map entry, which
            // fetchHints removes before it returns.
            auto shared = inFlight.value(key).result();
            co_return co_await shared;
        };
    }

    QCoro::Task<Services::RankedPage> rankedApps(QString term)
    {
        auto wait = searchPacer.acquire({});
        co_await wait;
        ++searchRequests;
        Services::RankedPage page;
        // Invented but repeatable: "photo editor" has 12 characters, so its total is 40 + 12 * 7 =
        // 124. The ids 1 to 10 are the same for every term.
        page.total = 40 + term.size() * 7;
        for (int index = 0; index < 10; ++index) {
            Model::AppStoreApp app;
            app.trackId = index + 1;
            app.trackName = term + QStringLiteral(" app");
            app.userRatingCount = 100 * index;
            page.apps.append(app);
        }
        co_return page;
    }

    // Runs `task` to its end, moving the clock on whenever everything waits; returns the seconds that passed.
    template<class T>
    double drive(QCoro::Task<T> task, T *result)
    {
        const QDateTime start = clock->now();
        bool done = false;
        auto runner = finish(std::move(task), result, &done);
        // Only the clock is moved here, so a task waiting for anything else would keep this loop
        // running for ever. The 50 ms step is also the resolution of the seconds returned.
        while (!done)
            clock->advance(50ms);
        return start.msecsTo(clock->now()) / 1000.0;
    }

    // The shortest time the requests made could take at the pacers' spacings.
    double floorSeconds() const
    {
        // Each request counts as one full spacing, the first included. The two pacers run side by
        // side, so the longer queue decides: at spacings of 1 s and 3 s, 10 hints and 2 searches
        // would give max(10, 6) = 10 s.
        const double hints = hintRequests * std::chrono::duration<double>(Services::AppStoreClient::hintsSpacing).count();
        const double searches =
            searchRequests * std::chrono::duration<double>(Services::AppStoreClient::searchSpacing).count();
        return std::max(hints, searches);
    }

    // Must stay declared before the pacers, whose initialisers take it.
    std::shared_ptr<Support::ManualClock> clock;
    Services::RateLimiter hintsPacer;
    Services::RateLimiter searchPacer;
    QHash<QString, QStringList> memoised;
    QHash<QString, Support::SharedTask<QStringList>> inFlight;
    int hintRequests = 0;
    int searchRequests = 0;
    int memoHits = 0;

private:
    QCoro::Task<QStringList> fetchHints(QString key)
    {
        auto wait = hintsPacer.acquire({});
        co_await wait;
        ++hintRequests;
        QStringList offered;
        // Starts at a word picked by the key's length and wraps round the 14 suffixes, so the ten
        // offers differ. "photo" (5) takes words 5 to 13 and then 0: "photo editor" up to "photo
        // simple", then "photo pro".
        for (int index = 0; index < 10; ++index)
            offered.append(QStringLiteral("%1 %2").arg(key, suffixes().at((key.size() + index) % suffixes().size())));
        // Memoised before it leaves inFlight, with no suspension between, so a lookup finds the
        // key in one place or the other and never fetches it twice.
        memoised.insert(key, offered);
        inFlight.remove(key);
        co_return offered;
    }

    static const QStringList &suffixes()
    {
        static const QStringList words = QStringLiteral("pro free app for kids editor maker planner tracker timer "
                                                        "widget daily offline simple")
                                             .split(QLatin1Char(' '));
        return words;
    }

    // The pointers are parameters, so the coroutine holds its own copies. The result is written
    // before `done`, because drive stops looping and returns as soon as it sees the flag.
    template<class T>
    static QCoro::Task<> finish(QCoro::Task<T> task, T *result, bool *done)
    {
        *result = co_await task;
        *done = true;
    }
};

// Assigns the counters anew on each call, so after three iterations the figures of the last one
// stand.
void report(benchmark::State &state, const PacedAppStore &store, double elapsed, int measured)
{
    const double floor = store.floorSeconds();
    state.counters["measured"] = measured;
    state.counters["hintRequests"] = store.hintRequests;
    state.counters["searchRequests"] = store.searchRequests;
    state.counters["requestsPerTerm"] = measured ? double(store.hintRequests + store.searchRequests) / measured : 0;
    state.counters["memoHits"] = store.memoHits;
    state.counters["elapsedSeconds"] = elapsed;
    state.counters["floorSeconds"] = floor;
    state.counters["elapsedOverFloor"] = floor > 0 ? elapsed / floor : 0; // goal: at most 1.05
}

// Trending terms around 10 seeds, 40 candidates measured.
void BM_TrendingAnalyzePaced(benchmark::State &state)
{
    QStringList seeds;
    for (const char *seed : {"photo", "video", "music", "sleep", "habit", "budget", "recipe", "workout", "notes", "weather"})
        seeds.append(QString::fromLatin1(seed));
    for (auto _ : state) {
        PacedAppStore store;
        QList<Research::TrendingKeyword> result;
        const double elapsed =
            store.drive(Research::TrendingAnalyzer::analyze(seeds, 143441, {}, {}, {}, store.hints()), &result);
        report(state, store, elapsed, static_cast<int>(result.size()));
    }
}
// The time column shows the real time of the computation; the paced time appears only in the
// counters.
BENCHMARK(BM_TrendingAnalyzePaced)->Unit(benchmark::kMillisecond)->Iterations(3);

// Term exploration around one seed without a model: 24 hints measured.
void BM_ExploreTermsPaced(benchmark::State &state)
{
    for (auto _ : state) {
        PacedAppStore store;
        // Apart from the hints and the searches, the sources answer without waiting on the clock,
        // so the time that passes comes from the two pacers.
        Research::ExplorationSources sources;
        sources.storefront = [] { return Model::Country::lookup(QStringLiteral("us")); };
        sources.keywordSignals = [](QString) -> QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> {
            co_return {};
        };
        sources.hints = store.hints();
        sources.relatedPhrases = [](QString, QStringList, QStringList) -> QCoro::Task<QStringList> { co_return {}; };
        sources.trackedPhrases = [](QString) { return QSet<QString>{}; };
        sources.rankedApps = [&store](QString term, QString) { return store.rankedApps(term); };
        QList<Research::ExploredTerm> result;
        const double elapsed = store.drive(
            Research::exploreTerms(sources, QStringLiteral("photo editor"), {}, {}, [](const QString &) {}), &result);
        // The divisor for requestsPerTerm is fixed at 24 here, whatever the length of `result`.
        report(state, store, elapsed, 24);
    }
}
BENCHMARK(BM_ExploreTermsPaced)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return Velmora::Support::runBenchmarks<QCoreApplication>(argc, argv);
}
