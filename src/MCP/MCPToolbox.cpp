/*
 * Answers tool calls by name: call() resolves the app and, where needed, the keyword from the
 * arguments, asks MCPWorkspaceQueries for rows, encodes them and wraps them with jsonResult().
 * Lookup failures arrive as Model::WorkspaceError and leave as MCPToolError, the type the
 * catalog's callers expect. The research caches come either from the caller or from an
 * MCPStoreCaches this object owns.
 */
#include "MCP/MCPToolbox.h"

#include "MCP/MCPRowCoding.h"
#include "MCP/MCPStoreCaches.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Model/WorkspaceError.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"

#include <QJsonDocument>

namespace Velmora::MCP {

namespace {

using Arguments = std::optional<MCPArguments>;

// A text argument counts only as a JSON string, an integer argument only as a JSON integer
// (10.0 and "10" count as absent).
std::optional<QString> text(const Arguments &arguments, const QString &key)
{
    // A call without arguments and one that lacks this key both end as none.
    return arguments ? arguments->string(key) : std::nullopt;
}

std::optional<qint64> integer(const Arguments &arguments, const QString &key)
{
    return arguments ? arguments->integer(key) : std::nullopt;
}

// The app names a tracked app by name or by numeric App Store id, so a JSON integer counts too, as
// that id; any other number still counts as absent.
std::optional<QString> appArgument(const Arguments &arguments)
{
    if (const std::optional<QString> name = text(arguments, QStringLiteral("app")))
        return name;
    // The id goes on as text, 12345 as "12345", so resolveApp() takes names and ids through the
    // same string parameter.
    if (const std::optional<qint64> id = integer(arguments, QStringLiteral("app")))
        return QString::number(*id);
    return std::nullopt;
}

} // namespace

// `caches` is kept by reference in m_queries and must outlive the toolbox; m_ownCaches stays empty
// here.
MCPToolbox::MCPToolbox(Model::WorkspaceSource &store, const MCPWorkspaceCaches &caches) : m_queries(store, caches)
{
}

// m_queries refers to *m_ownCaches, so m_ownCaches must stay declared first in the class: members
// are built in declaration order and destroyed in reverse.
MCPToolbox::MCPToolbox(Store::Workspace &workspace)
    : m_ownCaches(std::make_unique<MCPStoreCaches>(workspace.suggestions, workspace.space, workspace.monetization,
                                                   workspace.store.derivedCache())),
      m_queries(workspace.store, *m_ownCaches)
{
}

MCPToolbox::~MCPToolbox() = default;

QJsonArray MCPToolbox::tools() const
{
    return mcpToolDefinitions();
}

QJsonObject MCPToolbox::jsonResult(const QJsonValue &value, const QJsonObject &structured)
{
    // A one-element array is the document Qt writes for any value; the brackets come off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Compact output has no whitespace around the brackets, so dropping one byte at each end is
    // exact: null is written as [null], six bytes, and mid(1, 4) leaves null.
    const QString text = QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
    return QJsonObject{
        {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                           {QStringLiteral("text"), text}}}},
        {QStringLiteral("structuredContent"), structured},
    };
}

QJsonObject MCPToolbox::call(const QString &name, const std::optional<MCPArguments> &arguments)
{
    using MCPRowCoding::encode;
    using MCPRowCoding::encodeList;
    const Model::WorkspaceQueries &base = m_queries.queries();
    // Both lambdas run only in the branches that use them, so list_apps works without resolving an
    // app. Their results are dereferenced directly: call() relies on a failed lookup throwing, not
    // returning null.
    const auto app = [&] { return base.resolveApp(appArgument(arguments)); };
    const auto keyword = [&](Model::TrackedApp &owner) {
        return base.resolveKeyword(text(arguments, QStringLiteral("term")), owner);
    };
    // The text item holds the bare array, while the structured content puts it under `key`,
    // because that part has to be an object.
    const auto listResult = [](const QString &key, const QJsonArray &rows) {
        return jsonResult(rows, QJsonObject{{key, rows}});
    };
    try {
        if (name == QStringLiteral("list_apps"))
            return listResult(QStringLiteral("apps"), encodeList(m_queries.listApps()));
        if (name == QStringLiteral("list_keywords")) {
            Model::TrackedApp *owner = app();
            return listResult(QStringLiteral("keywords"),
                              encodeList(m_queries.listKeywords(*owner, text(arguments, QStringLiteral("sort")),
                                                                integer(arguments, QStringLiteral("limit")),
                                                                text(arguments, QStringLiteral("tag")))));
        }
        if (name == QStringLiteral("get_keyword")) {
            Model::TrackedApp *owner = app();
            // The keyword is looked up within its owner, so the app has to be resolved first.
            const QJsonObject detail = encode(m_queries.keywordDetail(*keyword(*owner), *owner));
            return jsonResult(detail, detail);
        }
        if (name == QStringLiteral("get_rank_history")) {
            Model::TrackedApp *owner = app();
            return listResult(QStringLiteral("points"),
                              encodeList(m_queries.rankHistory(*keyword(*owner), integer(arguments, QStringLiteral("limit")))));
        }
        if (name == QStringLiteral("get_space")) {
            const std::optional<MCPSpace> space = m_queries.space(*app());
            // A missing space becomes an explicit JSON null, which keeps the "space" key the
            // output schema requires.
            const QJsonValue value = space ? QJsonValue(encode(*space)) : QJsonValue(QJsonValue::Null);
            return jsonResult(value, QJsonObject{{QStringLiteral("space"), value}});
        }
        if (name == QStringLiteral("get_suggestions")) {
            Model::TrackedApp *owner = app();
            return listResult(QStringLiteral("suggestions"),
                              encodeList(m_queries.suggestions(*owner, integer(arguments, QStringLiteral("limit")))));
        }
    } catch (const Model::WorkspaceError &error) {
        // Only WorkspaceError is translated, with its message kept for the client; other
        // exceptions pass through unchanged.
        throw MCPToolError(MCPToolError::invalidParams, error.message);
    }
    // Reached only when no name matched, since each branch above returns or throws.
    throw MCPToolError(MCPToolError::invalidParams, QStringLiteral("Unknown tool: ") + name);
}

} // namespace Velmora::MCP
