// The bridge under load: many AI clients at once through velmora-mcp, one of them no longer
// reading, and a process of another user knocking.
// VELMORA_MCP_LOAD_CLIENTS and VELMORA_MCP_LOAD_REQUESTS set the load: 100 clients of 100 requests
// each by default, so the whole suite stays quick under the sanitizers; a long check runs 1,000.

#include "MCP/MCPBridge.h"
#include "MCP/MCPToolbox.h"

#include "BridgeTestSupport.h"
#include "WorkspaceFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

using namespace Velmora::MCP;

namespace {

int setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

int entriesIn(const char *folder)
{
    return int(QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}
int openDescriptors()
{
    return entriesIn("/proc/self/fd");
}
int threads()
{
    return entriesIn("/proc/self/task");
}

// The requests a client sends in turn: every tool, the protocol's own methods, a tool error and an
// unknown method. Each answer must be the same for every client and every turn.
const QList<QByteArray> &requestKinds()
{
    static const QList<QByteArray> kinds = {
        R"("method":"ping")",
        R"("method":"tools/list")",
        R"("method":"tools/call","params":{"name":"list_apps"})",
        R"("method":"tools/call","params":{"name":"list_keywords","arguments":{"app":"Focus Timer","sort":"alphabetical","limit":5}})",
        R"("method":"tools/call","params":{"name":"get_keyword","arguments":{"term":"sleep sounds"}})",
        R"("method":"tools/call","params":{"name":"get_rank_history","arguments":{"term":"sleep sounds","limit":2}})",
        R"("method":"tools/call","params":{"name":"get_space","arguments":{"app":"333"}})",
        R"("method":"tools/call","params":{"name":"get_suggestions","arguments":{"limit":3}})",
        R"("method":"tools/call","params":{"name":"get_keyword","arguments":{"term":"lullaby"}})",
        R"("method":"resources/list")",
    };
    return kinds;
}

// Request `number` (from 1) of a client; a notification, which is never answered, follows every tenth.
QByteArray request(int number)
{
    const QByteArray &kind = requestKinds().at(number % requestKinds().size());
    QByteArray line = "{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(number) + "," + kind + "}\n";
    if (number % 10 == 0)
        line += "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n";
    return line;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// velmora-mcp started as an AI client starts it: standard input and output are pipes.
struct HelperProcess
{
    pid_t pid = -1;
    int input = -1;  // the helper's standard input
    int output = -1; // its standard output

    static HelperProcess start(const QString &program)
    {
        HelperProcess process;
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return process;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const QByteArray path = QFile::encodeName(program);
        char *arguments[] = {const_cast<char *>(path.constData()), nullptr};
        const int result = ::posix_spawn(&process.pid, path.constData(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (result != 0) {
            ::close(in[1]);
            ::close(out[0]);
            process.pid = -1;
            return process;
        }
        process.input = in[1];
        process.output = out[0];
        return process;
    }

    // The exit status once it ended (-1 when it did not end normally).
    int finish()
    {
        if (input >= 0)
            ::close(input);
        if (output >= 0)
            ::close(output);
        input = output = -1;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// What one client saw: its answers in arrival order, without their ids, and what went wrong.
struct ClientRun
{
    QList<QByteArray> answers; // each answer with its id cut out
    QStringList faults;
    int exitStatus = -1;
};

// Sends `requests` requests and then ends its input; collects every answer until the helper exits.
ClientRun runClient(const QString &helper, int requests)
{
    ClientRun run;
    HelperProcess process = HelperProcess::start(helper);
    if (process.pid < 0) {
        run.faults.append(QStringLiteral("could not start the helper"));
        return run;
    }
    std::thread writer([&process, requests] {
        for (int number = 1; number <= requests; ++number)
            writeAll(process.input, request(number));
        ::close(process.input);
        process.input = -1;
    });
    QByteArray pending;
    char buffer[65536];
    int expected = 1;
    for (;;) {
        const ssize_t count = ::read(process.output, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        pending.append(buffer, count);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            // Keys are written in order: the id stands once, just before the version.
            const QByteArray id = "\"id\":" + QByteArray::number(expected) + ",\"jsonrpc\":\"2.0\"";
            const qsizetype at = line.indexOf(id);
            if (at < 0 && run.faults.size() < 5)
                run.faults.append(QStringLiteral("answer %1 is %2").arg(expected).arg(QString::fromUtf8(line.left(100))));
            run.answers.append(at < 0 ? line : line.left(at) + line.mid(at + id.size()));
            ++expected;
        }
    }
    writer.join();
    if (!pending.isEmpty())
        run.faults.append(QStringLiteral("a torn last answer"));
    run.exitStatus = process.finish();
    return run;
}

class MCPBridgeLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The helper, with a velmora beside it that fails at once should the helper ever start it.
        ASSERT_TRUE(QDir().mkpath(bin.filePath(QStringLiteral("bin"))));
        helper = bin.filePath(QStringLiteral("bin/velmora-mcp"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_MCP_HELPER), helper));
        QFile app(bin.filePath(QStringLiteral("bin/velmora")));
        ASSERT_TRUE(app.open(QIODevice::WriteOnly));
        app.write("#!/bin/sh\nexit 3\n");
        app.close();
        app.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // A client that goes away is a failed write here, not the end of the test.
        ::signal(SIGPIPE, SIG_IGN);
        QObject::connect(&bridge, &MCPBridge::lastActivityChanged, [this] { ++toolCalls; });
        bridge.start();
        ASSERT_TRUE(bridge.isRunning()) << bridge.lastError().value_or(QString()).toStdString();
    }

    // Runs the event loop (the main thread answers every call) until `done` holds, or a minute
    // passed without a tool call or a connection coming or going; the longest turn of the loop
    // in `longestTurn`.
    bool serveUntil(const std::function<bool()> &done, qint64 *longestTurn = nullptr)
    {
        QElapsedTimer turn;
        turn.start();
        QElapsedTimer quiet;
        quiet.start();
        int connections = bridge.connectionCount();
        qint64 calls = toolCalls;
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (longestTurn)
                *longestTurn = std::max(*longestTurn, turn.restart());
            if (bridge.connectionCount() != connections || toolCalls != calls) {
                connections = bridge.connectionCount();
                calls = toolCalls;
                quiet.restart();
            }
            if (quiet.hasExpired(60000))
                return false;
        }
        return true;
    }

    QTemporaryDir bin{QStringLiteral("/tmp/vload-XXXXXX")};
    QString helper;
    Testing::RuntimeFolder runtime;
    Testing::WorkspaceFixture workspace;
    Testing::FakeCaches caches;
    MCPBridge bridge{std::make_unique<MCPToolbox>(workspace, caches)};
    qint64 toolCalls = 0;
};

} // namespace

TEST_F(MCPBridgeLoadTest, ManyClientsAtOnceAreEachAnsweredInOrderAndLeaveNothingBehind)
{
    const int clients = setting("VELMORA_MCP_LOAD_CLIENTS", 100);
    const int requests = setting("VELMORA_MCP_LOAD_REQUESTS", 100);

    // The reference answers, from one client alone; it also lets every lazily made part exist
    // before the counts are taken.
    ClientRun reference;
    std::atomic<bool> referenceDone = false;
    std::thread referenceThread([&] {
        reference = runClient(helper, int(requestKinds().size()) * 2);
        referenceDone = true;
    });
    ASSERT_TRUE(serveUntil([&] { return referenceDone.load(); }));
    referenceThread.join();
    ASSERT_TRUE(serveUntil([&] { return bridge.connectionCount() == 0; }));
    ASSERT_TRUE(reference.faults.isEmpty()) << reference.faults.join('\n').toStdString();
    ASSERT_EQ(reference.answers.size(), requestKinds().size() * 2);
    const auto answerTo = [&reference](int number) { return reference.answers.at((number - 1) % requestKinds().size()); };
    EXPECT_TRUE(answerTo(6).startsWith(R"({,"result":{"content":[{"text":"null")")) << answerTo(6).constData();
    EXPECT_TRUE(answerTo(8).startsWith(R"({"error":{"code":-32602,)")) << answerTo(8).constData();
    EXPECT_TRUE(answerTo(9).startsWith(R"({"error":{"code":-32601,)")) << answerTo(9).constData();
    const int descriptorsBefore = openDescriptors();
    const int threadsBefore = threads();

    // A client that sends a lot and never reads: its answers pile up behind a full pipe.
    HelperProcess stuck = HelperProcess::start(helper);
    ASSERT_GT(stuck.pid, 0);
    const int stuckRequests = 20000;
    std::atomic<int> stuckSent = 0;
    std::thread stuckWriter([&] {
        const QByteArray everyKeyword =
            R"("method":"tools/call","params":{"name":"list_keywords","arguments":{"app":"Focus Timer"}}})";
        for (int number = 1; number <= stuckRequests; ++number) {
            if (!writeAll(stuck.input, "{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(number) + "," + everyKeyword + "\n"))
                return;
            ++stuckSent;
        }
    });

    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<ClientRun> runs(size_t(clients), ClientRun{});
    std::atomic<int> finished = 0;
    std::vector<std::thread> drivers;
    for (int client = 0; client < clients; ++client) {
        drivers.emplace_back([&, client] {
            runs[size_t(client)] = runClient(helper, requests);
            ++finished;
        });
    }
    qint64 longestTurn = 0;
    const bool allFinished = serveUntil([&] { return finished.load() == clients; }, &longestTurn);
    if (!allFinished)
        bridge.stop(); // the stalled helpers see the end and exit, so their drivers can be joined
    for (std::thread &driver : drivers)
        driver.join();
    ASSERT_TRUE(allFinished) << finished.load() << " of " << clients << " clients finished";
    const qint64 milliseconds = elapsed.elapsed();

    for (int client = 0; client < clients; ++client) {
        SCOPED_TRACE(::testing::Message() << "client " << client);
        const ClientRun &run = runs[size_t(client)];
        EXPECT_TRUE(run.faults.isEmpty()) << run.faults.join('\n').toStdString();
        EXPECT_EQ(run.exitStatus, 0);
        ASSERT_EQ(run.answers.size(), requests) << "every request answered exactly once";
        for (int number = 1; number <= requests; ++number) {
            if (run.answers.at(number - 1) != answerTo(number)) {
                ADD_FAILURE() << "answer " << number << ": " << run.answers.at(number - 1).left(120).constData();
                break;
            }
        }
    }
    // The silent client is still connected and did not hold anyone up; what it may pile up is
    // bounded: its requests back up into its own pipe.
    ASSERT_TRUE(serveUntil([&] { return bridge.connectionCount() == 1; }));
    EXPECT_LT(stuckSent.load(), stuckRequests);
    std::printf("%d clients x %d requests through velmora-mcp: %lld ms, %.0f answers/s; longest turn of the "
                "event loop %lld ms; a client not reading stayed connected\n",
                clients, requests, static_cast<long long>(milliseconds),
                1000.0 * clients * requests / double(std::max<qint64>(1, milliseconds)),
                static_cast<long long>(longestTurn));

    // When the silent client goes, so does everything its connection held.
    ::kill(stuck.pid, SIGKILL);
    ::close(stuck.output);
    stuck.output = -1;
    stuckWriter.join();
    stuck.finish();
    ASSERT_TRUE(serveUntil([&] { return bridge.connectionCount() == 0; }));
    QDeadlineTimer settle(10000);
    while ((openDescriptors() != descriptorsBefore || threads() != threadsBefore) && !settle.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    EXPECT_EQ(threads(), threadsBefore);
    std::printf("descriptors %d before and %d after, threads %d before and %d after\n", descriptorsBefore,
                openDescriptors(), threadsBefore, threads());

    bridge.stop();
    EXPECT_FALSE(QFile::exists(QDir(runtime.path()).filePath(QStringLiteral("velmora/mcp-velmora.sock"))));
}

namespace {

// What a process of another user (nobody) gets from the socket at `path`.
enum Knock { refused = 10, closedUnanswered = 11, answered = 12, noOtherUser = 13, failed = 14 };
Knock knockAsAnotherUser(const QByteArray &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(noOtherUser);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            ::_exit(errno == EACCES ? refused : failed);
        const char ping[] = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n";
        ssize_t ignored = ::send(fd, ping, sizeof ping - 1, MSG_NOSIGNAL);
        (void)ignored;
        char reply[256];
        ssize_t count;
        do {
            count = ::read(fd, reply, sizeof reply);
        } while (count < 0 && errno == EINTR);
        ::_exit(count > 0 ? answered : closedUnanswered);
    }
    int status = 0;
    // The bridge's accept thread judges the peer; the main thread stays free meanwhile.
    while (::waitpid(child, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return WIFEXITED(status) ? Knock(WEXITSTATUS(status)) : failed;
}

} // namespace

TEST_F(MCPBridgeLoadTest, AProcessOfAnotherUserCannotTalkToTheBridge)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user; MCPSocketTest checks the peer's uid with an injected one";
    const QByteArray path = QFile::encodeName(*bridge.socketPath());
    // The private folder already keeps it out.
    EXPECT_EQ(knockAsAnotherUser(path), refused);
    // With the folder and the socket opened to everyone, the peer's own uid still closes it at once.
    const QString folder = QFileInfo(*bridge.socketPath()).absolutePath();
    const auto everyone = QFile::Permissions(0x7777);
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), everyone));
    ASSERT_TRUE(QFile::setPermissions(folder, everyone));
    ASSERT_TRUE(QFile::setPermissions(*bridge.socketPath(), everyone));
    EXPECT_EQ(knockAsAnotherUser(path), closedUnanswered);
    EXPECT_EQ(bridge.connectionCount(), 0);
}
