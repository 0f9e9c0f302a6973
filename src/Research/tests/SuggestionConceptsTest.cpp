/*
 * Checks how concept demand is computed, shared between callers and kept in the derived cache. The
 * fixture replaces the hint and keyword signal sources with scripted ones that record what they
 * were asked, so a test can tell a reused entry from a new computation. Tests seed entries with
 * keep(), run loadConcept or a keyword refresh, and look at the cache through stored(). Cache keys
 * join a phrase, in its exact spelling, with a storefront code. A refresh does not wait for its
 * concept reloads, so those tests poll before checking.
 */
#include "Research/SuggestionStore.h"

#include "Model/Keyword.h"
#include "Services/DerivedCache.h"
#include "Services/RequestLog.h"
#include "Store/tests/StoreFixture.h"
#include "Support/testing/SyncWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

using namespace Velmora;
using namespace Velmora::Research;
using Section = Services::DerivedCache::Section;
using Support::syncWait;

namespace {

// Builds a demand with a single related search. The terms used with it, such as "earlier", are not
// phrases the scripted hints produce, so finding the same value later shows that the entry was not
// computed anew.
Services::ConceptDemand demandOf(const QString &term, int demand)
{
    return Services::ConceptDemand{{Services::RelatedSearch{term, demand, 1, false}}};
}

// A store whose autocomplete is scripted: every phrase's hints are the phrase plus " app" and
// " planner", unless the phrase is listed as failing; each ask is recorded with its storefront id.
class SuggestionConceptsTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        // Has to come first, because the suggestion store is built on *store.
        makeStore();
        SuggestionMiningSources sources;
        sources.hints = [this](QString text, qint64 storefrontId) -> QCoro::Task<std::optional<QStringList>> {
            // Recorded before the offline check, so a failed ask still counts as an attempt.
            asked.append({text, storefrontId});
            if (offline)
                throw std::runtime_error("offline");
            co_return QStringList{text + QStringLiteral(" app"), text + QStringLiteral(" planner")};
        };
        sources.keywordSignals = [this](QString code) -> QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> {
            // One code is recorded per call; the empty answer means no keyword has a signal.
            signalStorefronts.append(code);
            co_return QHash<QString, Services::AppleAdsKeywordSignal>{};
        };
        suggestions = std::make_unique<SuggestionStore>(*store, sources);
    }
    // The scripted sources write to asked and signalStorefronts, which are declared after
    // suggestions and would therefore be destroyed before it. Resetting here ends the store while
    // they still exist.
    void TearDown() override { suggestions.reset(); }

    Services::DerivedCache &cache() { return store->derivedCache(); }
    // The concepts a refresh reloads run on their own; lets them finish.
    static void waitUntil(const std::function<bool()> &done)
    {
        // Gives up after 500 rounds of about a millisecond and reports nothing, so callers must
        // check the condition or its result themselves.
        for (int round = 0; round < 500 && !done(); ++round) {
            // A nested event loop lets pending coroutines and timers go on while the test waits.
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // Reads the cache directly rather than through loadConcept, so checking an entry never starts
    // a computation.
    std::optional<Services::ConceptDemand> stored(const QString &key)
    {
        const auto entry = cache().entry(Section::conceptDemand, key);
        if (!entry)
            return std::nullopt;
        return Services::ConceptDemand::fromJson(entry->value.toObject());
    }
    // Dates the entry back from the fixture's clock, which makes ages exact to the second. An
    // existing entry under the key is replaced.
    void keep(const QString &key, const Services::ConceptDemand &demand, qint64 ageSeconds)
    {
        cache().setEntry(Section::conceptDemand, key,
                         Services::DerivedCache::Entry{clock->now().addSecs(-ageSeconds), demand.toJson()});
    }

    std::unique_ptr<SuggestionStore> suggestions;
    QList<std::pair<QString, qint64>> asked;
    QStringList signalStorefronts;
    // While true, every hint ask throws; the keyword signal source still answers.
    bool offline = false;
};

} // namespace

TEST_F(SuggestionConceptsTest, AKeptConceptCountsForADay)
{
    const Services::ConceptDemand kept = demandOf(QStringLiteral("kept"), 40);
    const struct
    {
        qint64 age;
        // The limit is exclusive: at 86399 seconds the entry is reused, at 86400, a full day, it
        // is computed again.
        bool reused;
    } cases[] = {{0, true}, {86399, true}, {86400, false}, {90000, false}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.age);
        asked.clear();
        // Also replaces the new result the previous row may have left, so each row starts from its
        // own age.
        keep(QStringLiteral("concept2|budget planner|us"), kept, row.age);
        const Services::ConceptDemand got = syncWait(suggestions->loadConcept(QStringLiteral("budget planner"), QStringLiteral("us")));
        EXPECT_EQ(got == kept, row.reused);
        EXPECT_EQ(asked.isEmpty(), row.reused);
        if (!row.reused) {
            EXPECT_EQ(stored(QStringLiteral("concept2|budget planner|us")), got) << "overwritten";
            EXPECT_EQ(cache().entry(Section::conceptDemand, QStringLiteral("concept2|budget planner|us"))->date, clock->now());
        }
    }
}

TEST_F(SuggestionConceptsTest, CallersShareOneComputationPerTermAndStorefront)
{
    // Both calls are made before either is awaited, so the second arrives without a finished
    // result to wait for.
    auto first = suggestions->loadConcept(QStringLiteral("budget planner"), QStringLiteral("us"));
    auto second = suggestions->loadConcept(QStringLiteral("budget planner"), QStringLiteral("us"));
    const Services::ConceptDemand a = syncWait(std::move(first));
    // The number of asks in one run is measured rather than written down, so the test does not
    // depend on how many phrases a concept asks about.
    const int oneRun = int(asked.size());
    const Services::ConceptDemand b = syncWait(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(asked.size(), oneRun) << "the second caller asked nothing of its own";
    EXPECT_FALSE(a.related.isEmpty());

    // Other storefronts and other spellings are other keys: each computes (and asks in its storefront).
    asked.clear();
    syncWait(suggestions->loadConcept(QStringLiteral("budget planner"), QStringLiteral("de")));
    syncWait(suggestions->loadConcept(QStringLiteral("Budget Planner"), QStringLiteral("us")));
    // Two new keys cost two full runs; a result shared across storefronts or across upper and
    // lower case would give fewer asks.
    EXPECT_EQ(asked.size(), 2 * oneRun);
    EXPECT_EQ(asked.first().second, Model::Country::lookup(QStringLiteral("de")).storefrontId);
    EXPECT_TRUE(stored(QStringLiteral("concept2|budget planner|de")));
    EXPECT_TRUE(stored(QStringLiteral("concept2|Budget Planner|us")));
    // This list was not cleared, so it starts with the single us entry for the two shared calls,
    // followed by de and the second spelling.
    EXPECT_EQ(signalStorefronts, (QStringList{"us", "de", "us"}));
}

TEST_F(SuggestionConceptsTest, AConceptWhoseRequestsFailedKeepsNothing)
{
    const Services::ConceptDemand earlier = demandOf(QStringLiteral("earlier"), 30);
    // 90000 seconds is past the one-day limit, so the load has to ask instead of returning this
    // entry.
    keep(QStringLiteral("concept2|budget planner|us"), earlier, 90000);
    offline = true;
    const Services::ConceptDemand got = syncWait(suggestions->loadConcept(QStringLiteral("budget planner"), QStringLiteral("us")));
    // The failure does not reach the caller as an exception; it gets an empty result, which must
    // not be written over the earlier entry.
    EXPECT_TRUE(got.related.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("concept2|budget planner|us")), earlier) << "the earlier entry stays";

    // The next call runs again, and keeps what it learns.
    offline = false;
    asked.clear();
    const Services::ConceptDemand again = syncWait(suggestions->loadConcept(QStringLiteral("budget planner"), QStringLiteral("us")));
    // A failed run is not remembered as an answer, so this call asks again.
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_FALSE(again.related.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("concept2|budget planner|us")), again);
}

TEST_F(SuggestionConceptsTest, ARefreshComputesEachKeywordsStaleConceptInItsOwnStorefront)
{
    Model::TrackedApp *app = addApp(42);
    addKeyword(app, QStringLiteral("planner pro"), QStringLiteral("us"));
    addKeyword(app, QStringLiteral("planer"), QStringLiteral("de"));
    addKeyword(app, QStringLiteral("daily planner"), QStringLiteral("us"));
    store->setSelectedApp(app);
    const Services::ConceptDemand earlier = demandOf(QStringLiteral("earlier"), 30);
    const QStringList refreshedKeys{QStringLiteral("concept2|planner pro|us"), QStringLiteral("concept2|planer|de")};
    const QString freshKey = QStringLiteral("concept2|daily planner|us");
    const QStringList otherKeys{QStringLiteral("concept2|planner pro|gb"), QStringLiteral("concept2|Planner Pro|us"),
                                QStringLiteral("concept2|habit tracker|us")};
    // One minute past the day makes these two stale, while the entries below are one minute old
    // and still fresh.
    for (const QString &key : refreshedKeys)
        keep(key, earlier, 86400 + 60);
    for (const QString &key : otherKeys + QStringList{freshKey})
        keep(key, earlier, 60);

    syncWait(store->refreshKeywords(app->keywords()));
    // The concepts load on their own; let them finish.
    waitUntil([&] { return stored(refreshedKeys[0]) != earlier && stored(refreshedKeys[1]) != earlier; });

    // Stale entries are computed again, each in the keyword's storefront; a fresh one is kept and
    // costs no request.
    for (const QString &key : refreshedKeys) {
        // A missing entry also differs from earlier and would end the wait above, so presence is
        // checked before the value.
        ASSERT_TRUE(stored(key)) << key.toStdString();
        EXPECT_NE(stored(key), earlier) << key.toStdString();
    }
    EXPECT_EQ(stored(freshKey), earlier);
    // Only the fresh keyword contains "daily", so any ask with that word would mean its concept
    // was computed again.
    for (const auto &ask : std::as_const(asked))
        EXPECT_FALSE(ask.first.contains(QStringLiteral("daily"))) << ask.first.toStdString();
    // A set, because only which storefronts were asked matters: us for "planner pro" and de for
    // "planer", however many asks each took.
    QSet<qint64> storefronts;
    for (const auto &ask : std::as_const(asked))
        storefronts.insert(ask.second);
    EXPECT_EQ(storefronts, (QSet<qint64>{Model::Country::lookup(QStringLiteral("us")).storefrontId,
                                        Model::Country::lookup(QStringLiteral("de")).storefrontId}));
    // Other storefronts, other spellings and other phrases keep theirs.
    for (const QString &key : otherKeys)
        EXPECT_EQ(stored(key), earlier) << key.toStdString();
}

TEST_F(SuggestionConceptsTest, ARefreshWhileOfflineKeepsTheEarlierConcepts)
{
    Model::TrackedApp *app = addApp(42);
    addKeyword(app, QStringLiteral("planner pro"), QStringLiteral("us"));
    store->setSelectedApp(app);
    const Services::ConceptDemand earlier = demandOf(QStringLiteral("earlier"), 30);
    keep(QStringLiteral("concept2|planner pro|us"), earlier, 86400 + 60);
    offline = true;
    syncWait(store->refreshKeywords(app->keywords()));
    // The cache is expected not to change here, so the wait watches for a recorded ask instead.
    waitUntil([&] { return !asked.isEmpty(); });
    // Lets events already queued run, so the failed ask can be dealt with before the cache is
    // compared.
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("concept2|planner pro|us")), earlier);
}

TEST_F(SuggestionConceptsTest, ARefreshsConceptReloadsAskTheAppStoreAtBackgroundPriority)
{
    // The client-backed store: its hint requests reach the fake App Store (which knows no hints).
    suggestions = std::make_unique<SuggestionStore>(*store, appStoreClient, cacheClient);
    Model::TrackedApp *app = addApp(42);
    addKeyword(app, QStringLiteral("planner pro"), QStringLiteral("us"));
    store->setSelectedApp(app);
    QStringList lines;
    // The sink holds a reference to the local list, so it must be replaced before the test
    // returns.
    Services::RequestLog::setSink([&lines](const QString &line) { lines.append(line); });
    syncWait(store->refreshKeywords(app->keywords()));
    // One request at the server is enough, since the check is about how requests are logged and
    // not how many there are.
    waitUntil([&] { return server.requestCount("GET", QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints")) > 0; });
    suggestions.reset(); // what is still on its way ends here
    Services::RequestLog::setSink({});
    QStringList hints;
    for (const QString &line : std::as_const(lines)) {
        if (line.contains(QStringLiteral(" hints ")))
            hints.append(line);
    }
    // Without a logged hint request the loop below would pass without checking anything.
    ASSERT_FALSE(hints.isEmpty());
    for (const QString &line : std::as_const(hints))
        EXPECT_TRUE(line.contains(QStringLiteral(" hints background "))) << line.toStdString();
}
