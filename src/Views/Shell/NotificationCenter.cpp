/*
 * Relays each posted name through one lazily created instance, synchronously to directly connected
 * slots.
 */
#include "Views/Shell/NotificationCenter.h"

namespace Velmora::Views {

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::post(const QString &name)
{
    emit posted(name);
}

} // namespace Velmora::Views
