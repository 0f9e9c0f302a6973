#pragma once

#include "Assistant/AgentWidget.h"

#include <QPointF>
#include <QWidget>

namespace Velmora::Views {

// A centripetal Catmull-Rom curve (alpha 0.5) through `points`, `steps` samples per segment; the
// ends repeat their points. Fewer than two points come back as they are.
QList<QPointF> catmullRomCurve(const QList<QPointF> &points, int steps);

// A small line chart of an app's rank for one keyword over time: position 1 at the top, no zero
// forced onto the axis. Fewer than two ranked measurements say so instead of drawing.
class HistoryWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryWidget)

public:
    explicit HistoryWidget(const QList<Assistant::AgentHistoryPoint> &points, QWidget *parent = nullptr);

    // The chart, or none when there are too few ranked points.
    QWidget *chart() const { return m_chart; }

private:
    QWidget *m_chart = nullptr;
};

} // namespace Velmora::Views
