/*
 * Converts providers to and from text, and a listing verdict to and from JSON. Both directions
 * must agree on the spelling: a raw value or key changed on one side has to change on the other,
 * or written data no longer reads back. Unknown text or a mistyped key gives an empty optional,
 * not a default.
 */
#include "Services/LLMTypes.h"

#include "Services/LLMJson.h"

#include <QJsonArray>

namespace Velmora::Services {

QString llmProviderRawValue(LLMProvider provider)
{
    switch (provider) {
    case LLMProvider::anthropic:
        return QStringLiteral("anthropic");
    case LLMProvider::openai:
        return QStringLiteral("openai");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast. With no default
    // label above, a compiler can warn when a new provider has no case.
    return QStringLiteral("anthropic");
}

std::optional<LLMProvider> llmProviderFromRawValue(const QString &rawValue)
{
    if (rawValue == QLatin1String("anthropic"))
        return LLMProvider::anthropic;
    if (rawValue == QLatin1String("openai"))
        return LLMProvider::openai;
    return std::nullopt;
}

QList<LLMProvider> allLLMProviders()
{
    // A new provider must be added here by hand, as well as to both conversions above.
    return {LLMProvider::anthropic, LLMProvider::openai};
}

QJsonObject ListingVerdict::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("strengths"), QJsonArray::fromStringList(strengths));
    object.insert(QStringLiteral("weaknesses"), QJsonArray::fromStringList(weaknesses));
    object.insert(QStringLiteral("fixes"), QJsonArray::fromStringList(fixes));
    object.insert(QStringLiteral("summary"), summary);
    object.insert(QStringLiteral("fromEngine"), fromEngine);
    return object;
}

std::optional<ListingVerdict> ListingVerdict::fromJson(const QJsonObject &object, QString *error)
{
    // Names the key at fault in the caller's string, if one was passed, and returns the empty
    // result. The first bad key ends the reading, so one key is reported at a time; on success the
    // string is left untouched.
    auto fail = [error](const char *key) -> std::optional<ListingVerdict> {
        if (error)
            *error = QStringLiteral("Listing verdict: missing or mistyped \"%1\"").arg(QLatin1String(key));
        return std::nullopt;
    };
    ListingVerdict verdict;
    const auto strengths = LLMJson::stringList(object.value(QStringLiteral("strengths")));
    if (!strengths)
        return fail("strengths");
    const auto weaknesses = LLMJson::stringList(object.value(QStringLiteral("weaknesses")));
    if (!weaknesses)
        return fail("weaknesses");
    const auto fixes = LLMJson::stringList(object.value(QStringLiteral("fixes")));
    if (!fixes)
        return fail("fixes");
    const auto summary = LLMJson::string(object.value(QStringLiteral("summary")));
    if (!summary)
        return fail("summary");
    // Kept as a raw JSON value so that isBool can tell a missing key or a number from a real
    // false; toBool alone would turn them all into false.
    const QJsonValue fromEngine = object.value(QStringLiteral("fromEngine"));
    if (!fromEngine.isBool())
        return fail("fromEngine");
    verdict.strengths = *strengths;
    verdict.weaknesses = *weaknesses;
    verdict.fixes = *fixes;
    verdict.summary = *summary;
    verdict.fromEngine = fromEngine.toBool();
    return verdict;
}

} // namespace Velmora::Services
