/*
 * Paints dated values as line charts and turns rank history into the points they show. The three
 * point functions pick values from snapshots, and setSeries() stores the resulting lines and asks
 * for a repaint. paintEvent() then works everything out afresh: domain() gives the value range and
 * grid ticks, plotRect() the drawing area, and yFor() maps a value between the two. The setters
 * only change stored state, so they can be called in any order.
 */
#include "Views/Keywords/HistoryChart.h"

#include "Model/RankSnapshot.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

namespace {

// Strips kept free around the plot: value labels on the right, dates along the bottom and, when
// shown, the legend below the dates. plotRect() subtracts them and paintEvent() draws into them,
// so both must use the same constants.
constexpr qreal axisLabelWidth = 28;
constexpr qreal dateLabelHeight = 16;
constexpr qreal legendHeight = 18;
// Dot of area 40 (in square points), as a circle.
const qreal dotRadius = std::sqrt(40.0 / M_PI);
// Between a point on the plot's right edge and the value labels.
constexpr qreal labelGap = 4;

// Rounds span / targetTicks up to 1, 2, 5 or 10 times a power of ten. A span of 37 with 4 ticks
// gives 9.25, whose magnitude is 1, so the step becomes 10. The result is never below 1 because
// valueLabel() prints whole numbers, and smaller steps would repeat labels.
double niceStep(double span, int targetTicks)
{
    // An empty or inverted span has no usable logarithm, so it gets a step of 1.
    if (span <= 0)
        return 1;
    const double raw = span / std::max(1, targetTicks);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= factor * magnitude)
            return std::max(1.0, factor * magnitude);
    }
    return std::max(1.0, 10 * magnitude);
}

QList<double> ticksOf(double lower, double upper, double step)
{
    QList<double> ticks;
    // Starts at the first multiple of the step inside the range: 3 to 40 in steps of 10 gives 10,
    // 20, 30 and 40. The small tolerance keeps a tick on the upper bound when repeated addition
    // lands just above it.
    for (double v = std::ceil(lower / step) * step; v <= upper + 1e-9; v += step)
        ticks.append(v);
    return ticks;
}

QString valueLabel(double value)
{
    return QString::number(qRound64(value));
}

} // namespace

QList<HistoryPoint> rankedPositionPoints(const QList<Model::RankSnapshot> &history)
{
    QList<HistoryPoint> points;
    for (const Model::RankSnapshot &snapshot : history) {
        // A snapshot without a rank leaves no point, so the line runs straight between its
        // neighbours. The gap keeps its width, since x follows the date and not the index.
        if (snapshot.position() >= 1)
            points.append({snapshot.date(), snapshot.position()});
    }
    return points;
}

QList<HistoryPoint> demandPoints(const QList<Model::RankSnapshot> &history)
{
    QList<HistoryPoint> points;
    for (const Model::RankSnapshot &snapshot : history) {
        if (snapshot.demand() >= 0)
            points.append({snapshot.date(), snapshot.demand()});
    }
    return points;
}

QList<HistoryPoint> difficultyPoints(const QList<Model::RankSnapshot> &history)
{
    QList<HistoryPoint> points;
    for (const Model::RankSnapshot &snapshot : history)
        points.append({snapshot.date(), snapshot.difficulty()});
    return points;
}

HistoryChart::HistoryChart(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(chartHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistoryChart::setSeries(const QList<HistorySeries> &series)
{
    // Equal series need no repaint, so callers may pass the same data again at no cost.
    if (m_series == series)
        return;
    m_series = series;
    update();
}

void HistoryChart::setFixedDomain(double lower, double upper)
{
    // From here on domain() ignores the series' values and uses this range.
    m_fixed = std::make_pair(lower, upper);
    update();
}

void HistoryChart::setReversed(bool reversed)
{
    m_reversed = reversed;
    update();
}

void HistoryChart::setShowsLegend(bool shows)
{
    m_showsLegend = shows;
    update();
}

ChartDomain HistoryChart::fittedDomain(const QList<double> &values)
{
    if (values.isEmpty())
        return fixedDomain(0, 1);
    double lower = *std::min_element(values.begin(), values.end());
    double upper = *std::max_element(values.begin(), values.end());
    // Equal values would give a range without height. A lone 5 becomes 4 to 6 with ticks 4, 5 and
    // 6, which puts the line in the middle.
    if (lower == upper) {
        lower -= 1;
        upper += 1;
    }
    // The range stays at the values themselves (a rank chart has no business showing 0); the
    // grid falls on round steps inside it.
    const double step = niceStep(upper - lower, 4);
    QList<double> ticks = ticksOf(lower, upper, step);
    // Happens when the values lie less than 1 apart with no whole number between them, such as 1.2
    // to 1.8. The two ends then serve as grid lines.
    if (ticks.isEmpty())
        ticks = {lower, upper};
    return {lower, upper, ticks};
}

ChartDomain HistoryChart::fixedDomain(double lower, double upper)
{
    return {lower, upper, ticksOf(lower, upper, niceStep(upper - lower, 4))};
}

ChartDomain HistoryChart::domain() const
{
    if (m_fixed)
        return fixedDomain(m_fixed->first, m_fixed->second);
    QList<double> values;
    for (const HistorySeries &series : m_series) {
        for (const HistoryPoint &point : series.points)
            values.append(point.value);
    }
    return fittedDomain(values);
}

double HistoryChart::yFor(double value, const ChartDomain &domain, const QRectF &plot, bool reversed)
{
    // With a range of 0 to 40 and a plot 80 high, the value 10 gives t = 0.25: 20 below the top
    // when reversed, otherwise 20 above the bottom. A range without height puts every value
    // halfway.
    const double span = domain.upper - domain.lower;
    const double t = span > 0 ? (value - domain.lower) / span : 0.5;
    return reversed ? plot.top() + t * plot.height() : plot.bottom() - t * plot.height();
}

QRectF HistoryChart::plotRect() const
{
    // The chart is 130 high, so the plot gets 108 without a legend and 90 with one.
    const qreal bottom = dateLabelHeight + (m_showsLegend ? legendHeight : 0);
    return QRectF(4, 6, width() - axisLabelWidth - 4 - dotRadius - labelGap, height() - 6 - bottom);
}

QRectF HistoryChart::axisLabelRect(const QRectF &plot, double y)
{
    // plotRect() leaves exactly this much room on the right, so the label ends at the widget's
    // edge. Changing an offset in one of the two means changing the other.
    return QRectF(plot.right() + dotRadius + labelGap, y - 7, axisLabelWidth, 14);
}

qreal HistoryChart::pointRadius()
{
    return dotRadius;
}

QSize HistoryChart::sizeHint() const
{
    return {400, chartHeight};
}

void HistoryChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF plot = plotRect();
    const ChartDomain dom = domain();
    const QFont axisFont = Typography::systemFont(9);
    p.setFont(axisFont);

    // Grid lines with their values on the trailing side.
    for (double tick : dom.ticks) {
        const double y = yFor(tick, dom, plot, m_reversed);
        p.setPen(QPen(Palette::withOpacity(Palette::primary(pal), 0.1), 0.5));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Palette::secondary(pal));
        Typography::drawText(p, axisLabelRect(plot, y), Qt::AlignLeft | Qt::AlignVCenter, valueLabel(tick));
    }

    // The dates of all series span the horizontal axis.
    QDateTime first;
    // Series may cover different dates, so the earliest and latest are sought over all points.
    // Both stay invalid when there are none, and the date labels are then left out.
    QDateTime last;
    for (const HistorySeries &series : m_series) {
        for (const HistoryPoint &point : series.points) {
            if (!first.isValid() || point.date < first)
                first = point.date;
            if (!last.isValid() || point.date > last)
                last = point.date;
        }
    }
    const qint64 spanMs = first.isValid() ? first.msecsTo(last) : 0;
    const auto xFor = [&](const QDateTime &date) {
        // With a single date there is no span to divide by, so its points sit in the centre and
        // only the left date label is drawn.
        if (spanMs <= 0)
            return plot.center().x();
        return plot.left() + plot.width() * double(first.msecsTo(date)) / double(spanMs);
    };

    if (first.isValid()) {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        p.setPen(Palette::secondary(pal));
        const QRectF labels(plot.left(), plot.bottom() + 2, plot.width(), dateLabelHeight - 2);
        Typography::drawText(p, labels, Qt::AlignLeft | Qt::AlignVCenter, english.toString(first.date(), u"MMM d"));
        if (spanMs > 0)
            Typography::drawText(p, labels, Qt::AlignRight | Qt::AlignVCenter, english.toString(last.date(), u"MMM d"));
    }

    p.save();
    // The clip reaches one dot radius past the plot so that dots on its edge stay whole, while
    // values outside a fixed range are cut off.
    p.setClipRect(plot.adjusted(-dotRadius, -dotRadius, dotRadius, dotRadius));
    for (const HistorySeries &series : m_series) {
        const QColor colour = series.color.resolve(pal);
        QPainterPath line;
        for (qsizetype i = 0; i < series.points.size(); ++i) {
            const QPointF at(xFor(series.points[i].date), yFor(series.points[i].value, dom, plot, m_reversed));
            if (i == 0)
                line.moveTo(at);
            else
                line.lineTo(at);
        }
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        if (series.showsPoints) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            for (const HistoryPoint &point : series.points)
                p.drawEllipse(QPointF(xFor(point.date), yFor(point.value, dom, plot, m_reversed)), dotRadius,
                              dotRadius);
        }
    }
    // Lifts the clip, which would otherwise hide the legend below the plot.
    p.restore();

    if (m_showsLegend) {
        qreal x = plot.left();
        const qreal y = height() - legendHeight / 2;
        for (const HistorySeries &series : m_series) {
            p.setPen(Qt::NoPen);
            p.setBrush(series.color.resolve(pal));
            p.drawEllipse(QPointF(x + 4, y), 4, 4);
            p.setPen(Palette::secondary(pal));
            const qreal w = Typography::textWidth(axisFont, series.name);
            Typography::drawText(p, QRectF(x + 12, y - 8, w + 2, 16), Qt::AlignLeft | Qt::AlignVCenter, series.name);
            // The dot and its gap take 12, the text its own width, and 14 separates the entries: a
            // name 40 wide moves the next entry 66 to the right.
            x += 12 + w + 14;
        }
    }
}

} // namespace Velmora::Views
