/*
 * Shared support for the MCP tests: a bounded wait that keeps the Qt event loop turning, a guard
 * that redirects XDG_RUNTIME_DIR, and a two-tool catalog with predictable answers. The guard swaps
 * the variable in its constructor and puts the old state back in its destructor, so it must
 * outlive whatever reads the variable.
 */
#include "BridgeTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QThread>

namespace Velmora::MCP::Testing {

bool waitUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(5000);
    // The condition is tested before the deadline, so one that already holds succeeds without an
    // event loop pass.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

RuntimeFolder::RuntimeFolder() : m_saved(qgetenv("XDG_RUNTIME_DIR")), m_hadValue(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
{
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
}

RuntimeFolder::~RuntimeFolder()
{
    // An unset variable and an empty one read the same through qgetenv, so the flag decides
    // between restoring and unsetting.
    if (m_hadValue)
        qputenv("XDG_RUNTIME_DIR", m_saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

QJsonArray EchoCatalog::tools() const
{
    return QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("echo")}},
                      QJsonObject{{QStringLiteral("name"), QStringLiteral("fail")}}};
}

QJsonObject EchoCatalog::call(const QString &name, const std::optional<MCPArguments> &arguments)
{
    if (name == QStringLiteral("fail"))
        throw MCPToolError(MCPToolError::invalidParams, QStringLiteral("No tracked app called \"x\"."));
    if (name != QStringLiteral("echo"))
        throw MCPToolError(MCPToolError::invalidParams, QStringLiteral("Unknown tool: ") + name);
    const QString text = arguments ? QString::fromUtf8(QJsonDocument(arguments->values).toJson(QJsonDocument::Compact))
                                   : QStringLiteral("none");
    return QJsonObject{{QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                                           {QStringLiteral("text"), text}}}}};
}

} // namespace Velmora::MCP::Testing
