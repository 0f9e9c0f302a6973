/*
 * Reads one tool argument by its JSON type, without converting between types: the string "10" is
 * no integer and the number 10 is no string.
 */
#include "MCP/MCPToolCatalog.h"

#include "MCP/MCPJsonRaw.h"

#include <QVariant>

namespace Velmora::MCP {

std::optional<QString> MCPArguments::string(const QString &key) const
{
    const QJsonValue value = values.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<qint64> MCPArguments::integer(const QString &key) const
{
    const QJsonValue value = values.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const auto text = texts.constFind(key);
    // The sent text decides when there is one: 10.0 equals 10 as a value but fails as integer
    // text, and digits beyond the qint64 range fail through `ok`.
    if (text != texts.constEnd()) {
        bool ok = false;
        const qint64 number = text->toLongLong(&ok);
        return MCPJsonRaw::isIntegerText(*text) && ok ? std::optional<qint64>(number) : std::nullopt;
    }
    const QVariant variant = value.toVariant();
    // Without the text, the variant type Qt picks is all that separates integers from fractions.
    if (variant.typeId() != QMetaType::LongLong && variant.typeId() != QMetaType::Int)
        return std::nullopt;
    return variant.toLongLong();
}

} // namespace Velmora::MCP
