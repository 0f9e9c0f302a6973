#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Velmora::MCP {

// How to register velmora-mcp with one outside AI client: where the snippet goes, three steps, the
// snippet holding the helper's absolute path (escaped for the snippet's own format), and how to
// check that it worked.
struct MCPClientRecipe
{
    QString id;
    QString name;
    QString destination;
    QStringList steps;
    QString snippet;
    QString verify;

    bool operator==(const MCPClientRecipe &) const = default;

    static MCPClientRecipe claudeCode(const QString &helperPath);
    static MCPClientRecipe codex(const QString &helperPath);
    static MCPClientRecipe cursor(const QString &helperPath);
    static MCPClientRecipe claudeDesktop(const QString &helperPath);
    // The four, in the order the connections tab lists them.
    static QList<MCPClientRecipe> all(const QString &helperPath);

    // The path as one shell word: in double quotes, or in single quotes when it holds a character
    // the shell would still read inside double quotes (" \ $ ` !) or a single quote.
    static QString shellWord(const QString &path);
    static QString tomlString(const QString &text);
    static QString jsonString(const QString &text);
};

} // namespace Velmora::MCP
