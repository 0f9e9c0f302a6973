#pragma once

#include <QObject>
#include <QtGlobal>

namespace Velmora::Model {

class ModelContext;

// Persistent identifier of a stored model. All four model types draw from one
// sequence, so an id names exactly one object; it is never reused, and 0 means
// "not inserted into a context yet".
using PersistentId = qint64;

// Common base of the persistent models: identity, lifecycle state and the
// generic change signal. Models live on the main thread and are owned by
// their ModelContext once inserted.
class ModelObject : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModelObject)

public:
    enum class State {
        transient, // not in a context
        inserted,  // in a context, not saved yet
        clean,     // saved, unchanged since
        dirty,     // saved, changed since
        deleted,   // deleted from its context; the row goes at the next save
    };

    ~ModelObject() override;

    PersistentId persistentId() const { return m_id; }
    ModelContext *modelContext() const { return m_context; }
    State state() const { return m_state; }
    bool isDeleted() const { return m_state == State::deleted; }
    // True while the object holds changes the next save must write.
    bool hasChanges() const;

signals:
    // Emitted after any stored field or relationship of this object changed,
    // following the field's own signal.
    void changed();

protected:
    explicit ModelObject(QObject *parent = nullptr);

    template<class T>
    static bool assign(T &slot, const T &value)
    {
        if (slot == value)
            return false;
        slot = value;
        return true;
    }

    // Marks the object for the next save and emits changed().
    void didChange();

private:
    friend class ModelContext;

    PersistentId m_id = 0;
    ModelContext *m_context = nullptr;
    State m_state = State::transient;
    bool m_stored = false; // a row exists in the database
};

} // namespace Velmora::Model
