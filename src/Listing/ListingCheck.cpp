/*
 * Converts one listing check and its verdict to the text and JSON stored in cached reports, and
 * back. The verdict words are spelled in a single switch; the reverse lookup encodes the
 * candidates with it and compares, so writing and reading cannot drift apart. Encoding accepts
 * what it is given, while decoding stops with an exception at a missing or unknown value.
 */
#include "Listing/ListingCheck.h"

#include "Support/Json.h"

namespace Velmora::Listing {

QString checkVerdictRawValue(CheckVerdict verdict)
{
    switch (verdict) {
    case CheckVerdict::pass:
        return QStringLiteral("pass");
    case CheckVerdict::warn:
        return QStringLiteral("warn");
    case CheckVerdict::fail:
        return QStringLiteral("fail");
    case CheckVerdict::unknown:
        break;
    }
    // Unknown shares this return, so a value outside the enumerators is also written as "unknown".
    return QStringLiteral("unknown");
}

std::optional<CheckVerdict> checkVerdictFromRawValue(const QString &rawValue)
{
    // A verdict left out of this list would still be written but could not be read back.
    for (CheckVerdict verdict : {CheckVerdict::pass, CheckVerdict::warn, CheckVerdict::fail, CheckVerdict::unknown}) {
        if (checkVerdictRawValue(verdict) == rawValue)
            return verdict;
    }
    return std::nullopt;
}

QJsonObject ListingCheck::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("verdict"), checkVerdictRawValue(verdict)},
        {QStringLiteral("topic"), topic},
        {QStringLiteral("headline"), headline},
        {QStringLiteral("detail"), detail},
    };
}

ListingCheck ListingCheck::fromJson(const QJsonObject &object)
{
    ListingCheck check;
    check.id = Support::requireString(object, QStringLiteral("id"));
    const QString verdict = Support::requireString(object, QStringLiteral("verdict"));
    const auto decoded = checkVerdictFromRawValue(verdict);
    if (!decoded)
        throw Support::JsonDecodeError(QStringLiteral("verdict"), QStringLiteral("unknown verdict \"%1\"").arg(verdict));
    check.verdict = *decoded;
    check.topic = Support::requireString(object, QStringLiteral("topic"));
    check.headline = Support::requireString(object, QStringLiteral("headline"));
    check.detail = Support::requireString(object, QStringLiteral("detail"));
    return check;
}

} // namespace Velmora::Listing
