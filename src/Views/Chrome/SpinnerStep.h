#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QPointer>

class QWidget;

namespace Velmora::Views {

// Turns the inline spinner that a painted button draws: while running it advances the spoke
// step and repaints the owner. Stays still while motion is off. The owner repaints itself when it
// starts or stops drawing the spinner.
class SpinnerStep final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpinnerStep)

public:
    explicit SpinnerStep(QWidget *owner);

    void setRunning(bool running);
    bool isRunning() const { return m_running; }
    // True while its steps advance: running, and motion not turned off.
    bool isAnimating() const { return m_timer.isActive(); }
    int step() const { return m_step; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QPointer<QWidget> m_owner;
    QBasicTimer m_timer;
    bool m_running = false;
    int m_step = 0;
};

} // namespace Velmora::Views
