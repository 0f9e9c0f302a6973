/*
 * Carries SIGTERM and SIGINT from signal handlers to the event loop through a non-blocking pipe.
 * onSignal writes the signal's number as one byte, the notifier wakes on the read end, and drain
 * emits received once per byte. The file-wide writeEnd ties the handler to the live instance.
 */
#include "App/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Velmora::App {

namespace {

// The write end of the live instance's pipe; read by the handler, so an atomic-sized plain int.
volatile sig_atomic_t writeEnd = -1;

void onSignal(int signalNumber)
{
    // The handler may interrupt code between a failed call and its look at errno.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending quit; the byte may go.
    ssize_t ignored = ::write(writeEnd, &byte, 1);
    (void)ignored;
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    Q_ASSERT(writeEnd == -1);
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("Velmora cannot watch for SIGTERM: %s", strerror(errno));
        return;
    }
    // Pipe and notifier stand before the handlers go in, so the first signal already has a way
    // through.
    writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &m_previousTerm);
    ::sigaction(SIGINT, &action, &m_previousInt);
}

QuitSignals::~QuitSignals()
{
    // Still -1 when pipe2 failed, in which case no handler was replaced.
    if (m_pipe[0] < 0)
        return;
    ::sigaction(SIGTERM, &m_previousTerm, nullptr);
    ::sigaction(SIGINT, &m_previousInt, nullptr);
    writeEnd = -1;
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void QuitSignals::drain()
{
    unsigned char byte = 0;
    for (;;) {
        const ssize_t count = ::read(m_pipe[0], &byte, 1);
        if (count == 1) {
            emit received(int(byte));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // An emptied pipe ends here with EAGAIN.
        return;
    }
}

} // namespace Velmora::App
