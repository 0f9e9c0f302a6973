/*
 * Reads an app's pooled facts from JSON, all or nothing. A value beyond its limit returns none at
 * once, and a decode error thrown by the JSON readers is caught here and ends the same way, so
 * callers see no exception of that type and no half-read record.
 */
#include "Services/PooledAppFacts.h"

#include "Services/PooledDataChecks.h"
#include "Support/Json.h"

#include <QJsonArray>

namespace Velmora::Services {

namespace {

// These limits are inclusive: 200 items or a price of exactly 100000 still pass.
constexpr int maxItems = 200;
constexpr double maxPrice = 100000;
constexpr double maxVelocity = 1000000;

} // namespace

std::optional<PooledAppFacts> PooledAppFacts::fromJson(const QJsonObject &object)
{
    using namespace Velmora::Support;
    using Checks = PooledDataChecks;
    try {
        PooledAppFacts facts;
        facts.subtitle = optionalString(object, QStringLiteral("subtitle"));
        if (facts.subtitle && facts.subtitle->size() > Checks::maxShortText)
            return std::nullopt;
        facts.iapProbed = optionalBool(object, QStringLiteral("iapProbed"));
        facts.velocity = optionalDouble(object, QStringLiteral("velocity"));
        // Checked only when a velocity was given; zero passes, a negative one refuses the record.
        if (facts.velocity && !Checks::isFiniteInRange(*facts.velocity, 0, maxVelocity))
            return std::nullopt;
        if (const auto iap = optionalObject(object, QStringLiteral("iap"))) {
            InAppPurchases purchases;
            purchases.hasIAP = requireBool(*iap, QStringLiteral("hasIAP"));
            // A missing list reads as an empty one, so an object with hasIAP alone is accepted.
            const QJsonArray items = optionalArray(*iap, QStringLiteral("items")).value_or(QJsonArray());
            // Tested before the loop, so an oversized list is refused without reading its items.
            if (items.size() > maxItems)
                return std::nullopt;
            for (qsizetype i = 0; i < items.size(); ++i) {
                const QJsonObject item = requireObjectAt(items, i);
                Item read{requireString(item, QStringLiteral("name")), requireDouble(item, QStringLiteral("price"))};
                if (read.name.size() > Checks::maxShortText || !Checks::isFiniteInRange(read.price, 0, maxPrice))
                    return std::nullopt;
                purchases.items.append(read);
            }
            // Set only once every item has passed.
            facts.iap = purchases;
        }
        return facts;
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
}

} // namespace Velmora::Services
