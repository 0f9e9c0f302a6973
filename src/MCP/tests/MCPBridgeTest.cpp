/*
 * Drives a real bridge over its Unix socket from the test's main thread, with an echo catalog
 * behind it. Requests are answered on that same thread, so a test that expects an answer has to
 * poll through waitUntil, which runs the event loop, rather than block in a read. The tests cover
 * starting and stopping, start errors, connection counts, input that ends early and a client that
 * stops reading.
 */
#include "MCP/MCPBridge.h"
#include "MCP/MCPSocketPath.h"

#include "BridgeTestSupport.h"
#include "SocketTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Velmora::MCP;
using Testing::waitUntil;

namespace {

// Counts a signal's emissions.
template<class Signal>
std::shared_ptr<int> countEmissions(MCPBridge &bridge, Signal signal)
{
    // The lambda holds its own reference to the counter, so an emission after the test body has
    // ended, such as while the fixture's bridge is torn down, still writes to live memory.
    auto count = std::make_shared<int>(0);
    QObject::connect(&bridge, signal, &bridge, [count] { ++*count; });
    return count;
}

QByteArray ping(int id)
{
    return QStringLiteral("{\"jsonrpc\":\"2.0\",\"id\":%1,\"method\":\"ping\"}\n").arg(id).toUtf8();
}

void writeAll(int fd, const QByteArray &bytes)
{
    // A failed assertion here marks the test as failed but returns only from this helper; the
    // caller carries on.
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
}

class MCPBridgeTest : public ::testing::Test
{
protected:
    // Declared before the bridge, so the private folder is in place before the bridge is built and
    // the variable is restored only after the bridge is gone.
    Testing::RuntimeFolder runtime;
    MCPBridge bridge{std::make_unique<Testing::EchoCatalog>()};
};

} // namespace

TEST_F(MCPBridgeTest, StartsOnceAndStopsCleanly)
{
    auto running = countEmissions(bridge, &MCPBridge::isRunningChanged);
    bridge.start();
    ASSERT_TRUE(bridge.isRunning()) << bridge.lastError().value_or("").toStdString();
    EXPECT_EQ(bridge.socketPath(), runtime.path() + QStringLiteral("/velmora/mcp-velmora.sock"));
    EXPECT_EQ(bridge.lastError(), std::nullopt);
    struct stat folder = {};
    ASSERT_EQ(::stat(QFile::encodeName(runtime.path() + "/velmora").constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    bridge.start();
    // The second start on a running bridge emits nothing, so the count stays at 1.
    EXPECT_EQ(*running, 1);

    bridge.stop();
    EXPECT_FALSE(bridge.isRunning());
    EXPECT_EQ(bridge.socketPath(), std::nullopt);
    EXPECT_FALSE(QFile::exists(MCPSocketPath::path()));
    bridge.stop();
    // One change for the first start and one for the first stop make 2; the repeated stop adds
    // none.
    EXPECT_EQ(*running, 2);
}

TEST_F(MCPBridgeTest, StartFailuresAreReportedNotThrown)
{
    // Both bridges resolve the same path inside the runtime folder, so the one that starts second
    // finds the socket taken.
    MCPBridge first{std::make_unique<Testing::EchoCatalog>()};
    first.start();
    ASSERT_TRUE(first.isRunning());
    bridge.start();
    EXPECT_FALSE(bridge.isRunning());
    EXPECT_EQ(bridge.lastError(), QStringLiteral("socket is already in use: ") + MCPSocketPath::path());
    first.stop();
    // The file of a bridge that ended is replaced by the next start.
    bridge.start();
    EXPECT_TRUE(bridge.isRunning());
    EXPECT_EQ(bridge.lastError(), std::nullopt);
    bridge.stop();

    ::chmod(QFile::encodeName(runtime.path() + "/velmora").constData(), 0755);
    // The folder is left over from the earlier starts. With mode 755 it is readable by group and
    // others, and the start is refused with an error instead of the mode being narrowed.
    bridge.start();
    EXPECT_FALSE(bridge.isRunning());
    EXPECT_EQ(bridge.lastError(),
              QStringLiteral("socket folder is open to other users (mode 755): ") + runtime.path() + "/velmora");
}

TEST_F(MCPBridgeTest, CountsConnectionsAndAnswersEachClient)
{
    bridge.start();
    const int first = Testing::connectTo(MCPSocketPath::path());
    const int second = Testing::connectTo(MCPSocketPath::path());
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    // A connect can succeed while the connection is still queued in the kernel, so the count is
    // waited for, not read at once.
    ASSERT_TRUE(waitUntil([&] { return bridge.connectionCount() == 2; }));

    writeAll(first, ping(1));
    writeAll(second, ping(2));
    QByteArray firstAnswer;
    QByteArray secondAnswer;
    // The main thread answers, so the test reads without blocking it.
    ASSERT_TRUE(waitUntil([&] {
        // An answer may arrive in pieces, so each poll appends what is there and the line feed
        // marks it complete.
        firstAnswer += Testing::readAvailable(first);
        secondAnswer += Testing::readAvailable(second);
        return firstAnswer.endsWith('\n') && secondAnswer.endsWith('\n');
    }));
    EXPECT_EQ(firstAnswer, QByteArray("{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"));
    EXPECT_EQ(secondAnswer, QByteArray("{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n"));

    ::close(first);
    EXPECT_TRUE(waitUntil([&] { return bridge.connectionCount() == 1; }));
    bridge.stop();
    EXPECT_EQ(bridge.connectionCount(), 0);
    // Stopping closes the bridge's end, which the client that is still open sees as end of stream.
    EXPECT_TRUE(Testing::readsToEnd(second));
    ::close(second);
}

TEST_F(MCPBridgeTest, EveryRequestBeforeTheEndOfInputIsAnswered)
{
    bridge.start();
    const int client = Testing::connectTo(MCPSocketPath::path());
    ASSERT_GE(client, 0);
    auto activity = countEmissions(bridge, &MCPBridge::lastActivityChanged);
    // A blank line ended by CR LF is skipped, and the last request needs no line feed.
    writeAll(client, ping(1) + "\r\n" + ping(2) +
                         "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"tools/call\",\"params\":{\"name\":\"echo\"}}");
    ::shutdown(client, SHUT_WR);
    QByteArray answers;
    // Three line feeds mean three answers: two pings and the echo call, whose request ended with
    // the input instead of a line feed.
    ASSERT_TRUE(waitUntil([&] {
        answers += Testing::readAvailable(client);
        return answers.count('\n') == 3;
    }));
    const QList<QByteArray> lines = answers.trimmed().split('\n');
    EXPECT_TRUE(lines[0].startsWith("{\"id\":1,"));
    EXPECT_TRUE(lines[1].startsWith("{\"id\":2,"));
    EXPECT_TRUE(lines[2].startsWith("{\"id\":3,"));
    EXPECT_TRUE(Testing::readsToEnd(client));
    EXPECT_TRUE(waitUntil([&] { return bridge.connectionCount() == 0; }));
    // The pings do not count as activity; only the one tool call does, hence 1 from three
    // requests.
    EXPECT_EQ(*activity, 1);
    EXPECT_TRUE(bridge.lastActivity().has_value());
    ::close(client);
}

TEST_F(MCPBridgeTest, AClientThatStopsReadingNeverHoldsUpTheMainThread)
{
    bridge.start();
    const int client = Testing::connectTo(MCPSocketPath::path());
    ASSERT_GE(client, 0);
    ASSERT_TRUE(waitUntil([&] { return bridge.connectionCount() == 1; }));
    // Far more answer bytes than the socket buffers hold, never read.
    const QByteArray big(60000, 'x');
    // The echo tool returns its arguments, so each answer is at least as large as the 60,000 byte
    // text. Forty of them come to about 2.4 MB.
    const QByteArray call = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"echo\","
                            "\"arguments\":{\"t\":\"" + big + "\"}}}\n";
    // The client writes from its own thread, as the other process it is in life: its writes
    // back up once the bridge stops taking requests it cannot answer.
    std::thread writer([&] {
        for (int i = 0; i < 40; ++i) {
            // A send may take only part of the request, so the loop goes on from the bytes already
            // taken. An error, as after the socket is shut down, ends the thread.
            for (qsizetype done = 0; done < call.size();) {
                const ssize_t sent = ::send(client, call.constData() + done, size_t(call.size() - done), MSG_NOSIGNAL);
                if (sent <= 0)
                    return;
                done += sent;
            }
        }
    });
    ASSERT_TRUE(waitUntil([&] { return bridge.lastActivity().has_value(); }));
    // The main thread keeps running, and a stop returns at once even though a write is blocked.
    int turns = 0;
    // The condition first holds on its 51st check, so 50 passes of the event loop must fit into
    // the five seconds.
    ASSERT_TRUE(waitUntil([&] { return ++turns > 50; }));
    bridge.stop();
    EXPECT_EQ(bridge.connectionCount(), 0);
    ::shutdown(client, SHUT_RDWR);
    // The shutdown just before makes a send that is still blocked return, so this join can finish.
    writer.join();
    ::close(client);
}
