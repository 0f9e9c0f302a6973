#pragma once

#include "Views/Kit/Theme.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace Velmora::Views::Testing {

// What taking keyboard focus changes in a control's picture: how many pixels, and by how much the
// most changed one moved (the largest channel step, 0 to 255). A ring drawn in a colour close to
// what is under it changes pixels by a few steps only.
struct FocusRingChange
{
    int changedPixels = 0;
    int strongestStep = 0;
};

// A key press the application sees, as the keyboard's use before Tab moves focus: a ring shows only
// while the keyboard was used last. It goes to an object of its own, so no control acts on it.
inline void pressAKey()
{
    QObject target;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
}

// A click the application sees, as the pointer's use before Qt hands focus on with the Tab reason
// (a control hidden or disabled under the focus): then no ring shows.
inline void pressThePointer()
{
    QObject target;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
}

// Draws the control in the appearance's palette with the keyboard elsewhere, then after Tab brought
// it focus, and compares the two pictures. The control is put in a window of its own beside a field.
// With `pointerLast` the person's last press was a click, so focus that arrives with the Tab reason
// was handed on by Qt, not moved by the keyboard.
inline FocusRingChange focusRingChange(QWidget *control, bool dark, bool pointerLast = false)
{
    QWidget window;
    window.setPalette(dark ? Theme::darkPalette() : Theme::lightPalette());
    auto *column = new QVBoxLayout(&window);
    auto *elsewhere = new QLineEdit(&window);
    column->addWidget(elsewhere);
    control->setParent(&window);
    column->addWidget(control);
    window.show();
    QApplication::setActiveWindow(&window);
    elsewhere->setFocus(Qt::TabFocusReason);
    const QImage before = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (pointerLast)
        pressThePointer();
    else
        pressAKey();
    control->setFocus(Qt::TabFocusReason);
    const QImage after = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    FocusRingChange change;
    if (control->hasFocus() && before.size() == after.size()) {
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                const QRgb a = before.pixel(x, y);
                const QRgb b = after.pixel(x, y);
                const int step = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                           std::abs(qBlue(a) - qBlue(b))});
                if (step > 0)
                    ++change.changedPixels;
                change.strongestStep = std::max(change.strongestStep, step);
            }
        }
    }
    control->setParent(nullptr);
    return change;
}

} // namespace Velmora::Views::Testing
