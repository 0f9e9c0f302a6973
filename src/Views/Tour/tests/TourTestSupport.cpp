/*
 * Walks a window's focus chain and sends synthetic key presses for the tour's tests.
 */
#include "TourTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace Velmora::Views::Testing {

QList<QWidget *> tabChain(QWidget &window)
{
    QList<QWidget *> reached;
    QWidget *w = &window;
    do {
        // The chain is circular, so the walk ends with the window itself.
        w = w->nextInFocusChain();
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&window) && w->isEnabled())
            reached << w;
    } while (w != &window);
    return reached;
}

void press(QWidget *target, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace Velmora::Views::Testing
