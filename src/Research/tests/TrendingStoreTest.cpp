/*
 * Tests how TrendingStore gathers seed phrases for an app, runs the trending analysis over them
 * and keeps the list in memory and in the derived cache. ScriptedReads answers the outside reads
 * and records the requests; the fixture wires it into a TrendingStore built on the store of
 * StoreFixture. Keywords are tracked before loadTrending starts, and gates can hold a run
 * half-way, so that a test can call again or delete the app meanwhile. A TrendingStore made anew
 * has an empty memory, which leaves the cached list as its only source short of a new run.
 */
#include "Research/TrendingStore.h"
#include "Research/RankingScanStore.h"
#include "Research/SuggestionStore.h"

#include "Research/JsonList.h"
#include "Store/tests/StoreFixture.h"
#include "Support/Wakeup.h"
#include "Support/testing/SyncWait.h"

#include <QJsonArray>

#include <memory>

using namespace Velmora;
using namespace Velmora::Research;
using Store::Testing::StoreFixture;

namespace {

// Scripted research reads: hints per text (a text without a script has none, like a failed
// request), gates that hold a text's hints until released, and a record of what was asked.
struct ScriptedReads
{
    QHash<QString, QStringList> hints;
    // Shared, because a waiting coroutine keeps its own copy: a test can take the gate out of the
    // table and fire it while the run still waits on it.
    QHash<QString, std::shared_ptr<Support::Wakeup>> gates;
    // Recorded before the gate is awaited, so a held request already counts. Texts asked while
    // demand is measured land here too, not only the seeds.
    QList<std::pair<QString, qint64>> hintsAsked;
    QHash<QString, QStringList> expansions;
    QList<std::pair<QString, QStringList>> expanded;
    QList<int> descriptionLimits;
    QStringList signalsAsked;
    QStringList researchTerms;

    TrendingSources sources()
    {
        TrendingSources sources;
        sources.researchTerms = [this](const Model::TrackedApp &) { return researchTerms; };
        // Returns exactly as many phrases as asked for, so the seeds show how much room was left.
        sources.descriptionPhrases = [this](const QString &, int limit) {
            descriptionLimits.append(limit);
            QStringList phrases;
            for (int index = 1; index <= limit; ++index)
                phrases.append(QStringLiteral("described %1").arg(index));
            return phrases;
        };
        sources.expand = [this](QString conceptText, QStringList words) -> QCoro::Task<QStringList> {
            expanded.append({conceptText, words});
            co_return expansions.value(conceptText);
        };
        sources.keywordSignals = [this](QString code) -> QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> {
            signalsAsked.append(code);
            co_return QHash<QString, Services::AppleAdsKeywordSignal>{};
        };
        sources.hints = [this](QString text, qint64 storefrontId) -> QCoro::Task<std::optional<QStringList>> {
            hintsAsked.append({text, storefrontId});
            if (const auto gate = gates.value(text))
                co_await gate->wait();
            if (const auto it = hints.constFind(text); it != hints.constEnd())
                co_return *it;
            // No value means a failed request, which differs from an unhelpful answer: a run in
            // which nothing answers stores nothing, while one with answers but no match keeps an
            // empty list.
            co_return std::nullopt;
        };
        return sources;
    }

    int seedRequests(const QString &seed) const
    {
        int count = 0;
        for (const auto &[text, storefront] : hintsAsked)
            count += text == seed ? 1 : 0;
        return count;
    }
};

QStringList trendingTexts(const QList<TrendingKeyword> &keywords)
{
    QStringList texts;
    for (const TrendingKeyword &keyword : keywords)
        texts.append(keyword.text);
    return texts;
}

class TrendingStoreTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        makeStore();
        // Apps without a storefront of their own are researched in the selected one, which is why
        // track() defaults to "us".
        ASSERT_TRUE(store->selectCountry(Model::Country::lookup(QStringLiteral("us"))));
        app = addApp(42);
        app->setName(QStringLiteral("Lumen"));
        trending = std::make_unique<TrendingStore>(*store, reads.sources());
    }
    void TearDown() override { trending.reset(); }

    // The keyword is added a second after the one before, so newest first is a clear order.
    void track(const QString &text, const QString &code = QStringLiteral("us"))
    {
        clock->advance(1);
        addKeyword(app, text, code);
    }
    // Reads the cache directly, so a test sees what was written there and not what TrendingStore
    // holds in memory. An entry that is too old gives no value.
    std::optional<QJsonValue> cachedList()
    {
        return store->derivedCache().freshValue(Services::DerivedCache::Section::nicheTrending, store->appKey(*app),
                                                TrendingStore::trendingMaxAge);
    }
    QStringList seeds() { return Support::syncWait(trending->trendingSeeds(app)); }

    // Declared before trending: members are destroyed in reverse order, so the store that holds
    // the callbacks goes before the object they capture.
    ScriptedReads reads;
    Model::TrackedApp *app = nullptr;
    std::unique_ptr<TrendingStore> trending;
};

} // namespace

TEST(TrendingTaglineTest, TheTextAfterTheFirstSeparatorWhenItHasTwoWords)
{
    // The first separator decides and later ones are plain punctuation: in "Lumen - Photo Editor:
    // Pro" the colon just vanishes. The long dash counts even without spaces around it. Words are
    // counted after cleaning, so "RAW & HDR" has two, while "Editor" alone is too short.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("Lumen - Photo Editor: Pro"), QStringLiteral("photo editor pro")},
        {QStringLiteral("Lumen"), std::nullopt},
        {QStringLiteral("Lumen - Editor"), std::nullopt},
        {QStringLiteral("Lumen \u2013 Photo Editor"), QStringLiteral("photo editor")},
        {QStringLiteral("Lumen\u2014RAW & HDR"), QStringLiteral("raw hdr")},
        // Without a separator the whole name is the tagline.
        {QStringLiteral("Photo & Video Editor"), QStringLiteral("photo video editor")},
        {QStringLiteral("Lumen: Édition Photo 2"), QStringLiteral("édition photo 2")},
        {QStringLiteral(" - "), std::nullopt},
    };
    for (const auto &[name, tagline] : cases)
        EXPECT_EQ(TrendingStore::nameTagline(name), tagline) << name.toStdString();
}

TEST_F(TrendingStoreTest, SeedsAskTheDescriptionOnlyUpToFivePhrases)
{
    struct Case
    {
        const char *label;
        QStringList keywords;
        QString name;
        QList<int> limitsAsked;
    };
    // The limit is five less the keywords and the tagline: 5 − 2 − 1 = 2, 5 − 4 = 1, and the full
    // 5 when there is neither. With five keywords the description is not asked at all, hence the
    // empty list.
    const QList<Case> cases{
        {"five keywords", {"one tag", "two tag", "three tag", "four tag", "five tag"}, "Lumen", {}},
        {"two keywords and a tagline", {"one tag", "two tag"}, "Lumen - Photo Editor", {2}},
        {"four keywords", {"one tag", "two tag", "three tag", "four tag"}, "Lumen", {1}},
        {"nothing", {}, "Lumen", {5}},
    };
    qint64 nextId = 100;
    for (const Case &c : cases) {
        // A new app per case, since keywords tracked for an earlier one would add to the count.
        // track() and seeds() work on the member app, so it is repointed here.
        app = addApp(nextId++);
        app->setName(c.name);
        for (const QString &keyword : c.keywords)
            track(keyword);
        reads.descriptionLimits.clear();
        seeds();
        EXPECT_EQ(reads.descriptionLimits, c.limitsAsked) << c.label;
    }
}

TEST_F(TrendingStoreTest, SeedsRunNewestFirstInTheAppsStorefrontAndExpandTheFirstThree)
{
    app->setName(QStringLiteral("Lumen - Photo Editor"));
    track(QStringLiteral("raw editor"));
    track(QStringLiteral("pano"), QStringLiteral("gb"));
    track(QStringLiteral("hdr camera"));
    // This newest spelling and the older "raw editor" both count towards the four phrases, since
    // repeats go only after expansion. That is why the description gives just one phrase although
    // three distinct ones remain.
    track(QStringLiteral("  Raw Editor "));
    reads.expansions.insert(QStringLiteral("hdr camera"), {QStringLiteral("hdr photo"), QStringLiteral("raw editor")});
    // Must not show up in the seeds: the tagline is fourth in line and only three phrases are
    // expanded.
    reads.expansions.insert(QStringLiteral("photo editor"), {QStringLiteral("picture editor")});

    // The repeat of "raw editor" that differs in case and spaces goes; the earlier one keeps its place.
    // "pano" is tracked in another storefront.
    // Four phrases leave room for one of the description's.
    EXPECT_EQ(seeds(), (QStringList{"raw editor", "hdr camera", "photo editor", "described 1", "hdr photo"}));
    // The first three phrases as listed (the newest keyword still in its own spelling) are expanded,
    // each with its words of three characters or more; the tagline, fourth, is not.
    ASSERT_EQ(reads.expanded.size(), 3);
    EXPECT_EQ(reads.expanded.at(0), (std::pair<QString, QStringList>{"  Raw Editor ", {"Raw", "Editor"}}));
    EXPECT_EQ(reads.expanded.at(1).first, QStringLiteral("hdr camera"));
    EXPECT_EQ(reads.expanded.at(2).first, QStringLiteral("raw editor"));
}

TEST_F(TrendingStoreTest, EmptySeedsFallBackOnTheResearchTerms)
{
    reads.researchTerms = {QStringLiteral("lumen")};
    // The scripted description fills whatever room is left, so the fallback would not be reached
    // with it. This store gets one that finds nothing; with no keyword, and no tagline in "Lumen",
    // the seeds are then empty.
    trending = std::make_unique<TrendingStore>(
        *store, [this] {
            TrendingSources sources = reads.sources();
            sources.descriptionPhrases = [](const QString &, int) { return QStringList{}; };
            return sources;
        }());
    EXPECT_EQ(seeds(), QStringList{QStringLiteral("lumen")});
}

TEST_F(TrendingStoreTest, TwoCallersShareOneRunThatPublishesAsItGrowsAndIsCachedTwelveHours)
{
    track(QStringLiteral("photo editor"));
    reads.hints.insert(QStringLiteral("photo editor"),
                       {QStringLiteral("photo editor pro"), QStringLiteral("photo editor free"), QStringLiteral("photo")});
    // Holds the run at its seed request, so the second call arrives while the first is under way.
    reads.gates.insert(QStringLiteral("photo editor"), std::make_shared<Support::Wakeup>());
    const QString key = store->appKey(*app);
    Store::Testing::SignalCount changes(trending.get(), &TrendingStore::trendingChanged);
    QList<int> partialSizes;
    // Empty lists are skipped, so the first size noted is that of the first partial with a term in
    // it. The connection ends when trending is replaced further down.
    QObject::connect(trending.get(), &TrendingStore::trendingChanged, [&](const QString &changed) {
        if (const auto list = trending->trendingByKey().value(changed); !list.isEmpty())
            partialSizes.append(int(list.size()));
    });

    EXPECT_TRUE(trending->trendingDue(*app));
    auto first = trending->loadTrending(app, false, Support::FetchPriority::user);
    auto second = trending->loadTrending(app, false, Support::FetchPriority::user);
    EXPECT_TRUE(trending->loadingTrendingKeys().contains(key));
    // A run under way does not count as a result yet, so the list is still due.
    EXPECT_TRUE(trending->trendingDue(*app));
    EXPECT_TRUE(trending->attemptedLoadKeys().contains(QStringLiteral("trending|") + key));
    // take() removes the gate as well as firing it, so later requests for this text pass straight
    // through, including those of the run after the cached list expires.
    reads.gates.take(QStringLiteral("photo editor"))->fire();
    Support::syncWait(std::move(first));
    Support::syncWait(std::move(second));

    EXPECT_EQ(reads.seedRequests(QStringLiteral("photo editor")), 1);
    const auto list = trending->trending(*app);
    ASSERT_TRUE(list.has_value());
    // "photo" is dropped because it does not hold the whole seed "photo editor".
    EXPECT_EQ(trendingTexts(*list).size(), 2);
    EXPECT_TRUE(trendingTexts(*list).contains(QStringLiteral("photo editor pro")));
    EXPECT_EQ(partialSizes.first(), 1) << "the first measured term is shown before the second";
    EXPECT_FALSE(trending->trendingDue(*app));
    EXPECT_TRUE(trending->loadingTrendingKeys().isEmpty());
    ASSERT_TRUE(cachedList().has_value());
    EXPECT_EQ(decodeList<TrendingKeyword>(*cachedList()), *list);
    EXPECT_EQ(reads.signalsAsked, QStringList{QStringLiteral("us")});

    // A store made again (as after a restart) takes the cached list while it is younger than 12 hours.
    const auto asked = reads.hintsAsked.size();
    // Twelve hours are 43200 s, so the list is one second short of the limit here. The further
    // second below brings it to exactly 43200, which already counts as too old.
    clock->advance(43199);
    trending = std::make_unique<TrendingStore>(*store, reads.sources());
    Support::syncWait(trending->loadTrending(app, false, Support::FetchPriority::user));
    EXPECT_EQ(reads.hintsAsked.size(), asked);
    EXPECT_EQ(trending->trending(*app), list);

    clock->advance(1);
    trending = std::make_unique<TrendingStore>(*store, reads.sources());
    Support::syncWait(trending->loadTrending(app, false, Support::FetchPriority::user));
    EXPECT_GT(reads.hintsAsked.size(), asked);
}

TEST_F(TrendingStoreTest, AnEmptyResultIsKeptInMemoryAndRemovesTheCachedList)
{
    track(QStringLiteral("photo editor"));
    const QString key = store->appKey(*app);
    const QList<TrendingKeyword> earlier{TrendingKeyword{QStringLiteral("photo editor pro"), 40, 80, 1,
                                                         Model::DemandSource::autocomplete, 0}};
    store->derivedCache().setEntry(Services::DerivedCache::Section::nicheTrending, key, encodeList(earlier));
    // The hints answer, with nothing that holds the seed.
    reads.hints.insert(QStringLiteral("photo editor"), {QStringLiteral("camera")});

    // Forced, because the list just cached is fresh and a plain call would take it instead of
    // running.
    Support::syncWait(trending->loadTrending(app, true, Support::FetchPriority::user));
    // An empty list is a result, unlike no value at all: the app was researched and nothing was
    // found. So it is not due again at once, while the cache entry is removed rather than
    // overwritten with an empty list.
    EXPECT_EQ(trending->trending(*app), std::optional<QList<TrendingKeyword>>(QList<TrendingKeyword>{}));
    EXPECT_FALSE(store->derivedCache().entry(Services::DerivedCache::Section::nicheTrending, key).has_value());
    EXPECT_TRUE(trending->loadingTrendingKeys().isEmpty());
    EXPECT_FALSE(trending->trendingDue(*app));
}

TEST_F(TrendingStoreTest, ARunWhoseRequestsAllFailStoresNothingAndTheNextCallRunsAgain)
{
    track(QStringLiteral("photo editor"));
    const QString key = store->appKey(*app);
    // No earlier list: nothing is stored, and the next plain call runs again.
    Support::syncWait(trending->loadTrending(app, false, Support::FetchPriority::user));
    EXPECT_FALSE(trending->trending(*app).has_value());
    // The key must be released after a failure too, or the app would look as if it were still
    // loading.
    EXPECT_TRUE(trending->loadingTrendingKeys().isEmpty());
    EXPECT_EQ(reads.seedRequests(QStringLiteral("photo editor")), 1);

    reads.hints.insert(QStringLiteral("photo editor"), {QStringLiteral("photo editor pro")});
    Support::syncWait(trending->loadTrending(app, false, Support::FetchPriority::user));
    EXPECT_EQ(reads.seedRequests(QStringLiteral("photo editor")), 2);
    const auto found = trending->trending(*app);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 1);

    // With a list held, a forced run that reaches no one keeps it, in memory and in the cache.
    reads.hints.clear();
    // Forced, since the held list would answer a plain call. With the scripts cleared the requests
    // fail again, and the old list must survive.
    Support::syncWait(trending->loadTrending(app, true, Support::FetchPriority::user));
    EXPECT_EQ(reads.seedRequests(QStringLiteral("photo editor")), 3);
    EXPECT_EQ(trending->trending(*app), found);
    ASSERT_TRUE(cachedList().has_value());
    EXPECT_EQ(decodeList<TrendingKeyword>(*cachedList()), *found);
}

TEST_F(TrendingStoreTest, AnAppDeletedDuringItsRunGetsNothingWritten)
{
    track(QStringLiteral("photo editor"));
    // Taken now, because app must not be used once it is deleted.
    const QString key = store->appKey(*app);
    reads.hints.insert(QStringLiteral("photo editor"), {QStringLiteral("photo editor pro")});
    reads.gates.insert(QStringLiteral("photo editor"), std::make_shared<Support::Wakeup>());

    // Runs up to the gate and stops there, so the deletion falls between the request and the
    // writing of its result.
    auto running = trending->loadTrending(app, false, Support::FetchPriority::user);
    ASSERT_TRUE(store->deleteApp(app));
    reads.gates.take(QStringLiteral("photo editor"))->fire();
    Support::syncWait(std::move(running));

    EXPECT_FALSE(trending->trendingByKey().contains(key));
    EXPECT_FALSE(store->derivedCache().entry(Services::DerivedCache::Section::nicheTrending, key).has_value());
    EXPECT_TRUE(trending->loadingTrendingKeys().isEmpty());
}

TEST_F(TrendingStoreTest, AnAppWithItsOwnStorefrontIsResearchedThere)
{
    // The selected country is still "us", so the app's own "gb" has to win over it.
    Model::TrackedApp *british = addApp(77, 1, QStringLiteral("gb"));
    clock->advance(1);
    addKeyword(british, QStringLiteral("photo editor"), QStringLiteral("gb"));
    addKeyword(british, QStringLiteral("us only"), QStringLiteral("us"));
    reads.hints.insert(QStringLiteral("photo editor"), {QStringLiteral("photo editor pro"), QStringLiteral("us only app")});
    reads.hints.insert(QStringLiteral("us only"), {QStringLiteral("us only app")});

    Support::syncWait(trending->loadTrending(british, false, Support::FetchPriority::user));
    const qint64 gb = Model::Country::lookup(QStringLiteral("gb")).storefrontId;
    EXPECT_EQ(reads.signalsAsked, QStringList{QStringLiteral("gb")});
    EXPECT_EQ(reads.seedRequests(QStringLiteral("us only")), 0);
    for (const auto &[text, storefront] : reads.hintsAsked)
        EXPECT_EQ(storefront, gb) << text.toStdString();
    // The key joins the app id and the app's own storefront, not the selected one.
    EXPECT_TRUE(trending->trendingByKey().contains(QStringLiteral("77-gb")));

    // The research terms the seeds fall back on take the app's own storefront too.
    SuggestionStore suggestions(*store, appStoreClient, cacheClient);
    RankingScanStore rankingScans(*store, suggestions, appStoreClient, cacheClient);
    const QStringList terms = rankingScans.researchTerms(*british);
    EXPECT_TRUE(terms.contains(QStringLiteral("photo editor")));
    EXPECT_FALSE(terms.contains(QStringLiteral("us only")));
}
