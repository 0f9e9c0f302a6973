#pragma once

#include "MCP/MCPToolCatalog.h"

#include <QTemporaryDir>

#include <functional>

namespace Velmora::MCP::Testing {

// Runs the event loop until `done` holds; false after 5 s.
bool waitUntil(const std::function<bool()> &done);

// Points XDG_RUNTIME_DIR at a fresh private folder for the test's life.
class RuntimeFolder
{
public:
    RuntimeFolder();
    ~RuntimeFolder();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir{QStringLiteral("/tmp/vmcp-XXXXXX")};
    QByteArray m_saved;
    bool m_hadValue;
};

// Two tools: "echo" answers its arguments as text; "fail" throws the invalid-parameters error.
class EchoCatalog final : public MCPToolCatalog
{
public:
    QJsonArray tools() const override;
    QJsonObject call(const QString &name, const std::optional<MCPArguments> &arguments) override;
};

} // namespace Velmora::MCP::Testing
