/*
 * Feeds readLines and writeAll from scripted lambdas in place of a descriptor, so that splits,
 * signals, errors and oversized input happen at exact points. The read lambdas follow the read(2)
 * convention: a positive byte count, 0 at the end of the stream, or -1 with errno set. Complete
 * lines come back through a second callback and are compared together with the returned ReadEnd.
 * The write test uses the same convention and expects 0 or an errno value as the result.
 */
#include "MCP/MCPLineFraming.h"

#include <QList>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

using namespace Velmora::MCP;
using MCPLineFraming::ReadEnd;

namespace {

// One scripted read: bytes handed out, or an error number (EINTR plays a signal arriving).
struct Step
{
    // Copied out in one piece, so it has to fit the buffer that readLines offers. An empty value
    // without an error would read as the end of the stream.
    QByteArray bytes;
    int error = 0;
};

// Makes the read return -1 with errno set to EINTR, which readLines has to retry without dropping
// the bytes it already holds.
Step interrupted()
{
    return Step{{}, EINTR};
}

struct ReadCase
{
    const char *name;
    std::vector<Step> steps; // the stream ends after the last step
    QList<QByteArray> lines;
    ReadEnd end = ReadEnd::endOfStream;
};

} // namespace

TEST(MCPLineFramingTest, ReadsLinesAsTheyArrive)
{
    // Served below as 30000 bytes and then 10000 plus a line feed, so the line must be joined from
    // two reads.
    const QByteArray big(40000, 'x');
    const std::vector<ReadCase> cases = {
        {"two messages in one read", {{"{\"a\":1}\n{\"b\":2}\n"}}, {"{\"a\":1}", "{\"b\":2}"}},
        {"one message split over reads", {{"{\"met"}, {"hod\":"}, {"1}\n"}}, {"{\"method\":1}"}},
        {"carriage return stays in the line", {{"one\r\ntwo\n"}}, {"one\r", "two"}},
        {"runs of line feeds carry nothing", {{"\n\n\na\n\n\nb\n\n"}}, {"a", "b"}},
        {"blank lines ended by CR LF carry nothing", {{"a\r\n\r\n \t\r\nb\r\n\r"}, {"\n"}}, {"a\r", "b\r"}},
        {"last line without a line feed is handed over", {{"whole\npa"}, {"rt"}}, {"whole", "part"}},
        {"a blank tail is not", {{"whole\n\r"}}, {"whole"}},
        {"a tail before a read error is dropped", {{"whole\npart"}, Step{{}, ECONNRESET}}, {"whole"}, ReadEnd::error},
        {"signal during a read loses nothing", {{"ab"}, interrupted(), {"c\n"}, interrupted()}, {"abc"}},
        {"a line larger than one read", {{big.left(30000)}, {big.mid(30000) + "\n"}}, {big}},
        {"read error ends the stream", {{"a\n"}, Step{{}, ECONNRESET}}, {"a"}, ReadEnd::error},
    };
    for (const ReadCase &test : cases) {
        size_t next = 0;
        QList<QByteArray> lines;
        const ReadEnd end = MCPLineFraming::readLines(
            [&](void *buffer, size_t size) -> ssize_t {
                // Once the script is used up, further reads report the end of the stream.
                if (next == test.steps.size())
                    return 0;
                const Step &step = test.steps[next++];
                if (step.error != 0) {
                    errno = step.error;
                    return -1;
                }
                // A step is never split over two calls, so a step larger than the buffer is a
                // mistake in the table.
                EXPECT_LE(size_t(step.bytes.size()), size);
                std::memcpy(buffer, step.bytes.constData(), size_t(step.bytes.size()));
                return step.bytes.size();
            },
            [&](const QByteArray &line) { lines.append(line); });
        EXPECT_EQ(lines, test.lines) << test.name;
        EXPECT_EQ(end, test.end) << test.name;
    }
}

TEST(MCPLineFramingTest, LineOverEightMebibytesEndsTheStream)
{
    // Holds no line feed, so the reader sees one line that keeps growing; 256 chunks of 32768
    // bytes make 8 MiB.
    const QByteArray chunk(32768, 'y');
    qsizetype served = 0;
    int lines = 0;
    const ReadEnd end = MCPLineFraming::readLines(
        [&](void *buffer, size_t size) -> ssize_t {
            // Keeps the test finite: without a working limit the stream ends here and the result
            // is not lineTooLong.
            if (served > MCPLineFraming::maxLineBytes + 2 * chunk.size())
                return 0; // the reader should have stopped long before
            std::memcpy(buffer, chunk.constData(), std::min(size, size_t(chunk.size())));
            served += chunk.size();
            return chunk.size();
        },
        [&](const QByteArray &) { ++lines; });
    EXPECT_EQ(end, ReadEnd::lineTooLong);
    // The oversized line is not handed over in part either.
    EXPECT_EQ(lines, 0);
}

TEST(MCPLineFramingTest, WritesEveryByteThroughShortAndInterruptedWrites)
{
    struct WriteCase
    {
        const char *name;
        std::vector<int> script; // >0: bytes accepted (at most what is left); -EINTR etc.: an error
        int result;
        QByteArray written;
    };
    const QByteArray message = "{\"jsonrpc\":\"2.0\"}\n";
    const std::vector<WriteCase> cases = {
        {"all at once", {1000}, 0, message},
        {"short writes are completed", {3, 5, 1, 1000}, 0, message},
        {"a signal resumes where it stopped", {4, -EINTR, -EINTR, 1000}, 0, message},
        {"a broken pipe is reported", {4, -EPIPE}, EPIPE, message.left(4)},
    };
    for (const WriteCase &test : cases) {
        size_t next = 0;
        QByteArray written;
        const int result = MCPLineFraming::writeAll(
            [&](const void *bytes, size_t size) -> ssize_t {
                // at() throws when the script is used up, so a write after the last scripted step,
                // such as a retry after EPIPE, fails the test.
                const int step = test.script.at(next++);
                if (step < 0) {
                    errno = -step;
                    return -1;
                }
                // A step of 1000 means all that is left. The message has 18 bytes, so after 3, 5
                // and 1 the last write takes the remaining 9.
                const size_t count = std::min(size, size_t(step));
                // Records the bytes that were offered, so resuming at a wrong offset shows up as
                // repeated or skipped text.
                written.append(static_cast<const char *>(bytes), qsizetype(count));
                return ssize_t(count);
            },
            message);
        EXPECT_EQ(result, test.result) << test.name;
        EXPECT_EQ(written, test.written) << test.name;
    }
}
