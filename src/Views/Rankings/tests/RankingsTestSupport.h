#pragma once

// Shared by the tests of the ranking screen and the research sheets: the real workspace store on
// SQLite with every feature store around it (fake App Store on 127.0.0.1), and event-loop waits.

#include "Views/Kit/Motion.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace Velmora::Views::Testing {

// Runs the event loop for about `ms` milliseconds.
inline void pumpEvents(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds, for at most `limitMs` milliseconds.
template<class Predicate>
bool waitUntil(Predicate done, qint64 limitMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        pumpEvents(2);
    return done();
}

// A key press and release delivered to the widget (ignored presses travel on to its parents).
inline void pressKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

class RankingsFixture : public StoreWorkspaceFixture
{
protected:
    RankingsFixture()
    {
        Motion::setEnabled(false);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    ~RankingsFixture() override { settleRefreshes(); }

    static void pumpEvents(qint64 ms) { Testing::pumpEvents(ms); }
    template<class Predicate>
    static bool waitUntil(Predicate done)
    {
        return Testing::waitUntil(done);
    }

    // Lets the measurements that additions started end.
    void settleRefreshes()
    {
        if (store)
            waitUntil([this] { return store->refreshingKeywordIDs().isEmpty(); });
    }
};

} // namespace Velmora::Views::Testing
