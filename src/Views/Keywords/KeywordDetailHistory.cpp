/*
 * Shows a keyword's past as charts, or a placeholder while there are too few snapshots to draw.
 * Two nested page stacks are built once in the constructor: the outer one switches between
 * placeholder and charts, the inner one between the rank chart and a note. setHistory then picks
 * the pages and feeds the charts, and refits each stack after switching it.
 */
#include "Views/Keywords/KeywordDetailHistory.h"

#include "Model/RankSnapshot.h"
#include "Views/Keywords/HistoryChart.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/GrowthMark.h"
#include "Views/Kit/PageStack.h"
#include "Views/Kit/Palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// A full-width box on the track fill with rounded corners.
class TrackBox final : public QWidget
{
public:
    TrackBox(int minimumHeight, QWidget *parent) : QWidget(parent) { setMinimumHeight(minimumHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        // The fill is looked up at paint time, so a changed palette shows with the next repaint.
        p.fillPath(shape, Palette::track(palette()));
    }
};

// Puts a small title above the body and takes the body over as a child, so callers may create it
// without a parent.
QWidget *chartBlock(const QString &title, QWidget *body, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new ThemedLabel(title, 11, QFont::Medium, PaletteRole::secondary, block));
    body->setParent(block);
    layout->addWidget(body);
    return block;
}

} // namespace

KeywordDetailHistory::KeywordDetailHistory(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new ThemedLabel(tr("Performance History"), 14, QFont::DemiBold, PaletteRole::primary, this));

    // setHistory selects pages by index, so the order of adding matters: the placeholder is 0 and
    // the charts are 1.
    m_pages = new QStackedWidget(this);
    auto *placeholder = new TrackBox(140, m_pages);
    auto *placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->setSpacing(6);
    placeholderLayout->addStretch(1);
    placeholderLayout->addWidget(new GrowthMark(0.28, 84, true, placeholder), 0, Qt::AlignHCenter);
    m_placeholderText = new ThemedLabel(placeholderCaption(), 12, QFont::Normal, PaletteRole::secondary, placeholder);
    placeholderLayout->addWidget(m_placeholderText, 0, Qt::AlignHCenter);
    placeholderLayout->addStretch(1);
    m_pages->addWidget(placeholder);

    auto *charts = new QWidget(m_pages);
    auto *chartsLayout = new QVBoxLayout(charts);
    chartsLayout->setContentsMargins(0, 0, 0, 0);
    chartsLayout->setSpacing(10);

    // Here too the order counts: the chart is page 0 and the note is page 1. The stack has no
    // parent until chartBlock adopts it.
    m_rankPages = new QStackedWidget;
    m_rankChart = new HistoryChart(m_rankPages);
    // For a rank the smaller number is the better one, unlike the metrics charted below.
    m_rankChart->setReversed(true);
    m_rankPages->addWidget(m_rankChart);
    auto *noteBox = new TrackBox(80, m_rankPages);
    auto *noteLayout = new QVBoxLayout(noteBox);
    m_notRanking = new ThemedLabel(notRankingCaption(), 12, QFont::Normal, PaletteRole::secondary, noteBox);
    m_notRanking->setAlignment(Qt::AlignCenter);
    m_notRanking->setWordWrap(true);
    noteLayout->addWidget(m_notRanking);
    m_rankPages->addWidget(noteBox);
    chartsLayout->addWidget(chartBlock(tr("Rank Position"), m_rankPages, charts));

    m_metricsChart = new HistoryChart;
    m_metricsChart->setFixedDomain(0, 100);
    m_metricsChart->setShowsLegend(true);
    chartsLayout->addWidget(chartBlock(tr("Demand vs Difficulty"), m_metricsChart, charts));
    m_pages->addWidget(charts);
    layout->addWidget(m_pages);

    // A stacked widget by default sizes itself for its largest page, so the fit is made here for
    // the first pages and again after every switch in setHistory.
    fitStackToCurrentPage(m_pages);
    fitStackToCurrentPage(m_rankPages);
}

QString KeywordDetailHistory::placeholderCaption()
{
    return tr("Refresh over time to build history");
}

QString KeywordDetailHistory::notRankingCaption()
{
    return tr("Not ranking for this term yet, so there's no position to chart.");
}

bool KeywordDetailHistory::showsRankChart() const
{
    // The state has to be checked too: the chart is the inner stack's current page from the start,
    // even while the placeholder covers it.
    return m_state == State::charts && m_rankPages->currentWidget() == m_rankChart;
}

// With 0 or 1 snapshots the placeholder shows and the charts keep their old series unseen; from 2
// on, every series is replaced.
void KeywordDetailHistory::setHistory(const QList<Model::RankSnapshot> &history)
{
    m_state = stateFor(history.size());
    m_pages->setCurrentIndex(m_state == State::placeholder ? 0 : 1);
    fitStackToCurrentPage(m_pages);
    if (m_state == State::placeholder)
        return;

    const QList<HistoryPoint> ranked = rankedPositionPoints(history);
    // Snapshots may exist without any ranked position, and then the note takes the chart's place.
    // The chart still receives the empty series below, so no earlier points linger in it.
    m_rankPages->setCurrentIndex(ranked.isEmpty() ? 1 : 0);
    fitStackToCurrentPage(m_rankPages);
    m_rankChart->setSeries({HistorySeries{tr("Position"), PaletteRole::accent, ranked, true}});
    m_metricsChart->setSeries({
        HistorySeries{tr("Demand"), PaletteRole::good, demandPoints(history), false},
        HistorySeries{tr("Difficulty"), PaletteRole::poor, difficultyPoints(history), false},
    });
}

} // namespace Velmora::Views
