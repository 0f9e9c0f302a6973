#pragma once

#include "MCP/MCPConnectionTransport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

namespace Velmora::MCP {

class MCPToolCatalog;

// The MCP server of one bridge connection: answers initialize, ping, tools/list and tools/call on
// the main thread, in the order the requests arrived. When the client ends its input, every request
// already received is answered before the connection closes.
class MCPServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MCPServer)

public:
    static inline const QString latestProtocolVersion = QStringLiteral("2025-11-25");

    MCPServer(std::shared_ptr<MCPSocketConnection> connection, MCPToolCatalog &tools, QString version,
              QObject *parent = nullptr);
    ~MCPServer() override;

    void start();
    // Closes the connection now (the bridge is stopping); a call still queued is refused.
    void stop();

    // The four paragraphs the client's model reads first.
    static QString instructions();
    // The answer to one line, or none for notifications and stray responses.
    QByteArray answer(const QByteArray &line);

signals:
    // A tool call is about to run.
    void toolCalled();
    // The connection is closed; the server may go.
    void finished();

private:
    QJsonObject initializeResult(const QJsonValue &params) const;

    MCPConnectionTransport m_transport;
    MCPToolCatalog &m_tools;
    QString m_version;
    bool m_stopped = false;
};

} // namespace Velmora::MCP
