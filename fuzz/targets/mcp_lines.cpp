// What an MCP client sends over the bridge: the bytes arrive in reads of sizes the input chooses
// (one byte, a few, interrupted ones), are cut into lines, and each line is answered by the
// bridge's server with the real tools over a small workspace. Every answer must be one line holding
// one JSON object, whatever the line was.
#include "MCP/MCPLineFraming.h"
#include "MCP/MCPServer.h"
#include "MCP/MCPSocketConnection.h"
#include "MCP/MCPToolbox.h"
#include "WorkspaceFixture.h"
#include "FuzzSupport.h"

#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

using namespace Velmora;

namespace {

MCP::MCPServer &bridgeServer()
{
    // Built once and kept for the whole run: the workspace is only read.
    static auto *workspace = new MCP::Testing::WorkspaceFixture;
    static auto *caches = new MCP::Testing::FakeCaches;
    static auto *tools = new MCP::MCPToolbox(*workspace, *caches);
    static MCP::MCPServer *server = [] {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            std::abort();
        ::close(pair[1]);
        return new MCP::MCPServer(MCP::MCPSocketConnection::adopt(pair[0]), *tools, QStringLiteral("1.0"));
    }();
    return *server;
}

void checkAnswer(const QByteArray &answer)
{
    if (answer.isEmpty())
        return; // notifications and stray responses get none
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() || answer.contains('\n')) {
        std::fprintf(stderr, "answer is not one line of one JSON object: %s\n", answer.left(400).constData());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    MCP::MCPServer &server = bridgeServer();
    // The first byte seeds the read sizes; every seventh read is interrupted before it reads.
    quint32 state = data[0] | 1u;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    size_t left = size - 1;
    int reads = 0;
    auto read = [&](void *buffer, size_t capacity) -> ssize_t {
        state = state * 1103515245u + 12345u;
        if (++reads % 7 == 0) {
            errno = EINTR;
            return -1;
        }
        const size_t count = std::min({left, capacity, size_t(1 + (state >> 16) % 64)});
        std::memcpy(buffer, bytes, count);
        bytes += count;
        left -= count;
        return ssize_t(count);
    };
    MCP::MCPLineFraming::readLines(read, [&](const QByteArray &line) { checkAnswer(server.answer(line)); });
    return 0;
}
