/*
 * Small helpers for tool arguments and results: they read loosely typed values the model sent,
 * convert Qt JSON into the assistant's own JSON type, and format short texts. They keep no state
 * apart from one compiled separator pattern.
 */
#include "Assistant/AgentToolArguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace Velmora::Assistant {

bool argumentFlag(const QString &key, const AgentJSON::Object &arguments, bool fallback)
{
    const auto it = arguments.constFind(key);
    if (it == arguments.constEnd())
        return fallback;
    switch (it->kind()) {
    case AgentJSON::Kind::boolean:
        return it->toBool();
    case AgentJSON::Kind::number:
        return it->toDouble() != 0;
    case AgentJSON::Kind::string: {
        const QString text = it->toString().toLower();
        // Unrecognised text counts as false and does not give the fallback: "on" yields false even
        // when fallback is true.
        return text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("1");
    }
    case AgentJSON::Kind::array:
    case AgentJSON::Kind::object:
    case AgentJSON::Kind::null:
        break;
    }
    return fallback;
}

AgentJSON encodedJSON(const QJsonValue &value)
{
    if (value.isUndefined())
        return AgentJSON();
    // Qt writes object keys sorted and leaves "/" alone; a one-element array carries any value.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Parses the one-element array and takes out its only item, so the number 5 travels as "[5]".
    const std::optional<AgentJSON> parsed = AgentJSON::parse(wrapped);
    if (!parsed || !parsed->isArray() || parsed->toArray().size() != 1)
        return AgentJSON();
    return parsed->toArray().constFirst();
}

QStringList keywordPhrases(const AgentJSON::Object &arguments)
{
    const auto it = arguments.constFind(QStringLiteral("terms"));
    if (it == arguments.constEnd())
        return {};
    static const QRegularExpression separators(QStringLiteral("[,\\n]"));
    QStringList phrases;
    const QStringList items = it->stringList();
    for (const QString &item : items) {
        const QStringList parts = item.split(separators);
        for (const QString &part : parts) {
            // Trimming comes before the length test, so blanks don't count. "Habit Tracker, a,To
            // Do" gives "habit tracker" and "to do"; the lone "a" is dropped.
            const QString phrase = part.toLower().trimmed();
            if (phrase.size() >= 2)
                phrases.append(phrase);
        }
    }
    return phrases;
}

QString countedText(qint64 count, const QString &word)
{
    // Zero takes the plural: "0 apps".
    return QString::number(count) + u' ' + word + (count == 1 ? QString() : QStringLiteral("s"));
}

QString quotedText(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

} // namespace Velmora::Assistant
