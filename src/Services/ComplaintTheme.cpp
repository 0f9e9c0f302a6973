/*
 * Converts a complaint theme to and from a JSON object, with its example requests nested as an
 * array. Reading is all or nothing: the first key that is absent or of the wrong type ends it
 * without a theme, and a theme is built only after the five values have the right type.
 */
#include "Services/ComplaintTheme.h"

#include "Services/LLMJson.h"

#include <QJsonArray>

namespace Velmora::Services {

QJsonObject ComplaintTheme::toJson() const
{
    QJsonArray exampleArray;
    for (const FeatureRequest &example : examples)
        exampleArray.append(example.toJson());
    QJsonObject object;
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("count"), count);
    object.insert(QStringLiteral("appCount"), appCount);
    object.insert(QStringLiteral("actionable"), actionable);
    object.insert(QStringLiteral("examples"), exampleArray);
    return object;
}

std::optional<ComplaintTheme> ComplaintTheme::fromJson(const QJsonObject &object, QString *error)
{
    // Sets the text only if the caller passed a place for it. Keys are checked in a fixed order,
    // so with several bad ones the first is named.
    auto fail = [error](const QString &what) -> std::optional<ComplaintTheme> {
        if (error)
            *error = QStringLiteral("Complaint theme: missing or mistyped \"%1\"").arg(what);
        return std::nullopt;
    };
    const auto title = LLMJson::string(object.value(QStringLiteral("title")));
    if (!title)
        return fail(QStringLiteral("title"));
    const auto count = LLMJson::integer(object.value(QStringLiteral("count")));
    if (!count)
        return fail(QStringLiteral("count"));
    const auto appCount = LLMJson::integer(object.value(QStringLiteral("appCount")));
    if (!appCount)
        return fail(QStringLiteral("appCount"));
    const QJsonValue actionable = object.value(QStringLiteral("actionable"));
    if (!actionable.isBool())
        return fail(QStringLiteral("actionable"));
    const QJsonValue examples = object.value(QStringLiteral("examples"));
    if (!examples.isArray())
        return fail(QStringLiteral("examples"));
    ComplaintTheme theme;
    theme.title = *title;
    theme.count = *count;
    theme.appCount = *appCount;
    theme.actionable = actionable.toBool();
    for (const QJsonValue &element : examples.toArray()) {
        // One bad example rejects the whole theme. Its own reason stays in `inner` and is dropped,
        // so the caller learns only that "examples" is at fault.
        QString inner;
        const auto request = element.isObject() ? FeatureRequest::fromJson(element.toObject(), &inner) : std::nullopt;
        if (!request)
            return fail(QStringLiteral("examples"));
        theme.examples.append(*request);
    }
    return theme;
}

} // namespace Velmora::Services
