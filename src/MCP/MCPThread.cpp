/*
 * Runs a callable on a new pthread: start() moves it into a heap record together with the thread's
 * name, and run() takes that record over on the new thread, sets the name and calls the body.
 */
#include "MCP/MCPThread.h"

#include <memory>

namespace Velmora::MCP::MCPThread {

namespace {

struct Start
{
    // Kept as a pointer, not copied, so the string must live until the new thread has read it.
    const char *name;
    std::function<void()> body;
};

void *run(void *argument)
{
    std::unique_ptr<Start> start(static_cast<Start *>(argument));
    pthread_setname_np(pthread_self(), start->name);
    start->body();
    return nullptr;
}

} // namespace

bool start(const char *name, std::function<void()> body, pthread_t *joinable)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackSize);
    if (!joinable)
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto *argument = new Start{name, std::move(body)};
    pthread_t thread;
    const int result = pthread_create(&thread, &attributes, &run, argument);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        // run() never started, so nothing else took ownership of the record.
        delete argument;
        return false;
    }
    if (joinable)
        *joinable = thread;
    return true;
}

} // namespace Velmora::MCP::MCPThread
