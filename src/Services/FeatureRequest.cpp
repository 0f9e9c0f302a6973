/*
 * Converts a request to a JSON object and back. Reading checks the fields one at a time, stops at
 * the first bad one and fills in a request only after they have all passed, so a caller gets a
 * complete request or none.
 */
#include "Services/FeatureRequest.h"

#include "Services/DerivedCacheCodec.h"
#include "Services/LLMJson.h"

namespace Velmora::Services {

QJsonObject FeatureRequest::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("text"), text);
    object.insert(QStringLiteral("appName"), appName);
    object.insert(QStringLiteral("rating"), rating);
    // Dated as the derived cache dates its entries, where requests are kept.
    object.insert(QStringLiteral("date"), DerivedCacheCodec::encodeDate(date));
    object.insert(QStringLiteral("isComplaint"), isComplaint);
    return object;
}

std::optional<FeatureRequest> FeatureRequest::fromJson(const QJsonObject &object, QString *error)
{
    // Each check returns through here, so `error` names only the first bad key. The pointer may be
    // null, and on success its text is left untouched.
    auto fail = [error](const char *key) -> std::optional<FeatureRequest> {
        if (error)
            *error = QStringLiteral("Feature request: missing or mistyped \"%1\"").arg(QLatin1String(key));
        return std::nullopt;
    };
    const auto text = LLMJson::string(object.value(QStringLiteral("text")));
    if (!text)
        return fail("text");
    const auto appName = LLMJson::string(object.value(QStringLiteral("appName")));
    if (!appName)
        return fail("appName");
    const auto rating = LLMJson::integer(object.value(QStringLiteral("rating")));
    if (!rating)
        return fail("rating");
    // The same codec writes the date in toJson(), so the two must stay a matching pair.
    const auto date = DerivedCacheCodec::decodeDate(object.value(QStringLiteral("date")));
    if (!date)
        return fail("date");
    // Requests stored before complaints were told apart carry no flag: they are requests.
    const QJsonValue isComplaint = object.value(QStringLiteral("isComplaint"));
    // Absent and null differ: a null flag is neither undefined nor a boolean, so it is refused.
    if (!isComplaint.isUndefined() && !isComplaint.isBool())
        return fail("isComplaint");
    FeatureRequest request;
    request.text = *text;
    request.appName = *appName;
    request.rating = *rating;
    request.date = *date;
    // An absent flag takes the default, false.
    request.isComplaint = isComplaint.toBool(false);
    return request;
}

} // namespace Velmora::Services
