/*
 * Checks how ChartStore builds, keeps and shares an app's keyword profile, the list of terms it
 * ranks for with its place in each. The pooled cache is asked first, and terms it cannot answer go
 * to the live App Store search; both are scripted servers here. The fixture logs their requests,
 * so a test can judge a run by what was asked as well as by the profile returned and the entry
 * kept. A manual clock ages those entries, and hooks in the reply handlers let a test act in the
 * middle of a run.
 */
#include "ChartFixture.h"

#include "Research/RankingScanCache.h"

using namespace Velmora;
using namespace Velmora::Research::Testing;
using Model::AppKeywordRank;
using Research::ChartStore;
using Section = Services::DerivedCache::Section;
using Support::FakeReply;
using Support::RecordedRequest;

namespace {

// The cache keys spelled out in the tests, such as "profile|500|us", contain this id, so the two
// must change together.
constexpr qint64 lumenId = 500;

// A complete pooled reading of a term whose results hold the app at `rank` (0: not at all).
QByteArray pooledReading(int rank)
{
    // App 9 takes first place in every reading, so a rank of 1 cannot be scripted for Lumen:
    // pooledReading(1) gives the same reply as pooledReading(0).
    QJsonArray apps{QJsonObject{{"id", 9}, {"rank", 1}}};
    if (rank > 1)
        apps.append(QJsonObject{{"id", double(lumenId)}, {"rank", rank}});
    // The total is the number of listed apps, not the rank: pooledReading(3) lists two apps and so
    // has total 2. Demand, difficulty and popularity differ from one another, so a profile that
    // read the wrong field would show it.
    return QJsonDocument(QJsonObject{{"total", apps.size()}, {"apps", apps}, {"demand", 50}, {"difficulty", 40},
                                     {"popularity", 30}, {"icons", QJsonArray{"https://is1.mzstatic.com/9.png"}}})
        .toJson();
}

// Keeps the order of the profile, so comparing the result with a list also checks the sorting.
QStringList termsOf(const ChartStore::Profile &profile)
{
    QStringList terms;
    for (const AppKeywordRank &rank : profile)
        terms.append(rank.term);
    return terms;
}

class ChartProfilesTest : public ChartFixture
{
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        lumen = Store::Testing::storeApp(lumenId, QStringLiteral("Lumen Photo Editor"));
        // Each term is logged before the hook runs and before the reply is chosen. A term missing
        // from pooledRanks gets a 404, which sends it on to the live search; a term scripted with
        // 0 gets a full reading without the app, which settles it.
        cacheServer.respond("GET", QStringLiteral("/api/cache/rankings"), [this](const RecordedRequest &request) {
            const QString term = request.query().queryItemValue(QStringLiteral("kw"), QUrl::FullyDecoded);
            pooledAsks.append(term);
            // Runs while the request is still unanswered, so whatever the hook changes happens in
            // the middle of the profile's pooled pass.
            if (onPooled)
                onPooled(request);
            if (const auto rank = pooledRanks.constFind(term); rank != pooledRanks.cend())
                return FakeReply::json(pooledReading(*rank));
            return FakeReply::json("{}", 404);
        });
        server.respond("GET", QStringLiteral("/search"), [this](const RecordedRequest &request) {
            const QString term = request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
            // Logged ahead of the failure check below, so searches that end in a 503 are in the
            // list as well.
            searches.append({term, request.query().queryItemValue(QStringLiteral("country"))});
            if (onSearch)
                onSearch(term);
            if (failingSearches.contains(term) || (seedsFail && seedTerms.contains(term)))
                return FakeReply::json("{}", 503);
            // A term answers the same to every asker: its scripted live results, else the seed results.
            if (!liveResults.contains(term))
                return FakeReply::json(resultsReply(seedResults));
            // The order of the scripted ids is the order of the results, so {9, lumenId} puts
            // Lumen at position 2.
            QList<QJsonObject> found;
            for (const qint64 id : liveResults.value(term))
                found.append(appRecord(id));
            return FakeReply::json(resultsReply(found));
        });
    }

    QStringList searchedTerms() const
    {
        QStringList terms;
        for (const auto &[term, country] : searches)
            terms.append(term);
        return terms;
    }
    void keepProfile(qint64 trackId, const ChartStore::Profile &profile, bool deep = false)
    {
        store->derivedCache().setEntry(Section::profiles, ChartStore::profileKeyIn(trackId, deep, QStringLiteral("us")),
                                       Research::encodeRanks(profile));
    }
    // Gives nullopt when no entry exists, which differs from a kept profile without terms. The
    // tests rely on that difference, because an empty profile is a valid thing to keep.
    std::optional<ChartStore::Profile> keptProfile(const QString &key)
    {
        const auto kept = entry(Section::profiles, key);
        return kept ? Research::decodeRanks(kept->value) : std::nullopt;
    }
    // The listing of the plain and deep runs: every term the pool cannot answer, searched live.
    void scriptLumen()
    {
        // "photo" is settled by the pool at place 3 and "editor" as not ranking. The live results
        // then place Lumen first for "lumen", second for "lumen photo" and first for "lumen photo
        // editor".
        pooledRanks = {{QStringLiteral("photo"), 3}, {QStringLiteral("editor"), 0}};
        liveResults = {{QStringLiteral("lumen"), {lumenId}},
                       {QStringLiteral("lumen photo"), {9, lumenId}},
                       {QStringLiteral("lumen photo editor"), {lumenId}}};
    }

    Model::AppStoreApp lumen;
    // Scripts the pool: a value above 1 is Lumen's place, 0 means read but not ranking, and a
    // missing term is a miss.
    QHash<QString, int> pooledRanks;
    // A term listed here answers with its own ids; one that is not listed answers with
    // seedResults, which is empty unless a test fills it.
    QHash<QString, QList<qint64>> liveResults;
    QList<QJsonObject> seedResults;
    QSet<QString> failingSearches;
    // The seeds of Lumen's listing (the first two words of its name), which fail with `seedsFail`.
    const QSet<QString> seedTerms{QStringLiteral("lumen"), QStringLiteral("photo")};
    bool seedsFail = false;
    // Holds repeats too, in order of arrival, so counting a term shows how many runs asked for it.
    QStringList pooledAsks;
    QList<std::pair<QString, QString>> searches;
    std::function<void(const RecordedRequest &)> onPooled;
    std::function<void(const QString &)> onSearch;
};

} // namespace

// Follows one plain run from the pooled pass to the kept entry. Of the six terms mined from the
// name, the pool settles "photo" and "editor"; the other four are searched live and three of them
// find the app.
TEST_F(ChartProfilesTest, APlainProfileChecksThePoolAtOnceThenItsMissesLiveOneByOne)
{
    scriptLumen();
    QList<ChartStore::Profile> updates;
    const ChartStore::Profile profile = Support::syncWait(charts->computeProfile(
        charts->profileKey(lumenId, false), lumen, false, [&updates](const ChartStore::Profile &p) { updates.append(p); }, {}));

    // "editor" is pooled without the app: dropped, never searched. "photo editor" finds nothing live.
    const QStringList listing = Research::KeywordSuggestion::mine(lumen, 20, 8, false);
    // Compared as sets because the pool is asked for the terms together, so the order of arrival
    // is not part of the contract.
    EXPECT_EQ(QSet<QString>(pooledAsks.cbegin(), pooledAsks.cend()), QSet<QString>(listing.cbegin(), listing.cend()));
    EXPECT_FALSE(searchedTerms().contains(QStringLiteral("editor")));
    EXPECT_FALSE(searchedTerms().contains(QStringLiteral("photo")));
    EXPECT_EQ(searches.size(), 4);

    // Ties keep the order they were found in (the live checks run one at a time).
    QStringList firsts;
    // "lumen" and "lumen photo editor" both rank first, so their order in the profile depends on
    // which was searched first. The expectation takes that order from the log instead of assuming
    // it.
    for (const QString &term : searchedTerms()) {
        if (term == QStringLiteral("lumen") || term == QStringLiteral("lumen photo editor"))
            firsts.append(term);
    }
    // Sorted by place: two terms at 1, then "lumen photo" at 2 and "photo" at 3, although "photo"
    // was found before the others.
    EXPECT_EQ(termsOf(profile), (firsts + QStringList{QStringLiteral("lumen photo"), QStringLiteral("photo")}));
    // After the term come the place 3, popularity 30, difficulty 40, the icons and the total 2.
    // The demand of 50 from the pooled reading does not appear.
    EXPECT_EQ(profile.last(), (AppKeywordRank{QStringLiteral("photo"), 3, 30, 40, {"https://is1.mzstatic.com/9.png"}, 2}));
    EXPECT_EQ(profile.at(2).position, 2);
    EXPECT_EQ(profile.at(2).total, 2);

    // Once after the pooled pass, once per live hit.
    ASSERT_EQ(updates.size(), 4);
    // The pooled pass reports before any live search has added a term, so a caller can show these
    // ranks while the slower checks go on.
    EXPECT_EQ(termsOf(updates.first()), QStringList{QStringLiteral("photo")});
    EXPECT_EQ(updates.last(), profile);

    EXPECT_EQ(keptProfile(QStringLiteral("profile|500|us")), profile);
    // A plain run must leave the deep key alone, or a later deep load would take the short list
    // for a finished deep one.
    EXPECT_FALSE(entry(Section::profiles, QStringLiteral("profile-deep|500|us")));
}

TEST_F(ChartProfilesTest, AnAppRankingForNothingGetsAnEmptyProfileKeptForADay)
{
    QList<ChartStore::Profile> updates;
    const auto profile = Support::syncWait(charts->loadProfile(lumen, false, false, [&updates](const ChartStore::Profile &p) {
        updates.append(p);
    }, {}));
    EXPECT_TRUE(profile.isEmpty());
    // One update holding an empty profile: the report after the pooled pass comes even when
    // nothing was found.
    EXPECT_EQ(updates, (QList<ChartStore::Profile>{{}}));
    // An empty profile is stored like any other. Without the entry an app that ranks for nothing
    // would be searched again on each load.
    EXPECT_EQ(keptProfile(QStringLiteral("profile|500|us")), ChartStore::Profile{});

    // Served from the cache for a day less a second; asked again at a day.
    const qsizetype asked = pooledAsks.size();
    // Together with the one second further down this makes 86400, so the two checks sit on either
    // side of the one-day limit, and an entry exactly a day old counts as expired.
    clock->advance(86399);
    EXPECT_FALSE(charts->needsProfile(lumen));
    Support::syncWait(charts->loadProfile(lumen, false, false, {}, {}));
    EXPECT_EQ(pooledAsks.size(), asked);
    clock->advance(1);
    EXPECT_TRUE(charts->needsProfile(lumen));
    Support::syncWait(charts->loadProfile(lumen, false, false, {}, {}));
    // The second run asks the pool for the same terms again, so the count doubles exactly; the
    // load just under a day old added nothing.
    EXPECT_EQ(pooledAsks.size(), 2 * asked);
}

TEST_F(ChartProfilesTest, ADeepProfileStartsFromThePlainOneAndAddsTheCompetitorsLeadingPhrases)
{
    // Placed in the cache by hand with total 5, a figure no scripted reply gives, so its presence
    // in the deep result proves it was taken over and not measured again.
    const AppKeywordRank plainRank{QStringLiteral("lumen"), 1, 20, 30, {}, 5};
    keepProfile(lumenId, {plainRank});
    const QDateTime plainDate = entry(Section::profiles, QStringLiteral("profile|500|us"))->date;
    // 50 competitors in pairs: "tool" is shared by all, each "theme<k>" and "theme<k> tool" by a pair.
    for (int index = 0; index < 50; ++index)
        seedResults.append(appRecord(1000 + index, QStringLiteral("Theme%1 Tool").arg(index / 2)));
    pooledRanks = {{QStringLiteral("theme1"), 4}};
    // The rest of Lumen's own listing is pooled as not ranking, which keeps those terms out of the
    // live checks and out of the result.
    for (const QString &term : Research::KeywordSuggestion::mine(lumen, 20, 8, false)) {
        if (term != QStringLiteral("lumen"))
            pooledRanks.insert(term, 0);
    }

    QList<ChartStore::Profile> updates;
    // Moves the clock on so that a rewritten plain entry would carry a later date than plainDate.
    clock->advance(60);
    const ChartStore::Profile profile = Support::syncWait(charts->loadProfile(lumen, false, true, [&updates](const ChartStore::Profile &p) {
        updates.append(p);
    }, {}));

    EXPECT_EQ(profile, (ChartStore::Profile{plainRank, {QStringLiteral("theme1"), 4, 30, 40, {"https://is1.mzstatic.com/9.png"}, 2}}));
    ASSERT_FALSE(updates.isEmpty());
    // The kept plain profile is reported before any of the new terms, so the caller has something
    // to show from the start.
    EXPECT_EQ(updates.first(), ChartStore::Profile{plainRank});
    // The plain profile's terms are not asked again; the competitors give 25 terms from 40 look-ups.
    EXPECT_FALSE(pooledAsks.contains(QStringLiteral("lumen")));
    const QStringList listing = Research::KeywordSuggestion::mine(lumen, 20, 8, false);
    // Counts the asked terms that are not in Lumen's own listing, which are the ones taken from
    // competitors.
    int competing = 0;
    for (const QString &term : std::as_const(pooledAsks))
        competing += listing.contains(term) ? 0 : 1;
    EXPECT_EQ(competing, 25);
    EXPECT_EQ(cacheServer.requestCount("GET", QStringLiteral("/api/cache/apps")), 40);

    EXPECT_EQ(keptProfile(QStringLiteral("profile-deep|500|us")), profile);
    EXPECT_EQ(entry(Section::profiles, QStringLiteral("profile|500|us"))->date, plainDate) << "the plain profile is left alone";
}

TEST_F(ChartProfilesTest, TwoCallersShareOneRunAndOnlyTheFirstHearsItsProgress)
{
    scriptLumen();
    int firstUpdates = 0;
    int secondUpdates = 0;
    auto first = charts->loadProfile(lumen, false, true, [&firstUpdates](const ChartStore::Profile &) { ++firstUpdates; }, {});
    auto second = charts->loadProfile(lumen, false, true, [&secondUpdates](const ChartStore::Profile &) { ++secondUpdates; }, {});
    // Read before either task is awaited: the run is registered as soon as loadProfile is called,
    // which is what lets the second call join it.
    EXPECT_TRUE(charts->isProfileInFlight(QStringLiteral("profile-deep|500|us")));
    const auto firstProfile = Support::syncWait(std::move(first));
    const auto secondProfile = Support::syncWait(std::move(second));

    EXPECT_EQ(firstProfile, secondProfile);
    EXPECT_FALSE(firstProfile.isEmpty());
    EXPECT_GT(firstUpdates, 0);
    EXPECT_EQ(secondUpdates, 0);
    EXPECT_EQ(pooledAsks.count(QStringLiteral("photo")), 1) << "one run";
    EXPECT_FALSE(charts->isProfileInFlight(QStringLiteral("profile-deep|500|us")));
}

TEST_F(ChartProfilesTest, LiveChecksStayInTheStorefrontTheProfileBeganIn)
{
    scriptLumen();
    // The user switches storefronts while the pool is asked.
    onPooled = [this](const RecordedRequest &) { store->selectCountry(Model::Country::lookup(QStringLiteral("gb"))); };
    const auto profile = Support::syncWait(charts->loadProfile(lumen, false, false, {}, {}));

    EXPECT_EQ(store->selectedCountry().code, QStringLiteral("gb"));
    // Without this check the loop below would pass on an empty log and prove nothing.
    ASSERT_FALSE(searches.isEmpty());
    for (const auto &[term, country] : std::as_const(searches))
        EXPECT_EQ(country, QStringLiteral("us")) << term.toStdString();
    EXPECT_EQ(termsOf(profile).size(), 4);
    EXPECT_EQ(keptProfile(QStringLiteral("profile|500|us")), profile);
    EXPECT_FALSE(entry(Section::profiles, QStringLiteral("profile|500|gb")));
}

TEST_F(ChartProfilesTest, AProfileWhoseSearchesFailedIsNotKeptAndTheNextCallRunsAgain)
{
    scriptLumen();
    // Position 7 matches no scripted reply, so this rank can only come from the entry stored here.
    const AppKeywordRank earlierRank{QStringLiteral("lumen"), 7, 10, 10, {}, 9};
    keepProfile(lumenId, {earlierRank});
    // Two days put the entry past its one-day life, so the load has to run; the stale entry is
    // still there to be compared.
    clock->advance(2 * 86400);

    struct Case
    {
        const char *what;
        bool deep;
        QSet<QString> failing;
        bool seedsFail;
    };
    const Case cases[] = {
        {"a live check failed", false, {QStringLiteral("lumen photo")}, false},
        {"every seed search failed", true, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // What the case before searched is no longer kept.
        clock->advance(86400);
        failingSearches = c.failing;
        seedsFail = c.seedsFail;
        const QString key = ChartStore::profileKeyIn(lumenId, c.deep, QStringLiteral("us"));
        // For the plain case this is the two-day-old entry. For the deep case there is no entry
        // yet, so the comparison further down checks that none appears.
        const auto before = entry(Section::profiles, key);
        const auto profile = Support::syncWait(charts->loadProfile(lumen, false, c.deep, {}, {}));
        EXPECT_TRUE(termsOf(profile).contains(QStringLiteral("photo"))) << "the caller still gets what was found";
        EXPECT_EQ(entry(Section::profiles, key), before) << "an earlier entry stays";

        const qsizetype asked = pooledAsks.size();
        Support::syncWait(charts->loadProfile(lumen, false, c.deep, {}, {}));
        EXPECT_GT(pooledAsks.size(), asked) << "nothing was kept, so it runs again";
    }

    // With the searches answering again, the same call stores its result in place of the stale
    // entry.
    failingSearches.clear();
    seedsFail = false;
    const auto profile = Support::syncWait(charts->loadProfile(lumen, false, false, {}, {}));
    EXPECT_EQ(keptProfile(QStringLiteral("profile|500|us")), profile);
}

TEST_F(ChartProfilesTest, APrefetchWarmsTheFirstAppsLackingAProfileOneAfterTheOther)
{
    QList<Model::AppStoreApp> chart;
    // A one-word name yields a single term, so each app costs one live search and the log reads as
    // the order of the apps.
    for (qint64 id = 1; id <= 12; ++id)
        chart.append(Store::Testing::storeApp(id, QStringLiteral("Word%1").arg(id)));
    // These entries hold no terms and still count as profiles, so apps 1 to 3 are skipped.
    for (qint64 id = 1; id <= 3; ++id)
        keepProfile(id, {});

    charts->prefetchProfiles(chart, 10);
    ASSERT_TRUE(charts->warmupTask());
    waitUntil([this] { return charts->warmupTask()->run.isFinished(); });

    QStringList expected;
    for (int id = 4; id <= 10; ++id)
        expected.append(QStringLiteral("word%1").arg(id));
    EXPECT_EQ(searchedTerms(), expected);
    // The limit of 10 counts places in the chart, skipped apps included: 1 to 3 were kept
    // beforehand, 4 to 10 are warmed, and 11 and 12 stay without an entry.
    for (qint64 id = 1; id <= 12; ++id)
        EXPECT_EQ(bool(entry(Section::profiles, ChartStore::profileKeyIn(id, false, QStringLiteral("us")))), id <= 10) << id;

    // Nothing left to warm: no new task.
    charts->clearWarmupTask();
    charts->prefetchProfiles(chart, 10);
    EXPECT_FALSE(charts->warmupTask());
}

TEST_F(ChartProfilesTest, ASecondPrefetchStopsTheFirstBeforeItsNextApp)
{
    QList<Model::AppStoreApp> chart;
    for (qint64 id = 1; id <= 10; ++id)
        chart.append(Store::Testing::storeApp(id, QStringLiteral("Word%1").arg(id)));
    keepProfile(1, {});
    // Holds app 1, which has a profile, app 4, whose profile is being computed when this list is
    // handed over, and the new app 20.
    const QList<Model::AppStoreApp> later{chart.at(0), chart.at(3), Store::Testing::storeApp(20, QStringLiteral("Word20"))};
    bool replaced = false;
    onSearch = [&](const QString &term) {
        // The second prefetch starts from inside the reply to app 4's search. The flag keeps a
        // repeated search for "word4" from starting yet another.
        if (term == QStringLiteral("word4") && !replaced) {
            replaced = true;
            charts->prefetchProfiles(later, 10);
        }
    };

    charts->prefetchProfiles(chart, 10);
    // Taken now because the second prefetch replaces the store's warm-up task, after which the
    // first run could no longer be reached through it.
    const Support::SharedTask<void> first = charts->warmupTask()->run;
    waitUntil([&] { return first.isFinished() && charts->warmupTask()->run.isFinished(); });

    // App 4's profile was begun by the first and finished for both; app 1 is fresh; then app 20.
    EXPECT_EQ(searchedTerms(), (QStringList{"word2", "word3", "word4", "word20"}));
    for (const qint64 id : {2, 3, 4, 20})
        EXPECT_TRUE(entry(Section::profiles, ChartStore::profileKeyIn(id, false, QStringLiteral("us")))) << id;
    EXPECT_FALSE(entry(Section::profiles, QStringLiteral("profile|5|us")));
}
