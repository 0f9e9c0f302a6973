#pragma once

#include "Model/ModelObject.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <type_traits>
#include <utility>

class QTimer;

struct sqlite3;

namespace Velmora::Model {

class AppRatingSnapshot;
class Keyword;
class ModelStorage;
class RankSnapshot;
class TrackedApp;

// The main-thread view of the workspace database: one live object per stored
// row (an identity map), kept in memory, with pending changes written by save().
//
// - insert() takes ownership and gives the object its persistent id at once;
//   the row is written at the next save().
// - deleteObject() removes the object and, for an app or keyword, everything it
//   owns from the context at once (fetches and relationships no longer show
//   them); the rows go at the next save(). Deleted objects stay readable until
//   that save succeeds and are destroyed with deleteLater() afterwards: hold
//   model objects in QPointer or drop them on objectDeleted().
// - save() writes every inserted, changed and deleted object in one transaction.
//   On failure nothing is written, every object keeps its pending change, and
//   lastError() says why.
// Fetches read the in-memory objects, so they include unsaved changes.
// A keyword's history (its snapshots, plain values held by the keyword) is read from the database the
// first time it is asked for, and joins any unsaved points already added to it. Points draw their
// persistent ids from the same sequence as the objects; they are not objects of the context
// (object() does not find them, and they are not announced by objectInserted/objectDeleted).
class ModelContext final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModelContext)

public:
    // While one lives, the objects of the context hold back their changed() signal: each object
    // that changed announces it once when the outermost batch ends, so a view showing it redraws
    // once per measurement or edit rather than once per field. Field signals are not held back.
    class ChangeBatch final
    {
    public:
        explicit ChangeBatch(ModelContext &context);
        ~ChangeBatch();
        Q_DISABLE_COPY_MOVE(ChangeBatch)

    private:
        ModelContext &m_context;
    };

    // While one is held, each save still commits, so what it wrote survives the program being
    // killed, but does not wait for the disk to have it: the last hold to end has the disk take every
    // save of the held time at once, and a hold longer than syncCeiling does so at that interval. A
    // power cut or a crash of the whole system can lose the saves of that time; for runs of saves
    // in quick succession, such as a refresh batch's, one for each keyword.
    class SyncHold final
    {
    public:
        explicit SyncHold(ModelContext &context);
        ~SyncHold();
        SyncHold(SyncHold &&other) noexcept : m_context(std::exchange(other.m_context, nullptr)) {}
        SyncHold(const SyncHold &) = delete;
        SyncHold &operator=(const SyncHold &) = delete;
        SyncHold &operator=(SyncHold &&) = delete;

    private:
        QPointer<ModelContext> m_context;
    };
    [[nodiscard]] SyncHold holdSyncs() { return SyncHold(*this); }
    void setSyncCeiling(std::chrono::milliseconds ceiling);
    // Saves of a hold that the disk has not been made to take yet.
    bool hasUnsyncedSaves() const { return m_unsyncedSaves; }

    ~ModelContext() override;

    template<class T>
    T *insert(std::unique_ptr<T> object)
    {
        static_assert(std::is_base_of_v<ModelObject, T>);
        T *raw = object.release();
        insertObject(raw);
        return raw;
    }

    // Deleting an object of another context, or one already deleted, does nothing.
    void deleteObject(ModelObject *object);

    bool save();
    QString lastError() const { return m_lastError; }
    bool hasChanges() const;

    // The live object with this id, or none (also for deleted objects).
    ModelObject *object(PersistentId id) const { return m_objects.value(id); }
    template<class T>
    T *object(PersistentId id) const
    {
        return qobject_cast<T *>(object(id));
    }

    // All apps by ascending sortIndex; equal indexes keep insertion order.
    QList<TrackedApp *> fetchAppsBySortIndex() const;
    // All apps in insertion order.
    QList<TrackedApp *> fetchAllApps() const;
    // The first app (in insertion order) with this App Store id, or none.
    TrackedApp *fetchApp(qint64 trackId) const;
    int appCount() const { return int(m_apps.size()); }
    // All keywords of every app, in insertion order.
    QList<Keyword *> fetchAllKeywords() const;
    // The rating snapshots of one app, storefront and scoring model, oldest
    // first; equal dates keep insertion order. The code is compared exactly.
    QList<AppRatingSnapshot *> fetchRatingSnapshots(qint64 appId, const QString &countryCode,
                                                    int modelVersion) const;

signals:
    void objectInserted(Velmora::Model::ModelObject *object);
    // Emitted once per deleted object, children (keywords, snapshots) before
    // their owner; the object is still readable in the handler.
    void objectDeleted(Velmora::Model::ModelObject *object);
    void saved();
    void saveFailed(const QString &error);

private:
    friend class Keyword;
    friend class ModelContainer;
    friend class ModelObject;

    ModelContext(sqlite3 *db, QObject *parent);
    // Reads every stored app, keyword and rating; false with lastError() set on failure.
    bool load();
    // Reads the stored snapshots of a keyword loaded from the workspace.
    void loadHistory(Keyword *keyword);
    // A new point of the keyword's history: its id, and it is written at the next save.
    PersistentId addPoint(Keyword *keyword);
    // The fields of a point changed; it is written at the next save.
    void changePoint(Keyword *keyword, PersistentId id);
    // A point left its keyword's history; a stored one's row goes at the next save.
    void removePoint(PersistentId id);
    // Gives the keyword's points that have no id yet theirs (the keyword just joined the context).
    void adoptPoints(Keyword *keyword);
    // The keyword's stored weekly change is to be written at the next save.
    void noteHistoryChanged(Keyword *keyword);
    void insertObject(ModelObject *object);
    void adopt(ModelObject *object, PersistentId id, ModelObject::State state);
    void markDeleted(ModelObject *object);
    void objectDidChange(ModelObject *object);
    // True when a change batch is open: the object's changed() then waits for its end.
    bool holdChange(ModelObject *object);
    void releaseChanges();
    void forgetObject(ModelObject *object);
    // Has the disk take the saves of a hold; a failure is logged, and tried again at the next.
    void syncSaves();

    std::unique_ptr<ModelStorage> m_storage;
    QHash<PersistentId, ModelObject *> m_objects;
    // Insertion (= id) order lists of the live objects of each type.
    QList<TrackedApp *> m_apps;
    QList<Keyword *> m_keywords;
    QList<AppRatingSnapshot *> m_ratings;
    QSet<ModelObject *> m_pending; // inserted or dirty
    QList<ModelObject *> m_deleted; // deleted, rows not yet removed
    QSet<PersistentId> m_historyChanged; // keywords whose stored weekly change is out of date
    // History points added or changed since the last save, with their keyword; `stored` when a row
    // of the point exists (it is then updated rather than inserted).
    struct PendingPoint
    {
        Keyword *keyword = nullptr;
        bool stored = false;
    };
    QHash<PersistentId, PendingPoint> m_pendingPoints;
    QSet<PersistentId> m_removedPoints; // stored points whose rows go at the next save
    PersistentId m_lastId = 0;
    int m_changeBatches = 0;
    QList<QPointer<ModelObject>> m_heldChanges; // in the order they first changed
    QString m_lastError;
    int m_syncHolds = 0;
    bool m_unsyncedSaves = false;
    QTimer *m_syncCeiling = nullptr;
};

} // namespace Velmora::Model
