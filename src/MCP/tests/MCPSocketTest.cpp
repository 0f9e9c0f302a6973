/*
 * Runs the listener, its connections and the path helpers against real Unix sockets in a temporary
 * folder. Accepted serves as the accept handler: it starts reading on a new connection, gathers
 * lines and closes in a LineSink, and keeps the connection so that a test can answer on it. Work
 * happens on other threads, so tests wait on the sink or on the connection count before they look
 * at results. Other tests cover who may own the socket file, its folder and the peer, and what
 * stop() may remove.
 */
#include "MCP/MCPSocketError.h"
#include "MCP/MCPSocketListener.h"
#include "MCP/MCPSocketPath.h"

#include "SocketTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Velmora::MCP;
using Velmora::MCP::Testing::LineSink;

namespace {

// lstat does not follow links, so a dangling symbolic link still counts as present.
bool exists(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Accepted connections, kept so the test can talk back and close them.
struct Accepted
{
    // Guards connections, which the handler fills while the test thread reads it.
    std::mutex mutex;
    std::vector<std::shared_ptr<MCPSocketConnection>> connections;
    LineSink sink;

    // The lambdas keep a pointer to this object, so it has to outlive the listener. The tests
    // declare it before the listener for that reason, as locals are destroyed in reverse order.
    MCPSocketListener::AcceptHandler handler()
    {
        return [this](std::shared_ptr<MCPSocketConnection> connection) {
            connection->startReading([this](const QByteArray &line) { sink.line(line); },
                                     [this] { sink.closed(); });
            std::lock_guard lock(mutex);
            connections.push_back(std::move(connection));
        };
    }
    // Null until the handler has stored a connection. The caller gets its own shared_ptr and can
    // use it without holding the lock.
    std::shared_ptr<MCPSocketConnection> first()
    {
        std::lock_guard lock(mutex);
        return connections.empty() ? nullptr : connections.front();
    }
    size_t count()
    {
        std::lock_guard lock(mutex);
        return connections.size();
    }
};

class MCPSocketTest : public ::testing::Test
{
protected:
    QString socketPath() const { return dir.path() + QStringLiteral("/mcp-test.sock"); }
    // A path of exactly `bytes` UTF-8 bytes inside the temporary folder.
    QString pathOfLength(int bytes) const
    {
        // Counted in UTF-8 bytes because the limit applies to bytes. The folder name has 16 bytes
        // and the prefix 18, so a path of 107 gets 89 letters added. The wanted length must not be
        // below that of the prefix.
        const QString prefix = dir.path() + QStringLiteral("/s");
        return prefix + QString(bytes - prefix.toUtf8().size(), QLatin1Char('a'));
    }

    // A short name directly under /tmp leaves room below the path limit; a long default temporary
    // folder could use it up.
    QTemporaryDir dir{QStringLiteral("/tmp/vmcp-XXXXXX")};
};

} // namespace

TEST_F(MCPSocketTest, PathOf107BytesBindsAnd108IsRefused)
{
    // On Linux sun_path holds 108 bytes, and one of them is needed for the closing zero.
    ASSERT_EQ(MCPSocketPath::maxPathBytes, 107);
    {
        MCPSocketListener listener(pathOfLength(107));
        EXPECT_NO_THROW(listener.start([](auto) {}));
        EXPECT_TRUE(exists(listener.path()));
        listener.stop();
        EXPECT_FALSE(exists(listener.path()));
    }
    const QString tooLong = pathOfLength(108);
    // Building a listener with a path that is too long is allowed; the error comes from start().
    MCPSocketListener listener(tooLong);
    try {
        listener.start([](auto) {});
        FAIL() << "a 108-byte path was bound";
    } catch (const MCPSocketError &error) {
        EXPECT_EQ(error.kind(), MCPSocketError::Kind::pathTooLong);
        EXPECT_EQ(error.description(), QStringLiteral("socket path is too long for sun_path: ") + tooLong);
    }
    EXPECT_FALSE(exists(tooLong));
    EXPECT_FALSE(listener.isListening());
}

TEST_F(MCPSocketTest, ErrorTexts)
{
    EXPECT_EQ(MCPSocketError::closed().description(), QStringLiteral("socket is closed"));
    // The number and text are those of EPIPE on Linux.
    EXPECT_EQ(MCPSocketError::io(EPIPE).description(), QStringLiteral("socket error 32: Broken pipe"));
    EXPECT_EQ(MCPSocketError::inUse(QStringLiteral("/x")).description(), QStringLiteral("socket is already in use: /x"));
}

TEST_F(MCPSocketTest, LinesTravelBothWaysAndTheReaderEndsOnceThePeerCloses)
{
    Accepted accepted;
    MCPSocketListener listener(socketPath());
    listener.start(accepted.handler());
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(socketPath()).constData(), &info), 0);
    // Only the owner may read or write the socket file, so other users cannot connect through it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const int client = Testing::connectTo(socketPath());
    ASSERT_GE(client, 0);
    // Three line feeds but only two lines: the empty one in the middle is skipped, and the
    // carriage return stays on the second.
    const QByteArray request = "{\"id\":1}\n\n{\"id\":2}\r\n";
    ASSERT_EQ(::write(client, request.constData(), size_t(request.size())), request.size());
    // The client's write can return before the reader has run, so the lines are awaited before
    // they are compared.
    ASSERT_TRUE(accepted.sink.waitForLines(2));
    EXPECT_EQ(accepted.sink.lines(), (QList<QByteArray>{"{\"id\":1}", "{\"id\":2}\r"}));

    // The client stops writing but still reads: answers go out after its end of input.
    ::shutdown(client, SHUT_WR);
    ASSERT_TRUE(accepted.sink.waitForClose());
    auto connection = accepted.first();
    // send() adds the line feed itself, as the text read back by the client shows.
    connection->send("{\"result\":1}");
    connection->send("{\"result\":2}");
    EXPECT_EQ(Testing::readLines(client, 2), QByteArray("{\"result\":1}\n{\"result\":2}\n"));

    // Closing twice is allowed, and the close callback has already run at the peer's end of input.
    // The count of 1 below shows that neither call runs it again.
    connection->close();
    connection->close();
    EXPECT_TRUE(Testing::readsToEnd(client));
    try {
        connection->send("late");
        FAIL() << "a closed connection wrote";
    } catch (const MCPSocketError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("socket is closed"));
    }
    EXPECT_EQ(accepted.sink.closeCount(), 1);
    ::close(client);
}

TEST_F(MCPSocketTest, ClosingWakesTheReaderAndAWriteToAGonePeerFailsWithoutASignal)
{
    Accepted accepted;
    MCPSocketListener listener(socketPath());
    listener.start(accepted.handler());
    const int client = Testing::connectTo(socketPath());
    ASSERT_GE(client, 0);
    // first() returns null until the handler has stored the connection, so the test waits for that
    // before the client goes away.
    while (accepted.count() == 0)
        std::this_thread::yield();
    ::close(client);
    ASSERT_TRUE(accepted.sink.waitForClose());
    try {
        // The first write may still land in the buffer of a dying socket; the next one cannot.
        for (int i = 0; i < 3; ++i)
            accepted.first()->send(QByteArray(70000, 'z'));
        // A SIGPIPE left at its default would end the whole test process, so reaching the catch
        // block also shows that the write raised no signal.
        FAIL() << "writing to a gone peer succeeded";
    } catch (const MCPSocketError &error) {
        EXPECT_EQ(error.kind(), MCPSocketError::Kind::io);
        // Which of the two errors arrives depends on how far the closing had got, so both are
        // accepted.
        EXPECT_TRUE(error.code() == EPIPE || error.code() == ECONNRESET) << error.code();
    }
}

TEST_F(MCPSocketTest, StopWhileAcceptingEndsTheThreadAndRemovesTheFile)
{
    Accepted accepted;
    // Held by pointer so that the listener can be destroyed in the middle of the test, after an
    // explicit stop().
    auto listener = std::make_unique<MCPSocketListener>(socketPath());
    listener->start(accepted.handler());
    ASSERT_TRUE(listener->isListening());
    listener->stop(); // returns only once the accept thread has ended
    EXPECT_FALSE(listener->isListening());
    EXPECT_FALSE(exists(socketPath()));
    EXPECT_EQ(Testing::connectTo(socketPath()), -1);
    listener.reset();
    // No client connected successfully, so stopping must not have produced a connection out of the
    // wake-up of the accept thread.
    EXPECT_EQ(accepted.count(), 0u);
}

TEST_F(MCPSocketTest, LiveSocketIsLeftAloneAndAStaleOneIsReplaced)
{
    MCPSocketListener live(socketPath());
    live.start([](auto) {});
    MCPSocketListener second(socketPath());
    try {
        second.start([](auto) {});
        FAIL() << "took over a live socket";
    } catch (const MCPSocketError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("socket is already in use: ") + socketPath());
    }
    // The live one still answers, and the failed one removed nothing.
    const int client = Testing::connectTo(socketPath());
    EXPECT_GE(client, 0);
    ::close(client);
    // This listener never got the path, so its stop() must leave the file of the live one in
    // place.
    second.stop();
    EXPECT_TRUE(exists(socketPath()));
    live.stop();

    // A socket file left by a program that ended: nobody answers, so it is replaced.
    const sockaddr_un address = MCPSocketPath::address(socketPath());
    // Bound but never listening, then closed. Closing a Unix socket does not remove its file, so
    // this leaves what a crashed program would leave.
    const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(dead, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(dead);
    ASSERT_TRUE(exists(socketPath()));
    MCPSocketListener fresh(socketPath());
    EXPECT_NO_THROW(fresh.start([](auto) {}));
    EXPECT_GE(Testing::connectTo(socketPath()), 0);
}

TEST_F(MCPSocketTest, OtherFilesAreNeverRemoved)
{
    QFile other(socketPath());
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keep me");
    other.close();
    MCPSocketListener listener(socketPath());
    // A regular file at the path is not a stale socket, so start() has to fail instead of clearing
    // the way.
    EXPECT_THROW(listener.start([](auto) {}), MCPSocketError);
    EXPECT_TRUE(exists(socketPath()));

    // A file put in place of ours while listening survives the stop.
    ASSERT_TRUE(QFile::remove(socketPath()));
    // The same listener can be started again after a failed start.
    listener.start([](auto) {});
    // Swaps the socket file for a regular one behind the listener's back, so stop() has to notice
    // that the path no longer holds its own file.
    ASSERT_TRUE(QFile::remove(socketPath()));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    listener.stop();
    EXPECT_TRUE(exists(socketPath()));
}

TEST_F(MCPSocketTest, PeerOfAnotherUserIsClosedAtOnce)
{
    Accepted accepted;
    MCPSocketListener listener(socketPath());
    // The client is this very process, so expecting the next user id makes it a stranger. It is
    // set before start() so that the first connection is already checked.
    listener.setPeerUid(::geteuid() + 1);
    listener.start(accepted.handler());
    const int client = Testing::connectTo(socketPath());
    ASSERT_GE(client, 0);
    // From the client's side the refusal looks like an end of stream, and the handler is never
    // called.
    EXPECT_TRUE(Testing::readsToEnd(client));
    ::close(client);
    EXPECT_EQ(accepted.count(), 0u);
}

TEST_F(MCPSocketTest, FolderIsMadePrivateAndCheckedBeforeUse)
{
    const QString fresh = dir.path() + QStringLiteral("/velmora");
    MCPSocketPath::prepareFolder(fresh);
    struct stat info = {};
    ASSERT_EQ(::lstat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder that already exists with the right owner and mode is accepted, so the call can be
    // repeated.
    EXPECT_NO_THROW(MCPSocketPath::prepareFolder(fresh));

    // Returns the error text, or an empty string if the folder was accepted, and checks on the way
    // that the error is of the folder kind.
    auto reason = [](const QString &folder) {
        try {
            MCPSocketPath::prepareFolder(folder);
        } catch (const MCPSocketError &error) {
            EXPECT_EQ(error.kind(), MCPSocketError::Kind::folder);
            return error.description();
        }
        return QString();
    };
    // The mode given by mkdir depends on the umask, so chmod sets exactly 755, the value that the
    // message repeats in octal.
    const QString shared = dir.path() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    ::chmod(QFile::encodeName(shared).constData(), 0755);
    EXPECT_EQ(reason(shared), QStringLiteral("socket folder is open to other users (mode 755): ") + shared);

    const QString link = dir.path() + QStringLiteral("/link");
    // The link points to a folder that passed above, so being a link is the only reason left to
    // refuse it.
    ASSERT_TRUE(QFile::link(fresh, link));
    EXPECT_EQ(reason(link), QStringLiteral("socket folder is a symbolic link: ") + link);

    const QString file = dir.path() + QStringLiteral("/file");
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(reason(file), QStringLiteral("socket folder is not a directory: ") + file);

    // Only the last part of the path is created; a missing parent is an error.
    EXPECT_TRUE(reason(dir.path() + QStringLiteral("/missing/deeper")).startsWith("could not create the socket folder "));

    // Giving a folder to another user needs root, so this part is skipped otherwise. The mode is
    // 700, which leaves the owner as the only thing wrong.
    if (::geteuid() == 0) {
        const QString foreign = dir.path() + QStringLiteral("/foreign");
        ASSERT_TRUE(QDir().mkdir(foreign));
        ::chmod(QFile::encodeName(foreign).constData(), 0700);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_EQ(reason(foreign), QStringLiteral("socket folder belongs to another user: ") + foreign);
    }
}

TEST_F(MCPSocketTest, SocketPathFollowsTheRuntimeFolder)
{
    // The variable is shared by the whole process, so its value is saved here and put back after
    // the checks.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "/run/user/1234");
    EXPECT_EQ(MCPSocketPath::path(), QStringLiteral("/run/user/1234/velmora/mcp-velmora.sock"));
    qunsetenv("XDG_RUNTIME_DIR");
    // Without a runtime folder the path falls back to /tmp, which all users share, so the user id
    // in the name keeps their folders apart.
    EXPECT_EQ(MCPSocketPath::path(), QStringLiteral("/tmp/velmora-%1/mcp-velmora.sock").arg(::getuid()));
    qputenv("XDG_RUNTIME_DIR", saved);
}
