/*
 * Turns a trending term into JSON and back, so that lists of terms can be kept in the derived
 * cache; both directions must agree on the same keys.
 */
#include "Research/TrendingKeyword.h"

#include "Support/Json.h"

namespace Velmora::Research {

QJsonObject TrendingKeyword::toJson() const
{
    return QJsonObject{
        {QStringLiteral("text"), text},
        {QStringLiteral("demand"), demand},
        {QStringLiteral("relevance"), relevance},
        {QStringLiteral("confidence"), confidence},
        {QStringLiteral("source"), Model::demandSourceRawValue(source)},
        {QStringLiteral("adsImpressions"), adsImpressions},
    };
}

TrendingKeyword TrendingKeyword::fromJson(const QJsonObject &object)
{
    TrendingKeyword keyword;
    keyword.text = Support::requireString(object, QStringLiteral("text"));
    keyword.demand = Support::requireInt(object, QStringLiteral("demand"));
    keyword.relevance = Support::requireInt(object, QStringLiteral("relevance"));
    keyword.confidence = Support::requireInt(object, QStringLiteral("confidence"));
    const QString source = Support::requireString(object, QStringLiteral("source"));
    // The source is stored as its raw value. One that matches no known source is refused instead
    // of leaving the struct's default, competitionProxy, which would pass a damaged entry off as a
    // proxy measurement.
    const auto decoded = Model::demandSourceFromRawValue(source);
    if (!decoded)
        throw Support::JsonDecodeError(QStringLiteral("source"), QStringLiteral("unknown demand source \"%1\"").arg(source));
    keyword.source = *decoded;
    keyword.adsImpressions = Support::requireInt(object, QStringLiteral("adsImpressions"));
    return keyword;
}

} // namespace Velmora::Research
