#pragma once

#include <QObject>

#include <memory>

namespace Velmora::Support {

// Owner deleter for Qt objects whose signals may resume the coroutine that owns them: the object
// must not be deleted inside its own signal, so deletion goes through the event loop.
struct DeleteLater
{
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

template<class T>
using LaterPtr = std::unique_ptr<T, DeleteLater>;

} // namespace Velmora::Support
