#include "Model/ModelContext.h"

#include "Model/AppRatingSnapshot.h"
#include "Model/IdOrder.h"
#include "Model/Keyword.h"
#include "Model/ModelStorage.h"
#include "Model/RankSnapshot.h"
#include "Model/SaveObserver.h"
#include "Model/TrackedApp.h"

#include <QLoggingCategory>
#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcModelContext, "velmora.model.context")

namespace Velmora::Model {

namespace {

bool byId(const ModelObject *a, const ModelObject *b)
{
    return a->persistentId() < b->persistentId();
}

template<class T>
void removeObject(QList<T *> &list, const ModelObject *object)
{
    list.removeIf([object](const T *item) { return static_cast<const ModelObject *>(item) == object; });
}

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

const SaveObserver &SaveObserver::current()
{
    return installedSaveObserver();
}

ModelContext::ModelContext(sqlite3 *db, QObject *parent)
    : QObject(parent)
    , m_storage(std::make_unique<ModelStorage>(db))
{
}

ModelContext::~ModelContext()
{
    // The objects are QObject children and go with the context; cut their links
    // first so that no destructor reaches into an object already gone.
    const QList<QObject *> owned = children();
    for (QObject *child : owned) {
        if (auto *object = qobject_cast<ModelObject *>(child))
            object->m_context = nullptr;
        if (auto *app = qobject_cast<TrackedApp *>(child)) {
            for (Keyword *keyword : std::as_const(app->m_keywords))
                keyword->m_app = nullptr;
            app->m_keywords.clear();
        } else if (auto *keyword = qobject_cast<Keyword *>(child)) {
            for (RankSnapshot *snapshot : std::as_const(keyword->m_snapshots))
                snapshot->m_keyword = nullptr;
            keyword->m_snapshots.clear();
            if (keyword->m_app) {
                keyword->m_app->m_keywords.removeAll(keyword);
                keyword->m_app = nullptr;
            }
        } else if (auto *snapshot = qobject_cast<RankSnapshot *>(child)) {
            if (snapshot->m_keyword) {
                snapshot->m_keyword->m_snapshots.removeAll(snapshot);
                snapshot->m_keyword = nullptr;
            }
        }
    }
}

bool ModelContext::load()
{
    ModelStorage::Contents contents;
    if (!m_storage->load(&contents, &m_lastError))
        return false;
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
        keyword->m_storedWeeklyChange = row.weeklyChange;
        m_keywords.append(keyword);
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
    keyword->m_historyLoaded = true;
    if (!keyword->m_stored)
        return;
    QList<ModelStorage::SnapshotRow> rows;
    QString error;
    if (!m_storage->loadSnapshots(keyword->persistentId(), &rows, &error)) {
        // Asked again on the next read; meanwhile the keyword shows the points it holds.
        keyword->m_historyLoaded = false;
        qCWarning(lcModelContext).noquote() << error;
        return;
    }
    // A row whose object is already live, or deleted and not saved yet, is that object.
    QSet<PersistentId> deleted;
    for (const ModelObject *gone : std::as_const(m_deleted))
        deleted.insert(gone->m_id);
    keyword->m_snapshots.reserve(keyword->m_snapshots.size() + rows.size());
    for (const auto &row : std::as_const(rows)) {
        if (m_objects.contains(row.id) || deleted.contains(row.id))
            continue;
        auto *snapshot = new RankSnapshot(row.data, this);
        adopt(snapshot, row.id, ModelObject::State::clean);
        snapshot->m_keyword = keyword;
        keyword->m_snapshots.append(snapshot);
    }
    restoreIdOrder(keyword->m_snapshots);
    keyword->m_weeklyChange.reset();
}

void ModelContext::noteHistoryChanged(Keyword *keyword)
{
    m_historyChanged.insert(keyword->persistentId());
}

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
        if (keyword->app())
            keyword->app()->sortKeywords();
    } else if (auto *snapshot = qobject_cast<RankSnapshot *>(object)) {
        if (snapshot->keyword())
            snapshot->keyword()->sortSnapshots();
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
        const QList<Keyword *> keywords = app->keywords();
        for (Keyword *keyword : keywords)
            deleteObject(keyword);
    } else if (auto *keyword = qobject_cast<Keyword *>(object)) {
        const QList<RankSnapshot *> snapshots = keyword->snapshots();
        for (RankSnapshot *snapshot : snapshots)
            deleteObject(snapshot);
    }
    markDeleted(object);
}

void ModelContext::markDeleted(ModelObject *object)
{
    if (auto *keyword = qobject_cast<Keyword *>(object)) {
        if (TrackedApp *app = keyword->m_app) {
            keyword->m_app = nullptr;
            app->detachKeyword(keyword);
        }
    } else if (auto *snapshot = qobject_cast<RankSnapshot *>(object)) {
        if (Keyword *keyword = snapshot->m_keyword) {
            snapshot->m_keyword = nullptr;
            keyword->detachSnapshot(snapshot);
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

void ModelContext::objectDidChange(ModelObject *object)
{
    m_pending.insert(object);
}

ModelContext::ChangeBatch::ChangeBatch(ModelContext &context) : m_context(context)
{
    ++m_context.m_changeBatches;
}

ModelContext::ChangeBatch::~ChangeBatch()
{
    if (--m_context.m_changeBatches == 0)
        m_context.releaseChanges();
}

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
}

bool ModelContext::hasChanges() const
{
    if (!m_pending.isEmpty())
        return true;
    return std::any_of(m_deleted.cbegin(), m_deleted.cend(), [](const ModelObject *o) { return o->m_stored; });
}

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
    QList<ModelObject *> updates;
    QList<ModelObject *> inserts;
    for (ModelObject *object : std::as_const(m_pending))
        (object->m_state == ModelObject::State::inserted ? inserts : updates).append(object);
    std::sort(updates.begin(), updates.end(), byId);
    std::sort(inserts.begin(), inserts.end(), byId);

    const SaveObserver &observer = SaveObserver::current();
    if (observer.begin) {
        QList<PersistentId> inserted;
        QList<PersistentId> removed;
        for (const ModelObject *object : std::as_const(inserts))
            inserted.append(object->persistentId());
        for (const ModelObject *object : std::as_const(m_deleted)) {
            if (object->m_stored)
                removed.append(object->persistentId());
        }
        observer.begin(inserted, removed);
    }
    // Changed rows first: a keyword moved away from an app deleted in the same
    // save must not be taken by that app's cascade. Deletions come before
    // insertions so that an app can be removed and added again in one save.
    QString error;
    bool ok = m_storage->begin(&error);
    for (ModelObject *object : std::as_const(updates)) {
        if (ok)
            ok = m_storage->write(object, false, &error);
    }
    for (ModelObject *object : std::as_const(m_deleted)) {
        if (ok && object->m_stored)
            ok = m_storage->remove(object, &error);
    }
    for (ModelObject *object : std::as_const(inserts)) {
        if (ok)
            ok = m_storage->write(object, true, &error);
    }
    for (PersistentId id : std::as_const(m_historyChanged)) {
        if (const Keyword *keyword = this->object<Keyword>(id); ok && keyword)
            ok = m_storage->storeWeeklyChange(id, keyword->weeklyChange(), &error);
    }
    if (ok)
        ok = m_storage->storeLastId(m_lastId, &error);
    if (ok)
        ok = m_storage->commit(&error);
    if (observer.end)
        observer.end(ok);
    if (!ok) {
        m_storage->rollback();
        m_lastError = error;
        qCWarning(lcModelContext).noquote() << error;
        emit saveFailed(error);
        return false;
    }

    m_lastError.clear();
    for (ModelObject *object : std::as_const(m_pending)) {
        object->m_state = ModelObject::State::clean;
        object->m_stored = true;
    }
    m_pending.clear();
    m_historyChanged.clear();
    const QList<ModelObject *> deleted = std::exchange(m_deleted, {});
    for (ModelObject *object : deleted) {
        object->m_stored = false;
        object->m_context = nullptr;
        object->deleteLater();
    }
    emit saved();
    return true;
}

QList<TrackedApp *> ModelContext::fetchAppsBySortIndex() const
{
    QList<TrackedApp *> apps = m_apps;
    std::stable_sort(apps.begin(), apps.end(),
                     [](const TrackedApp *a, const TrackedApp *b) { return a->sortIndex() < b->sortIndex(); });
    return apps;
}

QList<TrackedApp *> ModelContext::fetchAllApps() const
{
    return m_apps;
}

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
