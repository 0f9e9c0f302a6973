#pragma once

#include "Model/ModelObject.h"

#include <QList>

#include <algorithm>
#include <cstdint>

namespace Velmora::Model {

// Relationship lists are kept in insertion order, which is id order; objects not inserted yet go last.
template<typename T>
bool idOrder(const T *a, const T *b)
{
    const PersistentId left = a->persistentId() > 0 ? a->persistentId() : INT64_MAX;
    const PersistentId right = b->persistentId() > 0 ? b->persistentId() : INT64_MAX;
    return left < right;
}

// Puts the object straight into its place: sorting the whole list on every attach made bulk additions
// quadratic.
template<typename T>
void insertInIdOrder(QList<T *> &list, T *object)
{
    list.insert(std::upper_bound(list.begin(), list.end(), object, idOrder<T>), object);
}

// Restores id order after an object of the list got its id; usually there is nothing to do.
template<typename T>
void restoreIdOrder(QList<T *> &list)
{
    if (!std::is_sorted(list.begin(), list.end(), idOrder<T>))
        std::stable_sort(list.begin(), list.end(), idOrder<T>);
}

} // namespace Velmora::Model
