// velmora-mcp: an MCP client starts this program and speaks to it over standard input and output.
// It finds the running Velmora by its bridge socket (starting Velmora in the background when it is
// not running) and copies bytes both ways until the conversation ends. It never reads the messages.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

const std::string prefix = "velmora-mcp: ";
constexpr size_t maxPathBytes = sizeof(sockaddr_un::sun_path) - 1;
constexpr size_t relayBufferSize = 32768;
constexpr int retrySeconds = 45;

void print(int fd, const std::string &text)
{
    ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
}

[[noreturn]] void fail(const std::string &message)
{
    print(STDERR_FILENO, message + "\n");
    std::_Exit(1);
}

void say(const std::string &message)
{
    print(STDERR_FILENO, message + "\n");
}

std::string errorText(int code)
{
    return std::strerror(code);
}

// This program's own file, symbolic links resolved.
std::string executablePath()
{
    char buffer[PATH_MAX];
    if (::realpath("/proc/self/exe", buffer) == nullptr)
        return {};
    return buffer;
}

// The `velmora` program next to this one, or empty when there is none to run.
std::string locateApp()
{
    const std::string self = executablePath();
    const size_t slash = self.rfind('/');
    if (slash == std::string::npos)
        return {};
    const std::string app = self.substr(0, slash + 1) + "velmora";
    return ::access(app.c_str(), X_OK) == 0 ? app : std::string();
}

// The application's rule: "$XDG_RUNTIME_DIR/velmora", else "/tmp/velmora-<uid>". Never created here.
std::string bridgeSocketPath()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && *runtime ? std::string(runtime) + "/velmora"
                                                   : "/tmp/velmora-" + std::to_string(::getuid());
    return folder + "/mcp-" VELMORA_BRIDGE_ID ".sock";
}

// One attempt; the connected descriptor, or -1.
int connectBridgeSocket(const std::string &path)
{
    if (path.size() > maxPathBytes)
        fail(prefix + "socket path is too long: " + path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    // Only a Velmora of this user may receive what the client says.
    ucred peer = {};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        fail(prefix + "refusing the socket at " + path + ": it belongs to another user");
    }
    return fd;
}

// Starts `velmora --background` in its own session with nothing inherited: standard streams on
// /dev/null, no other descriptors, default signal handling. The process id, or -1.
pid_t launchAppInBackground(const std::string &app)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::string background = "--background";
    std::string program = app;
    char *arguments[] = {program.data(), background.data(), nullptr};
    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, app.c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        fail(prefix + "could not start " + app + ": " + errorText(result));
    return pid;
}

// Ends the program when the launched Velmora already failed: waiting longer cannot help.
void checkLaunched(pid_t pid, const std::string &app)
{
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, WNOHANG) != pid)
        return;
    // A launch that handed over to a copy already running ends well; that copy may still open its bridge.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return;
    if (WIFEXITED(status))
        fail(prefix + app + " ended with status " + std::to_string(WEXITSTATUS(status)) + " before its MCP bridge opened");
    fail(prefix + app + " was stopped by signal " + std::to_string(WTERMSIG(status)) + " before its MCP bridge opened");
}

void sleepHalfASecond()
{
    timespec remaining{0, 500'000'000};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

// Copies bytes until the source ends or either side fails. False when the destination failed.
bool pumpBytes(int source, int destination)
{
    char buffer[relayBufferSize];
    for (;;) {
        const ssize_t count = ::read(source, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return true;
        ssize_t done = 0;
        while (done < count) {
            const ssize_t written = ::write(destination, buffer + done, size_t(count - done));
            if (written > 0) {
                done += written;
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
            return false;
        }
    }
}

const char usage[] =
    "Usage: velmora-mcp [options]\n"
    "Connects an MCP client to Velmora. The client starts this program and speaks MCP over its standard\n"
    "input and output; Velmora is started in the background when it is not running. Point the client's\n"
    "MCP configuration at this program where it is installed, beside velmora.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n";

// Where an installed velmora-mcp is: the first folder on PATH holding both programs that is not this
// program's own. Empty when there is none.
std::string installedHelper()
{
    const char *path = std::getenv("PATH");
    const std::string self = executablePath();
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string helper = folder + "/velmora-mcp";
        char resolved[PATH_MAX];
        if (::access((folder + "/velmora").c_str(), X_OK) == 0 && ::access(helper.c_str(), X_OK) == 0
            && ::realpath(helper.c_str(), resolved) != nullptr && self != resolved)
            return helper;
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "-h" || option == "--help") {
            print(STDOUT_FILENO, usage);
            return 0;
        }
        if (option == "-v" || option == "--version") {
            print(STDOUT_FILENO, "velmora-mcp " VELMORA_VERSION "\n");
            return 0;
        }
        print(STDERR_FILENO, prefix + "unknown option '" + option + "'\n" + usage);
        return 2;
    }
    const std::string app = locateApp();
    if (app.empty()) {
        const std::string installed = installedHelper();
        fail("velmora-mcp: this helper must stay beside the velmora program. Point your MCP config at "
             + (installed.empty() ? std::string("the velmora-mcp installed beside velmora") : installed) + ".");
    }
    const std::string path = bridgeSocketPath();

    int fd = connectBridgeSocket(path);
    if (fd < 0) {
        say("velmora-mcp: Velmora is not running, starting it\u2026");
        const pid_t launched = launchAppInBackground(app);
        const time_t deadline = ::time(nullptr) + retrySeconds;
        while (fd < 0 && ::time(nullptr) < deadline) {
            sleepHalfASecond();
            checkLaunched(launched, app);
            fd = connectBridgeSocket(path);
        }
    }
    if (fd < 0)
        fail(prefix + "could not reach Velmora at " + path +
             ".\nOpen the app, then check Settings > Connections that the MCP bridge is on.");

    // A closed socket or standard output ends a direction with an error, not the process.
    std::signal(SIGPIPE, SIG_IGN);

    // When the client ends its input, the socket's write side is shut so Velmora answers what it
    // received and then closes; its replies are relayed until then.
    std::thread input([fd] {
        pumpBytes(STDIN_FILENO, fd);
        ::shutdown(fd, SHUT_WR);
    });
    input.detach();
    sem_t done;
    sem_init(&done, 0, 0);
    std::thread output([fd, &done] {
        pumpBytes(fd, STDOUT_FILENO);
        sem_post(&done);
    });
    output.detach();
    while (sem_wait(&done) != 0 && errno == EINTR) {
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    std::_Exit(0);
}
