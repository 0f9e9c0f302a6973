/*
 * Remembers the presence last asked for in a dynamic property on the widget, so repeating a
 * request starts no second transition.
 */
#include "Views/Chrome/PresenceTransition.h"

#include <QVariant>
#include <QWidget>

namespace Velmora::Views {
namespace {

const char *const presentProperty = "velmoraPresent";

} // namespace

bool isPresent(const QWidget *widget)
{
    const QVariant asked = widget->property(presentProperty);
    // Before the first request the property is invalid, and the widget's own hidden flag answers.
    return asked.isValid() ? asked.toBool() : !widget->isHidden();
}

void setPresent(QWidget *widget, bool present, Transition::Style style)
{
    if (!widget || isPresent(widget) == present)
        return;
    widget->setProperty(presentProperty, present);
    if (present)
        Transition::insert(widget, style);
    else
        Transition::remove(widget, style);
}

} // namespace Velmora::Views
