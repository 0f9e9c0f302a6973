/*
 * Keeps the stored apps, keywords and ratings as live objects and turns edits to them into
 * database transactions. load() builds the objects from the rows; after that, edits only gather in
 * sets of pending, deleted and removed entries, which save() writes and then clears once the
 * commit has succeeded. Objects and history points draw their ids from one counter, so an id never
 * depends on a database insert. Change batches and sync holds are counted, and their effect ends
 * with the last one. Signals go out after the lists have been brought up to date, so a handler
 * sees the new state.
 */
#include "Model/ModelContext.h"

#include "Model/AppRatingSnapshot.h"
#include "Model/Keyword.h"
#include "Model/ModelStorage.h"
#include "Model/SaveObserver.h"
#include "Model/TrackedApp.h"

#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcModelContext, "velmora.model.context")

namespace Velmora::Model {

namespace {

bool byId(const ModelObject *a, const ModelObject *b)
{
    return a->persistentId() < b->persistentId();
}

// Compares addresses only, so forgetObject can call it on a list of any type without casting the
// object; where the object is absent nothing happens.
template<class T>
void removeObject(QList<T *> &list, const ModelObject *object)
{
    list.removeIf([object](const T *item) { return static_cast<const ModelObject *>(item) == object; });
}

// One observer for the whole process, built at first use, so install() does not depend on the
// order in which static objects are set up.
SaveObserver &installedSaveObserver()
{
    static SaveObserver observer;
    return observer;
}

} // namespace

void SaveObserver::install(SaveObserver observer)
{
    installedSaveObserver() = std::move(observer);
}

// Hands out a reference to the shared observer, not a copy: an install() in the middle of a save
// changes what that save calls at its end.
const SaveObserver &SaveObserver::current()
{
    return installedSaveObserver();
}

// The database handle is borrowed, not owned: ModelContainer destroys the context first and closes
// the handle afterwards.
ModelContext::ModelContext(sqlite3 *db, QObject *parent)
    : QObject(parent)
    , m_storage(std::make_unique<ModelStorage>(db))
    , m_syncCeiling(new QTimer(this))
{
    // Single shot, because save() starts it again when there is something new to sync.
    m_syncCeiling->setSingleShot(true);
    m_syncCeiling->setInterval(std::chrono::seconds(30));
    connect(m_syncCeiling, &QTimer::timeout, this, &ModelContext::syncSaves);
}

ModelContext::~ModelContext()
{
    // Must run while m_storage still exists. Only commits already made are synced here; pending
    // changes are not saved and go with the context.
    syncSaves();
    // The objects are QObject children and go with the context; cut their links
    // first so that no destructor reaches into an object already gone.
    const QList<QObject *> owned = children();
    // QObject's destructor deletes the children after this class's own members are gone, so an
    // object that still pointed at the context would reach into destroyed lists.
    for (QObject *child : owned) {
        if (auto *object = qobject_cast<ModelObject *>(child))
            object->m_context = nullptr;
        // Either side of a link may come first among the children, so both are handled: an app
        // releases its keywords, and a keyword takes itself off its app's list.
        if (auto *app = qobject_cast<TrackedApp *>(child)) {
            for (Keyword *keyword : std::as_const(app->m_keywords))
                keyword->m_app = nullptr;
            app->m_keywords.clear();
        } else if (auto *keyword = qobject_cast<Keyword *>(child)) {
            if (keyword->m_app) {
                keyword->m_app->m_keywords.removeAll(keyword);
                keyword->m_app = nullptr;
            }
        }
    }
}

// Expects a context that holds nothing yet. Apps are built before keywords, because a keyword
// finds its owner by looking up the app's id among the objects already adopted.
bool ModelContext::load()
{
    ModelStorage::Contents contents;
    if (!m_storage->load(&contents, &m_lastError))
        return false;
    // Numbering goes on from here: with 41 loaded, the next object or history point gets 42.
    m_lastId = contents.lastId;
    m_objects.reserve(contents.apps.size() + contents.keywords.size() + contents.ratings.size());
    m_keywords.reserve(contents.keywords.size());
    for (const auto &row : std::as_const(contents.apps)) {
        auto *app = new TrackedApp(row.data, this);
        adopt(app, row.id, ModelObject::State::clean);
        m_apps.append(app);
    }
    for (const auto &row : std::as_const(contents.keywords)) {
        auto *keyword = new Keyword(row.data, this);
        adopt(keyword, row.id, ModelObject::State::clean);
        keyword->m_historyLoaded = false;
        // The weekly change comes with the row, as the points of the history are not read here.
        keyword->m_storedWeeklyChange = row.weeklyChange;
        m_keywords.append(keyword);
        // A row whose appId matches no loaded app gives a keyword without an owner; it is still
        // listed in m_keywords.
        if (auto *app = object<TrackedApp>(row.appId)) {
            keyword->m_app = app;
            app->m_keywords.append(keyword); // rows come in id order
        }
    }
    for (const auto &row : std::as_const(contents.ratings)) {
        auto *rating = new AppRatingSnapshot(row.data, this);
        adopt(rating, row.id, ModelObject::State::clean);
        m_ratings.append(rating);
    }
    return true;
}

void ModelContext::loadHistory(Keyword *keyword)
{
    // Set before the early return too: a keyword without a stored row has no history to read and
    // need not ask again.
    keyword->m_historyLoaded = true;
    if (!keyword->m_stored)
        return;
    QList<RankSnapshot> stored;
    QString error;
    if (!m_storage->loadSnapshots(keyword->persistentId(), &stored, &error)) {
        // Asked again on the next read; meanwhile the keyword shows the points it holds.
        keyword->m_historyLoaded = false;
        qCWarning(lcModelContext).noquote() << error;
        return;
    }
    QList<RankSnapshot> &points = keyword->m_snapshots;
    // m_removedPoints covers the whole context, so a removal from another keyword also leads to
    // the merge below, which then gives the same result, only more slowly.
    if (points.isEmpty() && m_removedPoints.isEmpty()) {
        points = std::move(stored);
    } else {
        // A stored point already held (added while an earlier read failed) or taken out since keeps
        // its state.
        const auto held = [&](const RankSnapshot &point) {
            return m_removedPoints.contains(point.persistentId()) || keyword->snapshotIndex(point.persistentId()) >= 0;
        };
        // The copy in memory wins. If the keyword holds point 57 and the database returns 40 and
        // 57, the stored 57 is dropped and the list becomes 40, 57 with the held fields.
        stored.removeIf(held);
        stored.append(points);
        // A point without an id counts as the largest and goes last; the stable sort keeps several
        // such points in the order they were added.
        std::stable_sort(stored.begin(), stored.end(), [](const RankSnapshot &a, const RankSnapshot &b) {
            const PersistentId left = a.persistentId() > 0 ? a.persistentId() : INT64_MAX;
            const PersistentId right = b.persistentId() > 0 ? b.persistentId() : INT64_MAX;
            return left < right;
        });
        points = std::move(stored);
    }
    // Any value worked out before the stored points joined is out of date.
    keyword->m_weeklyChange.reset();
}

// Takes the next id from the counter shared with the objects and marks the point as having no row
// yet, so save() inserts it.
PersistentId ModelContext::addPoint(Keyword *keyword)
{
    const PersistentId id = ++m_lastId;
    m_pendingPoints.insert(id, PendingPoint{keyword, false});
    return id;
}

// A point already pending keeps its entry: one not yet written stays an insertion, and save()
// reads its fields only then, so the latest values are written once.
void ModelContext::changePoint(Keyword *keyword, PersistentId id)
{
    // A point not pending was read from the workspace or saved: its row exists.
    if (!m_pendingPoints.contains(id))
        m_pendingPoints.insert(id, PendingPoint{keyword, true});
}

void ModelContext::removePoint(PersistentId id)
{
    const auto pending = m_pendingPoints.constFind(id);
    // Read before the entry is removed below, which would invalidate the iterator. A point added
    // and removed between two saves leaves no trace; one with a row, changed or not, is noted for
    // removal.
    const bool stored = pending == m_pendingPoints.cend() || pending->stored;
    m_pendingPoints.remove(id);
    if (stored)
        m_removedPoints.insert(id);
}

void ModelContext::adoptPoints(Keyword *keyword)
{
    for (RankSnapshot &point : keyword->m_snapshots) {
        if (point.m_id == 0)
            point.m_id = addPoint(keyword);
    }
}

// Kept by id rather than by pointer, so that save() simply finds no keyword if it has been deleted
// since.
void ModelContext::noteHistoryChanged(Keyword *keyword)
{
    m_historyChanged.insert(keyword->persistentId());
}

// Shared by load() and insertObject(). Only an inserted object starts without a row, which later
// decides whether its deletion has to touch the database. The caller adds the object to the list
// of its type.
void ModelContext::adopt(ModelObject *object, PersistentId id, ModelObject::State state)
{
    object->m_id = id;
    object->m_context = this;
    object->m_state = state;
    object->m_stored = state != ModelObject::State::inserted;
    m_objects.insert(id, object);
}

void ModelContext::insertObject(ModelObject *object)
{
    if (!object)
        return;
    // Inserting an object this context already holds is harmless and silent; the other cases are
    // logged and ignored.
    if (object->m_context) {
        if (object->m_context != this || object->isDeleted())
            qCWarning(lcModelContext) << "ignored the insertion of an object of another context or a deleted one";
        return;
    }
    object->setParent(this);
    adopt(object, ++m_lastId, ModelObject::State::inserted);
    m_pending.insert(object);
    if (auto *app = qobject_cast<TrackedApp *>(object)) {
        m_apps.append(app);
    } else if (auto *keyword = qobject_cast<Keyword *>(object)) {
        m_keywords.append(keyword);
        // The points are numbered after their keyword: if it got 11, three new points get 12, 13
        // and 14.
        adoptPoints(keyword);
        // The keyword may have been linked to its app before it had an id, so the app orders its
        // list again now.
        if (keyword->app())
            keyword->app()->sortKeywords();
    } else if (auto *rating = qobject_cast<AppRatingSnapshot *>(object)) {
        m_ratings.append(rating);
    }
    emit objectInserted(object);
}

void ModelContext::deleteObject(ModelObject *object)
{
    if (!object || object->m_context != this || object->isDeleted())
        return;
    // Owned objects go first, so that no live object ever points at a deleted owner.
    if (auto *app = qobject_cast<TrackedApp *>(object)) {
        // A list of its own, because deleting a keyword takes it off the app's list during the
        // loop.
        const QList<Keyword *> keywords = app->keywords();
        for (Keyword *keyword : keywords)
            deleteObject(keyword);
    } else if (auto *keyword = qobject_cast<Keyword *>(object)) {
        // The history goes too, read first if it was not: every stored row is removed by its id.
        const QList<RankSnapshot> points = keyword->snapshots();
        for (const RankSnapshot &point : points)
            removePoint(point.persistentId());
    }
    markDeleted(object);
}

// Takes the object out of the lookups and lists but leaves m_context and m_stored alone: save()
// needs m_stored to tell whether a row must go. Dropping it from m_pending means a last edit is
// not written for a row about to be removed.
void ModelContext::markDeleted(ModelObject *object)
{
    if (auto *keyword = qobject_cast<Keyword *>(object)) {
        if (TrackedApp *app = keyword->m_app) {
            keyword->m_app = nullptr;
            app->detachKeyword(keyword);
        }
    }
    m_objects.remove(object->m_id);
    m_pending.remove(object);
    if (qobject_cast<TrackedApp *>(object))
        removeObject(m_apps, object);
    else if (qobject_cast<Keyword *>(object))
        removeObject(m_keywords, object);
    else if (qobject_cast<AppRatingSnapshot *>(object))
        removeObject(m_ratings, object);
    object->m_state = ModelObject::State::deleted;
    m_deleted.append(object);
    emit objectDeleted(object);
}

// A set, so many edits between two saves cost one write. Whether that is an insert or an update is
// read from the object's state in save().
void ModelContext::objectDidChange(ModelObject *object)
{
    m_pending.insert(object);
}

// Holds may overlap; only the first switches the storage over, and the last to end switches it
// back.
ModelContext::SyncHold::SyncHold(ModelContext &context) : m_context(&context)
{
    if (++context.m_syncHolds == 1)
        context.m_storage->setSyncEachCommit(false);
}

ModelContext::SyncHold::~SyncHold()
{
    // The pointer is null after a move or when the context is gone; such a hold must not lower the
    // count.
    if (!m_context || --m_context->m_syncHolds > 0)
        return;
    m_context->m_storage->setSyncEachCommit(true);
    m_context->syncSaves();
}

void ModelContext::setSyncCeiling(std::chrono::milliseconds ceiling)
{
    m_syncCeiling->setInterval(ceiling);
}

// Called by the timer, by the last hold to end and by the destructor. If the sync fails, the flag
// stays set, so a later call tries again.
void ModelContext::syncSaves()
{
    m_syncCeiling->stop();
    if (!m_unsyncedSaves)
        return;
    QString error;
    if (m_storage->syncLog(&error))
        m_unsyncedSaves = false;
    else
        qCWarning(lcModelContext).noquote() << error;
}

ModelContext::ChangeBatch::ChangeBatch(ModelContext &context) : m_context(context)
{
    ++m_context.m_changeBatches;
}

// Inner batches only lower the count. The batch keeps a plain reference, so the context must
// outlive it.
ModelContext::ChangeBatch::~ChangeBatch()
{
    if (--m_context.m_changeBatches == 0)
        m_context.releaseChanges();
}

// False tells the caller to announce the change itself. An object is listed once, at the place of
// its first change, however many fields follow.
bool ModelContext::holdChange(ModelObject *object)
{
    if (m_changeBatches == 0)
        return false;
    const bool held = std::any_of(m_heldChanges.cbegin(), m_heldChanges.cend(),
                                  [object](const QPointer<ModelObject> &entry) { return entry.data() == object; });
    if (!held)
        m_heldChanges.append(object);
    return true;
}

void ModelContext::releaseChanges()
{
    // A handler may change objects again: those announce at once, outside any batch.
    const QList<QPointer<ModelObject>> held = std::exchange(m_heldChanges, {});
    // A handler may destroy an object further down the list; its QPointer is then null and it is
    // skipped.
    for (const QPointer<ModelObject> &object : held) {
        if (object)
            emit object->changed();
    }
}

void ModelContext::forgetObject(ModelObject *object)
{
    // Reached when a model object is destroyed while still in the context.
    m_objects.remove(object->m_id);
    m_pending.remove(object);
    m_deleted.removeAll(object);
    removeObject(m_apps, object);
    removeObject(m_keywords, object);
    removeObject(m_ratings, object);
    // The points of a keyword gone without a deletion are not written either.
    m_pendingPoints.removeIf([object](const auto &entry) { return entry.value().keyword == object; });
}

// An object inserted and deleted between two saves sits in m_deleted without a row, so it does not
// count as a change.
bool ModelContext::hasChanges() const
{
    if (!m_pending.isEmpty() || !m_pendingPoints.isEmpty() || !m_removedPoints.isEmpty())
        return true;
    return std::any_of(m_deleted.cbegin(), m_deleted.cend(), [](const ModelObject *o) { return o->m_stored; });
}

// Collects the work in id order, writes it in one transaction and clears the pending sets only
// after the commit. With nothing to write it returns true without calling the observer or emitting
// saved().
bool ModelContext::save()
{
    if (!hasChanges()) {
        m_lastError.clear();
        // Only never-stored objects can be left here: nothing to remove.
        for (ModelObject *object : std::exchange(m_deleted, {})) {
            object->m_context = nullptr;
            object->deleteLater();
        }
        return true;
    }
    // The pending sets have no fixed order; sorting by id makes the order of writes repeatable,
    // oldest first.
    QList<ModelObject *> updates;
    QList<ModelObject *> inserts;
    for (ModelObject *object : std::as_const(m_pending))
        (object->m_state == ModelObject::State::inserted ? inserts : updates).append(object);
    std::sort(updates.begin(), updates.end(), byId);
    std::sort(inserts.begin(), inserts.end(), byId);
    QList<PersistentId> pointUpdates;
    QList<PersistentId> pointInserts;
    for (auto entry = m_pendingPoints.cbegin(); entry != m_pendingPoints.cend(); ++entry)
        (entry->stored ? pointUpdates : pointInserts).append(entry.key());
    std::sort(pointUpdates.begin(), pointUpdates.end());
    std::sort(pointInserts.begin(), pointInserts.end());
    QList<PersistentId> pointRemovals(m_removedPoints.cbegin(), m_removedPoints.cend());
    std::sort(pointRemovals.begin(), pointRemovals.end());

    const SaveObserver &observer = SaveObserver::current();
    // The observer hears of history points along with objects, but not of updates: a new keyword
    // 11 with a new point 12 is reported as inserted 11, 12.
    if (observer.begin) {
        QList<PersistentId> inserted;
        QList<PersistentId> removed;
        for (const ModelObject *object : std::as_const(inserts))
            inserted.append(object->persistentId());
        inserted.append(pointInserts);
        for (const ModelObject *object : std::as_const(m_deleted)) {
            if (object->m_stored)
                removed.append(object->persistentId());
        }
        removed.append(pointRemovals);
        observer.begin(inserted, removed);
    }
    // Changed rows first: a keyword moved away from an app deleted in the same
    // save must not be taken by that app's cascade. Deletions come before
    // insertions so that an app can be removed and added again in one save.
    // Only a row inserted in this save can be linked to before it is written (a changed keyword
    // moved to a new app); otherwise every row a link names is already stored.
    QString error;
    bool ok = m_storage->begin(!inserts.isEmpty(), &error);
    // Looks the point up in its keyword at this moment, so the current fields are written. A
    // deleted keyword is passed as 0, not by the id of a row that goes in this save.
    const auto writePoint = [this, &error](PersistentId id, bool insert) {
        const Keyword *keyword = m_pendingPoints.value(id).keyword;
        const qsizetype index = keyword ? keyword->snapshotIndex(id) : -1;
        if (index < 0)
            return true; // nothing holds it any more
        return m_storage->writeSnapshot(keyword->m_snapshots.at(index), keyword->isDeleted() ? 0 : keyword->persistentId(),
                                        insert, &error);
    };
    // From here on the first failure turns ok false; the remaining steps are skipped and error
    // keeps the reason.
    for (ModelObject *object : std::as_const(updates)) {
        if (ok)
            ok = m_storage->write(object, false, &error);
    }
    for (PersistentId id : std::as_const(pointUpdates)) {
        if (ok)
            ok = writePoint(id, false);
    }
    for (PersistentId id : std::as_const(pointRemovals)) {
        if (ok)
            ok = m_storage->removeSnapshot(id, &error);
    }
    for (ModelObject *object : std::as_const(m_deleted)) {
        if (ok && object->m_stored)
            ok = m_storage->remove(object, &error);
    }
    for (ModelObject *object : std::as_const(inserts)) {
        if (ok)
            ok = m_storage->write(object, true, &error);
    }
    // After the objects, so that the row of a keyword inserted in this save exists before its
    // points name it.
    for (PersistentId id : std::as_const(pointInserts)) {
        if (ok)
            ok = writePoint(id, true);
    }
    // Comes after the insertions, so a new keyword already has the row that takes the value.
    // Keywords deleted since are no longer found and are skipped.
    for (PersistentId id : std::as_const(m_historyChanged)) {
        if (const Keyword *keyword = this->object<Keyword>(id); ok && keyword)
            ok = m_storage->storeWeeklyChange(id, keyword->weeklyChange(), &error);
    }
    // Part of the same transaction, so the counter and the rows using its ids are committed or
    // rolled back together.
    if (ok)
        ok = m_storage->storeLastId(m_lastId, &error);
    if (ok)
        ok = m_storage->commit(&error);
    if (observer.end)
        observer.end(ok);
    // The pending sets are still untouched here, so the next save() tries the same work again.
    if (!ok) {
        m_storage->rollback();
        m_lastError = error;
        qCWarning(lcModelContext).noquote() << error;
        emit saveFailed(error);
        return false;
    }

    m_lastError.clear();
    // The timer is started only when idle, so it runs from the first unsynced save: with a ceiling
    // of 30 seconds, saves at 0, 10 and 20 seconds are synced at 30, not at 50.
    if (m_syncHolds > 0) {
        m_unsyncedSaves = true;
        if (!m_syncCeiling->isActive())
            m_syncCeiling->start();
    }
    for (ModelObject *object : std::as_const(m_pending)) {
        object->m_state = ModelObject::State::clean;
        object->m_stored = true;
    }
    m_pending.clear();
    m_pendingPoints.clear();
    m_removedPoints.clear();
    m_historyChanged.clear();
    // Cut loose from the context first, so that their later destruction does not reach back into
    // it. deleteLater() leaves them valid until control returns to the event loop.
    const QList<ModelObject *> deleted = std::exchange(m_deleted, {});
    for (ModelObject *object : deleted) {
        object->m_stored = false;
        object->m_context = nullptr;
        object->deleteLater();
    }
    emit saved();
    return true;
}

// Sorts a copy; m_apps itself has to stay in insertion order for fetchAllApps() and fetchApp().
QList<TrackedApp *> ModelContext::fetchAppsBySortIndex() const
{
    QList<TrackedApp *> apps = m_apps;
    std::stable_sort(apps.begin(), apps.end(),
                     [](const TrackedApp *a, const TrackedApp *b) { return a->sortIndex() < b->sortIndex(); });
    return apps;
}

// The caller gets a list of its own and may delete apps while walking it.
QList<TrackedApp *> ModelContext::fetchAllApps() const
{
    return m_apps;
}

// Goes through the list, because m_objects is keyed by persistent id and not by trackId.
TrackedApp *ModelContext::fetchApp(qint64 trackId) const
{
    for (TrackedApp *app : m_apps) {
        if (app->trackId() == trackId)
            return app;
    }
    return nullptr;
}

QList<Keyword *> ModelContext::fetchAllKeywords() const
{
    return m_keywords;
}

// Filters the ratings in memory and then sorts by date, since they may have been inserted in
// another order than their dates.
QList<AppRatingSnapshot *> ModelContext::fetchRatingSnapshots(qint64 appId, const QString &countryCode,
                                                              int modelVersion) const
{
    QList<AppRatingSnapshot *> found;
    for (AppRatingSnapshot *rating : m_ratings) {
        if (rating->appId() == appId && rating->countryCode() == countryCode && rating->modelVersion() == modelVersion)
            found.append(rating);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const AppRatingSnapshot *a, const AppRatingSnapshot *b) { return a->date() < b->date(); });
    return found;
}

} // namespace Velmora::Model
