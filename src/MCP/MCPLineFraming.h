#pragma once

#include <QByteArray>

#include <functional>
#include <sys/types.h>

namespace Velmora::MCP {

// The bridge's wire form: one message per line, ended by a line feed (a carriage return is part of
// the line; a line of only spaces, tabs and carriage returns is blank). These loops carry the system calls as functions so interrupted and short transfers
// can be played in tests.
namespace MCPLineFraming {

using ReadFunction = std::function<ssize_t(void *buffer, size_t size)>;
using WriteFunction = std::function<ssize_t(const void *bytes, size_t size)>;
using LineHandler = std::function<void(const QByteArray &line)>;

constexpr size_t readBufferSize = 32768;
// A line longer than this without its line feed ends the connection.
constexpr qsizetype maxLineBytes = 8 * 1024 * 1024;

enum class ReadEnd { endOfStream, error, lineTooLong };

// Reads until the stream ends or fails, handing each line that is not blank to `line` in order;
// interrupted reads are retried. At the end of the stream a last line without its line feed is
// handed over too; after a failed read it is dropped.
ReadEnd readLines(const ReadFunction &read, const LineHandler &line);

// Writes every byte, resuming after interruptions and short writes. Returns 0, or the error number
// of the write that failed.
int writeAll(const WriteFunction &write, const QByteArray &bytes);

} // namespace MCPLineFraming

} // namespace Velmora::MCP
