#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace Velmora::App {

// Turns SIGTERM and SIGINT (a logout, `kill`, Ctrl-C in a terminal) into a signal on the event
// loop, so the program quits as it does from its menu: bridge stopped, sockets removed, data
// saved. The handler only writes one byte to a pipe; everything else runs on the main thread.
// One instance at a time; the previous handlers come back when it goes.
class QuitSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitSignals)

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void received(int signalNumber);

private:
    void drain();

    int m_pipe[2] = {-1, -1};
    struct sigaction m_previousTerm = {};
    struct sigaction m_previousInt = {};
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace Velmora::App
