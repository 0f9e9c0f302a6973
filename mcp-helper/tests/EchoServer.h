#pragma once

#include <string>

// A stand-in for the application's bridge: listens at a socket path and, for each connection, reads
// lines until the client ends its input, answering each with "echo:" + the line (a last line
// without its line feed too); then "bye" and
// the connection closes. With `closeAfterFirst` it closes right after answering the first line.
class EchoServer
{
public:
    // Binds and listens at `path`; false when it could not.
    bool listen(const std::string &path);
    // Serves `connections` clients, one after another, then returns.
    void serve(int connections, bool closeAfterFirst = false);
    ~EchoServer();

private:
    int m_fd = -1;
};
