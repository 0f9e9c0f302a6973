#pragma once

#include "Model/ModelObject.h"

#include <QList>
#include <functional>

namespace Velmora::Model {

// Watches every save of every model context, for crash tests that compare what was committed with
// what a killed program left on disk: `begin` runs before the transaction with the ids it inserts
// and removes, `end` after it with its outcome. Off (empty) unless a test hook installs it.
struct SaveObserver
{
    std::function<void(const QList<PersistentId> &inserted, const QList<PersistentId> &removed)> begin;
    std::function<void(bool committed)> end;

    static void install(SaveObserver observer);
    static const SaveObserver &current();
};

} // namespace Velmora::Model
