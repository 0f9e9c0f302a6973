/*
 * Checks which keywords the store lists, in which order, and how the selection works on that list.
 * Most tests call addFixture() first and makeStore() after it, and the store then lists the app's
 * us keywords without an explicit selection. They change the sort, a filter, the storefront or the
 * keywords themselves and read visibleKeywords() again, so a cached list or a remembered sort
 * place that has gone stale shows up as a wrong result. Signal counters check how often the list
 * is published.
 */
#include "StoreFixture.h"

using namespace Velmora;
using Model::Keyword;
using Model::TrackedApp;
using Store::AppStore;
using Store::Testing::SignalCount;
using Store::Testing::StoreFixture;

namespace {

class AppStoreKeywordListTest : public StoreFixture
{
protected:
    // Five keywords of one app in the US, added a minute apart, with figures chosen so every order
    // differs, and one keyword of another storefront.
    TrackedApp *addFixture()
    {
        TrackedApp *app = addApp(1);
        struct Row
        {
            const char *text;
            // A figure of -1 stands for unmeasured and a position of 0 for unranked; the sorts
            // must put such keywords last and not take the numbers at face value.
            int popularity, demand, difficulty, position;
            QList<std::pair<int, int>> history; // (days ago, position)
        };
        const Row rows[] = {
            {"beta", 40, 30, 20, 4, {{8, 9}, {0, 4}}},    // up 5
            {"Alpha", -1, -1, -1, 0, {}},                 // never measured
            {"gamma", 80, 70, 90, 1, {{7, 1}, {0, 1}}},   // steady
            {"delta", 10, 90, 10, 0, {{7, 2}, {0, 6}}},   // down 4
            {"epsilon", 40, 50, 50, 12, {}},
        };
        for (const Row &row : rows) {
            // Distinct times of addition give the recent sort a definite order.
            clock->advance(60);
            Keyword *keyword = addKeyword(app, QString::fromLatin1(row.text));
            keyword->setCurrentPopularity(row.popularity);
            keyword->setCurrentDemand(row.demand);
            keyword->setCurrentDifficulty(row.difficulty);
            keyword->setCurrentPosition(row.position);
            for (const auto &[daysAgo, position] : row.history) {
                Model::RankSnapshot::Data point;
                // Days are counted back from the clock as it stands for this row, so an entry of 0
                // days is dated at the keyword's own addition.
                point.date = clock->now().addDays(-daysAgo);
                point.position = position;
                keyword->addSnapshot(point);
            }
        }
        // In another storefront, so it must stay out of the us lists; the tests expect five
        // keywords and not six.
        addKeyword(app, QStringLiteral("zeta"), QStringLiteral("gb"));
        EXPECT_TRUE(context().save());
        return app;
    }
};

} // namespace

TEST_F(AppStoreKeywordListTest, EachSortHasItsOrderWithUnmeasuredKeywordsLast)
{
    addFixture();
    AppStore &store = makeStore();
    // Ties and missing figures keep the input order. By popularity beta and epsilon both have 40
    // and beta came first; by position gamma (1), beta (4) and epsilon (12) precede the unranked
    // Alpha and delta. Difficulty runs upwards, the easiest first. Momentum compares history
    // points: beta went from 9 to 4, gamma stood still, delta fell from 2 to 6, and the two
    // without history follow. In the opportunity figures the second factor is 100 minus the
    // difficulty.
    const struct {
        AppStore::KeywordSort sort;
        QStringList expected;
    } cases[] = {
        {AppStore::KeywordSort::recent, {"epsilon", "delta", "gamma", "Alpha", "beta"}},
        {AppStore::KeywordSort::momentum, {"beta", "gamma", "delta", "Alpha", "epsilon"}},
        // Opportunity: beta √(30·80)=49, gamma √(70·10)=26, delta √(90·90)=90, epsilon √(50·50)=50.
        {AppStore::KeywordSort::opportunity, {"delta", "epsilon", "beta", "gamma", "Alpha"}},
        {AppStore::KeywordSort::demand, {"delta", "gamma", "epsilon", "beta", "Alpha"}},
        {AppStore::KeywordSort::popularity, {"gamma", "beta", "epsilon", "delta", "Alpha"}},
        {AppStore::KeywordSort::difficulty, {"delta", "beta", "epsilon", "gamma", "Alpha"}},
        {AppStore::KeywordSort::position, {"gamma", "beta", "epsilon", "Alpha", "delta"}},
        {AppStore::KeywordSort::alphabetical, {"Alpha", "beta", "delta", "epsilon", "gamma"}},
        // Without estimates the input order stays.
        {AppStore::KeywordSort::downloads, {"beta", "Alpha", "gamma", "delta", "epsilon"}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(AppStore::rawValue(row.sort).toStdString());
        // One store runs through the sorts in turn, so each change must also replace the list
        // cached for the previous one.
        store.setKeywordSort(row.sort);
        EXPECT_EQ(textsOf(store.visibleKeywords()), row.expected);
    }
}

TEST_F(AppStoreKeywordListTest, EstimatesOrderTheDownloadsAndRevenueSorts)
{
    addFixture();
    AppStore::KeywordSort sorts[] = {AppStore::KeywordSort::downloads, AppStore::KeywordSort::mrr};
    QHash<QString, double> estimates{{QStringLiteral("gamma"), 5}, {QStringLiteral("beta"), 50}};
    auto env = environment();
    // The table is captured by reference, so an entry inserted later is visible to the store's
    // next computation. A term without an entry gives no value, which is different from an
    // estimate of 0.
    env.estimatedDownloads = [&estimates](const QString &term, const QString &) -> std::optional<double> {
        if (estimates.contains(term))
            return estimates.value(term);
        return std::nullopt;
    };
    // The copied function reads the same table, so both sorts expect the same order: beta (50),
    // gamma (5), then the three without estimates in input order.
    env.estimatedRevenue = env.estimatedDownloads;
    store = std::make_unique<AppStore>(context(), *settings, appleAds, env);
    for (AppStore::KeywordSort sort : sorts) {
        store->setKeywordSort(sort);
        EXPECT_EQ(textsOf(store->visibleKeywords()),
                  (QStringList{"beta", "gamma", "Alpha", "delta", "epsilon"}));
    }
    // New estimates reorder the list once the store is told.
    estimates.insert(QStringLiteral("epsilon"), 500);
    // The store cannot see the table change. Without this call it would have no reason to drop the
    // cached list, and epsilon with its 500 would not move to the front.
    store->noteMonetizationChanged();
    EXPECT_EQ(textsOf(store->visibleKeywords()).first(), QStringLiteral("epsilon"));
}

TEST_F(AppStoreKeywordListTest, FiltersBySearchTextTagAndStorefront)
{
    TrackedApp *app = addFixture();
    AppStore &store = makeStore();
    SignalCount visibleChanged(&store, &AppStore::visibleKeywordsChanged);
    store.setKeywordSort(AppStore::KeywordSort::alphabetical);

    // The search text is trimmed and compared without regard to case.
    store.setSearchText(QStringLiteral("  ALP "));
    EXPECT_EQ(textsOf(store.visibleKeywords()), QStringList{"Alpha"});
    store.setSearchText(QStringLiteral("a"));
    // A match may lie anywhere in the text: of the five, epsilon alone has no a.
    EXPECT_EQ(textsOf(store.visibleKeywords()), (QStringList{"Alpha", "beta", "delta", "gamma"}));
    // A renamed keyword is found by its new text only.
    app->keywords()[1]->setText(QStringLiteral("Omega"));
    store.setSearchText(QStringLiteral("OME"));
    // The search must use the new text and not a form of the old one kept for matching. The search
    // for alp checks the opposite side, that the old text no longer matches.
    EXPECT_EQ(textsOf(store.visibleKeywords()), QStringList{"Omega"});
    store.setSearchText(QStringLiteral("alp"));
    EXPECT_TRUE(store.visibleKeywords().isEmpty());
    app->keywords()[1]->setText(QStringLiteral("Alpha"));
    store.setSearchText(QStringLiteral("a"));
    EXPECT_EQ(textsOf(store.visibleKeywords()), (QStringList{"Alpha", "beta", "delta", "gamma"}));

    // Indexes follow the order of addition: 0 is beta, 2 is gamma, and 1, renamed above, is Alpha.
    ASSERT_TRUE(store.addTag(QStringLiteral("core"), {app->keywords()[0], app->keywords()[2]}));
    store.setActiveTagFilter(QStringLiteral("core"));
    EXPECT_EQ(textsOf(store.visibleKeywords()), (QStringList{"beta", "gamma"}));
    // Unlike the search text, the tag filter is case-sensitive: Core does not match core.
    store.setActiveTagFilter(QStringLiteral("Core"));
    EXPECT_TRUE(store.visibleKeywords().isEmpty());
    // A lower bound, since the exact number of publications is not the point here; the listeners
    // must merely have been told of the changes.
    EXPECT_GE(visibleChanged.count(), 5);

    // Both filters are lifted before the storefront changes, because the tag filter would hide
    // zeta, which has no tag.
    store.setActiveTagFilter(std::nullopt);
    store.setSearchText(QString());
    ASSERT_TRUE(store.selectCountry(Model::Country::lookup(QStringLiteral("gb"))));
    EXPECT_EQ(textsOf(store.visibleKeywords()), QStringList{"zeta"});
}

TEST_F(AppStoreKeywordListTest, TheCachedListFollowsAdditionsAndDeletions)
{
    TrackedApp *app = addFixture();
    AppStore &store = makeStore();
    store.setKeywordSort(AppStore::KeywordSort::alphabetical);
    // This first read fills the cache that the following edits must invalidate.
    EXPECT_EQ(store.visibleKeywords().size(), 5);

    ASSERT_EQ(store.addKeywords(QStringLiteral("aardvark"), app, false), 1);
    EXPECT_EQ(textsOf(store.visibleKeywords()).first(), QStringLiteral("aardvark"));
    // A renamed keyword takes the place of its new text.
    store.visibleKeywords().first()->setText(QStringLiteral("Omega"));
    // Asks for a fresh computation, which has to sort the renamed keyword by its new text: Omega
    // moves from first to last, after gamma.
    store.noteMonetizationChanged();
    EXPECT_EQ(textsOf(store.visibleKeywords()), (QStringList{"Alpha", "beta", "delta", "epsilon", "gamma", "Omega"}));

    // A deletion shows at once, even before (or without) a successful save.
    Model::TrackedApp *clash = breakSaves(1);
    Keyword *first = store.visibleKeywords().first();
    // The result is false because the save fails, yet the list drops from six to five: the
    // deletion stays pending in the context and is written by the save after the clash is removed.
    EXPECT_FALSE(store.deleteKeywords({first}));
    EXPECT_EQ(store.visibleKeywords().size(), 5);
    EXPECT_FALSE(store.visibleKeywords().contains(first));
    context().deleteObject(clash);
    EXPECT_TRUE(store.save());

    // Deleted behind the store's back and destroyed after the save: the cached list lets it go.
    Keyword *gone = store.visibleKeywords().last();
    context().deleteObject(gone);
    ASSERT_TRUE(context().save());
    // Deleted objects are destroyed through deferred deletion, which needs an event loop; sending
    // the events by hand does it now. A pointer left in the cached list would from here on refer
    // to a destroyed keyword.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(textsOf(store.visibleKeywords()), (QStringList{"beta", "delta", "epsilon", "gamma"}));
}

TEST_F(AppStoreKeywordListTest, AlphabeticalPlacesFollowNewTextsAndReplacedTexts)
{
    // Each keyword keeps the place its text had when last sorted: a new text that moves the others'
    // places, or a text replaced whole, must not leave an old place behind.
    TrackedApp *app = addApp(1);
    Keyword *delta = addKeyword(app, QStringLiteral("delta"));
    Keyword *bravo = addKeyword(app, QStringLiteral("Bravo"));
    // Calls the static sort directly, with no estimates, so the store's filters and its cached
    // list play no part. What can go stale here is the place remembered by the keywords.
    const auto sorted = [](const QList<Keyword *> &keywords) {
        return textsOf(AppStore::sortedKeywords(keywords, AppStore::KeywordSort::alphabetical, {}, {}));
    };
    EXPECT_EQ(sorted({delta, bravo}), (QStringList{"Bravo", "delta"}));

    // The newcomer falls between the two sorted before: delta was second and must now be third,
    // although its own text has not changed.
    Keyword *charlie = addKeyword(app, QStringLiteral("charlie"));
    EXPECT_EQ(sorted({delta, bravo, charlie}), (QStringList{"Bravo", "charlie", "delta"}));

    Keyword::Data data = bravo->data();
    data.text = QStringLiteral("echo");
    // Replacing the data whole changes the text without setText, and must make the old place
    // invalid just the same. As echo the keyword moves from first to last.
    bravo->setData(data);
    EXPECT_EQ(sorted({bravo, delta, charlie}), (QStringList{"charlie", "delta", "echo"}));
    charlie->setText(QStringLiteral("foxtrot"));
    EXPECT_EQ(sorted({charlie, bravo, delta}), (QStringList{"delta", "echo", "foxtrot"}));
    // Texts that collate alike keep the order they came in.
    delta->setText(QStringLiteral("ECHO"));
    // ECHO and echo count as equal, so the input order decides: delta is passed before bravo and
    // stays ahead of it.
    EXPECT_EQ(sorted({charlie, delta, bravo}), (QStringList{"ECHO", "echo", "foxtrot"}));
}

TEST_F(AppStoreKeywordListTest, BulkAdditionsAndDeletionsPublishTheListOnceNotPerKeyword)
{
    // The keyword table recomputes the whole list on every publication; one per keyword made a
    // long paste or a large deletion quadratic.
    TrackedApp *app = addFixture();
    AppStore &store = makeStore();
    SignalCount published(&store, &AppStore::visibleKeywordsChanged);
    QStringList phrases;
    for (int i = 0; i < 50; ++i)
        phrases.append(QStringLiteral("term %1").arg(i));
    ASSERT_EQ(store.addKeywords(phrases.join(QLatin1Char('\n')), app, false), 50);
    // The bound leaves room for a second publication but not for one per keyword, which would make
    // 50.
    EXPECT_LE(published.count(), 2);
    EXPECT_EQ(store.visibleKeywords().size(), 55);

    SignalCount publishedOnDelete(&store, &AppStore::visibleKeywordsChanged);
    // The keywords to delete are copied into a list of their own, so the shrinking visible list
    // does not disturb them. Of 55 keywords 40 go and 15 remain.
    QList<Keyword *> doomed = store.visibleKeywords().mid(0, 40);
    EXPECT_TRUE(store.deleteKeywords(doomed));
    EXPECT_LE(publishedOnDelete.count(), 2);
    EXPECT_EQ(store.visibleKeywords().size(), 15);

    SignalCount publishedOnAppDelete(&store, &AppStore::visibleKeywordsChanged);
    EXPECT_TRUE(store.deleteApp(app));
    // One more publication is allowed than for keyword edits; deleting the selected app changes
    // the selection as well as the keywords.
    EXPECT_LE(publishedOnAppDelete.count(), 3);
    EXPECT_TRUE(store.visibleKeywords().isEmpty());
}

TEST_F(AppStoreKeywordListTest, SelectionOperationsWorkOnTheVisibleList)
{
    addFixture();
    AppStore &store = makeStore();
    store.setKeywordSort(AppStore::KeywordSort::alphabetical);
    // A copy taken with no filter set: the indexes below keep meaning the same keywords when the
    // search later narrows the store's own list.
    const QList<Keyword *> visible = store.visibleKeywords(); // Alpha beta delta epsilon gamma
    const auto ids = [](std::initializer_list<Keyword *> keywords) {
        QSet<Model::PersistentId> set;
        for (Keyword *keyword : keywords)
            set.insert(keyword->persistentId());
        return set;
    };

    // Selecting by toggle also makes the keyword the anchor from which later extensions are
    // measured.
    store.toggleKeywordSelection(visible[1]);
    EXPECT_EQ(store.selectedKeywordIDs(), ids({visible[1]}));
    EXPECT_EQ(store.selectionAnchorID(), visible[1]->persistentId());

    // Extending from the anchor selects the range in either direction; the anchor stays.
    store.extendKeywordSelection(visible[3]);
    EXPECT_EQ(store.selectedKeywordIDs(), ids({visible[1], visible[2], visible[3]}));
    // The new range replaces the former one and is not added to it: from anchor 1 to 0 gives 0 and
    // 1, and the keywords 2 and 3 are dropped.
    store.extendKeywordSelection(visible[0]);
    EXPECT_EQ(store.selectedKeywordIDs(), ids({visible[0], visible[1]}));
    EXPECT_EQ(store.selectionAnchorID(), visible[1]->persistentId());

    // Toggling off keeps the anchor.
    store.toggleKeywordSelection(visible[0]);
    EXPECT_EQ(store.selectedKeywordIDs(), ids({visible[1]}));
    EXPECT_EQ(store.selectionAnchorID(), visible[1]->persistentId());

    // Hidden keywords are not returned; an anchor hidden by the search starts a new selection.
    store.selectAllKeywords();
    EXPECT_EQ(store.selectedKeywordIDs().size(), 5);
    store.setSearchText(QStringLiteral("ta"));
    // All five ids are still selected, but the list returned holds just the visible ones, beta and
    // delta, so an action on the selection does not touch hidden rows.
    EXPECT_EQ(textsOf(store.selectedKeywords()), (QStringList{"beta", "delta"}));
    // Alpha is selected at this point, so the first toggle takes it out, which leaves the anchor
    // alone, and the second puts it back and makes it the anchor.
    store.toggleKeywordSelection(visible[0]);
    store.toggleKeywordSelection(visible[0]); // Alpha anchors, hidden by the search
    store.extendKeywordSelection(visible[2]);
    // With the anchor out of sight there is no range to measure, so the clicked keyword replaces
    // the whole former selection and becomes the new anchor.
    EXPECT_EQ(store.selectedKeywordIDs(), ids({visible[2]}));
    EXPECT_EQ(store.selectionAnchorID(), visible[2]->persistentId());

    SignalCount selectionChanged(&store, &AppStore::selectionChanged);
    store.clearKeywordSelection();
    store.clearKeywordSelection();
    EXPECT_TRUE(store.selectedKeywordIDs().isEmpty());
    EXPECT_EQ(store.selectionAnchorID(), std::nullopt);
    // The second clear finds nothing selected and must stay silent, so listeners are not woken
    // without a change.
    EXPECT_EQ(selectionChanged.count(), 1);
}
