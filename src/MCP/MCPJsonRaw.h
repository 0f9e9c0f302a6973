#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace Velmora::MCP {

// The members of a JSON object as the exact texts they were sent in. Qt's JSON values keep no
// difference between 10 and 10.0; the protocol does (an id is echoed as sent, and a limit of
// 10.0 is not an integer).
namespace MCPJsonRaw {

// Key → the member's value text, for the object text `object` (which must be valid JSON); empty
// when it is not an object.
QHash<QString, QByteArray> members(const QByteArray &object);

// True for the text of a JSON number written without a fraction or exponent.
bool isIntegerText(const QByteArray &text);

} // namespace MCPJsonRaw

} // namespace Velmora::MCP
