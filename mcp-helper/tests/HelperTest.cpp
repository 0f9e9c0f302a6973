/*
 * Runs the built helper as a real child process in a throwaway folder and checks its exit status,
 * output and error text. The fixture lays out a bin folder with a copy of the helper and a runtime
 * folder for the bridge socket. A test then supplies the other side: an EchoServer listening on
 * that socket, or a fake application beside the helper that the helper must launch. runHelper
 * drives the pipes until the helper exits, and readRecord reads back what the fake application
 * noted about its own start.
 */
#include "EchoServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct HelperRun
{
    // Exit code, or -1 when a signal ended the helper.
    int status = -1;
    std::string out;
    std::string err;
    // Wall time from just before the spawn until the helper was reaped and its pipes closed.
    double seconds = 0;
};

std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    ssize_t count;
    // Ends only when no process holds the write end any more, or on a read error, which keeps the
    // text so far.
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(count));
    return text;
}

// Runs the helper at `program` with `input` on its standard input (closed after `input`, or kept
// open while `keepInputOpen`), and collects what it writes until it exits.
HelperRun runHelper(const std::string &program, const std::vector<std::string> &environment, const std::string &input,
              bool keepInputOpen = false, std::vector<std::string> arguments = {})
{
    int in[2], out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the helper; the copies made by dup2 on 0,
    // 1 and 2 stay open. If the helper inherited in[1], it would never see the end of its own
    // input.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> env = environment;
    // Added after the test's own entries: getenv takes the first match, so a PATH passed in by a
    // test wins over this one.
    env.push_back("PATH=/usr/bin:/bin");
    std::vector<char *> envp;
    // The pointers refer into the strings of env, which must not change from here until the spawn.
    for (std::string &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string name = program;
    std::vector<char *> argv{name.data()};
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // Input is written on its own thread, because a large one fills the pipe: the helper could
    // then block on output nobody reads while this side blocks on input.
    std::thread writer([&] {
        ::signal(SIGPIPE, SIG_IGN);
        size_t done = 0;
        while (done < input.size()) {
            const ssize_t written = ::write(in[1], input.data() + done, input.size() - done);
            if (written <= 0)
                break;
            done += size_t(written);
        }
        // Closing is what tells the helper that its client has finished. When kept open, only the
        // application's side can end the run.
        if (!keepInputOpen)
            ::close(in[1]);
    });
    std::string errText;
    // Both outputs are drained at the same time, so a full error pipe cannot stall the helper
    // while its standard output is being read.
    std::thread errReader([&] { errText = readAll(err[0]); });
    HelperRun run;
    run.out = readAll(out[0]);
    // errText is shared without a lock and may be read only after this join.
    errReader.join();
    writer.join();
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Closed only after the helper was reaped, so its exit cannot have come from the end of input.
    if (keepInputOpen)
        ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = errText;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return run;
}

// Splits each line into its first word and the rest, so "fd0 /dev/null" gives fd0 the value
// /dev/null. A repeated key keeps its last value, and a file that cannot be opened gives an empty
// map.
std::map<std::string, std::string> readRecord(const fs::path &file)
{
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string key, value;
    while (in >> key && std::getline(in >> std::ws, value))
        values[key] = value;
    return values;
}

class HelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into this array. The short folder keeps the socket path at
        // 46 bytes, well within the 107 that the helper accepts on Linux.
        char pattern[] = "/tmp/vhelp-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "run/velmora");
        fs::permissions(root / "run", fs::perms::owner_all);
        fs::permissions(root / "run/velmora", fs::perms::owner_all);
        // A copy, not a link: the helper resolves its own file and looks for velmora there, so a
        // link would lead it out of this folder.
        fs::copy_file(HELPER_BINARY, root / "bin/velmora-mcp");
        // Must equal the path the helper builds from XDG_RUNTIME_DIR and its bridge id.
        socket = (root / "run/velmora/mcp-velmora.sock").string();
    }
    void TearDown() override { fs::remove_all(root); }

    // Needed even by tests that run their own server, since the helper gives up before trying the
    // socket when no velmora lies beside it.
    void installFakeApp() { fs::copy_file(FAKE_APP_BINARY, root / "bin/velmora"); }
    std::string helper() const { return (root / "bin/velmora-mcp").string(); }
    // Together with PATH this is the helper's whole environment; nothing of the test process's own
    // is passed on.
    std::vector<std::string> environment(std::vector<std::string> extra = {}) const
    {
        extra.push_back("XDG_RUNTIME_DIR=" + (root / "run").string());
        return extra;
    }

    fs::path root;
    std::string socket;
};

const std::string notRunning = "velmora-mcp: Velmora is not running, starting it\u2026\n";

} // namespace

TEST_F(HelperTest, RelaysBothWaysAndAnswersAfterTheEndOfInput)
{
    installFakeApp();
    // Reached through a symbolic link elsewhere, it still finds velmora beside its real file.
    fs::create_directories(root / "elsewhere");
    fs::create_symlink(root / "bin/velmora-mcp", root / "elsewhere/velmora-mcp");

    EchoServer server;
    // Listening before the helper starts makes its first attempt succeed, so it launches nothing
    // and prints no notice.
    ASSERT_TRUE(server.listen(socket));
    std::thread serving([&] { server.serve(1); });
    // With a relay buffer of 32768 bytes, 100000 bytes need at least four reads.
    const std::string big(100000, 'b'); // several relay reads
    // The last request comes without its line feed: its bytes still reach the application.
    const HelperRun run =
        runHelper((root / "elsewhere/velmora-mcp").string(), environment(), "one\ntwo\n" + big + "\nlast");
    serving.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The closing bye arrives after the input has ended, which shows that replies are still
    // relayed once the socket's write side is shut.
    EXPECT_EQ(run.out, "echo:one\necho:two\necho:" + big + "\necho:last\nbye\n");
}

TEST_F(HelperTest, EndsWhenTheApplicationCloses)
{
    installFakeApp();
    EchoServer server;
    ASSERT_TRUE(server.listen(socket));
    std::thread serving([&] { server.serve(1, true); });
    // Input stays open, so the helper must exit although its input thread is still waiting in a
    // read. Otherwise this call would not return.
    const HelperRun run = runHelper(helper(), environment(), "first\n", true);
    serving.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "echo:first\n");
}

TEST_F(HelperTest, LaunchesTheApplicationInTheBackgroundAndRetries)
{
    installFakeApp();
    // The fake application creates this folder again, so the first attempt meets a missing folder,
    // not just a missing socket.
    fs::remove(root / "run/velmora");
    const fs::path record = root / "record.txt";
    // A descriptor the helper inherits must not reach the application.
    const int inherited = ::open("/dev/null", O_RDONLY);
    // The fake application waits 1.2 seconds before listening and the helper retries about every
    // half second, so roughly the third retry connects.
    const HelperRun run = runHelper(helper(), environment({"FAKE_APP_RECORD=" + record.string()}), "hello\n");
    ::close(inherited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, notRunning);
    EXPECT_EQ(run.out, "echo:hello\nbye\n");

    // The record is complete by now: it is written and closed before the fake application opens
    // its bridge.
    const auto started = readRecord(record);
    EXPECT_EQ(started.at("arg"), "--background");
    EXPECT_EQ(started.at("ownSession"), "yes");
    EXPECT_EQ(started.at("fd0"), "/dev/null");
    EXPECT_EQ(started.at("fd1"), "/dev/null");
    EXPECT_EQ(started.at("fd2"), "/dev/null");
    EXPECT_EQ(started.at("otherFds"), "0");
    EXPECT_EQ(started.at("sigpipe"), "default");
    EXPECT_EQ(started.at("sigusr1Blocked"), "no");
}

TEST_F(HelperTest, TakesASocketNobodyAnswersOnForAnApplicationThatIsNotRunning)
{
    installFakeApp();
    {
        // A killed application leaves its socket file behind.
        EchoServer gone;
        ASSERT_TRUE(gone.listen(socket));
    }
    // Confirms the file outlived its server; otherwise this would only repeat the case of a
    // missing socket.
    ASSERT_TRUE(fs::is_socket(socket));
    const HelperRun run = runHelper(helper(), environment(), "hello\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, notRunning);
    EXPECT_EQ(run.out, "echo:hello\nbye\n");
}

TEST_F(HelperTest, GivesUpAtOnceWhenTheLaunchedApplicationFails)
{
    installFakeApp();
    const HelperRun run = runHelper(helper(), environment({"FAKE_APP_MODE=fail"}), "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, notRunning + "velmora-mcp: " + (root / "bin/velmora").string() +
                           " ended with status 3 before its MCP bridge opened\n");
    // The fake application exits at once and is noticed after the first half-second wait; the
    // bound only has to stay clear of the 45 seconds of retrying.
    EXPECT_LT(run.seconds, 10);
}

TEST_F(HelperTest, RefusesToRunAwayFromTheApplicationAndNamesTheInstalledCopy)
{
    const std::string message = "velmora-mcp: this helper must stay beside the velmora program. Point your MCP config at ";
    // No application is installed beside the helper here, and the PATH without one leaves only the
    // general advice.
    HelperRun run = runHelper(helper(), environment({"PATH=/nowhere"}), "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, message + "the velmora-mcp installed beside velmora.\n");

    // Installed under any prefix, the pair on the PATH is the one to name.
    const fs::path installed = root / "opt x/bin";
    fs::create_directories(installed);
    fs::copy_file(FAKE_APP_BINARY, installed / "velmora");
    // A separate copy resolves to a different file than the running helper, which the search on
    // PATH would skip.
    fs::copy_file(HELPER_BINARY, installed / "velmora-mcp");
    run = runHelper(helper(), environment({"PATH=/nowhere:" + installed.string() + ":/usr/bin:/bin"}), "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, message + (installed / "velmora-mcp").string() + ".\n");
}

TEST_F(HelperTest, AnswersHelpAndVersionAndRefusesOtherArguments)
{
    // The two texts are expected beginnings; an empty one means that stream must stay empty.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string outStart;
        std::string errStart;
    } cases[] = {
        {{"--help"}, 0, "Usage: velmora-mcp [options]\n", ""},
        {{"-h"}, 0, "Usage: velmora-mcp [options]\n", ""},
        {{"--version"}, 0, "velmora-mcp ", ""},
        {{"-v"}, 0, "velmora-mcp ", ""},
        {{"--bogus"}, 2, "", "velmora-mcp: unknown option '--bogus'\nUsage: velmora-mcp [options]\n"},
    };
    for (const auto &row : cases) {
        // Answered at once, beside the application or not, without reaching for it.
        const HelperRun run = runHelper(helper(), environment(), "", false, row.arguments);
        EXPECT_EQ(run.status, row.status) << row.arguments[0];
        // Searching backwards from position 0 can match only at the start. An empty beginning
        // matches any text, hence the separate emptiness checks below.
        EXPECT_EQ(run.out.rfind(row.outStart, 0), 0u) << row.arguments[0] << ": " << run.out;
        EXPECT_EQ(run.err.rfind(row.errStart, 0), 0u) << row.arguments[0] << ": " << run.err;
        EXPECT_EQ(run.out.empty(), row.outStart.empty()) << row.arguments[0];
        EXPECT_EQ(run.err.empty(), row.errStart.empty()) << row.arguments[0];
    }
    EXPECT_FALSE(fs::exists(socket));
}

TEST_F(HelperTest, RefusesAPathTooLongForAnAddress)
{
    installFakeApp();
    // The folder name alone exceeds the address limit. It is never created, as the length is
    // checked before any socket is opened.
    const std::string deep = (root / std::string(120, 'd')).string();
    const HelperRun run = runHelper(helper(), {"XDG_RUNTIME_DIR=" + deep}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "velmora-mcp: socket path is too long: " + deep + "/velmora/mcp-velmora.sock\n");
}

TEST_F(HelperTest, RefusesAServerOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root to listen as another user";
    installFakeApp();
    // The other user must reach the folder to listen in it.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(root / "run", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ASSERT_EQ(::chown((root / "run/velmora").c_str(), 65534, 65534), 0);
    // The child reports through this pipe once it listens; started earlier, the helper could find
    // no socket and launch the fake application instead.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        // The group goes first, because after giving up root the process may no longer change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            std::_Exit(2);
        // Listening starts after the switch of user, since the credentials the helper reads are
        // those held when the server began to listen.
        EchoServer server;
        if (!server.listen(socket))
            std::_Exit(3);
        char go = 1;
        (void)!::write(ready[1], &go, 1);
        server.serve(1);
        // Leaves without returning into the test, so the forked copy does not run TearDown and
        // delete the folder under its parent.
        std::_Exit(0);
    }
    char go = 0;
    ASSERT_EQ(::read(ready[0], &go, 1), 1);
    const HelperRun run = runHelper(helper(), environment(), "secret\n");
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "velmora-mcp: refusing the socket at " + socket + ": it belongs to another user\n");
    EXPECT_EQ(run.out, "");
}
