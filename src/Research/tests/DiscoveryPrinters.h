/*
 * Prints strings, string lists and keyword suggestions as readable text when a GoogleTest
 * assertion fails. Each PrintTo overload sits in the namespace of the type it prints, because
 * GoogleTest finds it by argument-dependent lookup.
 */
#pragma once

#include "Research/KeywordSuggestion.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for the discovery tests.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace Velmora::Research {
inline void PrintTo(const KeywordSuggestion &suggestion, std::ostream *out)
{
    *out << '{' << suggestion.text.toStdString() << ", " << suggestion.frequency << (suggestion.mapped ? ", mapped}" : "}");
}
} // namespace Velmora::Research
