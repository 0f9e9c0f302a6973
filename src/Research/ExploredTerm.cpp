/*
 * Writes and reads an explored term under the same three keys, so a renamed key must change in
 * both methods.
 */
#include "Research/ExploredTerm.h"

#include "Support/Json.h"

namespace Velmora::Research {

QJsonObject ExploredTerm::toJson() const
{
    return QJsonObject{
        {QStringLiteral("text"), text},
        {QStringLiteral("demand"), demand},
        {QStringLiteral("difficulty"), difficulty},
    };
}

ExploredTerm ExploredTerm::fromJson(const QJsonObject &object)
{
    // Values fill the fields by position: demand and difficulty are both int, so swapping them
    // would still compile.
    return ExploredTerm{Support::requireString(object, QStringLiteral("text")),
                        Support::requireInt(object, QStringLiteral("demand")),
                        Support::requireInt(object, QStringLiteral("difficulty"))};
}

} // namespace Velmora::Research
