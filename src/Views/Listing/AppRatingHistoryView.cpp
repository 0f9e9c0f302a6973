/*
 * Shows how the rating moved over time, with a chart that can lay one component over the score.
 * setHistory stores the readings, trend and current time, then rebuilds the header, the chart and
 * the chip row from those members; a click on a chip changes the overlay and refreshes the last
 * two. Below two readings a note takes the chart's place. The readings are smoothed by
 * monotoneCurve before they reach the chart, so the plotted series hold many more points than
 * there are readings. The readings need to come oldest first.
 */
#include "Views/Listing/AppRatingHistoryView.h"

#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Listing/AppRatingParts.h"
#include "Views/Listing/AppRatingTexts.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QAbstractButton>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QDateTimeAxis>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

// Turns the points into a dense curve that passes through each of them, with steps samples per
// segment. The points should be sorted by ascending x.
QList<QPointF> monotoneCurve(const QList<QPointF> &points, int steps)
{
    const qsizetype n = points.size();
    // No segment exists below two points, and the secant and tangent lists below need at least
    // one.
    if (n < 2)
        return points;
    // Secant slopes, then Fritsch–Carlson tangents: flat at local extremes and held to 3 × the
    // secants, so no segment leaves the band between its two ends.
    QList<double> secant(n - 1);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const double dx = points[i + 1].x() - points[i].x();
        // Two points at the same x would divide by zero, so their slope counts as flat.
        secant[i] = dx > 0 ? (points[i + 1].y() - points[i].y()) / dx : 0;
    }
    QList<double> tangent(n);
    tangent[0] = secant[0];
    tangent[n - 1] = secant[n - 2];
    for (qsizetype i = 1; i + 1 < n; ++i)
        tangent[i] = secant[i - 1] * secant[i] <= 0 ? 0 : (secant[i - 1] + secant[i]) / 2;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        // A flat segment needs flat tangents at both ends or the curve would bulge out of it.
        // Leaving early also keeps the zero out of the divisions below.
        if (secant[i] == 0) {
            tangent[i] = 0;
            tangent[i + 1] = 0;
            continue;
        }
        const double a = tangent[i] / secant[i];
        const double b = tangent[i + 1] / secant[i];
        const double length = a * a + b * b;
        // Secants 1 and 9 give a middle tangent of 5. In the first segment a = 1 and b = 5, so
        // length is 26 and scale is 3 / √26 ≈ 0.588, which brings the tangents down to about 0.59
        // and 2.94. The next segment then starts from the reduced middle tangent.
        if (length > 9) {
            const double scale = 3 / std::sqrt(length);
            tangent[i] = scale * a * secant[i];
            tangent[i + 1] = scale * b * secant[i];
        }
    }
    QList<QPointF> curve;
    // Each segment gives steps samples and the last point is added once: 3 points at 8 steps make
    // 2 × 8 + 1 = 17.
    curve.reserve((n - 1) * steps + 1);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF &p0 = points[i];
        const QPointF &p1 = points[i + 1];
        const double h = p1.x() - p0.x();
        // t stops short of 1, because a segment's end is the next one's start and would otherwise
        // appear twice. The final end has no next segment, so it is appended after the loop.
        for (int step = 0; step < steps; ++step) {
            const double t = double(step) / steps;
            const double t2 = t * t;
            const double t3 = t2 * t;
            // Cubic Hermite form: the end heights are blended with the end tangents, which are
            // scaled by h since t runs from 0 to 1 rather than over x. At t = 0 this is exactly
            // p0.y().
            const double y = (2 * t3 - 3 * t2 + 1) * p0.y() + (t3 - 2 * t2 + t) * h * tangent[i] +
                             (-2 * t3 + 3 * t2) * p1.y() + (t3 - t2) * h * tangent[i + 1];
            curve.append(QPointF(p0.x() + t * h, y));
        }
    }
    curve.append(points.last());
    return curve;
}

// The chart of the readings: the score as a line over a gradient area, an optional dashed overlay,
// the y axis fixed to 0–100 and marked at 0, 50 and 100, about four dates along x.
class AppRatingChart final : public QChartView
{
public:
    // Made with its chart: a chart view made without one holds a default chart that it lets go
    // of, but never deletes, when given another.
    explicit AppRatingChart(QWidget *parent) : QChartView(new QChart, parent)
    {
        setRenderHint(QPainter::Antialiasing);
        setFixedHeight(132);
        setFrameShape(QFrame::NoFrame);
        setBackgroundBrush(Qt::NoBrush);
        setStyleSheet(QStringLiteral("background: transparent"));
        QChart *chart = this->chart();
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setMargins(QMargins(0, 0, 0, 0));
        chart->layout()->setContentsMargins(0, 0, 0, 0);
        chart->setBackgroundRoundness(0);
        m_x = new QDateTimeAxis(chart);
        m_x->setTickCount(4);
        m_x->setFormat(QStringLiteral("MMM d"));
        m_y = new QValueAxis(chart);
        m_y->setRange(0, 100);
        m_y->setTickCount(3);
        m_y->setLabelFormat(QStringLiteral("%d"));
        chart->addAxis(m_x, Qt::AlignBottom);
        chart->addAxis(m_y, Qt::AlignLeft);
    }

    // Replaces all series with new ones while the two axes stay, so each new series has to be
    // attached to them again. Accent and overlay colours are fixed into the brushes and pens here,
    // which is why a palette change needs another plot.
    void plot(const QList<RatingReading> &history, std::optional<Listing::ARComponent> overlay)
    {
        QChart *chart = this->chart();
        chart->removeAllSeries();
        QList<QPointF> scores;
        QList<QPointF> overlaid;
        for (const RatingReading &reading : history) {
            // A date-time axis places its points by milliseconds since the epoch.
            const double x = double(reading.date.toMSecsSinceEpoch());
            scores.append(QPointF(x, reading.score));
            // A reading without the overlaid component counts as 0, so the overlay keeps one point
            // per reading.
            if (overlay)
                overlaid.append(QPointF(x, reading.components.value(*overlay, 0)));
        }
        m_scores = monotoneCurve(scores);
        m_overlay = overlay ? monotoneCurve(overlaid) : QList<QPointF>();
        const QPalette pal = palette();
        const QColor accent = Palette::accent(pal);

        auto *upper = new QLineSeries(chart);
        upper->append(m_scores);
        auto *area = new QAreaSeries(upper);
        area->setName(tr("Rating"));
        QLinearGradient fill(QPointF(0, 0), QPointF(0, 1));
        // In this mode the gradient's 0 to 1 spans the filled shape itself, fading from its top to
        // its bottom whatever its pixel size.
        fill.setCoordinateMode(QGradient::ObjectBoundingMode);
        fill.setColorAt(0, Palette::withOpacity(accent, 0.22));
        fill.setColorAt(1, Palette::withOpacity(accent, 0.01));
        area->setBrush(fill);
        area->setPen(Qt::NoPen);
        // Added before the line, so the line is drawn over the fill.
        chart->addSeries(area);
        attach(area);

        auto *line = new QLineSeries(chart);
        line->setName(tr("Rating"));
        line->append(m_scores);
        line->setPen(QPen(accent, 2));
        chart->addSeries(line);
        attach(line);

        if (overlay) {
            auto *dashed = new QLineSeries(chart);
            dashed->setName(Listing::label(*overlay));
            dashed->append(m_overlay);
            QPen pen(Palette::attention(), 1.6);
            // Dash lengths are counted in pen widths. Dividing by 1.6 gives 2.5 and 1.875 widths,
            // that is 4 pixels drawn and 3 left open.
            pen.setDashPattern({4 / 1.6, 3 / 1.6});
            dashed->setPen(pen);
            chart->addSeries(dashed);
            attach(dashed);
        }
        // Takes the first and last reading as the ends of the axis, which relies on the list being
        // in date order.
        if (!history.isEmpty())
            m_x->setRange(history.first().date, history.last().date);
        // Set again once the series are attached, so the scale stays 0 to 100 whatever the
        // readings span.
        m_y->setRange(0, 100);
        applyColours();
    }

    // Colours the parts that belong to the axes, which outlive a plot. It reads the widget's
    // current palette.
    void applyColours()
    {
        const QPalette pal = palette();
        const QFont font = Typography::systemFont(10);
        // The casts give the braced list a single element type, without which the loop wouldn't
        // compile.
        for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(m_x), static_cast<QAbstractAxis *>(m_y)}) {
            axis->setLabelsColor(Palette::secondary(pal));
            axis->setLabelsFont(font);
            axis->setGridLineColor(Palette::withOpacity(Palette::primary(pal), 0.08));
            axis->setLinePenColor(Palette::withOpacity(Palette::primary(pal), 0.12));
        }
        // Leaves just the horizontal grid lines, which mark the score levels.
        m_x->setGridLineVisible(false);
    }

    const QList<QPointF> &scores() const { return m_scores; }
    const QList<QPointF> &overlay() const { return m_overlay; }
    QValueAxis *yAxis() const { return m_y; }

private:
    void attach(QAbstractSeries *series)
    {
        series->attachAxis(m_x);
        series->attachAxis(m_y);
    }

    QDateTimeAxis *m_x;
    QValueAxis *m_y;
    QList<QPointF> m_scores;
    QList<QPointF> m_overlay;
};

namespace {

// A component's chip under the chart: its label on a capsule, tinted while it is laid over.
class OverlayChip final : public QAbstractButton
{
public:
    OverlayChip(const QString &label, QWidget *parent) : QAbstractButton(parent)
    {
        setText(label);
        // The translation context is named in full, because a class without Q_OBJECT would look
        // its texts up under its base class.
        setToolTip(QCoreApplication::translate("Velmora::Views::AppRatingHistoryView", "Overlay %1 on the chart").arg(label));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setOn(bool on)
    {
        m_on = on;
        // The label turns demi-bold when on, which changes its width, so the layout has to measure
        // the chip again.
        updateGeometry();
        update();
    }
    bool isOn() const { return m_on; }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(labelFont());
        // The 14 is the inset of 7 on both sides that paintEvent leaves around the text.
        return QSize(int(std::ceil(Typography::textWidth(labelFont(), text()) + 14)), int(std::ceil(metrics.height() + 6)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        const QColor attention = Palette::attention();
        p.setPen(Qt::NoPen);
        p.setBrush(m_on ? Palette::withOpacity(attention, 0.14) : Palette::withOpacity(Palette::primary(pal), 0.05));
        const QRectF shape = QRectF(rect());
        p.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        if (hasFocus()) {
            p.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.6), 1));
            p.setBrush(Qt::NoBrush);
            // Drawn half a pixel inside the edge, so the one-pixel outline isn't clipped by the
            // widget's bounds.
            p.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), shape.height() / 2, shape.height() / 2);
        }
        p.setPen(m_on ? attention : Palette::secondary(pal));
        p.setFont(labelFont());
        Typography::drawText(p, shape.adjusted(7, 0, -7, 0), Qt::AlignCenter, text());
    }

private:
    QFont labelFont() const { return Typography::systemFont(10, m_on ? QFont::DemiBold : QFont::Normal); }

    bool m_on = false;
};

} // namespace

// Builds the fixed frame: header line, note, and the chart area with its chips and change text.
// The chart area starts hidden, so the note shows until setHistory brings enough readings. The
// header's right side stays an empty layout for rebuildHeader to fill.
AppRatingHistoryView::AppRatingHistoryView(QWidget *parent)
    : QWidget(parent),
      m_headerTrailing(new QHBoxLayout),
      m_note(wrappingLabel(tr("One reading so far. The rating is re-measured with the weekly rebuild, so the line "
                              "starts next week."),
                           12, QFont::Normal, PaletteRole::secondary, this)),
      m_chartArea(new QWidget(this)),
      m_chart(new AppRatingChart(m_chartArea)),
      m_change(new TextCell(QString(), Typography::systemFont(10, QFont::Medium), PaletteRole::secondary, m_chartArea))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SectionLabel(tr("History"), this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addLayout(m_headerTrailing);
    column->addLayout(header);
    column->addWidget(m_note);

    auto *chartColumn = new QVBoxLayout(m_chartArea);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(9);
    chartColumn->addWidget(m_chart);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(5);
    for (Listing::ARComponent component : Listing::allARComponents()) {
        auto *chip = new OverlayChip(Listing::label(component), m_chartArea);
        // The component is captured by value, as the loop variable is gone by the time of a click.
        // The chips join m_chips in allARComponents order, which the lookups by index depend on.
        connect(chip, &QAbstractButton::clicked, this, [this, component] { toggleOverlay(component); });
        chips->addWidget(chip, 0, Qt::AlignVCenter);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    m_change->setTabular(true);
    m_change->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    chips->addWidget(m_change, 0, Qt::AlignVCenter);
    chartColumn->addLayout(chips);
    column->addWidget(m_chartArea);
    m_chartArea->hide();
}

AppRatingHistoryView::~AppRatingHistoryView() = default;

// The members are stored first because the rebuild steps read them rather than the arguments. The
// chosen overlay isn't reset, so it carries over to the new history.
void AppRatingHistoryView::setHistory(const QList<RatingReading> &history, const std::optional<Listing::ARTrend> &trend,
                                      const QDateTime &now)
{
    m_history = history;
    m_trend = trend;
    m_now = now;
    rebuildHeader();
    const bool charted = m_history.size() >= 2;
    m_note->setVisible(!charted);
    m_chartArea->setVisible(charted);
    rebuildChart();
    refreshOverlayRow();
}

QString AppRatingHistoryView::spanText() const
{
    QList<QDateTime> dates;
    for (const RatingReading &reading : m_history)
        dates.append(reading.date);
    return historySpanText(dates);
}

// A click on the component already laid over removes it; a click on another one replaces it, so
// there is at most one overlay.
void AppRatingHistoryView::toggleOverlay(Listing::ARComponent component)
{
    m_overlay = m_overlay == component ? std::nullopt : std::optional<Listing::ARComponent>(component);
    rebuildChart();
    refreshOverlayRow();
}

QString AppRatingHistoryView::headerText() const
{
    return m_headerText ? m_headerText->text() : QString();
}

bool AppRatingHistoryView::showsChart() const
{
    // Asks whether the area is hidden within this view, so the answer doesn't depend on the view
    // itself being on screen.
    return m_chartArea->isVisibleTo(this);
}

QString AppRatingHistoryView::changeText() const
{
    // The text of an earlier overlay stays in the hidden cell, so visibility decides whether it
    // counts.
    return m_change->isVisibleTo(m_chartArea) ? m_change->text() : QString();
}

QWidget *AppRatingHistoryView::chip(Listing::ARComponent component) const
{
    return m_chips.at(Listing::allARComponents().indexOf(component));
}

QList<QPointF> AppRatingHistoryView::scoreSeries() const
{
    return m_chart->scores();
}

QList<QPointF> AppRatingHistoryView::overlaySeries() const
{
    return m_chart->overlay();
}

// The point serves as a pair: x is the lower end of the axis and y the upper.
QPointF AppRatingHistoryView::yRange() const
{
    return QPointF(m_chart->yAxis()->min(), m_chart->yAxis()->max());
}

int AppRatingHistoryView::yTickCount() const
{
    return m_chart->yAxis()->tickCount();
}

void AppRatingHistoryView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The series carry colours from the old palette, so they are plotted afresh. A hidden chart is
    // skipped.
    if (event->type() == QEvent::PaletteChange && m_chartArea->isVisibleTo(this))
        rebuildChart();
}

// Makes the header's right side anew. A trend takes precedence, with its symbol if it has one and
// its summary; without a trend the span of the readings is shown, and if that is empty nothing is.
void AppRatingHistoryView::rebuildHeader()
{
    // Deleting the container takes its glyph and text with it and removes it from the layout, so
    // m_headerText must be cleared before anything reads it.
    delete m_headerContent;
    m_headerContent = new QWidget(this);
    m_headerText = nullptr;
    m_headerSymbol.clear();
    auto *row = new QHBoxLayout(m_headerContent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (m_trend) {
        const HistoryMovement movement = historyMovement(*m_trend);
        m_headerSymbol = movement.symbol;
        if (!movement.symbol.isEmpty())
            row->addWidget(new SymbolGlyph(movement.symbol, 9, movement.colour, m_headerContent), 0, Qt::AlignVCenter);
        m_headerText = new TextCell(m_trend->summary(m_now), Typography::systemFont(10.5, QFont::Medium),
                                    movement.colour, m_headerContent);
        row->addWidget(m_headerText, 0, Qt::AlignVCenter);
    } else if (const QString span = spanText(); !span.isEmpty()) {
        m_headerText = new TextCell(span, Typography::systemFont(10.5), PaletteRole::secondary, m_headerContent);
        row->addWidget(m_headerText, 0, Qt::AlignVCenter);
    }
    m_headerTrailing->addWidget(m_headerContent);
}

void AppRatingHistoryView::rebuildChart()
{
    // Below two readings the chart keeps what it last plotted, while setHistory has its area
    // hidden.
    if (m_history.size() >= 2)
        m_chart->plot(m_history, m_overlay);
}

// Brings the chips and the change text in line with the overlay. It has to run after the overlay
// or the trend changes, since both decide what is shown.
void AppRatingHistoryView::refreshOverlayRow()
{
    const QList<Listing::ARComponent> &components = Listing::allARComponents();
    // An empty overlay equals no component, so then every chip is switched off.
    for (qsizetype index = 0; index < components.size(); ++index)
        static_cast<OverlayChip *>(m_chips.at(index))->setOn(m_overlay == components.at(index));
    // Empty means there is no change to tell: no overlay, no trend, or a trend without this
    // component. That differs from a change of 0, which is shown in the secondary colour.
    std::optional<int> change;
    if (m_overlay && m_trend && m_trend->components.contains(*m_overlay))
        change = m_trend->components.value(*m_overlay);
    m_change->setVisible(change.has_value());
    if (change) {
        m_change->setText(componentChangeText(*change));
        m_change->setColor(*change > 0 ? PaletteRole::good : *change < 0 ? PaletteRole::poor : PaletteRole::secondary);
    }
}

} // namespace Velmora::Views
