#pragma once

#include "Assistant/AgentJSON.h"
#include "MCP/MCPRowCoding.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

namespace Velmora::Assistant {

// How every tool reads a flag: a Boolean as it is, a number as not zero, a text as "true", "yes" or
// "1" (ignoring case, not trimmed); absent, an array, an object or null give `fallback`.
bool argumentFlag(const QString &key, const AgentJSON::Object &arguments, bool fallback);

// A value's JSON text (keys sorted, "/" unescaped) read back as the assistant's JSON value; null
// when either step fails.
AgentJSON encodedJSON(const QJsonValue &value);

template<MCP::MCPRowCoding::Row T>
AgentJSON encodedJSON(const T &row)
{
    return encodedJSON(QJsonValue(MCP::MCPRowCoding::encode(row)));
}

template<MCP::MCPRowCoding::Row T>
AgentJSON encodedJSON(const QList<T> &rows)
{
    return encodedJSON(QJsonValue(MCP::MCPRowCoding::encodeList(rows)));
}

// The phrases add_keywords takes from `terms`, in order, repeats kept: an array's items or one text,
// each item split at commas and line feeds (the store takes a comma as a separator too),
// lower-cased and trimmed; phrases of fewer than 2 characters are dropped. Its approval card
// lists the same phrases.
QStringList keywordPhrases(const AgentJSON::Object &arguments);

// "1 app", "2 apps": the word takes "s" unless the count is exactly 1.
QString countedText(qint64 count, const QString &word);
// The text between the curly quotes “ and ”.
QString quotedText(const QString &text);

} // namespace Velmora::Assistant
