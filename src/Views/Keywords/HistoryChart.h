#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace Velmora::Model {
class RankSnapshot;
}

namespace Velmora::Views {

// One dated value of a history line.
struct HistoryPoint
{
    QDateTime date;
    int value = 0;
    bool operator==(const HistoryPoint &) const = default;
};

// One line of a history chart, drawn straight from point to point.
struct HistorySeries
{
    QString name;
    ThemeColor color = PaletteRole::accent;
    QList<HistoryPoint> points;
    // Each point also gets a dot.
    bool showsPoints = false;
    bool operator==(const HistorySeries &) const = default;
};

// The value range of a chart's vertical axis, with the values where it draws grid lines.
struct ChartDomain
{
    double lower = 0;
    double upper = 1;
    QList<double> ticks;
    bool operator==(const ChartDomain &) const = default;
};

// The history points the keyword detail charts, in history order.
// Positions of the snapshots that ranked (1 or more).
QList<HistoryPoint> rankedPositionPoints(const QList<Model::RankSnapshot> &history);
// Demand of the snapshots that measured it (0 or more).
QList<HistoryPoint> demandPoints(const QList<Model::RankSnapshot> &history);
// Difficulty of every snapshot.
QList<HistoryPoint> difficultyPoints(const QList<Model::RankSnapshot> &history);

// A small line chart of dated values: a vertical axis that is either fitted to the values
// (without forcing zero in) or fixed, optionally reversed so the smallest value is on top,
// date labels along the bottom and, for several series, a legend below.
class HistoryChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryChart)

public:
    static constexpr int chartHeight = 130;

    explicit HistoryChart(QWidget *parent = nullptr);

    void setSeries(const QList<HistorySeries> &series);
    QList<HistorySeries> series() const { return m_series; }
    // A fixed range; without one the range is fitted to the values.
    void setFixedDomain(double lower, double upper);
    void setReversed(bool reversed);
    bool isReversed() const { return m_reversed; }
    void setShowsLegend(bool shows);

    // The fitted range: from the smallest to the largest value (one either side of a single value),
    // never forced to include zero.
    static ChartDomain fittedDomain(const QList<double> &values);
    static ChartDomain fixedDomain(double lower, double upper);
    ChartDomain domain() const;
    // Where a value lands on the plot's vertical extent; reversed puts the lower bound on top.
    static double yFor(double value, const ChartDomain &domain, const QRectF &plot, bool reversed);
    // The plot area inside the widget, leaving room for the axis labels and the legend.
    QRectF plotRect() const;
    // Where the value label of a grid line at y goes: beside the plot, clear of a point drawn on
    // its right edge (a rank that never moved puts every point on a grid line).
    static QRectF axisLabelRect(const QRectF &plot, double y);
    // The radius of a series' points.
    static qreal pointRadius();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<HistorySeries> m_series;
    std::optional<std::pair<double, double>> m_fixed;
    bool m_reversed = false;
    bool m_showsLegend = false;
};

} // namespace Velmora::Views
