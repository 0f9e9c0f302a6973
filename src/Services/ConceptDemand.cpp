/*
 * Converts related searches, and the list of them that makes up a concept's demand, to and from
 * JSON. Reading the list reads each entry in turn and stops at the first bad one, so a caller gets
 * the full list in its stored order or nothing.
 */
#include "Services/ConceptDemand.h"

#include "Services/LLMJson.h"

#include <QJsonArray>

namespace Velmora::Services {

QJsonObject RelatedSearch::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("term"), term);
    object.insert(QStringLiteral("demand"), demand);
    object.insert(QStringLiteral("conceptMatches"), conceptMatches);
    object.insert(QStringLiteral("viaExpansion"), viaExpansion);
    return object;
}

std::optional<RelatedSearch> RelatedSearch::fromJson(const QJsonObject &object, QString *error)
{
    auto fail = [error](const char *key) -> std::optional<RelatedSearch> {
        if (error)
            *error = QStringLiteral("Related search: missing or mistyped \"%1\"").arg(QLatin1String(key));
        return std::nullopt;
    };
    const auto term = LLMJson::string(object.value(QStringLiteral("term")));
    if (!term)
        return fail("term");
    const auto demand = LLMJson::integer(object.value(QStringLiteral("demand")));
    if (!demand)
        return fail("demand");
    const auto matches = LLMJson::integer(object.value(QStringLiteral("conceptMatches")));
    if (!matches)
        return fail("conceptMatches");
    // Optional key: when absent the flag stays false, but a value that is present and not a
    // boolean still fails the read.
    bool viaExpansion = false;
    const QString viaKey = QStringLiteral("viaExpansion");
    if (!LLMJson::isAbsent(object, viaKey)) {
        if (!object.value(viaKey).isBool())
            return fail("viaExpansion");
        viaExpansion = object.value(viaKey).toBool();
    }
    return RelatedSearch{*term, *demand, *matches, viaExpansion};
}

QJsonObject ConceptDemand::toJson() const
{
    QJsonArray array;
    for (const RelatedSearch &search : related)
        array.append(search.toJson());
    return {{QStringLiteral("related"), array}};
}

// An empty array is valid and gives a demand without searches; neither the order nor the length of
// the list is checked here.
std::optional<ConceptDemand> ConceptDemand::fromJson(const QJsonObject &object, QString *error)
{
    const QJsonValue related = object.value(QStringLiteral("related"));
    if (!related.isArray()) {
        if (error)
            *error = QStringLiteral("Concept demand: missing or mistyped \"related\"");
        return std::nullopt;
    }
    ConceptDemand demand;
    for (const QJsonValue &element : related.toArray()) {
        const auto search = element.isObject() ? RelatedSearch::fromJson(element.toObject(), error) : std::nullopt;
        if (!search) {
            // For an object, RelatedSearch::fromJson has already written its more exact reason
            // into `error`, which must not be overwritten. Only an element that never reached it
            // needs a text here.
            if (error && !element.isObject())
                *error = QStringLiteral("Concept demand: an entry of \"related\" is not an object");
            return std::nullopt;
        }
        demand.related.append(*search);
    }
    return demand;
}

} // namespace Velmora::Services
