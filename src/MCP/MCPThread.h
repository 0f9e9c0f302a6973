#pragma once

#include <functional>
#include <pthread.h>

namespace Velmora::MCP {

// The bridge's own threads: 512 KiB stacks and a name that shows in debuggers and `top -H`.
namespace MCPThread {

constexpr size_t stackSize = 512 * 1024;

// Starts `body` on a new thread. With `joinable` the caller joins it through that handle, else the
// thread is detached. False when no thread could be made (`body` then never runs).
bool start(const char *name, std::function<void()> body, pthread_t *joinable = nullptr);

} // namespace MCPThread

} // namespace Velmora::MCP
