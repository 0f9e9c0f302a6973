/*
 * Checks the search for an app's competitors and for the keyword gaps between them.
 * CompetitorStore searches the app's terms, tallies which apps turn up, publishes the list as
 * results arrive and keeps it in the derived cache; from that list it computes gaps ahead, terms a
 * competitor ranks for and the app does not. Most tests replace the searches, suggestions and
 * measurements with scripted sources whose gates decide when each search ends. Two use a paced App
 * Store client to check how requests queue and what happens to them when the store goes away.
 */
#include "Research/CompetitorStore.h"
#include "Research/RankingScanStore.h"
#include "Research/SuggestionStore.h"

#include "Store/tests/StoreFixture.h"
#include "Support/Json.h"
#include "Support/ManualClock.h"
#include "Support/Wakeup.h"
#include "Support/testing/SyncWait.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <memory>

using namespace Velmora;
using namespace Velmora::Research;
using Store::Testing::storeApp;
using Store::Testing::StoreFixture;

namespace {

// The order of the ids becomes the order of the results, so an app's place is its index plus one.
QList<Model::AppStoreApp> appsWithIds(std::initializer_list<qint64> ids)
{
    QList<Model::AppStoreApp> apps;
    for (const qint64 id : ids)
        apps.append(storeApp(id));
    return apps;
}

// Builds the tally that a run over searches would leave. For example {4, {7, 2, 12}} becomes app 4
// with three appearances, three keywords and best position 2.
CompetitorAnalyzer::Tally tallyOf(const QList<std::pair<qint64, QList<int>>> &appsAndPositions)
{
    CompetitorAnalyzer::Tally tally;
    for (const auto &[id, positions] : appsAndPositions) {
        CompetitorAnalyzer::Accumulator accumulator{storeApp(id), int(positions.size()), {}, 1000};
        for (qsizetype index = 0; index < positions.size(); ++index) {
            accumulator.keywords.insert(QStringLiteral("term %1").arg(index));
            // The accumulator starts at 1000, above the places used here, so the first place taken
            // replaces it.
            accumulator.bestPosition = std::min(accumulator.bestPosition, positions.at(index));
        }
        tally.insert(id, accumulator);
    }
    return tally;
}

QList<qint64> idsOf(const QList<Competitor> &competitors)
{
    QList<qint64> ids;
    for (const Competitor &competitor : competitors)
        ids.append(competitor.id());
    return ids;
}

// Scripted App Store searches: each term's results, answered when the test releases the term (or at
// once when it has no gate); a term in `failing` throws like a failed request.
struct ScriptedSearch
{
    QHash<QString, QList<Model::AppStoreApp>> results;
    // A term without an entry is answered at once. Gates are shared pointers so that a waiting
    // search keeps its own alive.
    QHash<QString, std::shared_ptr<Support::Wakeup>> gates;
    QSet<QString> failing;
    QList<std::pair<QString, QString>> asked; // (term, storefront)

    void gate(const QStringList &terms)
    {
        for (const QString &term : terms)
            gates.insert(term, std::make_shared<Support::Wakeup>());
    }
    // The term must have been passed to gate() first, because value() returns a null pointer for
    // any other.
    void release(const QString &term) { gates.value(term)->fire(); }

    AppSearch search()
    {
        // The strings are taken by value because the coroutine may pause at a gate, and references
        // could outlive what the caller passed.
        return [this](QString term, QString storefront, int limit) -> QCoro::Task<QList<Model::AppStoreApp>> {
            EXPECT_EQ(limit, CompetitorAnalyzer::searchLimit);
            // Logged before the gate, so a test can see that a search was asked while its answer
            // is still held back.
            asked.append({term, storefront});
            if (const auto gate = gates.value(term))
                co_await gate->wait();
            // Checked after the gate, so a failing term also fails at the moment the test chooses.
            if (failing.contains(term))
                throw std::runtime_error("search failed");
            co_return results.value(term);
        };
    }
};

// Scripted gap look-ups: suggestions per competitor, search pages and figures per term.
struct ScriptedGaps
{
    QHash<qint64, QStringList> suggestions;
    QHash<QString, Services::RankedPage> pages;
    // Terms that are not listed get 50 for both figures.
    QHash<QString, std::pair<int, int>> figures; // popularity, difficulty
    QList<std::pair<QString, QString>> lookedUp; // (term, storefront)
    QList<qint64> minedFor;
    // The priority of every mining, search and measurement asked, in order.
    QList<Support::FetchPriority> priorities;
    // Called after each look-up (so a test can act between terms).
    std::function<void(int lookUps)> afterLookUp;
    // Terms whose search, or whose measurement, fails.
    QSet<QString> failingSearches;
    QSet<QString> failingMeasures;
};

// The total is ten times the number of listed apps, so it cannot be confused with the length of
// the page: pageOf({1, 200}) has total 20.
Services::RankedPage pageOf(std::initializer_list<qint64> ids)
{
    Services::RankedPage page;
    page.apps = appsWithIds(ids);
    page.total = qint64(ids.size()) * 10;
    return page;
}

class CompetitorStoreTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        makeStore();
        // App 7 is selected with the us storefront, while the tests work on app 100 in gb. Code
        // that used the selection instead of the app passed to it would give itself away.
        selected = addApp(7, 0);
        app = addApp(100, 1, QStringLiteral("gb"));
        store->setSelectedApp(selected);
        ASSERT_TRUE(store->selectCountry(Model::Country::lookup(QStringLiteral("us"))));
        competitors = std::make_unique<CompetitorStore>(*store, sources());
    }

    // Returns sources that read the fixture's scripts when they are called, so a test may change
    // the scripts after the store has been built.
    CompetitorSources sources()
    {
        CompetitorSources sources;
        sources.searches = [this](Support::FetchPriority, bool) { return search.search(); };
        sources.competitorSuggestions = [this](Model::AppStoreApp competitor, qint64,
                                               Support::FetchContext context) -> QCoro::Task<QList<KeywordSuggestion>> {
            gaps.minedFor.append(competitor.trackId);
            gaps.priorities.append(context.priority);
            QList<KeywordSuggestion> list;
            // A frequency of 2 on each suggestion is filler; the tests set only the terms and
            // their order.
            for (const QString &term : gaps.suggestions.value(competitor.trackId))
                list.append(KeywordSuggestion{term, 2, false});
            co_return list;
        };
        sources.rankedApps = [this](QString term, QString code,
                                    Support::FetchContext context) -> QCoro::Task<std::optional<Services::RankedPage>> {
            gaps.lookedUp.append({term, code});
            gaps.priorities.append(context.priority);
            // The page is copied before the hook runs. The hook can therefore cancel a load or
            // delete an app while this look-up still delivers its answer.
            const Services::RankedPage page = gaps.pages.value(term);
            if (gaps.afterLookUp)
                gaps.afterLookUp(int(gaps.lookedUp.size()));
            if (gaps.failingSearches.contains(term))
                co_return std::nullopt;
            co_return page;
        };
        sources.measure = [this](qint64, QString term, Services::RankedPage, QString,
                                 Support::FetchContext context) -> QCoro::Task<Services::KeywordMetrics> {
            gaps.priorities.append(context.priority);
            // A failed measurement throws, whereas a failed search returns nullopt; the store has
            // to treat both as an incomplete load.
            if (gaps.failingMeasures.contains(term))
                throw Services::iTunesError::transport(QStringLiteral("Connection refused"));
            const auto [popularity, difficulty] = gaps.figures.value(term, {50, 50});
            co_return Store::Testing::metricsOf(0, popularity, popularity, difficulty);
        };
        return sources;
    }

    // Reads the entry through the store's own age limit, so an expired bundle counts as absent.
    // The key is built from the app, which must still exist.
    std::optional<QJsonValue> cachedBundle()
    {
        return store->derivedCache().freshValue(Services::DerivedCache::Section::competitors, store->appKey(*app),
                                                CompetitorStore::competitorsMaxAge);
    }

    // Builds the store and the competitor store as the application does, on an App Store client of
    // the fake server whose pacers move only with `pacerClock`; that client.
    Services::AppStoreClient &usePacedClient()
    {
        // The competitor store refers to the store that is about to be replaced, so it has to go
        // first.
        competitors.reset();
        paced = std::make_unique<Services::AppStoreClient>(http, pacerClock,
                                                           Services::AppStoreEndpoints::allAt(server.baseUrl()),
                                                           std::make_shared<Services::HintsCache>());
        Store::AppStoreEnvironment env = environment();
        env.appStoreClient = paced.get();
        env.hints = {}; // the store's own hint requests, on the paced client
        // This replaces the store built in SetUp, so the pointers selected and app no longer refer
        // to its apps. Tests that call this fetch the app again by its id.
        store = std::make_unique<Store::AppStore>(context(), *settings, appleAds, env);
        pacedSuggestions = std::make_unique<SuggestionStore>(*store, *paced, cacheClient);
        pacedScans = std::make_unique<RankingScanStore>(*store, *pacedSuggestions, *paced, cacheClient);
        competitors = std::make_unique<CompetitorStore>(*store, *pacedSuggestions, *pacedScans, *paced);
        return *paced;
    }

    ScriptedSearch search;
    ScriptedGaps gaps;
    Model::TrackedApp *selected = nullptr;
    Model::TrackedApp *app = nullptr;
    // Declared before the competitor store, which mines and searches through them, so they go after it.
    std::shared_ptr<Support::ManualClock> pacerClock = std::make_shared<Support::ManualClock>();
    std::unique_ptr<Services::AppStoreClient> paced;
    std::unique_ptr<SuggestionStore> pacedSuggestions;
    std::unique_ptr<RankingScanStore> pacedScans;
    std::unique_ptr<CompetitorStore> competitors;
};

} // namespace

TEST(CompetitorTest, ShareAndMinimumAppearances)
{
    // Halves round up: 3 of 8 is 37.5 and gives 38, 23 of 40 is 57.5 and gives 58, 1 of 8 is 12.5
    // and gives 13. A term count of zero or below gives 0 instead of dividing.
    struct ShareCase { int appearances; int terms; int share; };
    for (const ShareCase &c : {ShareCase{3, 8, 38}, ShareCase{23, 40, 58}, ShareCase{1, 8, 13}, ShareCase{5, 0, 0},
                               ShareCase{5, -3, 0}, ShareCase{8, 8, 100}}) {
        Competitor competitor;
        competitor.appearances = c.appearances;
        EXPECT_EQ(competitor.sharePercent(c.terms), c.share) << c.appearances << " of " << c.terms;
    }
    // Three terms or fewer ask for one appearance and four ask for two. Larger counts need about a
    // tenth of the terms, so 25 still gives 2, 30 gives 3 and 50 gives 5.
    const QList<std::pair<int, int>> minimums{{0, 1}, {3, 1}, {4, 2}, {19, 2}, {20, 2}, {25, 2}, {30, 3}, {50, 5}};
    for (const auto &[terms, minimum] : minimums)
        EXPECT_EQ(CompetitorAnalyzer::minimumAppearances(terms), minimum) << terms << " terms";
}

TEST(CompetitorTest, BuildKeepsTheMinimumAndOrdersByAppearancesPlaceThenId)
{
    // Apps 5 and 6 have five appearances (best places 9 and 3), app 4 three, app 3 one.
    const auto tally = tallyOf({{5, {9, 12, 20, 11, 30}}, {6, {3, 8, 9, 4, 10}}, {4, {7, 2, 12}}, {3, {1}},
                                {9, {2, 5, 6}}, {8, {2, 4, 7}}});
    // App 6 precedes 5 because its best place is 3 against 9. Apps 4, 8 and 9 tie on three
    // appearances and a best place of 2, so their ids decide.
    EXPECT_EQ(idsOf(CompetitorAnalyzer::buildCompetitors(tally, 2)), (QList<qint64>{6, 5, 4, 8, 9}));
    // App 3 holds first place for its one term and still comes last, because appearances count
    // before places.
    EXPECT_EQ(idsOf(CompetitorAnalyzer::buildCompetitors(tally, 1)).last(), 3);
    EXPECT_TRUE(CompetitorAnalyzer::buildCompetitors(tally, 6).isEmpty());
}

TEST(CompetitorTest, BundleRoundTripsThroughJsonAndRefusesMissingFields)
{
    Competitor competitor{storeApp(12, QStringLiteral("Rival")), 2, {QStringLiteral("a"), QStringLiteral("b")}, 4};
    const CompetitorBundle bundle{{competitor}, 8};
    EXPECT_EQ(CompetitorBundle::fromJson(bundle.toJson()), bundle);
    QJsonObject broken = competitor.toJson();
    // A stored competitor without its best place must be refused; a default would sort it as
    // though the place were known.
    broken.remove(QStringLiteral("bestPosition"));
    EXPECT_THROW(Competitor::fromJson(broken), Support::JsonDecodeError);
}

TEST_F(CompetitorStoreTest, TalliesInCompletionOrderInTheAppsOwnStorefront)
{
    // Eight terms; the tracked app (100) leads some lists but is never its own competitor, and the
    // app behind it keeps its full place.
    const QStringList terms{"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"};
    search.results["t1"] = appsWithIds({100, 201, 202, 203, 204, 205, 206});  // 201 at 2
    search.results["t2"] = appsWithIds({202, 201});                             // 201 at 2
    search.results["t3"] = appsWithIds({203, 202, 204, 205, 206, 207, 208, 209, 210, 211, 212, 201}); // 201 at 12
    search.results["t4"] = appsWithIds({100, 202});
    search.failing.insert("t5");
    // With every term gated the test decides the order in which the searches end, which is what
    // drives the partial lists checked below.
    search.gate(terms);
    Store::Testing::SignalCount changes(competitors.get(), &CompetitorStore::competitorsChanged);

    auto loading = competitors->loadCompetitors(app, terms, false, Support::FetchPriority::user);
    const QString key = store->appKey(*app);
    EXPECT_EQ(key, QStringLiteral("100-gb"));
    EXPECT_TRUE(competitors->loadingCompetitorKeys().contains(key));
    for (const auto &[term, storefront] : search.asked)
        EXPECT_EQ(storefront, QStringLiteral("gb")) << "the app's storefront, not the selected one";

    // Finished in the order t3, t5 (failed), t2, then the rest. Minimum for 8 terms: 2.
    search.release("t3");
    EXPECT_FALSE(competitors->competitors(*app)) << "nobody has two appearances yet";
    search.release("t5");
    search.release("t2");
    ASSERT_TRUE(competitors->competitors(*app));
    // After t3 and t2 apps 202 and 201 have two appearances each. App 202 has best place 1, from
    // t2, and 201 has 2, so 202 leads.
    EXPECT_EQ(idsOf(*competitors->competitors(*app)), (QList<qint64>{202, 201}));
    EXPECT_EQ(competitors->competitorTerms(*app), 3) << "the failed search counts as a term";
    for (const char *term : {"t1", "t4", "t6", "t7", "t8"})
        search.release(QString::fromLatin1(term));
    Support::syncWait(std::move(loading));

    const auto final = *competitors->competitors(*app);
    // App 202 has four appearances, 201 has three, and 203 to 206 have two each, ordered by best
    // places 1, 3, 4 and 5. Apps 207 to 212 appear once, below the minimum of 2.
    EXPECT_EQ(idsOf(final), (QList<qint64>{202, 201, 203, 204, 205, 206}));
    const Competitor rival = final.at(1);
    EXPECT_EQ(rival.appearances, 3);
    EXPECT_EQ(rival.bestPosition, 2);
    // The shared terms come in order t1, t2, t3 although the searches ended as t3, t2, t1, so the
    // list does not depend on timing.
    EXPECT_EQ(rival.sharedKeywords, (QStringList{"t1", "t2", "t3"}));
    // Three of eight terms is 37.5 percent, rounded to 38. The failed t5 and the terms without
    // results stay in the divisor.
    EXPECT_EQ(rival.sharePercent(competitors->competitorTerms(*app)), 38);
    EXPECT_EQ(competitors->competitorTerms(*app), 8);
    EXPECT_FALSE(competitors->loadingCompetitorKeys().contains(key));
    EXPECT_GT(changes.count(), 3);

    ASSERT_TRUE(cachedBundle());
    EXPECT_EQ(CompetitorBundle::fromJson(cachedBundle()->toObject()), (CompetitorBundle{final, 8}));
}

TEST_F(CompetitorStoreTest, OnlyTheFirstFiftyTermsAreSearched)
{
    QStringList terms;
    for (int index = 0; index < 60; ++index)
        terms.append(QStringLiteral("term %1").arg(index));
    Support::syncWait(competitors->loadCompetitors(app, terms, false, Support::FetchPriority::user));
    EXPECT_EQ(search.asked.size(), 50);
    EXPECT_EQ(competitors->competitorTerms(*app), 50);
}

TEST_F(CompetitorStoreTest, EmptyResultsArePublishedButNotCached)
{
    search.failing = {"a", "b", "c"};
    Support::syncWait(competitors->loadCompetitors(app, {"a", "b", "c"}, false, Support::FetchPriority::user));
    // An empty list is published, which tells a finished search without competitors from one that
    // has not run.
    EXPECT_EQ(competitors->competitors(*app), CompetitorStore::Competitors{});
    EXPECT_EQ(competitors->competitorTerms(*app), 3);
    // All three searches failed, so a kept empty bundle would hide the competitors for the next
    // twelve hours.
    EXPECT_FALSE(cachedBundle());

    // Without terms the load ends at once with an empty list of 0 terms.
    Support::syncWait(competitors->loadCompetitors(app, {}, true, Support::FetchPriority::user));
    EXPECT_EQ(competitors->competitorTerms(*app), 0);
    EXPECT_FALSE(cachedBundle());
}

TEST_F(CompetitorStoreTest, ALoadWithoutTermsSearchesTheAppsResearchTerms)
{
    CompetitorSources scripted = sources();
    scripted.appTerms = [this](const Model::TrackedApp &of) {
        // Compares addresses, so the terms must be asked for this very app and not for the
        // selected one.
        EXPECT_EQ(&of, app);
        return QStringList{"calm", "sleep"};
    };
    competitors = std::make_unique<CompetitorStore>(*store, scripted);
    Support::syncWait(competitors->loadCompetitors(app, false, Support::FetchPriority::user));
    EXPECT_EQ(search.asked, (QList<std::pair<QString, QString>>{{"calm", "gb"}, {"sleep", "gb"}}));
    EXPECT_EQ(competitors->competitorTerms(*app), 2);
}

TEST_F(CompetitorStoreTest, ACachedBundleServesTwelveHoursAndStartsTheGapPrefetch)
{
    // One term lowers the minimum to one appearance, so app 300 counts as a competitor from this
    // single search.
    search.results["a"] = appsWithIds({300});
    gaps.suggestions[300] = {"x"};
    gaps.pages["x"] = pageOf({300});
    Support::syncWait(competitors->loadCompetitors(app, {"a"}, false, Support::FetchPriority::user));
    ASSERT_TRUE(cachedBundle());
    EXPECT_EQ(gaps.minedFor, (QList<qint64>{300})) << "the first competitors' gaps are computed ahead";

    // A new store (as after a restart) takes the bundle without searching, until it is 12 hours old.
    clock->advance(43199);
    competitors = std::make_unique<CompetitorStore>(*store, sources());
    Support::syncWait(competitors->loadCompetitors(app, {"a"}, false, Support::FetchPriority::user));
    EXPECT_EQ(search.asked.size(), 1);
    EXPECT_EQ(idsOf(*competitors->competitors(*app)), (QList<qint64>{300}));
    // Gaps are held in memory only, so the new store finds none for app 300 and mines it a second
    // time.
    EXPECT_EQ(gaps.minedFor.size(), 2) << "the restored list starts the prefetch as well";

    // Held in memory: no search either; forced: searched again.
    Support::syncWait(competitors->loadCompetitors(app, {"a"}, false, Support::FetchPriority::user));
    EXPECT_EQ(search.asked.size(), 1);
    Support::syncWait(competitors->loadCompetitors(app, {"a"}, true, Support::FetchPriority::user));
    EXPECT_EQ(search.asked.size(), 2);

    // The forced search rewrote the bundle, so its age counts from there and is now exactly 12
    // hours, which is no longer fresh.
    clock->advance(43200);
    competitors = std::make_unique<CompetitorStore>(*store, sources());
    Support::syncWait(competitors->loadCompetitors(app, {"a"}, false, Support::FetchPriority::user));
    EXPECT_EQ(search.asked.size(), 3);
}

TEST(CompetitorGapTest, OpportunityOrder)
{
    QList<CompetitorGap> gaps{{"crowded", 1, 80, 90, 0},  // 28
                              {"unknown", 2, -1, 10, 0},  // unknown: last
                              {"open", 3, 50, 60, 0},     // 45
                              {"beyond", 4, 70, 130, 0},  // 0
                              {"twin", 5, 50, 60, 0}};    // 45, examined after "open"
    // The scores match the square root of popularity times (100 - difficulty): 80 times 10 is 800,
    // whose root rounds to 28, and 50 times 40 is 2000, giving 45. A difficulty above 100 gives 0,
    // not a negative product.
    EXPECT_EQ(gaps.at(0).opportunity(), 28);
    EXPECT_EQ(gaps.at(3).opportunity(), 0);
    // A popularity of -1 means not known, so there is no score at all, and sorting puts such a
    // term even behind a score of 0.
    EXPECT_EQ(gaps.at(1).opportunity(), std::nullopt);
    sortGaps(gaps);
    QStringList order;
    for (const CompetitorGap &gap : gaps)
        order.append(gap.term);
    EXPECT_EQ(order, (QStringList{"open", "twin", "crowded", "beyond", "unknown"}));
}

TEST_F(CompetitorStoreTest, GapsAreTermsTheCompetitorHoldsAndTheAppDoesNot)
{
    const Model::AppStoreApp rival = storeApp(200);
    // Only "third" and "second" are gaps. In "both" the app ranks as well, and in "neither" and
    // "ours" the rival does not rank.
    gaps.suggestions[200] = {"third", "both", "neither", "ours", "second"};
    gaps.pages["third"] = pageOf({1, 2, 200});
    gaps.pages["both"] = pageOf({200, 100});
    gaps.pages["neither"] = pageOf({1, 2});
    gaps.pages["ours"] = pageOf({100});
    gaps.pages["second"] = pageOf({1, 200});
    gaps.figures["second"] = {80, 20};
    QList<int> progressSizes;
    const auto found = Support::syncWait(
        competitors->loadCompetitorGaps(rival, app, [&](const CompetitorStore::Gaps &list) { progressSizes.append(int(list.size())); }));
    ASSERT_EQ(found.size(), 2);
    // "second" was examined last but leads, because popularity 80 with difficulty 20 scores above
    // the default 50 and 50. The last field is the page's total of 20.
    EXPECT_EQ(found.at(0), (CompetitorGap{"second", 2, 80, 20, 20}));
    EXPECT_EQ(found.at(1).term, QStringLiteral("third"));
    EXPECT_EQ(found.at(1).theirPosition, 3);
    // Progress is reported when a gap is found and not for the three terms that were rejected.
    EXPECT_EQ(progressSizes, (QList<int>{1, 2}));
    const QString key = competitors->competitorGapsKey(rival, *app);
    // The app comes before the competitor in the key, followed by the app's own storefront.
    EXPECT_EQ(key, QStringLiteral("cgaps|100|200|gb"));
    EXPECT_EQ(competitors->competitorGapsByKey().value(key), found);
    for (const auto &[term, storefront] : gaps.lookedUp)
        EXPECT_EQ(storefront, QStringLiteral("gb")) << "looked up in the storefront of the key";
}

TEST_F(CompetitorStoreTest, AGapLoadExaminesTwentyFiveTermsAndStoresNothingWhenStopped)
{
    const Model::AppStoreApp rival = storeApp(200);
    // Forty terms, all of them gaps, so the 25 found below show the limit on examined terms and
    // not a lack of gaps.
    for (int index = 0; index < 40; ++index) {
        const QString term = QStringLiteral("term %1").arg(index);
        gaps.suggestions[200].append(term);
        gaps.pages[term] = pageOf({200});
    }
    const auto all = Support::syncWait(competitors->loadCompetitorGaps(rival, app));
    EXPECT_EQ(all.size(), 25);
    const QString key = competitors->competitorGapsKey(rival, *app);
    const auto stored = competitors->competitorGapsByKey().value(key);

    // Cancelled after ten terms: the ten are returned, the earlier list stays.
    Support::CancelSource cancel;
    // The hook receives the length of this log, so clearing it makes the count start again at 1
    // for the second load.
    gaps.lookedUp.clear();
    gaps.afterLookUp = [&](int lookUps) {
        // Cancelling during the tenth look-up lets that term finish, because the stop is noticed
        // before the next one begins. That is why ten gaps come back.
        if (lookUps == 10)
            cancel.cancel();
    };
    const auto partial = Support::syncWait(competitors->loadCompetitorGaps(rival, app, {}, cancel.token()));
    EXPECT_EQ(partial.size(), 10);
    EXPECT_EQ(competitors->competitorGapsByKey().value(key), stored);

    // The app deleted during the load: the load stops and stores nothing.
    const auto otherRival = storeApp(201);
    gaps.suggestions[201] = {"term 1", "term 2", "term 3"};
    gaps.lookedUp.clear();
    gaps.afterLookUp = [&](int lookUps) {
        // Deleting the app differs from cancelling: even the term being looked up is dropped, so
        // nothing comes back after this one look-up.
        if (lookUps == 1) {
            EXPECT_TRUE(store->deleteApp(app));
        }
    };
    // The key is built before the load because app is deleted during it and must not be read
    // afterwards.
    const QString otherKey = competitors->competitorGapsKey(otherRival, *app);
    const auto orphaned = Support::syncWait(competitors->loadCompetitorGaps(otherRival, app));
    EXPECT_EQ(gaps.lookedUp.size(), 1);
    EXPECT_EQ(orphaned.size(), 0);
    EXPECT_FALSE(competitors->competitorGapsByKey().contains(otherKey));
}

TEST_F(CompetitorStoreTest, AGapLoadWhoseSearchOrFiguresFailedIsNotKeptAndIsAskedAgain)
{
    const Model::AppStoreApp rival = storeApp(200);
    gaps.suggestions[200] = {"held", "shaky"};
    gaps.pages["held"] = pageOf({200});
    gaps.pages["shaky"] = pageOf({1, 200});
    const QString key = competitors->competitorGapsKey(rival, *app);
    for (const bool searchFails : {true, false}) {
        SCOPED_TRACE(searchFails ? "the search fails" : "the figures fail");
        // A fresh store for each round, since the list kept at the end of the first round would
        // otherwise still be there in the second.
        competitors = std::make_unique<CompetitorStore>(*store, sources());
        // Exactly one of the two sets holds "shaky", so each round tests one kind of failure while
        // "held" succeeds in both.
        gaps.failingSearches = searchFails ? QSet<QString>{"shaky"} : QSet<QString>{};
        gaps.failingMeasures = searchFails ? QSet<QString>{} : QSet<QString>{"shaky"};

        // What was read is shown; nothing is kept as the final "no more gaps".
        const auto shown = Support::syncWait(competitors->loadCompetitorGaps(rival, app));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.at(0).term, QStringLiteral("held"));
        EXPECT_FALSE(competitors->competitorGaps(rival, *app));

        // So the prefetch does not skip the competitor, and once the service answers the list is kept.
        gaps.failingSearches.clear();
        gaps.failingMeasures.clear();
        gaps.minedFor.clear();
        // The scripted sources have nothing to wait for here, so the prefetch finishes within this
        // call and the results can be checked on the next lines.
        competitors->prefetchCompetitorGaps({Competitor{rival, 2, {}, 1}}, app, 5);
        EXPECT_EQ(gaps.minedFor, (QList<qint64>{200}));
        ASSERT_TRUE(competitors->competitorGaps(rival, *app));
        EXPECT_EQ(competitors->competitorGaps(rival, *app)->size(), 2);
        EXPECT_EQ(competitors->competitorGapsByKey().value(key).size(), 2);
    }
}

TEST_F(CompetitorStoreTest, APrefetchSkipsStoredGapsAndASecondOneStopsTheFirst)
{
    QList<Competitor> list;
    for (qint64 id = 201; id <= 206; ++id) {
        list.append(Competitor{storeApp(id), 2, {}, 1});
        gaps.suggestions[id] = {QStringLiteral("for %1").arg(id)};
        gaps.pages[QStringLiteral("for %1").arg(id)] = pageOf({id});
    }
    // Look-ups wait for their term's gate, so a second prefetch starts while the first runs and the
    // first ends while the second runs.
    QHash<QString, std::shared_ptr<Support::Wakeup>> holds{{"for 201", std::make_shared<Support::Wakeup>()},
                                                           {"for 206", std::make_shared<Support::Wakeup>()}};
    CompetitorSources held = sources();
    // A copy of the original source, which the wrapper calls once its hold is released. Calling
    // held.rankedApps there instead would call the wrapper itself.
    auto plain = held.rankedApps;
    held.rankedApps = [&holds, plain](QString term, QString code,
                                      Support::FetchContext context) -> QCoro::Task<std::optional<Services::RankedPage>> {
        if (const auto hold = holds.value(term))
            co_await hold->wait();
        auto looking = plain(term, code, context);
        co_return co_await looking;
    };
    competitors = std::make_unique<CompetitorStore>(*store, held);
    // Two of the first five already have lists.
    Support::syncWait(competitors->loadCompetitorGaps(storeApp(202), app));
    Support::syncWait(competitors->loadCompetitorGaps(storeApp(204), app));
    EXPECT_FALSE(gaps.priorities.contains(Support::FetchPriority::background)) << "a load asked for goes as the user's";
    // Emptied so that the checks below see only what the prefetches ask, not the two loads made by
    // hand.
    gaps.minedFor.clear();
    gaps.priorities.clear();

    // The first five are 201 to 205. The run starts with 201 and stops there, waiting at its hold.
    competitors->prefetchCompetitorGaps(list, app, 5);
    EXPECT_TRUE(competitors->isPrefetchingGaps());
    EXPECT_EQ(gaps.minedFor, (QList<qint64>{201}));
    // The sixth competitor, 206, starts its own run while the first is still held, so for a moment
    // two runs exist and the newer one owns the handle.
    competitors->prefetchCompetitorGaps({list.at(5)}, app, 5);
    EXPECT_EQ(gaps.minedFor, (QList<qint64>{201, 206}));

    holds.value("for 201")->fire(); // the first prefetch's look-up returns into a stopped run
    EXPECT_TRUE(competitors->isPrefetchingGaps()) << "the first's end leaves the second's handle";
    EXPECT_EQ(gaps.minedFor, (QList<qint64>{201, 206})) << "the first stopped before its next competitor";
    // The look-up for 201 did return, but into a stopped run, and a stopped run stores nothing.
    EXPECT_FALSE(competitors->competitorGapsByKey().contains(competitors->competitorGapsKey(storeApp(201), *app)));

    holds.value("for 206")->fire();
    EXPECT_TRUE(competitors->competitorGapsByKey().contains(competitors->competitorGapsKey(storeApp(206), *app)));
    EXPECT_FALSE(competitors->isPrefetchingGaps()) << "the second ended and cleared its own handle";
    EXPECT_FALSE(gaps.priorities.isEmpty());
    EXPECT_FALSE(gaps.priorities.contains(Support::FetchPriority::user)) << "work done ahead waits behind the user's";

    // Skipping stored lists: of the first five, 202, 204 and 206 are stored, so 201, 203 and 205 load.
    holds.clear();
    gaps.minedFor.clear();
    competitors->prefetchCompetitorGaps(list, app, 5);
    EXPECT_EQ(gaps.minedFor, (QList<qint64>{201, 203, 205}));

    // A prefetch over no competitor stops the running one and loads nothing.
    competitors->prefetchCompetitorGaps({}, app, 5);
    EXPECT_FALSE(competitors->isPrefetchingGaps());
}

// Gaps computed ahead go through the real suggestion and workspace stores to a paced App Store: every
// search and hint request they make waits at background priority, so a person's requests pass them.
TEST_F(CompetitorStoreTest, ThePrefetchWaitsAtTheAppStoreAsBackgroundWork)
{
    using Support::FakeReply;
    using Support::FetchPriority;
    // Whatever term is searched, the rival leads and app 100 is absent, so a measured term counts
    // as a gap. The three names share "Habit Tracker", which gives the mining a phrase used by
    // more than one app.
    server.route("GET", QStringLiteral("/search"),
                 FakeReply::json(R"({"resultCount":3,"results":[{"trackId":201,"trackName":"Daily Habit Tracker"},)"
                                 R"({"trackId":301,"trackName":"Habit Tracker Pro"},)"
                                 R"({"trackId":302,"trackName":"Habit Tracker Plus"}]})"));
    // A valid reply without hints, so the terms have to come from the searches.
    server.route("GET", QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints"),
                 FakeReply::text("<plist><dict><key>hints</key><array/></dict></plist>"));
    Services::AppStoreClient &paced = usePacedClient();
    // Fetched after usePacedClient(), which replaced the store that the fixture's app pointer
    // belongs to.
    Model::TrackedApp *mine = store->trackedApp(100);
    ASSERT_TRUE(mine);

    Model::AppStoreApp rival = storeApp(201, QStringLiteral("Daily Habit Tracker"));
    competitors->prefetchCompetitorGaps({Competitor{rival, 2, {}, 1}}, mine, 5);
    int userWaits = 0;
    int backgroundWaits = 0;
    // Measured in real time, unlike the pacers' clock, so a prefetch that hangs ends the loop and
    // fails the check below it.
    QDeadlineTimer deadline(30'000);
    while (competitors->isPrefetchingGaps() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (Services::RateLimiter *pacer : {&paced.searchPacer(), &paced.hintsPacer()}) {
            // The queues are sampled before the clock moves, since advancing it lets waiting
            // requests go. The maximum keeps a short wait from being lost among later samples.
            userWaits = std::max(userWaits, pacer->waiting(FetchPriority::user));
            backgroundWaits = std::max(backgroundWaits, pacer->waiting(FetchPriority::background));
        }
        // The pacers follow this clock alone, so without the step the queued requests would stay
        // queued.
        pacerClock->advance(Services::AppStoreClient::searchSpacing);
    }
    ASSERT_FALSE(competitors->isPrefetchingGaps());
    const auto found = competitors->competitorGaps(rival, *mine);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->isEmpty()) << "the rival's shared phrases were looked up and measured";
    // Shows that requests did queue. Without it, finding no waits at user priority could simply
    // mean that nothing ever waited.
    EXPECT_GT(backgroundWaits, 0);
    EXPECT_EQ(userWaits, 0);
}

// A list whose searches still wait their turn at the App Store when the store goes (the application
// quitting during a warm-up) ends with it: nothing stays queued at the client, which lives on, and
// the load that asked returns.
TEST_F(CompetitorStoreTest, SearchesStillWaitingAtTheAppStoreEndWithTheStore)
{
    using Support::FetchPriority;
    server.route("GET", QStringLiteral("/search"), Support::FakeReply::json(R"({"resultCount":0,"results":[]})"));
    Services::AppStoreClient &paced = usePacedClient();
    Model::TrackedApp *mine = store->trackedApp(100);
    ASSERT_TRUE(mine);

    auto loading = competitors->loadCompetitors(
        mine, {QStringLiteral("habit tracker"), QStringLiteral("daily habits"), QStringLiteral("streak goals")}, false,
        FetchPriority::background);
    // The client belongs to the fixture, so this reference stays valid after the competitor store
    // is gone.
    Services::RateLimiter &pacer = paced.searchPacer();
    QDeadlineTimer deadline(10'000);
    // Three searches are asked and the clock stands still, so the first can go while the other two
    // stay in the queue; the loop waits until both are there.
    while (pacer.waiting(FetchPriority::background) < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_GE(pacer.waiting(FetchPriority::background), 2) << "the clock stands still, so searches queue";

    competitors.reset();
    // Checked before any event is processed: the queue has to be empty by the time the destructor
    // returns.
    EXPECT_EQ(pacer.waiting(FetchPriority::background), 0);
    deadline = QDeadlineTimer(10'000);
    // The load may need the event loop to finish, but it must finish, or a caller awaiting it
    // would hang after the store is gone.
    while (!loading.isReady() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(loading.isReady());
}

TEST_F(CompetitorStoreTest, OneRunPerAppAndForceFlagAndNothingWrittenForAnAppDeletedMeanwhile)
{
    // Taken while the app exists; the checks after its deletion use this copy, because app can no
    // longer be read.
    const QString key = store->appKey(*app);
    search.results["a"] = appsWithIds({300});
    search.results["b"] = appsWithIds({400});
    search.gate({"a", "b"});
    EXPECT_TRUE(competitors->competitorsDue(*app)) << "never tried";

    auto first = competitors->loadCompetitors(app, {"a"}, false, Support::FetchPriority::user);
    auto second = competitors->loadCompetitors(app, {"a"}, false, Support::FetchPriority::user);
    // The force flag is part of the load's key, so a forced call does not join a plain run that
    // may end with the kept list.
    EXPECT_TRUE(store->isLoadInFlight(QStringLiteral("competitors|") + key + QStringLiteral("|false")));
    EXPECT_TRUE(competitors->loadingCompetitorKeys().contains(key));
    EXPECT_TRUE(competitors->competitorsDue(*app)) << "loading without a list";
    search.release("a");
    Support::syncWait(std::move(first));
    Support::syncWait(std::move(second));
    // Two calls and one search: the second joined the first.
    EXPECT_EQ(search.asked.size(), 1);
    EXPECT_FALSE(competitors->competitorsDue(*app));
    EXPECT_TRUE(competitors->loadingCompetitorKeys().isEmpty());
    const qsizetype mined = gaps.minedFor.size();

    // A forced run under its own key; the app goes while it searches.
    auto forced = competitors->loadCompetitors(app, {"b"}, true, Support::FetchPriority::user);
    // The run is registered under its own key before the app is deleted, so the deletion falls in
    // the middle of the search for "b".
    EXPECT_TRUE(store->isLoadInFlight(QStringLiteral("competitors|") + key + QStringLiteral("|true")));
    ASSERT_TRUE(store->deleteApp(app));
    search.release("b");
    Support::syncWait(std::move(forced));
    // The earlier list with app 300 remains. App 400, found by the search for "b", reaches neither
    // the memory nor, as checked next, the cache.
    EXPECT_EQ(idsOf(competitors->competitorBundles().value(key).competitors), (QList<qint64>{300}));
    const auto cached = store->derivedCache().entry(Services::DerivedCache::Section::competitors, key);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(idsOf(CompetitorBundle::fromJson(cached->value.toObject()).competitors), (QList<qint64>{300}));
    // The loading mark is removed even though the run had no app left to store for; otherwise the
    // key would count as loading for good.
    EXPECT_TRUE(competitors->loadingCompetitorKeys().isEmpty());
    EXPECT_EQ(gaps.minedFor.size(), mined) << "no gaps computed ahead for a deleted app";
}
