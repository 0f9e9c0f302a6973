#pragma once

// Shared by the tests of the keyword detail, its sheets and the first-steps card.

#include "Model/Keyword.h"
#include "Model/RankSnapshot.h"
#include "Views/Kit/Motion.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <memory>
#include <vector>

namespace KeywordDetailTestSupport {

// No motion: every animated change lands at once.
inline void stillMotion()
{
    Velmora::Views::Motion::setEnabled(false);
}

// A key press and release delivered to the widget (ignored presses travel on to its parents).
inline void pressKey(QWidget *widget, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

inline void click(QWidget *widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A free-standing history point attached to the keyword.
struct SnapshotPoint
{
    int day = 1;
    int position = 0;
    int demand = -1;
    int difficulty = -1;
};

inline void attachSnapshot(Velmora::Model::Keyword &keyword, const SnapshotPoint &point)
{
    Velmora::Model::RankSnapshot::Data data;
    data.date = QDateTime(QDate(2026, 3, point.day), QTime(12, 0), Qt::UTC);
    data.position = point.position;
    data.demand = point.demand;
    data.difficulty = point.difficulty;
    keyword.addSnapshot(data);
}

} // namespace KeywordDetailTestSupport
