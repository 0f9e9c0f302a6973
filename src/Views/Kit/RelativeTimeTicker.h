#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace Velmora::Views {

// The beat of the "N seconds ago" texts: one timer for the whole program that ticks while any
// view listens, so ages shown on screen move on without each view keeping a timer of its own. It
// beats every second only while a listener shows an age in seconds; otherwise every 15 seconds,
// so a window showing minutes and hours sleeps.
class RelativeTimeTicker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RelativeTimeTicker)

public:
    static constexpr int intervalMs = 1000;
    static constexpr int slowIntervalMs = 15000;

    static RelativeTimeTicker &shared();

    // Calls `onTick` on every beat for as long as `receiver` lives.
    void subscribe(QObject *receiver, std::function<void()> onTick);
    // One beat now (the timer's, or a test's). A beat during which no listener asked for the
    // second beat slows the next ones down.
    void tick();
    // A listener shows an age in seconds: the next beat comes within a second.
    void keepSecondBeat();
    bool isRunning() const { return m_timer.isActive(); }
    int interval() const { return m_timer.interval(); }

signals:
    void ticked();

private:
    explicit RelativeTimeTicker(QObject *parent);
    void receiverGone();

    QTimer m_timer;
    int m_receivers = 0;
    bool m_secondsShown = false;
};

} // namespace Velmora::Views
