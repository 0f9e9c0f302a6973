/*
 * Gives each business model its fixed English name, which the mix bar lowercases for its legend; a
 * value outside the enum gives a null string.
 */
#include "Views/Kit/MonetizationFigures.h"

namespace Velmora::Views {

QString businessModelRawValue(BusinessModel model)
{
    switch (model) {
    case BusinessModel::subscription: return QStringLiteral("Subscription");
    case BusinessModel::freemium: return QStringLiteral("One-time IAP");
    case BusinessModel::paid: return QStringLiteral("Paid upfront");
    case BusinessModel::free: return QStringLiteral("Free");
    }
    return {};
}

} // namespace Velmora::Views
