/*
 * Serves one client at a time on a Unix socket and holds its answers in memory until reading is
 * over. listen has to succeed before serve, which accepts on the descriptor stored there; the
 * destructor closes it. Received bytes gather in a buffer until a line feed completes a line.
 */
#include "EchoServer.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// write may take only part of the text, so the loop sends the rest; an error drops what is left.
void writeText(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += size_t(written);
    }
}

} // namespace

bool EchoServer::listen(const std::string &path)
{
    m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds, so the zero from memset still ends the
    // path.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ::unlink(path.c_str());
    return ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(m_fd, 8) == 0;
}

void EchoServer::serve(int connections, bool closeAfterFirst)
{
    for (int served = 0; served < connections; ++served) {
        const int client = ::accept(m_fd, nullptr, nullptr);
        if (client < 0)
            return;
        std::string pending;
        std::string answers;
        char buffer[65536];
        bool ended = false;
        while (!ended) {
            const ssize_t count = ::read(client, buffer, sizeof buffer);
            if (count <= 0)
                break;
            pending.append(buffer, size_t(count));
            size_t end;
            // One read may hold several lines or part of one: "a\nb" answers a and keeps b for the
            // next read.
            while ((end = pending.find('\n')) != std::string::npos) {
                answers += "echo:" + pending.substr(0, end) + "\n";
                pending.erase(0, end + 1);
                if (closeAfterFirst) {
                    ended = true;
                    break;
                }
            }
        }
        // Like the bridge, a last line without its line feed is answered too.
        if (!ended && !pending.empty())
            answers += "echo:" + pending + "\n";
        // Answers go out only after the input ended: the helper must still relay them.
        writeText(client, answers + (closeAfterFirst ? "" : "bye\n"));
        ::close(client);
    }
}

EchoServer::~EchoServer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
