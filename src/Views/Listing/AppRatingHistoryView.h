#pragma once

#include "Listing/ARResult.h"
#include "Listing/ListingTrend.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QWidget>

#include <optional>

class QLabel;
class QHBoxLayout;

namespace Velmora::Views {

class TextCell;

// One saved listing score as the history draws it.
struct RatingReading
{
    QDateTime date;
    int score = 0;
    QMap<Listing::ARComponent, int> components;

    bool operator==(const RatingReading &) const = default;
};

// A smooth curve through the points (x ascending) that never overshoots them: monotone cubic
// Hermite segments, `steps` samples per segment. Fewer than two points come back as they are.
QList<QPointF> monotoneCurve(const QList<QPointF> &points, int steps = 12);

// The history of the listing score: the saved scores as a line over a soft area, the movement since
// the trend's baseline, and one component laid over the line on request. Fewer than two readings
// show a note instead of the chart.
class AppRatingHistoryView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRatingHistoryView)

public:
    explicit AppRatingHistoryView(QWidget *parent = nullptr);
    ~AppRatingHistoryView() override;

    // The readings oldest first; the overlay chosen stays.
    void setHistory(const QList<RatingReading> &history, const std::optional<Listing::ARTrend> &trend,
                    const QDateTime &now);

    // How long the history spans ("13 days", "2 weeks"); empty without readings.
    QString spanText() const;
    std::optional<Listing::ARComponent> overlay() const { return m_overlay; }
    // What pressing a component's chip does: none when it was on, else that component.
    void toggleOverlay(Listing::ARComponent component);

    // What the header shows beside the caption: the span or the movement's summary.
    QString headerText() const;
    // The arrow of the movement; empty without one.
    QString headerSymbol() const { return m_headerSymbol; }
    bool showsChart() const;
    // The change text of the overlaid component; empty when none is shown.
    QString changeText() const;
    // The chip of a component.
    QWidget *chip(Listing::ARComponent component) const;
    // The plotted series: the score line's and the overlay's points (empty without an overlay).
    QList<QPointF> scoreSeries() const;
    QList<QPointF> overlaySeries() const;
    // The y axis's range and its number of marks.
    QPointF yRange() const;
    int yTickCount() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuildHeader();
    void rebuildChart();
    void refreshOverlayRow();

    QList<RatingReading> m_history;
    std::optional<Listing::ARTrend> m_trend;
    QDateTime m_now;
    std::optional<Listing::ARComponent> m_overlay;
    QString m_headerSymbol;

    QHBoxLayout *m_headerTrailing;
    QWidget *m_headerContent = nullptr;
    TextCell *m_headerText = nullptr;
    QLabel *m_note;
    QWidget *m_chartArea;
    class AppRatingChart *m_chart;
    QList<QWidget *> m_chips;
    TextCell *m_change;
};

} // namespace Velmora::Views
