#include "MCP/MCPLineFraming.h"

#include <cerrno>
#include <vector>

namespace Velmora::MCP::MCPLineFraming {

namespace {

// A line of nothing but spaces, tabs and carriage returns carries no message: a client that ends
// its lines with CR LF sends "\r" for an empty one.
bool isBlank(const char *bytes, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\r')
            return false;
    }
    return true;
}

} // namespace

ReadEnd readLines(const ReadFunction &read, const LineHandler &line)
{
    std::vector<char> buffer(readBufferSize);
    QByteArray pending;
    for (;;) {
        const ssize_t count = read(buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return ReadEnd::error;
        }
        if (count == 0) {
            // The last message may come without its line feed.
            if (!isBlank(pending.constData(), pending.size()))
                line(pending);
            return ReadEnd::endOfStream;
        }
        // Only the new bytes can hold a line feed: earlier ones were searched already.
        qsizetype searchFrom = pending.size();
        pending.append(buffer.data(), qsizetype(count));
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = pending.indexOf('\n', searchFrom);
            if (end < 0)
                break;
            if (!isBlank(pending.constData() + start, end - start))
                line(pending.sliced(start, end - start));
            start = end + 1;
            searchFrom = start;
        }
        pending.remove(0, start);
        if (pending.size() > maxLineBytes)
            return ReadEnd::lineTooLong;
    }
}

int writeAll(const WriteFunction &write, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(bytes.constData() + done, size_t(bytes.size() - done));
        if (count > 0) {
            done += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        return count == 0 ? EIO : errno;
    }
    return 0;
}

} // namespace Velmora::MCP::MCPLineFraming
