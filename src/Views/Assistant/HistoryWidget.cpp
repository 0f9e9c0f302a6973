/*
 * Plots rank against time as a smoothed line with a dot on each measurement. The constructor takes
 * the ranked points, scales dates and positions to the range 0 to 1, lets catmullRomCurve round
 * the line there and maps the samples back to milliseconds and ranks for the axes. The dots use
 * the measured values directly. With fewer than two ranked points a sentence replaces the chart
 * and m_chart stays null; the line on unranked points can follow in either case.
 */
#include "Views/Assistant/HistoryWidget.h"

#include "Views/Assistant/AgentWidgetParts.h"
#include "Views/Assistant/AgentWidgetRules.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace Velmora::Views {

using namespace Assistant;

// Each segment runs from p1 to p2 and is found by repeated linear blending: three points a, two
// points b, then one result, with p0 and p3 bending it. The curve meets the given points, since at
// t2 the blends reduce to p2. With n points the result has 1 + (n - 1) * steps, so 3 points at 12
// steps give 25.
QList<QPointF> catmullRomCurve(const QList<QPointF> &points, int steps)
{
    if (points.size() < 2)
        return points;
    const auto knot = [](qreal t, const QPointF &a, const QPointF &b) {
        const QPointF d = b - a;
        // Coincident points would give a zero interval; a tiny step keeps the curve defined.
        return t + std::max(1e-9, std::pow(std::hypot(d.x(), d.y()), 0.5));
    };
    QList<QPointF> curve{points.first()};
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        // In the first segment p0 equals p1 and in the last p3 equals p2, so the knot's tiny step
        // is what keeps the divisions below from dividing by zero. Elsewhere knots lie the square
        // root of the distance apart: points 0.25 apart get an interval of 0.5.
        const QPointF p0 = points.at(std::max<qsizetype>(0, i - 1));
        const QPointF p1 = points.at(i);
        const QPointF p2 = points.at(i + 1);
        const QPointF p3 = points.at(std::min(points.size() - 1, i + 2));
        const qreal t0 = 0;
        const qreal t1 = knot(t0, p0, p1);
        const qreal t2 = knot(t1, p1, p2);
        const qreal t3 = knot(t2, p2, p3);
        // Starts at 1 because the segment's first point is already in the curve.
        for (int s = 1; s <= steps; ++s) {
            const qreal t = t1 + (t2 - t1) * s / steps;
            const QPointF a1 = (t1 - t) / (t1 - t0) * p0 + (t - t0) / (t1 - t0) * p1;
            const QPointF a2 = (t2 - t) / (t2 - t1) * p1 + (t - t1) / (t2 - t1) * p2;
            const QPointF a3 = (t3 - t) / (t3 - t2) * p2 + (t - t2) / (t3 - t2) * p3;
            const QPointF b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2;
            const QPointF b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3;
            curve.append((t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2);
        }
    }
    return curve;
}

HistoryWidget::HistoryWidget(const QList<AgentHistoryPoint> &points, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // The code below reads position without a check, so this list must hold only points that have
    // one. The line joins them in the order given.
    const QList<AgentHistoryPoint> ranked = agentRankedPoints(points);
    if (ranked.size() < 2) {
        column->addWidget(agentText(tr("Not enough ranked measurements to draw a line yet."), Typography::systemFont(11),
                                    PaletteRole::secondary));
    } else {
        qreal minX = ranked.first().date.toMSecsSinceEpoch(), maxX = minX;
        qreal minY = *ranked.first().position, maxY = minY;
        for (const AgentHistoryPoint &point : ranked) {
            minX = std::min<qreal>(minX, point.date.toMSecsSinceEpoch());
            maxX = std::max<qreal>(maxX, point.date.toMSecsSinceEpoch());
            minY = std::min<qreal>(minY, *point.position);
            maxY = std::max<qreal>(maxY, *point.position);
        }
        // The curve is shaped on the chart's own proportions, not on milliseconds against ranks.
        const qreal spanX = std::max<qreal>(1, maxX - minX);
        // At least 1, so equal ranks don't divide by zero: with all at 5, each scaled value is 0
        // and maps back to 5.
        const qreal spanY = std::max<qreal>(1, maxY - minY);
        QList<QPointF> unit;
        for (const AgentHistoryPoint &point : ranked)
            unit.append({(point.date.toMSecsSinceEpoch() - minX) / spanX, (*point.position - minY) / spanY});
        const QColor accent = Palette::accent(palette());
        auto *line = new QLineSeries;
        line->setName(tr("Position"));
        for (const QPointF &p : catmullRomCurve(unit, 12))
            line->append(minX + p.x() * spanX, minY + p.y() * spanY);
        line->setPen(QPen(accent, 2));
        auto *marks = new QScatterSeries;
        for (const AgentHistoryPoint &point : ranked)
            marks->append(point.date.toMSecsSinceEpoch(), *point.position);
        marks->setColor(accent);
        marks->setBorderColor(accent);
        marks->setMarkerSize(std::sqrt(18.0) * 1.6);

        auto *chart = new QChart;
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setMargins(QMargins(0, 0, 0, 0));
        chart->layout()->setContentsMargins(0, 0, 0, 0);
        chart->addSeries(line);
        chart->addSeries(marks);
        const QColor axisText = Palette::secondary(palette());
        const QColor grid = Palette::withOpacity(Palette::primary(palette()), 0.08);
        auto *x = new QDateTimeAxis;
        x->setTickCount(3);
        x->setFormat(QStringLiteral("MMM d"));
        x->setLabelsFont(Typography::systemFont(9.5));
        x->setLabelsColor(axisText);
        x->setGridLineColor(grid);
        x->setLinePen(QPen(grid));
        x->setRange(QDateTime::fromMSecsSinceEpoch(qint64(minX)), QDateTime::fromMSecsSinceEpoch(qint64(maxX)));
        auto *y = new QValueAxis;
        // Best rank on top; the range is the data's own, padded, never stretched to zero.
        y->setReverse(true);
        // Ranks 10 to 30 span 20, pad by 3 and show 7 to 33; ranks 1 to 3 pad by the minimum of 1
        // and show 1 to 4, as the axis stops at rank 1.
        const qreal pad = std::max<qreal>(1, spanY * 0.15);
        y->setRange(std::max<qreal>(1, minY - pad), maxY + pad);
        y->setLabelFormat(QStringLiteral("%d"));
        y->setTickCount(4);
        y->setLabelsFont(Typography::systemFont(9.5));
        y->setLabelsColor(axisText);
        y->setGridLineColor(grid);
        y->setLinePen(QPen(grid));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        // Series and axes must belong to the chart before they can be attached to one another.
        for (QAbstractSeries *series : chart->series()) {
            series->attachAxis(x);
            series->attachAxis(y);
        }
        auto *view = new QChartView(chart);
        view->setRenderHint(QPainter::Antialiasing);
        view->setFixedHeight(108);
        view->setFrameShape(QFrame::NoFrame);
        view->setBackgroundBrush(Qt::NoBrush);
        view->setStyleSheet(QStringLiteral("background: transparent"));
        m_chart = view;
        column->addWidget(view);
    }
    // Takes the unfiltered list, since the ranked one no longer holds the points this line is
    // about.
    if (const std::optional<QString> unranked = agentUnrankedLine(points))
        column->addWidget(agentText(*unranked, Typography::systemFont(9.5), PaletteRole::tertiary));
}

} // namespace Velmora::Views
