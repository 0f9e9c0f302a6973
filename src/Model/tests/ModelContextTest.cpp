/*
 * Drives the object graph of apps, keywords, rank points and ratings through a context, and checks
 * both the live objects and the stored rows. A typical test inserts objects through the helpers
 * below, saves, changes or deletes something, saves again, then counts rows or reopens the
 * workspace and compares what comes back. Changes show in memory at once but reach the tables only
 * through save(), so the place of each save() call among the checks matters. Objects belong to the
 * context, and a deleted one stays alive until a later save and a pass of deferred deletes. The
 * last tests cover batching of change signals and saves whose disk sync is held back.
 */
#include "Model/AppRatingSnapshot.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"

#include "SignalCounter.h"
#include "WorkspaceFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace Velmora::Model;

namespace {

// A fixed UTC instant keeps dates independent of clock and time zone. Tests derive other dates
// from it by whole days, seconds or milliseconds, so equality after a reload can be exact.
const QDateTime base = QDateTime(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);

// Ownership passes to the context with the unique_ptr; the returned raw pointer is only borrowed.
// The sort index is set after insertion, so it goes through the setter of an object the context
// already tracks.
TrackedApp *addApp(ModelContext *context, qint64 trackId, const QString &name, int sortIndex = 0)
{
    auto *app = context->insert(std::make_unique<TrackedApp>(trackId, name));
    app->setSortIndex(sortIndex);
    return app;
}

// The keyword enters the context first and is linked second. If the app is already being deleted
// the link is refused, and the keyword returned has a null app().
Keyword *addKeyword(ModelContext *context, TrackedApp *app, const QString &text)
{
    auto *keyword = context->insert(std::make_unique<Keyword>(text, QStringLiteral("us"), base));
    keyword->setApp(app);
    return keyword;
}

// Returns the id of the new point, which is valid straight away, before any save. Position and
// date are the fields set here; the others keep the defaults of RankSnapshot::Data.
PersistentId addSnapshot(Keyword *keyword, int position, qint64 daysAfterBase = 0)
{
    RankSnapshot::Data data;
    data.date = base.addDays(daysAfterBase);
    data.position = position;
    return keyword->addSnapshot(data);
}

// List order is kept, so comparing the result checks the order of the keywords as well as their
// texts.
QStringList texts(const QList<Keyword *> &keywords)
{
    QStringList list;
    for (const Keyword *keyword : keywords)
        list.append(keyword->text());
    return list;
}

} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ModelContextTest : public WorkspaceFixture
{
};

// Ids are handed out on insertion, not on save, so they can be used as lookup keys while the
// objects are still unsaved.
TEST_F(ModelContextTest, InsertGivesDistinctIdsAtOnceAndTheIdentityMapHoldsOneObjectPerId)
{
    ModelContext *ctx = context();
    SignalCounter inserted(ctx, &ModelContext::objectInserted);
    TrackedApp *app = addApp(ctx, 10, QStringLiteral("Alpha"));
    Keyword *keyword = addKeyword(ctx, app, QStringLiteral("yoga"));
    const PersistentId snapshot = addSnapshot(keyword, 3);
    // A rating needs neither an app nor any data to be inserted. Together with the app and the
    // keyword it makes the three signals counted below.
    auto *rating = ctx->insert(std::make_unique<AppRatingSnapshot>());
    // A history point is a value of its keyword, not an object of the context; its id comes from the
    // same sequence.
    EXPECT_EQ(inserted.count(), 3);
    EXPECT_GT(snapshot, 0);
    EXPECT_EQ(ctx->object(snapshot), nullptr);

    const QList<ModelObject *> objects{app, keyword, rating};
    // Starting from the point's id puts all four ids in one set. Two equal ids would collapse into
    // one entry and leave the size at 3 instead of 4.
    QSet<PersistentId> ids{snapshot};
    for (ModelObject *object : objects) {
        EXPECT_GT(object->persistentId(), 0);
        EXPECT_EQ(object->state(), ModelObject::State::inserted);
        EXPECT_EQ(ctx->object(object->persistentId()), object);
        ids.insert(object->persistentId());
    }
    EXPECT_EQ(ids.size(), 4);
    // The typed lookup checks the class as well as the id: an app's id asked for as a Keyword
    // gives null, not a wrongly cast pointer.
    EXPECT_EQ(ctx->object<Keyword>(app->persistentId()), nullptr);

    // Ids are copied out as plain values because they, unlike the object pointers, remain
    // meaningful in the context that reopen() returns.
    const PersistentId appId = app->persistentId();
    const PersistentId keywordId = keyword->persistentId();
    ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();
    ModelContext *again = reopen();
    ASSERT_TRUE(again);
    auto *loadedKeyword = again->object<Keyword>(keywordId);
    ASSERT_TRUE(loadedKeyword);
    EXPECT_EQ(loadedKeyword->text(), QStringLiteral("yoga"));
    // Comparing pointers, not fields, shows that the link and the id lookup lead to the same
    // single object after loading.
    EXPECT_EQ(loadedKeyword->app(), again->object<TrackedApp>(appId));
    EXPECT_EQ(loadedKeyword->app()->keywords(), QList<Keyword *>{loadedKeyword});
    ASSERT_EQ(loadedKeyword->snapshots().size(), 1);
    EXPECT_EQ(loadedKeyword->snapshots().first().persistentId(), snapshot);
}

// The app deleted is the one with the highest id so far. A sequence restarted from the largest id
// still stored would hand that id out again after the reopen, and the final comparison would fail.
TEST_F(ModelContextTest, IdsAreNeverReusedAfterDeletionAcrossReopen)
{
    ModelContext *ctx = context();
    addApp(ctx, 1, QStringLiteral("A"));
    TrackedApp *last = addApp(ctx, 2, QStringLiteral("B"));
    const PersistentId lastId = last->persistentId();
    ASSERT_TRUE(ctx->save());
    ctx->deleteObject(last);
    ASSERT_TRUE(ctx->save());

    ctx = reopen();
    ASSERT_TRUE(ctx);
    TrackedApp *fresh = addApp(ctx, 3, QStringLiteral("C"));
    EXPECT_GT(fresh->persistentId(), lastId);
}

// Deletion happens in two stages: deleteObject() takes the whole subtree out of the context at
// once, while the rows and the objects themselves go only with the save and the deferred deletes
// after it.
TEST_F(ModelContextTest, DeletingAnAppCascadesToKeywordsAndSnapshotsInMemoryAndOnDisk)
{
    ModelContext *ctx = context();
    TrackedApp *doomed = addApp(ctx, 100, QStringLiteral("Doomed"));
    TrackedApp *kept = addApp(ctx, 200, QStringLiteral("Kept"));
    // A QPointer turns null when its object is destroyed, which lets the test tell "deleted from
    // the context" from "no longer in memory".
    QList<QPointer<ModelObject>> owned;
    for (const QString &text : {QStringLiteral("one"), QStringLiteral("two")}) {
        Keyword *keyword = addKeyword(ctx, doomed, text);
        owned << keyword;
        addSnapshot(keyword, 1);
        addSnapshot(keyword, 2, 1);
    }
    Keyword *survivor = addKeyword(ctx, kept, QStringLiteral("three"));
    addSnapshot(survivor, 5);
    AppRatingSnapshot::Data ratingData;
    // This is the track id of the doomed app. The rating refers to it by value only, not through
    // an object link, so the cascade does not reach it.
    ratingData.appId = 100;
    ctx->insert(std::make_unique<AppRatingSnapshot>(ratingData));
    ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();

    // Records the order of the signals. Three are expected: two keywords, then their app. The four
    // rank points are values of their keywords and are not announced.
    QList<ModelObject *> deletedOrder;
    QObject::connect(ctx, &ModelContext::objectDeleted, ctx,
                     [&](ModelObject *object) { deletedOrder.append(object); });
    const PersistentId doomedId = doomed->persistentId();
    QPointer<TrackedApp> doomedGuard(doomed);
    ctx->deleteObject(doomed);

    // Gone from the context at once, children announced before their owner.
    ASSERT_EQ(deletedOrder.size(), 3);
    EXPECT_EQ(deletedOrder.last(), doomed);
    EXPECT_EQ(ctx->object(doomedId), nullptr);
    EXPECT_EQ(ctx->fetchAllApps(), QList<TrackedApp *>{kept});
    EXPECT_EQ(texts(ctx->fetchAllKeywords()), QStringList{QStringLiteral("three")});
    // The objects must still be alive here, though marked deleted and no longer found by id, so
    // pointers held by listeners can be read until the deferred deletes run.
    for (const QPointer<ModelObject> &object : owned) {
        ASSERT_TRUE(object);
        EXPECT_TRUE(object->isDeleted());
        EXPECT_EQ(ctx->object(object->persistentId()), nullptr);
    }
    EXPECT_TRUE(doomed->keywords().isEmpty());
    EXPECT_EQ(rowCount("keyword"), 3); // nothing written before save

    ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();
    // Runs the pending destruction now instead of waiting for an event loop; the guards below are
    // expected to be null only after this call.
    runDeferredDeletes();
    EXPECT_FALSE(doomedGuard);
    for (const QPointer<ModelObject> &object : owned)
        EXPECT_FALSE(object);
    EXPECT_EQ(rowCount("tracked_app"), 1);
    EXPECT_EQ(rowCount("keyword"), 1);
    // Five points were saved, two for each doomed keyword and one for the survivor; only the
    // survivor's is left.
    EXPECT_EQ(rowCount("rank_snapshot"), 1);
    EXPECT_EQ(rowCount("app_rating_snapshot"), 1); // stands alone

    ctx = reopen();
    ASSERT_TRUE(ctx);
    ASSERT_EQ(ctx->appCount(), 1);
    EXPECT_EQ(texts(ctx->fetchAllApps().first()->keywords()), QStringList{QStringLiteral("three")});
    EXPECT_EQ(ctx->fetchAllKeywords().first()->snapshots().size(), 1);
}

// The cascade runs downwards only: the owner stays, drops the keyword from its list and announces
// that change exactly once, before any save.
TEST_F(ModelContextTest, DeletingAKeywordCascadesToItsSnapshotsAndLeavesTheApp)
{
    ModelContext *ctx = context();
    TrackedApp *app = addApp(ctx, 1, QStringLiteral("A"));
    Keyword *first = addKeyword(ctx, app, QStringLiteral("first"));
    Keyword *second = addKeyword(ctx, app, QStringLiteral("second"));
    addSnapshot(first, 1);
    addSnapshot(second, 2);
    ASSERT_TRUE(ctx->save());

    SignalCounter keywordsChanged(app, &TrackedApp::keywordsChanged);
    ctx->deleteObject(first);
    EXPECT_EQ(keywordsChanged.count(), 1);
    EXPECT_EQ(app->keywords(), QList<Keyword *>{second});
    ASSERT_TRUE(ctx->save());
    EXPECT_EQ(rowCount("tracked_app"), 1);
    EXPECT_EQ(rowCount("keyword"), 1);
    EXPECT_EQ(rowCount("rank_snapshot"), 1);
}

// When the save starts, the stored keyword row still names the old app, while the object already
// names the new one. The deletion must follow the link in memory, or removing the old app would
// take the keyword and its point along.
TEST_F(ModelContextTest, AKeywordMovedAwayFromAnAppDeletedInTheSameSaveSurvives)
{
    ModelContext *ctx = context();
    TrackedApp *from = addApp(ctx, 1, QStringLiteral("From"));
    TrackedApp *to = addApp(ctx, 2, QStringLiteral("To"));
    Keyword *moved = addKeyword(ctx, from, QStringLiteral("moved"));
    addSnapshot(moved, 4);
    ASSERT_TRUE(ctx->save());

    // The move has to come before the deletion, because deleteObject() cascades to the keywords
    // the app holds at that moment.
    moved->setApp(to);
    ctx->deleteObject(from);
    ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();
    EXPECT_EQ(rowCount("keyword"), 1);
    EXPECT_EQ(rowCount("rank_snapshot"), 1);
    ctx = reopen();
    ASSERT_TRUE(ctx);
    // The argument is the track id of the target app, so the keyword is found under its new owner
    // after a reload.
    EXPECT_EQ(texts(ctx->fetchApp(2)->keywords()), QStringList{QStringLiteral("moved")});
}

// Saves whose rows link to rows written in the same save, in either order, and saves that link
// only to rows already stored (those check each link as it is written).
TEST_F(ModelContextTest, EveryMixOfLinkedRowsInOneSaveIsWritten)
{
    // Each case starts from one stored app with one keyword and one point, applies its change, and
    // states how many rows of each table must remain after one save.
    struct Case
    {
        const char *name;
        // Receives the context, the stored app and the stored keyword; a case leaves unnamed what
        // it does not use.
        std::function<void(ModelContext *, TrackedApp *, Keyword *)> change;
        qint64 apps, keywords, points;
    };
    const Case cases[] = {
        {"a stored keyword moved to a new app",
         [](ModelContext *ctx, TrackedApp *, Keyword *keyword) { keyword->setApp(addApp(ctx, 2, QStringLiteral("New"))); },
         2, 1, 1},
        {"a new keyword with a point, of a new app",
         [](ModelContext *ctx, TrackedApp *, Keyword *) {
             // Evaluated from the inside out: app, then keyword, then point, all unsaved. The
             // totals become 2, 2 and 2, since the starting rows stay.
             addSnapshot(addKeyword(ctx, addApp(ctx, 2, QStringLiteral("New")), QStringLiteral("fresh")), 3);
         },
         2, 2, 2},
        {"a measured keyword: its fields and a new point",
         [](ModelContext *, TrackedApp *, Keyword *keyword) {
             // Mixes an update of a stored row with an insertion that links to it; the app and
             // keyword counts stay at 1 and the points go from 1 to 2.
             keyword->setCurrentPosition(2);
             addSnapshot(keyword, 2, 1);
         },
         1, 1, 2},
        {"a point replaced by another",
         [](ModelContext *, TrackedApp *, Keyword *keyword) {
             // A point is removed through its keyword by id, as it is not an object the context
             // could delete. One out and one in leaves the count at 1.
             keyword->removeSnapshot(keyword->snapshots().constFirst().persistentId());
             addSnapshot(keyword, 6, 1);
         },
         1, 1, 1},
        {"a new point of a keyword whose app goes",
         [](ModelContext *ctx, TrackedApp *app, Keyword *keyword) {
             // The point is added before its keyword is deleted by the cascade, so the save must
             // drop the pending point too and not write it with a link to a missing keyword.
             addSnapshot(keyword, 6, 1);
             ctx->deleteObject(app);
         },
         0, 0, 0},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ModelContext *ctx = reopen();
        // The cases share one workspace file, so what the previous case stored is removed first.
        // Deleting the apps is enough, because their keywords and points go with them.
        for (TrackedApp *app : ctx->fetchAppsBySortIndex())
            ctx->deleteObject(app);
        ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();
        runDeferredDeletes();
        TrackedApp *app = addApp(ctx, 1, QStringLiteral("App"));
        Keyword *keyword = addKeyword(ctx, app, QStringLiteral("linked"));
        addSnapshot(keyword, 4);
        // This save turns the starting objects into stored rows, so that the change below is
        // measured against links already on disk.
        ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();

        test.change(ctx, app, keyword);
        ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();
        EXPECT_EQ(rowCount("tracked_app"), test.apps);
        EXPECT_EQ(rowCount("keyword"), test.keywords);
        EXPECT_EQ(rowCount("rank_snapshot"), test.points);
    }
}

// The uniqueness of a track id is enforced by save(), not by insert(): two apps with id 42 can
// coexist in memory until the save is tried.
TEST_F(ModelContextTest, DuplicateTrackIdIsASaveErrorAndDeletingAnAppLetsItsIdBeAddedAgain)
{
    ModelContext *ctx = context();
    addApp(ctx, 42, QStringLiteral("Original"));
    ASSERT_TRUE(ctx->save());

    TrackedApp *duplicate = addApp(ctx, 42, QStringLiteral("Duplicate"));
    SignalCounter failed(ctx, &ModelContext::saveFailed);
    EXPECT_FALSE(ctx->save());
    EXPECT_EQ(failed.count(), 1);
    // The message has to name the clashing id, so that the cause can be told from the error text
    // alone.
    EXPECT_TRUE(ctx->lastError().contains(QStringLiteral("42"))) << ctx->lastError().toStdString();
    EXPECT_EQ(rowCount("tracked_app"), 1);

    // The duplicate was never stored, so deleting it merely withdraws the pending insertion. That
    // is enough for the next save to succeed and to clear the last error.
    ctx->deleteObject(duplicate);
    ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();
    EXPECT_TRUE(ctx->lastError().isEmpty());

    // Removing an app and adding the same id again in one save works.
    ctx->deleteObject(ctx->fetchApp(42));
    // Old and new app share id 42 within one save, so the old row must no longer count when the
    // new one is written; otherwise this would fail like the duplicate above.
    addApp(ctx, 42, QStringLiteral("Replacement"));
    ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();
    ctx = reopen();
    ASSERT_TRUE(ctx);
    ASSERT_EQ(ctx->appCount(), 1);
    EXPECT_EQ(ctx->fetchApp(42)->name(), QStringLiteral("Replacement"));
}

// A save is all or nothing on disk, and a failed one must leave the record of pending changes
// untouched, so that removing the obstacle and saving again is enough.
TEST_F(ModelContextTest, AFailedSaveWritesNothingAndKeepsEveryChangeForTheNextSave)
{
    ModelContext *ctx = context();
    TrackedApp *app = addApp(ctx, 1, QStringLiteral("A"));
    Keyword *changed = addKeyword(ctx, app, QStringLiteral("changed"));
    Keyword *removed = addKeyword(ctx, app, QStringLiteral("removed"));
    addSnapshot(removed, 9);
    ASSERT_TRUE(ctx->save());

    // An update, a deletion and insertions (a history point among them) ahead of the insertion that fails.
    changed->setCurrentPosition(3);
    addSnapshot(changed, 4);
    ctx->deleteObject(removed);
    Keyword *added = addKeyword(ctx, app, QStringLiteral("added"));
    // Shares track id 1 with the stored app, which makes the whole save fail although every other
    // change is valid.
    TrackedApp *clash = addApp(ctx, 1, QStringLiteral("Clash"));
    EXPECT_FALSE(ctx->save());

    {
        auto other = openContainer(); // a second connection sees only what was committed
        ASSERT_TRUE(other);
        ModelContext *committed = other->mainContext();
        EXPECT_EQ(texts(committed->fetchAllKeywords()),
                  (QStringList{QStringLiteral("changed"), QStringLiteral("removed")}));
        // The stored position is still 0, although the object in memory already says 3.
        EXPECT_EQ(committed->fetchAllKeywords().first()->currentPosition(), 0);
        EXPECT_EQ(committed->appCount(), 1);
    }
    // The one row is the point of the removed keyword, at position 9. Neither its deletion nor the
    // new point at position 4 was kept.
    EXPECT_EQ(rowCount("rank_snapshot"), 1);
    // The states must still say what each object needs: an update for the one already stored, an
    // insertion for the new one. Marking them clean after the failure would lose both changes.
    EXPECT_EQ(changed->state(), ModelObject::State::dirty);
    EXPECT_EQ(added->state(), ModelObject::State::inserted);
    EXPECT_TRUE(ctx->hasChanges());

    // Withdrawing the clashing app is the only thing done before the retry; none of the other
    // changes is made again.
    ctx->deleteObject(clash);
    ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();
    EXPECT_FALSE(ctx->hasChanges());
    ctx = reopen();
    ASSERT_TRUE(ctx);
    EXPECT_EQ(texts(ctx->fetchAllKeywords()), (QStringList{QStringLiteral("changed"), QStringLiteral("added")}));
    EXPECT_EQ(ctx->fetchAllKeywords().first()->currentPosition(), 3);
    ASSERT_EQ(ctx->fetchAllKeywords().first()->snapshots().size(), 1);
    EXPECT_EQ(ctx->fetchAllKeywords().first()->snapshots().first().position(), 4);
    EXPECT_EQ(rowCount("rank_snapshot"), 1); // the removed keyword's point went with it
}

// Values are chosen to break a careless mapping: text beyond ASCII, quotes, line breaks,
// separators inside list items, negative numbers, milliseconds and absent optionals.
TEST_F(ModelContextTest, ReopeningReadsBackEveryField)
{
    ModelContext *ctx = context();
    TrackedApp::Data appData;
    // Too large for 32 bits, so a narrowed column binding or conversion would show up as a
    // different id.
    appData.trackId = 1234567890123;
    appData.name = QStringLiteral("Zen – Übung \"quoted\" 'single'");
    appData.sellerName = QStringLiteral("Seller Ltd.");
    appData.bundleId = QStringLiteral("com.example.zen");
    appData.genre = QStringLiteral("Health & Fitness");
    appData.iconURL = QStringLiteral("https://example.com/icon.png");
    appData.ratingCount = 98765;
    appData.averageRating = 4.6789;
    appData.formattedPrice = QStringLiteral("$4.99");
    appData.appDescription = QStringLiteral("Line one\nLine two 🧘");
    appData.isTest = true;
    appData.deviceLabel = QStringLiteral("iPhone");
    appData.countryCode = QStringLiteral("de");
    appData.countryOverride = QStringLiteral("gb");
    // The 123 milliseconds would be lost if dates were stored in whole seconds.
    appData.dateAdded = base.addMSecs(123);
    appData.sortIndex = -3;
    auto *app = ctx->insert(std::make_unique<TrackedApp>(appData));
    // The opposite extreme: besides the id and the date everything keeps its default, so an absent
    // override must come back absent and not as an empty text.
    TrackedApp::Data plainData;
    plainData.trackId = -1;
    plainData.dateAdded = base;
    ctx->insert(std::make_unique<TrackedApp>(plainData)); // no override, empty texts

    Keyword::Data keywordData;
    keywordData.text = QStringLiteral("meditation timer");
    keywordData.notes = QStringLiteral("note, with \"quotes\"");
    // One tag contains a comma and one contains brackets, so a list stored by plain joining and
    // splitting would come back with different items.
    keywordData.tags = {QStringLiteral("core"), QStringLiteral("a,b"), QStringLiteral("[x]")};
    keywordData.countryCode = QStringLiteral("de");
    keywordData.dateAdded = base.addSecs(60);
    keywordData.currentPosition = 7;
    keywordData.currentPopularity = 55;
    keywordData.currentDemand = 61;
    keywordData.currentDifficulty = 38;
    keywordData.currentConfidence = 2;
    keywordData.currentDemandSource = QStringLiteral("appleAdsObserved");
    keywordData.currentAdsImpressions = 4321;
    keywordData.rankedAppsTotal = 180;
    keywordData.rankedAppIcons = {QStringLiteral("https://a/1.png"), QStringLiteral("https://a/2.png")};
    keywordData.lastUpdated = base.addDays(2);
    auto *keyword = ctx->insert(std::make_unique<Keyword>(keywordData));
    keyword->setApp(app);
    Keyword::Data bareData;
    bareData.text = QStringLiteral("bare");
    bareData.dateAdded = base;
    ctx->insert(std::make_unique<Keyword>(bareData)); // no app, no lastUpdated

    // Filled by member position, as is the rating below; reordering the members of either struct
    // would silently assign these values to other fields.
    RankSnapshot::Data snapshotData{base.addDays(1), 12, 40, 45, -1, 1, QStringLiteral("autocomplete"), 77, 150};
    keyword->addSnapshot(snapshotData);

    AppRatingSnapshot::Data ratingData{1234567890123, QStringLiteral("de"), base.addDays(3), 71, 2, 80, 65, 55, 90,
                                       0, 0, 98765, 14, QStringLiteral("rising"), 12.75, 6, 8};
    ctx->insert(std::make_unique<AppRatingSnapshot>(ratingData));
    ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();

    ctx = reopen();
    ASSERT_TRUE(ctx);
    const QList<TrackedApp *> apps = ctx->fetchAllApps();
    ASSERT_EQ(apps.size(), 2);
    // Whole Data values are compared, so every field covered by their equality is checked in one
    // step. The apps come back in insertion order, which fixes the indexes used here.
    EXPECT_TRUE(apps[0]->data() == appData);
    EXPECT_TRUE(apps[1]->data() == plainData);
    EXPECT_EQ(apps[1]->countryOverride(), std::nullopt);
    const QList<Keyword *> keywords = ctx->fetchAllKeywords();
    ASSERT_EQ(keywords.size(), 2);
    EXPECT_TRUE(keywords[0]->data() == keywordData);
    EXPECT_EQ(keywords[0]->app(), apps[0]);
    EXPECT_TRUE(keywords[1]->data() == bareData);
    EXPECT_EQ(keywords[1]->app(), nullptr);
    ASSERT_EQ(keywords[0]->snapshots().size(), 1);
    EXPECT_TRUE(keywords[0]->snapshots().first().data() == snapshotData);
    const QList<AppRatingSnapshot *> ratings = ctx->fetchRatingSnapshots(1234567890123, QStringLiteral("de"), 2);
    ASSERT_EQ(ratings.size(), 1);
    EXPECT_TRUE(ratings.first()->data() == ratingData);
    // Loading must not go through the path that marks changes; otherwise a workspace just opened
    // would already have something to save.
    for (ModelObject *object : {static_cast<ModelObject *>(apps[0]), static_cast<ModelObject *>(keywords[0])})
        EXPECT_EQ(object->state(), ModelObject::State::clean);
}

// Setters compare before they assign. Without that, writing back the same value would cause
// needless signals and a needless save.
TEST_F(ModelContextTest, UnchangedValuesNeitherSignalNorDirty)
{
    ModelContext *ctx = context();
    TrackedApp *app = addApp(ctx, 5, QStringLiteral("Same"));
    ASSERT_TRUE(ctx->save());
    SignalCounter nameChanged(app, &TrackedApp::nameChanged);
    SignalCounter changed(app, &TrackedApp::changed);
    SignalCounter saved(ctx, &ModelContext::saved);
    app->setName(QStringLiteral("Same"));
    // The app has no override yet, so setting none is no change either. Absent counts as a value
    // equal to itself.
    app->setCountryOverride(std::nullopt);
    EXPECT_EQ(nameChanged.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(ctx->hasChanges());

    // A real change announces the object once and makes it dirty; the successful save then returns
    // it to clean.
    app->setCountryOverride(QStringLiteral("fr"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(app->state(), ModelObject::State::dirty);
    ASSERT_TRUE(ctx->save());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(app->state(), ModelObject::State::clean);
}

// Apps come in two orders, by sort index or by insertion; ratings are filtered by app, country and
// model version and then ordered by date.
TEST_F(ModelContextTest, FetchesOrderAndFilter)
{
    ModelContext *ctx = context();
    TrackedApp *c = addApp(ctx, 3, QStringLiteral("C"), 2);
    TrackedApp *a = addApp(ctx, 1, QStringLiteral("A"), 0);
    TrackedApp *b1 = addApp(ctx, 2, QStringLiteral("B1"), 1);
    TrackedApp *b2 = addApp(ctx, 4, QStringLiteral("B2"), 1);
    // B1 and B2 share sort index 1, so insertion order breaks the tie. The list below ignores the
    // sort index and begins with C, which was inserted first.
    EXPECT_EQ(ctx->fetchAppsBySortIndex(), (QList<TrackedApp *>{a, b1, b2, c}));
    EXPECT_EQ(ctx->fetchAllApps(), (QList<TrackedApp *>{c, a, b1, b2}));
    EXPECT_EQ(ctx->fetchApp(2), b1);
    EXPECT_EQ(ctx->fetchApp(99), nullptr);
    EXPECT_EQ(ctx->appCount(), 4);

    // Keywords keep insertion order within their app.
    Keyword *k1 = addKeyword(ctx, a, QStringLiteral("k1"));
    Keyword *k2 = addKeyword(ctx, c, QStringLiteral("k2"));
    Keyword *k3 = addKeyword(ctx, a, QStringLiteral("k3"));
    EXPECT_EQ(a->keywords(), (QList<Keyword *>{k1, k3}));
    EXPECT_EQ(ctx->fetchAllKeywords(), (QList<Keyword *>{k1, k2, k3}));

    auto rating = [&](qint64 appId, const char *code, int version, int day) {
        AppRatingSnapshot::Data data;
        data.appId = appId;
        data.countryCode = QString::fromLatin1(code);
        data.modelVersion = version;
        data.date = base.addDays(day);
        // The score repeats the day offset, so after the reload, when the old pointers no longer
        // help, a rating can be recognised by its score.
        data.score = day;
        return ctx->insert(std::make_unique<AppRatingSnapshot>(data));
    };
    // Inserted before the earlier rating on purpose: day 5 comes first here, yet the fetch must
    // return day 2 ahead of it.
    AppRatingSnapshot *late = rating(1, "us", 2, 5);
    // This and the next two ratings each miss the query in exactly one key: model version 1,
    // country gb, app 2. A filter that ignored a key would let one of them through.
    rating(1, "us", 1, 1);
    rating(1, "gb", 2, 1);
    rating(2, "us", 2, 1);
    AppRatingSnapshot *early = rating(1, "us", 2, 2);
    EXPECT_EQ(ctx->fetchRatingSnapshots(1, QStringLiteral("us"), 2), (QList<AppRatingSnapshot *>{early, late}));
    ASSERT_TRUE(ctx->save());
    ctx = reopen();
    ASSERT_TRUE(ctx);
    const auto reloaded = ctx->fetchRatingSnapshots(1, QStringLiteral("us"), 2);
    ASSERT_EQ(reloaded.size(), 2);
    EXPECT_EQ(reloaded[0]->score(), 2);
    EXPECT_EQ(reloaded[1]->score(), 5);
    EXPECT_EQ(texts(ctx->fetchApp(1)->keywords()), (QStringList{QStringLiteral("k1"), QStringLiteral("k3")}));
}

// Linking a keyword to an app does not insert it. The context writes only what was given to
// insert() and not deleted again before the save.
TEST_F(ModelContextTest, ObjectsNeverInsertedAreNotWrittenAndDetachOnDestruction)
{
    ModelContext *ctx = context();
    TrackedApp *app = addApp(ctx, 1, QStringLiteral("A"));
    {
        // The unique_ptr keeps ownership here. The app lists the keyword while it lives, and its
        // destruction at the end of the block must take it off that list, or the app would hold a
        // dangling pointer.
        auto loose = std::make_unique<Keyword>(QStringLiteral("loose"), QStringLiteral("us"));
        loose->setApp(app);
        EXPECT_EQ(app->keywords().size(), 1);
    }
    EXPECT_TRUE(app->keywords().isEmpty());
    ASSERT_TRUE(ctx->save());
    EXPECT_EQ(rowCount("keyword"), 0);

    // Inserted and deleted before any save: never written.
    Keyword *brief = addKeyword(ctx, app, QStringLiteral("brief"));
    ctx->deleteObject(brief);
    // Insertion and deletion cancel out, so there is neither a row to write nor one to remove, and
    // the context has nothing pending.
    EXPECT_FALSE(ctx->hasChanges());
    ASSERT_TRUE(ctx->save());
    EXPECT_EQ(rowCount("keyword"), 0);

    // A keyword cannot be hung on an app that is being deleted.
    ctx->deleteObject(app);
    // The insertion itself works, but the link is refused and app() stays null. Accepting it would
    // tie a live keyword to an app on its way out.
    Keyword *late = addKeyword(ctx, app, QStringLiteral("late"));
    EXPECT_EQ(late->app(), nullptr);
    EXPECT_TRUE(app->keywords().isEmpty());
}

TEST_F(ModelContextTest, AChangeBatchAnnouncesEachChangedObjectOnceWhenTheOutermostBatchEnds)
{
    // The local variable hides the fixture's context() method for the rest of this test.
    ModelContext *context = reopen();
    TrackedApp *app = addApp(context, 1, QStringLiteral("Calm"));
    Keyword *keyword = addKeyword(context, app, QStringLiteral("sleep"));
    Keyword *gone = addKeyword(context, app, QStringLiteral("noise"));
    ASSERT_TRUE(context->save());
    // Counts the general signal of the object, which a batch holds back; the counter after it
    // follows a single field's own signal, which is sent at once.
    SignalCounter keywordChanges(keyword, &ModelObject::changed);
    SignalCounter positionChanges(keyword, &Keyword::currentPositionChanged);

    // Outside a batch every field announces the object (as before).
    keyword->setCurrentPosition(4);
    keyword->setCurrentDemand(30);
    EXPECT_EQ(keywordChanges.count(), 2);

    QPointer<Keyword> goneWatch(gone);
    {
        // Batches nest by scope. Held announcements go out when the outermost one is destroyed, so
        // the inner block can end without any signal.
        ModelContext::ChangeBatch outer(*context);
        keyword->setCurrentPosition(5);
        {
            ModelContext::ChangeBatch inner(*context);
            keyword->setCurrentDemand(31);
            keyword->setCurrentPopularity(22);
            gone->setNotes(QStringLiteral("held"));
        }
        // The inner batch ending releases nothing; a field's own signal is not held back.
        EXPECT_EQ(keywordChanges.count(), 2);
        // Two by now: the change to 4 before the batch and the change to 5 inside it.
        EXPECT_EQ(positionChanges.count(), 2);
        // The object has an announcement waiting when it is deleted, saved and destroyed inside
        // the batch. The end of the batch must not touch it through a stale pointer.
        context->deleteObject(gone);
        ASSERT_TRUE(context->save());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(goneWatch.isNull());
    }
    // Once for the keyword; the object destroyed meanwhile is skipped.
    EXPECT_EQ(keywordChanges.count(), 3);
    EXPECT_EQ(keyword->currentPopularity(), 22);
}

// A save under a sync hold is committed at once: a program killed right after it keeps it.
TEST_F(ModelContextTest, ASaveUnderASyncHoldSurvivesTheProgramBeingKilled)
{
    ModelContext *ctx = context();
    addApp(ctx, 1, QStringLiteral("App"));
    ASSERT_TRUE(ctx->save());
    // Closes the container before the fork, so the child does not inherit an open one. From here
    // until the reopen ctx must not be used.
    m_container.reset();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must never return into the test runner, so each way out is _exit() or the signal.
    // _exit() also skips destructors and exit handlers copied from the parent.
    if (child == 0) {
        QString error;
        auto container = ModelContainer::open(path(), &error);
        ModelContext *own = container ? container->mainContext() : nullptr;
        // The exit codes tell the steps apart in the parent's failure message: 2 for opening, 3
        // for the save, 4 if the signal did not end the process.
        if (!own)
            ::_exit(2);
        // The hold is still active when the process dies. SIGKILL cannot be caught, so its
        // destructor never gets to run the sync.
        const ModelContext::SyncHold hold = own->holdSyncs();
        addSnapshot(addKeyword(own, own->fetchApp(1), QStringLiteral("kept")), 3);
        // Requires a save that succeeded but is not yet synced; without the second condition the
        // test would prove nothing about held saves.
        if (!own->save() || !own->hasUnsyncedSaves())
            ::_exit(3);
        ::raise(SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only death by SIGKILL counts. A normal exit means that the child failed before it reached
    // the point under test.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_EQ(rowCount("keyword"), 1);
    EXPECT_EQ(rowCount("rank_snapshot"), 1);
    ctx = reopen();
    ASSERT_TRUE(ctx);
    EXPECT_EQ(texts(ctx->fetchAllKeywords()), QStringList{QStringLiteral("kept")});
}

// The disk is made to take a hold's saves when the last hold ends, or at the ceiling while it lasts.
TEST_F(ModelContextTest, SavesUnderSyncHoldsAreSyncedWhenTheLastEndsOrAtTheCeiling)
{
    ModelContext *ctx = context();
    TrackedApp *app = addApp(ctx, 1, QStringLiteral("App"));
    ASSERT_TRUE(ctx->save());
    EXPECT_FALSE(ctx->hasUnsyncedSaves()) << "a save without a hold waits for the disk itself";
    {
        // Kept in an optional so that reset() can end the hold in mid-scope, with the state
        // checked directly before and after.
        auto outer = std::make_optional(ctx->holdSyncs());
        {
            const ModelContext::SyncHold inner = ctx->holdSyncs();
            addKeyword(ctx, app, QStringLiteral("one"));
            ASSERT_TRUE(ctx->save());
            EXPECT_TRUE(ctx->hasUnsyncedSaves());
        }
        EXPECT_TRUE(ctx->hasUnsyncedSaves()) << "an outer hold still lasts";
        addKeyword(ctx, app, QStringLiteral("two"));
        ASSERT_TRUE(ctx->save());
        // Ending the last hold syncs before the call returns, so no event loop is needed for the
        // next check.
        outer.reset();
        EXPECT_FALSE(ctx->hasUnsyncedSaves());
    }
    EXPECT_EQ(rowCount("keyword"), 2);

    // Such a short ceiling lets the test see a sync while the hold below is still alive; that hold
    // lasts to the end of the test and so cannot be what triggers it.
    ctx->setSyncCeiling(std::chrono::milliseconds(1));
    const ModelContext::SyncHold hold = ctx->holdSyncs();
    addKeyword(ctx, app, QStringLiteral("three"));
    ASSERT_TRUE(ctx->save());
    EXPECT_TRUE(ctx->hasUnsyncedSaves());
    // Ten seconds is only a bound against hanging. The loop ends as soon as the save is synced,
    // and events are processed while it waits.
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    while (ctx->hasUnsyncedSaves() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(ctx->hasUnsyncedSaves()) << "the ceiling syncs while the hold lasts";
}
