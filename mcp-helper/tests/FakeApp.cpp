// Stands in for `velmora` when the helper launches it: records how it was started, then serves the
// bridge socket like the application would (or fails, when asked to).

#include "EchoServer.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string fdTarget(int fd)
{
    char buffer[4096];
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer - 1);
    return size < 0 ? "closed" : std::string(buffer, size_t(size));
}

} // namespace

int main(int argc, char **argv)
{
    const char *record = std::getenv("FAKE_APP_RECORD");
    if (record) {
        // Counted before the record itself is opened.
        int others = 0;
        if (DIR *dir = ::opendir("/proc/self/fd")) {
            const int listing = ::dirfd(dir);
            while (dirent *entry = ::readdir(dir)) {
                const int fd = std::atoi(entry->d_name);
                if (entry->d_name[0] != '.' && fd > 2 && fd != listing)
                    ++others;
            }
            ::closedir(dir);
        }
        std::ofstream out(record);
        for (int i = 1; i < argc; ++i)
            out << "arg " << argv[i] << "\n";
        out << "ownSession " << (::getsid(0) == ::getpid() ? "yes" : "no") << "\n";
        for (int fd = 0; fd < 3; ++fd)
            out << "fd" << fd << " " << fdTarget(fd) << "\n";
        out << "otherFds " << others << "\n";
        struct sigaction pipe = {};
        ::sigaction(SIGPIPE, nullptr, &pipe);
        out << "sigpipe " << (pipe.sa_handler == SIG_IGN ? "ignored" : "default") << "\n";
        sigset_t mask;
        ::sigprocmask(SIG_BLOCK, nullptr, &mask);
        out << "sigusr1Blocked " << (sigismember(&mask, SIGUSR1) ? "yes" : "no") << "\n";
    }
    const char *mode = std::getenv("FAKE_APP_MODE");
    if (mode && std::string(mode) == "fail")
        return 3;

    // Opens its bridge a little after starting, as the real application does.
    ::usleep(1200 * 1000);
    const std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/velmora";
    ::mkdir(folder.c_str(), 0700);
    EchoServer server;
    if (!server.listen(folder + "/mcp-velmora.sock"))
        return 4;
    server.serve(1);
    return 0;
}
