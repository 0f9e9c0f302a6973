#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Velmora::MCP::Testing {

// Lines and close calls gathered from the reader thread; the test waits for them with a limit.
class LineSink
{
public:
    void line(const QByteArray &bytes);
    void closed();
    // True when `count` lines have arrived within the limit.
    bool waitForLines(int count, std::chrono::milliseconds limit = std::chrono::seconds(5));
    bool waitForClose(std::chrono::milliseconds limit = std::chrono::seconds(5));
    QList<QByteArray> lines() const;
    int closeCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QByteArray> m_lines;
    int m_closes = 0;
};

// A connected client socket to `path`, or -1.
int connectTo(const QString &path);
// Reads from `fd` until `count` line feeds or the end of the stream (5 s at most).
QByteArray readLines(int fd, int count);
// What has arrived on `fd` by now, without waiting.
QByteArray readAvailable(int fd);
// Reads until the peer ends the stream; true when it did within 5 s.
bool readsToEnd(int fd);

} // namespace Velmora::MCP::Testing
