/*
 * Follows an object's save state and passes its changes to its context, which may hold back the
 * signal.
 */
#include "Model/ModelObject.h"

#include "Model/ModelContext.h"

namespace Velmora::Model {

ModelObject::ModelObject(QObject *parent)
    : QObject(parent)
{
}

ModelObject::~ModelObject()
{
    if (m_context)
        m_context->forgetObject(this);
}

bool ModelObject::hasChanges() const
{
    switch (m_state) {
    case State::inserted:
    case State::dirty:
        return true;
    case State::deleted:
        // An object deleted before its first save has no row to remove.
        return m_stored;
    case State::transient:
    case State::clean:
        return false;
    }
    return false;
}

void ModelObject::didChange()
{
    // An inserted object stays inserted, since its whole row is still to be written.
    if (m_context && m_state == State::clean) {
        m_state = State::dirty;
        m_context->objectDidChange(this);
    }
    if (m_context && m_context->holdChange(this))
        return;
    emit changed();
}

} // namespace Velmora::Model
