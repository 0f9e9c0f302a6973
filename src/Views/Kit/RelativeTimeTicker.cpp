#include "Views/Kit/RelativeTimeTicker.h"

#include <QCoreApplication>
#include <QPointer>

namespace Velmora::Views {

RelativeTimeTicker::RelativeTimeTicker(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(slowIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RelativeTimeTicker::tick);
}

RelativeTimeTicker &RelativeTimeTicker::shared()
{
    // Owned by the application, so its timer goes before the event loop does.
    static QPointer<RelativeTimeTicker> ticker;
    if (!ticker)
        ticker = new RelativeTimeTicker(QCoreApplication::instance());
    return *ticker;
}

void RelativeTimeTicker::subscribe(QObject *receiver, std::function<void()> onTick)
{
    connect(this, &RelativeTimeTicker::ticked, receiver, std::move(onTick));
    connect(receiver, &QObject::destroyed, this, &RelativeTimeTicker::receiverGone);
    if (++m_receivers == 1)
        m_timer.start();
}

void RelativeTimeTicker::tick()
{
    m_secondsShown = false;
    emit ticked();
    if (!m_secondsShown)
        m_timer.setInterval(slowIntervalMs);
}

void RelativeTimeTicker::keepSecondBeat()
{
    m_secondsShown = true;
    // setInterval starts a running timer anew: the next beat comes a second from now.
    if (m_timer.interval() != intervalMs)
        m_timer.setInterval(intervalMs);
}

void RelativeTimeTicker::receiverGone()
{
    if (--m_receivers == 0)
        m_timer.stop();
}

} // namespace Velmora::Views
