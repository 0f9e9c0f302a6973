#include "Views/Chrome/SpinnerStep.h"

#include "Views/Kit/Motion.h"

#include <QTimerEvent>
#include <QWidget>

namespace Velmora::Views {

SpinnerStep::SpinnerStep(QWidget *owner) : QObject(owner), m_owner(owner) {}

void SpinnerStep::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    // Starting or stopping changes nothing drawn (the step stays where it is): the owner repaints
    // when it shows or hides the spinner, and each step repaints it.
    if (running && Motion::isEnabled())
        m_timer.start(100, this);
    else
        m_timer.stop();
}

void SpinnerStep::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QObject::timerEvent(event);
    m_step = (m_step + 1) % 8;
    if (m_owner)
        m_owner->update();
}

} // namespace Velmora::Views
