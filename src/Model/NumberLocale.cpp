/*
 * Builds one shared US English locale, once, on first call.
 */
#include "Model/NumberLocale.h"

namespace Velmora::Model {

const QLocale &numberLocale()
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english;
}

} // namespace Velmora::Model
