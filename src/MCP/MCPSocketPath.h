#pragma once

#include <QString>

#include <sys/un.h>

namespace Velmora::MCP {

// Where the bridge socket lives and how its address is formed. velmora-mcp follows the same rule.
namespace MCPSocketPath {

// Bytes of a path that fit sun_path with its terminating zero.
constexpr int maxPathBytes = int(sizeof(sockaddr_un::sun_path)) - 1;

// "$XDG_RUNTIME_DIR/velmora", or "/tmp/velmora-<uid>" when the variable is unset or empty.
QString folder();
// The folder's "mcp-velmora.sock".
QString path();

// Makes the folder (mode 0700) when missing and checks that it is a real directory of this user
// that no one else may enter; throws MCPSocketError::folder saying what is wrong.
void prepareFolder(const QString &folder);

// A zero-filled AF_UNIX address holding the path; throws pathTooLong when it does not fit.
sockaddr_un address(const QString &path);

} // namespace MCPSocketPath

} // namespace Velmora::MCP
