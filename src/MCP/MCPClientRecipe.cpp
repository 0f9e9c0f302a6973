/*
 * Builds the setup text for each supported client from the helper's path. Every recipe passes the
 * raw path through the quoting that its snippet needs: shell, TOML or JSON. Callers must therefore
 * hand over the path unescaped, or it would be escaped twice.
 */
#include "MCP/MCPClientRecipe.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Velmora::MCP {

namespace {

// Only the path varies. It is inserted without quotes around it, because jsonString brings its
// own.
QString jsonBlock(const QString &path)
{
    return QStringList{
        QStringLiteral("{"),
        QStringLiteral("  \"mcpServers\": {"),
        QStringLiteral("    \"velmora\": {"),
        QStringLiteral("      \"command\": ") + MCPClientRecipe::jsonString(path),
        QStringLiteral("    }"),
        QStringLiteral("  }"),
        QStringLiteral("}"),
    }
        .join(QLatin1Char('\n'));
}

} // namespace

QString MCPClientRecipe::shellWord(const QString &path)
{
    // Spaces are not listed, since double quotes already hold them together.
    static const QString special = QStringLiteral("\"\\$`!'");
    bool plain = true;
    for (const QChar c : path)
        plain = plain && !special.contains(c);
    if (plain)
        return QLatin1Char('"') + path + QLatin1Char('"');
    QString quoted = path;
    // Nothing can be escaped inside single quotes, so each one closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString MCPClientRecipe::tomlString(const QString &text)
{
    QString quoted = QStringLiteral("\"");
    // Goes character by character, so a backslash added as an escape is never escaped again.
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QString MCPClientRecipe::jsonString(const QString &text)
{
    // QJsonDocument takes an array or object at the top, not a bare string, so the text is wrapped
    // in an array and the brackets are cut off: ["a"] is 5 bytes, and the middle 3 are "a" with
    // its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

MCPClientRecipe MCPClientRecipe::claudeCode(const QString &helperPath)
{
    // The values are matched to the fields by position, here and in the other recipes. As nearly
    // all are strings, swapping two fields in the struct would still compile and mix up the texts.
    return MCPClientRecipe{
        QStringLiteral("claude-code"),
        QStringLiteral("Claude Code"),
        QStringLiteral("Run this in a terminal, from anywhere."),
        {QStringLiteral("Open a terminal."), QStringLiteral("Paste the command below and press Return."),
         QStringLiteral("Start Claude Code in your app's project folder.")},
        QStringLiteral("claude mcp add --scope user velmora -- ") + shellWord(helperPath),
        QStringLiteral("Run claude mcp list. Velmora should show as connected."),
    };
}

MCPClientRecipe MCPClientRecipe::codex(const QString &helperPath)
{
    return MCPClientRecipe{
        QStringLiteral("codex"),
        QStringLiteral("Codex"),
        QStringLiteral("Add to ~/.codex/config.toml"),
        {QStringLiteral("Open ~/.codex/config.toml in any editor. Create it if it is missing."),
         QStringLiteral("Paste the block below at the end of the file."), QStringLiteral("Save, then start Codex.")},
        QStringList{QStringLiteral("[mcp_servers.velmora]"), QStringLiteral("command = ") + tomlString(helperPath),
                    QStringLiteral("startup_timeout_sec = 60"), QStringLiteral("tool_timeout_sec = 300")}
            .join(QLatin1Char('\n')),
        QStringLiteral("Run codex mcp list. Velmora should be listed."),
    };
}

MCPClientRecipe MCPClientRecipe::cursor(const QString &helperPath)
{
    return MCPClientRecipe{
        QStringLiteral("cursor"),
        QStringLiteral("Cursor"),
        QStringLiteral("Add to ~/.cursor/mcp.json"),
        {QStringLiteral("Open Cursor Settings, then MCP, then Add new global MCP server."),
         QStringLiteral("Paste the block below into the file it opens."),
         QStringLiteral("Save. Cursor picks it up without a restart.")},
        jsonBlock(helperPath),
        QStringLiteral("The MCP panel in Cursor Settings should list Velmora with a green dot."),
    };
}

MCPClientRecipe MCPClientRecipe::claudeDesktop(const QString &helperPath)
{
    return MCPClientRecipe{
        QStringLiteral("claude-desktop"),
        QStringLiteral("Claude Desktop"),
        QStringLiteral("Add to claude_desktop_config.json"),
        {QStringLiteral("In Claude Desktop, open Settings, then Developer, then Edit Config."),
         QStringLiteral("Paste the block below into the file that opens."),
         QStringLiteral("Save and restart Claude Desktop.")},
        jsonBlock(helperPath),
        QStringLiteral("The tools icon in the chat box should list the Velmora tools."),
    };
}

QList<MCPClientRecipe> MCPClientRecipe::all(const QString &helperPath)
{
    // The order here is the order shown to the user.
    return {claudeCode(helperPath), codex(helperPath), cursor(helperPath), claudeDesktop(helperPath)};
}

} // namespace Velmora::MCP
