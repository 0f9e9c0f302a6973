/*
 * Drives the store's edits of tracked apps, keywords and tags and checks what they leave behind. A
 * test usually fills the fixture's context with apps and keywords, has makeStore() build the store
 * over them, edits through the store, and then reads the model objects directly. Beside the model
 * the tests look at three shared traces: whether the context still holds unsaved changes, which
 * analytics events were recorded, and which app the store has selected. Failed saves are provoked
 * by a clashing app, which has to be deleted before the store can save again.
 */
#include "StoreFixture.h"

using namespace Velmora;
using Model::Keyword;
using Model::TrackedApp;
using Store::AppStore;
using Store::Testing::SignalCount;
using Store::Testing::StoreFixture;

namespace {

// Both helpers read app->keywords() and not the store's visible list, so search text, tag filter
// and selected storefront have no influence on what they find.
class AppStoreEditingTest : public StoreFixture
{
protected:
    // The texts come in the order of app->keywords(), so comparing with a list checks the order of
    // addition as well as the membership.
    QStringList textsIn(TrackedApp *app, const QString &code)
    {
        QStringList texts;
        for (const Keyword *keyword : app->keywords()) {
            if (keyword->countryCode() == code)
                texts.append(keyword->text());
        }
        return texts;
    }

    // The comparison is case-sensitive and ignores the storefront: with one text tracked in two
    // storefronts the first keyword wins. Null means that no keyword has exactly this text.
    Keyword *keywordOf(TrackedApp *app, const QString &text)
    {
        for (Keyword *keyword : app->keywords()) {
            if (keyword->text() == text)
                return keyword;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(AppStoreEditingTest, AddKeywordsAddsTheNewPhrasesOfTheAppsStorefront)
{
    TrackedApp *app = addApp(1, 0, QStringLiteral("gb"));
    addKeyword(app, QStringLiteral("habit tracker"), QStringLiteral("gb"));
    addKeyword(app, QStringLiteral("photo editor"), QStringLiteral("us"));
    AppStore &store = makeStore();

    // The text splits at commas and line breaks into five phrases and two blanks. Without regard
    // to case these are photo editor twice, habit tracker twice and mood once; habit tracker is
    // already tracked in gb, which leaves two to add.
    const int added = store.addKeywords(QStringLiteral("Photo Editor, photo editor\n Habit Tracker ,,\nHABIT tracker,mood"),
                                        app, false);
    EXPECT_EQ(added, 2);
    // Tracked in the US only, so new in the British storefront; the British habit tracker stays single.
    EXPECT_EQ(textsIn(app, QStringLiteral("gb")),
              (QStringList{QStringLiteral("habit tracker"), QStringLiteral("photo editor"), QStringLiteral("mood")}));
    EXPECT_EQ(textsIn(app, QStringLiteral("us")), QStringList{QStringLiteral("photo editor")});
    // addKeywords saves by itself; the caller has nothing left to write.
    EXPECT_FALSE(context().hasChanges());
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].first, QStringLiteral("keywords_added"));
    // The event counts the keywords added, 2, and not the five phrases typed.
    EXPECT_EQ(events[0].second.value(QStringLiteral("count")), Model::AnalyticsValue(qint64(2)));

    Keyword *mood = keywordOf(app, QStringLiteral("mood"));
    ASSERT_TRUE(mood);
    // The fixture's clock stands still unless advanced, so the date can be compared exactly. With
    // measuring off, the popularity stays at -1, the mark for unmeasured, and there is no time of
    // a last update.
    EXPECT_EQ(mood->dateAdded(), clock->now());
    EXPECT_EQ(mood->currentPopularity(), -1);
    EXPECT_FALSE(mood->lastUpdated());

    // Nothing new: no event.
    EXPECT_EQ(store.addKeywords(QStringLiteral("MOOD\n"), app, false), 0);
    EXPECT_EQ(store.addKeywords(QString(), app, false), 0);
    EXPECT_EQ(events.size(), 1);
}

TEST_F(AppStoreEditingTest, TheAdditionCountsNewPhrasesAndRefusesOnesNoSearchTermIsAsLongAs)
{
    // The app is tracked in the us storefront by default, as the textsIn call further down relies
    // on.
    TrackedApp *app = addApp(1);
    // Stored before runs of spaces were collapsed: still the same phrase.
    addKeyword(app, QStringLiteral("decision  maker"));
    AppStore &store = makeStore();
    // 100 characters in 101 UTF-16 units: the accent belongs to its letter.
    const QString longest = QString(98, QLatin1Char('a')) + QString::fromUtf8("e\xCC\x81") + QLatin1Char('a');
    // One character over the limit of 100, the shortest phrase that has to be refused.
    const QString tooLong = QString(101, QLatin1Char('b'));
    const QString alsoTooLong = QString(120, QLatin1Char('z'));

    // Four phrases go in and fall into three groups: one is tracked already, two are new and one
    // is too long. keywordAddition only reports this; the keywords themselves are added by
    // addKeywords below.
    const AppStore::KeywordAddition single = store.keywordAddition(
        QStringLiteral("Decision Maker, new  idea, ") + longest + QStringLiteral(",") + tooLong, app);
    // New phrases come back with runs of spaces collapsed, and the 101-unit phrase is accepted
    // because the limit counts characters.
    EXPECT_EQ(single.newPhrases, (QStringList{QStringLiteral("new idea"), longest}));
    EXPECT_EQ(single.alreadyTracked, 1);
    EXPECT_EQ(single.tooLong, QStringList{tooLong});
    // A single refused phrase is quoted by its first 40 characters and an ellipsis, so that a long
    // paste cannot flood the message. With two or more, the message gives just their number.
    EXPECT_EQ(single.refusal, QStringLiteral("“") + QString(40, QLatin1Char('b'))
                                  + QStringLiteral("…” is longer than 100 characters and is left out: no App Store "
                                                   "search term is that long."));
    const AppStore::KeywordAddition several = store.keywordAddition(tooLong + QStringLiteral("\n") + alsoTooLong, app);
    EXPECT_TRUE(several.newPhrases.isEmpty());
    EXPECT_EQ(several.refusal, QStringLiteral("2 phrases are longer than 100 characters and are left out: no App Store "
                                              "search term is that long."));
    // Nothing refused gives no message at all, which differs from an empty one.
    EXPECT_EQ(store.keywordAddition(QStringLiteral("calm"), app).refusal, std::nullopt);

    // Adding takes exactly the new phrases.
    EXPECT_EQ(store.addKeywords(QStringLiteral("Decision   Maker, new  idea, ") + tooLong, app, false), 1);
    // The stored text keeps its two spaces: collapsing serves the comparison and does not rewrite
    // a keyword that is already there.
    EXPECT_EQ(textsIn(app, QStringLiteral("us")), (QStringList{QStringLiteral("decision  maker"), QStringLiteral("new idea")}));
    EXPECT_EQ(store.keywordAddition(QStringLiteral("new idea"), app).newPhrases, QStringList{});
}

TEST_F(AppStoreEditingTest, KnownRanksFillTheFiguresButNotThePosition)
{
    TrackedApp *app = addApp(1);
    AppStore &store = makeStore();
    // Known figures are matched to the typed phrases without regard to case, so the entry for
    // Sleep Sounds serves sleep sounds. The first entry of a term wins: 61 and 44 are expected
    // below, not the 1 and 1 of the second.
    const QList<Model::AppKeywordRank> known = {
        {QStringLiteral("Sleep Sounds"), 3, 61, 44, {QStringLiteral("https://is1.mzstatic.com/a.png")}, 180},
        {QStringLiteral("sleep sounds"), 9, 1, 1, {}, 1}, // a later entry of the same term is ignored
        {QStringLiteral("white noise"), 2, 30, 20, {}, std::nullopt},
    };
    EXPECT_EQ(store.addKeywords(QStringLiteral("sleep sounds, white noise, rain"), app, false, known), 3);

    Keyword *sleep = keywordOf(app, QStringLiteral("sleep sounds"));
    ASSERT_TRUE(sleep);
    EXPECT_EQ(sleep->currentPopularity(), 61);
    EXPECT_EQ(sleep->currentDifficulty(), 44);
    EXPECT_EQ(sleep->rankedAppsTotal(), 180);
    EXPECT_EQ(sleep->rankedAppIcons(), QStringList{QStringLiteral("https://is1.mzstatic.com/a.png")});
    // The known entry says position 3, yet the keyword starts at 0, as one without a rank does.
    EXPECT_EQ(sleep->currentPosition(), 0);

    Keyword *noise = keywordOf(app, QStringLiteral("white noise"));
    // An absent total is stored as 0; the other figures of the same entry are still taken.
    EXPECT_EQ(noise->rankedAppsTotal(), 0);
    EXPECT_EQ(noise->currentPopularity(), 30);
    // No known entry names rain, so it is added like an ordinary new phrase, with its popularity
    // unmeasured.
    EXPECT_EQ(keywordOf(app, QStringLiteral("rain"))->currentPopularity(), -1);
}

TEST_F(AppStoreEditingTest, AddingWithMeasureMarksTheNewKeywordsAndMeasuresThem)
{
    TrackedApp *app = addApp(77);
    AppStore &store = makeStore();
    measurement.live.insert(QStringLiteral("focus timer"), {Store::Testing::metricsOf(4, 40, 35, 50), {}});
    // The gate holds back the measurement of this term until it is fired, which lets the test look
    // at the store while the refresh is under way. It has to be in place before addKeywords, which
    // has already begun the refresh when it returns.
    auto gate = std::make_shared<Support::Wakeup>();
    measurement.gates.insert(QStringLiteral("focus timer"), gate);

    ASSERT_EQ(store.addKeywords(QStringLiteral("focus timer"), app, true), 1);
    Keyword *keyword = keywordOf(app, QStringLiteral("focus timer"));
    EXPECT_TRUE(store.refreshingKeywordIDs().contains(keyword->persistentId()));
    // One keyword is in the batch and none is finished, so the progress is 0.0 and not yet reset.
    EXPECT_EQ(store.refreshProgress(), 0.0);

    // No event loop runs between this call and the checks, so the rest of the measurement, up to
    // storing the result, happens inside fire().
    gate->fire();
    EXPECT_TRUE(store.refreshingKeywordIDs().isEmpty());
    // The batch size returns to 0 once its last keyword is done, so that a later refresh does not
    // count this one in its progress.
    EXPECT_EQ(store.refreshBatchSize(), 0);
    EXPECT_EQ(keyword->currentPosition(), 4);
    // The measurement writes the current figures and also adds one point to the history.
    EXPECT_EQ(keyword->snapshots().size(), 1);
    ASSERT_EQ(measurement.liveCalls.size(), 1);
    EXPECT_EQ(measurement.liveCalls[0].appId, 77);
}

TEST_F(AppStoreEditingTest, AFailedSaveAddsNothingAndSendsNoEvent)
{
    TrackedApp *app = addApp(1);
    AppStore &store = makeStore();
    // While this clashing app is in the context, saves fail. The test keeps the pointer to remove
    // the obstacle at the end.
    TrackedApp *clash = breakSaves(1);

    // Measuring is asked for, but a keyword that could not be saved must not be measured: the new
    // keywords are taken out of the app again and none is marked as refreshing.
    EXPECT_EQ(store.addKeywords(QStringLiteral("one, two"), app, true), 0);
    EXPECT_TRUE(app->keywords().isEmpty());
    EXPECT_TRUE(store.refreshingKeywordIDs().isEmpty());
    EXPECT_EQ(store.createTestApp(QStringLiteral("Test"), {}, {}), nullptr);
    EXPECT_EQ(store.insertApp(Store::Testing::storeApp(500)), nullptr);
    EXPECT_TRUE(events.isEmpty());
    ASSERT_TRUE(store.statusMessage());
    EXPECT_TRUE(store.statusMessage()->startsWith(QStringLiteral("Save failed: ")));
    // On success both createTestApp and insertApp select the new app; after a failure the earlier
    // selection has to stand.
    EXPECT_EQ(store.selectedApp(), app);

    // With the clash gone the next save writes whatever is still pending. Finding one app
    // afterwards shows that the failed calls left no half-made app behind to slip in with it.
    context().deleteObject(clash);
    EXPECT_TRUE(store.save());
    EXPECT_EQ(context().appCount(), 1);
}

TEST_F(AppStoreEditingTest, TestAppsTakeTheNextNegativeId)
{
    // The new id is one below the smallest existing id, but at most -1. For 300, -5 and -2 the
    // smallest is -5, which gives -6; positive ids alone give -1.
    const struct {
        const char *name;
        QList<qint64> existing;
        qint64 expected;
    } cases[] = {
        {"no apps", {}, -1},
        {"published apps only", {300, 12}, -1},
        {"below zero", {300, -5, -2}, -6},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one context, so the apps of the previous row are deleted and saved away
        // first. Otherwise its negative ids would lower the id expected in the next row.
        for (TrackedApp *app : context().fetchAllApps())
            context().deleteObject(app);
        ASSERT_TRUE(context().save());
        int index = 0;
        // Sort indexes run from 0 upwards, so the test app, placed at the end, gets the number of
        // existing apps as its index.
        for (qint64 id : row.existing)
            addApp(id, index++);
        AppStore &store = makeStore();

        // The name loses its surrounding blanks and tabs, while the description is kept exactly as
        // typed.
        TrackedApp *test = store.createTestApp(QStringLiteral("  \tMy Idea \t"), QStringLiteral("Health & Fitness"),
                                               QStringLiteral(" A calm app. "));
        ASSERT_TRUE(test);
        EXPECT_EQ(test->trackId(), row.expected);
        EXPECT_EQ(test->name(), QStringLiteral("My Idea"));
        EXPECT_EQ(test->sellerName(), QStringLiteral("Test App"));
        EXPECT_EQ(test->genre(), QStringLiteral("Health & Fitness"));
        EXPECT_EQ(test->appDescription(), QStringLiteral(" A calm app. "));
        EXPECT_TRUE(test->isTest());
        EXPECT_EQ(test->sortIndex(), row.existing.size());
        EXPECT_EQ(test->countryOverride(), std::nullopt);
        EXPECT_EQ(store.selectedApp(), test);
        EXPECT_FALSE(context().hasChanges());
    }
    // Creating a test app records no event, unlike insertApp, which sends app_added.
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(AppStoreEditingTest, InsertAppBuildsTheTrackedAppOnceAndSelectsIt)
{
    addApp(1, 0);
    AppStore &store = makeStore();
    // The record has a small artwork from the helper and gets a 512 one here; the larger is
    // expected as the icon. The second record below has no 512 artwork set and falls back to the
    // 100 one.
    Model::AppStoreApp record = Store::Testing::storeApp(900, QStringLiteral("Calm Notes"), 1234);
    record.primaryGenreName = QStringLiteral("Productivity");
    record.artworkUrl512 = QStringLiteral("https://is1.mzstatic.com/900/512.png");
    record.formattedPrice = QStringLiteral("Free");
    record.description = QStringLiteral("Notes.");
    record.averageUserRating = 4.5;

    TrackedApp *app = store.insertApp(record, Model::Country::lookup(QStringLiteral("de")));
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name(), QStringLiteral("Calm Notes"));
    EXPECT_EQ(app->iconURL(), QStringLiteral("https://is1.mzstatic.com/900/512.png"));
    EXPECT_EQ(app->ratingCount(), 1234);
    EXPECT_EQ(app->countryCode(), QStringLiteral("de"));
    // A storefront passed in is kept as the app's override, and selecting the app makes it the
    // store's country too.
    EXPECT_EQ(app->countryOverride(), QStringLiteral("de"));
    EXPECT_EQ(app->sortIndex(), 1);
    EXPECT_EQ(app->deviceLabel(), QStringLiteral("iPhone"));
    EXPECT_EQ(store.selectedApp(), app);
    EXPECT_EQ(store.selectedCountry().code, QStringLiteral("de"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].first, QStringLiteral("app_added"));
    EXPECT_EQ(events[0].second.value(QStringLiteral("genre")), Model::AnalyticsValue(QStringLiteral("Productivity")));

    // Inserting a tracked app again only selects it; the storefront given is ignored.
    store.setSelectedApp(context().fetchApp(1));
    EXPECT_EQ(store.insertApp(record, Model::Country::lookup(QStringLiteral("fr"))), app);
    EXPECT_EQ(store.selectedApp(), app);
    EXPECT_EQ(app->countryOverride(), QStringLiteral("de"));
    EXPECT_EQ(context().appCount(), 2);
    EXPECT_EQ(events.size(), 1);

    Model::AppStoreApp small = Store::Testing::storeApp(901);
    TrackedApp *second = store.insertApp(small);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->iconURL(), small.artworkUrl100);
    // Without a storefront argument the app takes de, the store's country at this moment, and no
    // override is recorded.
    EXPECT_EQ(second->countryCode(), QStringLiteral("de"));
    EXPECT_EQ(second->countryOverride(), std::nullopt);
}

TEST_F(AppStoreEditingTest, DeletingTheSelectedAppSelectsTheFirstRemaining)
{
    // By sort index the order is second (0), third (1), first (2), which differs from the order of
    // ids and of insertion. So the test can tell which order decides the next selection.
    TrackedApp *first = addApp(1, 2);
    TrackedApp *second = addApp(2, 0);
    TrackedApp *third = addApp(3, 1);
    Keyword *keyword = addKeyword(second, QStringLiteral("term"));
    keyword->addSnapshot(Model::RankSnapshot::Data{});
    ASSERT_TRUE(context().save());
    AppStore &store = makeStore();
    ASSERT_EQ(store.selectedApp(), second);

    EXPECT_TRUE(store.deleteApp(second));
    EXPECT_EQ(store.selectedApp(), third);
    // Deleting the app takes its keyword along.
    EXPECT_EQ(context().fetchAllKeywords().size(), 0);
    // The new selection is written to the settings as the app's id.
    EXPECT_EQ(defaults->intValue(AppStore::selectedAppKey), 3);

    // An app deleted elsewhere (an assistant tool, say) is no longer selected.
    SignalCount selectionChanged(&store, &AppStore::selectedAppChanged);
    context().deleteObject(third);
    // The selection is dropped at the deletion itself, before a save, so the store does not hand
    // out an app that is going away. It stays empty until selectDefaultApp picks the first
    // remaining app.
    EXPECT_EQ(store.selectedApp(), nullptr);
    EXPECT_EQ(selectionChanged.count(), 1);
    ASSERT_TRUE(store.save());
    store.selectDefaultApp();
    EXPECT_EQ(store.selectedApp(), first);

    // Deleting an app that is not selected keeps the selection.
    TrackedApp *fourth = addApp(4, 3);
    EXPECT_TRUE(store.deleteApp(fourth));
    EXPECT_EQ(store.selectedApp(), first);
    EXPECT_TRUE(store.deleteApp(first));
    // With the last app gone there is nothing to fall back to, and the selection becomes null.
    EXPECT_EQ(store.selectedApp(), nullptr);
}

TEST_F(AppStoreEditingTest, TagsAreTrimmedAddedOnceAndTheFilterClearsWhenNoKeywordCarriesIt)
{
    TrackedApp *app = addApp(1);
    Keyword *a = addKeyword(app, QStringLiteral("a"));
    Keyword *b = addKeyword(app, QStringLiteral("b"));
    Keyword *elsewhere = addKeyword(app, QStringLiteral("c"), QStringLiteral("gb"));
    AppStore &store = makeStore();

    // The tag is stored trimmed. The next two calls, a repeated tag and a blank one, change
    // nothing but still return true: having nothing to do is no failure.
    EXPECT_TRUE(store.addTag(QStringLiteral(" \tcore "), {a, b, elsewhere}));
    EXPECT_TRUE(store.addTag(QStringLiteral("core"), {a}));
    EXPECT_TRUE(store.addTag(QStringLiteral("   "), {a}));
    EXPECT_EQ(a->tags(), QStringList{QStringLiteral("core")});
    EXPECT_EQ(store.availableTags(), QStringList{QStringLiteral("core")});
    EXPECT_TRUE(store.addTag(QStringLiteral("zen"), {b}));
    EXPECT_TRUE(store.addTag(QStringLiteral("Alpha"), {a}));
    EXPECT_TRUE(store.addTag(QStringLiteral("elsewhere"), {elsewhere}));
    // The list is sorted and covers the selected storefront, so the tag elsewhere, carried by the
    // gb keyword alone, is missing. A keyword's own tags keep the order in which they were added.
    EXPECT_EQ(store.availableTags(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("core"), QStringLiteral("zen")}));
    EXPECT_EQ(a->tags(), (QStringList{QStringLiteral("core"), QStringLiteral("Alpha")}));

    store.setActiveTagFilter(QStringLiteral("core"));
    store.removeTag(QStringLiteral("core"), {a});
    // Keyword b still carries the tag in this storefront, so the filter stays and the list shrinks
    // to b.
    EXPECT_EQ(store.activeTagFilter(), QStringLiteral("core"));
    EXPECT_EQ(store.visibleKeywords(), QList<Keyword *>{b});
    // Only the other storefront's keyword carries it now: the filter goes.
    store.removeTag(QStringLiteral("core"), {b});
    EXPECT_EQ(store.activeTagFilter(), std::nullopt);
    EXPECT_EQ(elsewhere->tags(), (QStringList{QStringLiteral("core"), QStringLiteral("elsewhere")}));
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(AppStoreEditingTest, ATagEditOfManyKeywordsRedrawsEachRowOnceWithTheWholeEditSaved)
{
    TrackedApp *app = addApp(1);
    const QList<Keyword *> keywords{addKeyword(app, QStringLiteral("a")), addKeyword(app, QStringLiteral("b")),
                                    addKeyword(app, QStringLiteral("c"))};
    AppStore &store = makeStore();

    // A row redraws on its keyword's changed(); what it reads then must be the finished edit.
    struct Announcement
    {
        Keyword *keyword;
        int carrying; // keywords holding the tag at that moment
        bool saved;
    };
    QList<Announcement> announcements;
    // Declared after the list, so destroyed before it: the connections end with this object, and
    // no later changed() can reach a list that no longer exists.
    QObject receiver;
    const QString core = QStringLiteral("core");
    for (Keyword *keyword : keywords) {
        // The keyword is captured by value because the loop variable ends with its pass, while the
        // lambda runs later.
        QObject::connect(keyword, &Model::ModelObject::changed, &receiver, [&, keyword] {
            const auto carrying = std::count_if(keywords.cbegin(), keywords.cend(),
                                                [&](const Keyword *each) { return each->tags().contains(core); });
            announcements.append({keyword, int(carrying), !context().hasChanges()});
        });
    }
    // Adding must show 3 carriers in each announcement and removing must show 0. Were the keywords
    // announced one by one during the edit, the first announcement would see 1 carrier when adding
    // and 2 when removing.
    for (const bool adding : {true, false}) {
        announcements.clear();
        EXPECT_TRUE(adding ? store.addTag(core, keywords) : store.removeTag(core, keywords));
        // Three keywords, three announcements: the save must not make a row redraw a second time.
        ASSERT_EQ(announcements.size(), 3) << (adding ? "adding" : "removing");
        for (const Announcement &announcement : std::as_const(announcements)) {
            EXPECT_EQ(announcement.carrying, adding ? 3 : 0) << (adding ? "adding" : "removing");
            EXPECT_TRUE(announcement.saved);
        }
    }
}

TEST_F(AppStoreEditingTest, DeleteKeywordsDropsThemFromTheSelectionWithTheirHistory)
{
    TrackedApp *app = addApp(1);
    Keyword *gone = addKeyword(app, QStringLiteral("gone"));
    Keyword *kept = addKeyword(app, QStringLiteral("kept"));
    gone->addSnapshot(Model::RankSnapshot::Data{});
    ASSERT_TRUE(context().save());
    AppStore &store = makeStore();
    // Both are selected, so the check below shows that the deletion removes just the deleted id
    // and leaves the rest of the selection alone.
    store.setSelectedKeywordIDs({gone->persistentId(), kept->persistentId()});

    EXPECT_TRUE(store.deleteKeywords({gone}));
    EXPECT_EQ(store.selectedKeywordIDs(), QSet<Model::PersistentId>{kept->persistentId()});
    EXPECT_EQ(textsOf(app->keywords()), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(store.visibleKeywords(), QList<Keyword *>{kept});
    // Deleting keywords records no event, whereas adding them does.
    EXPECT_TRUE(events.isEmpty());
}
