#pragma once

#include "Research/TrendingKeyword.h"
#include "Views/Kit/ThemeColor.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class ConfidenceDot;
class MetricBar;
class TrackTermButton;

// The one-word read of a term's current demand and niche relevance.
struct LiveSignal
{
    int score = 0;
    QString word;
    QString symbol;
    PaletteRole colour = PaletteRole::poor;

    // 0.65 × demand + 0.35 × relevance, halves rounded away from zero. The word and the colour
    // change on different bounds: 20–24 reads "Weak" in the fair colour, 45–49 "Strong" in it.
    static LiveSignal of(int demand, int relevance);
    static QString helpText();
};

// The trending table's column widths and heights.
struct TrendingColumns
{
    static constexpr int spacing = 12;
    static constexpr int demand = 130;
    static constexpr int signal = 104;
    static constexpr int relevance = 130;
    static constexpr int confidence = 58;
    static constexpr int track = 24;
    static constexpr int barWidth = 90;
    static constexpr int rowHeight = 42;
    static constexpr int headerHeight = 34;
};

// The live signal's word and symbol in the score's colour.
class LiveSignalTag final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveSignalTag)

public:
    explicit LiveSignalTag(QWidget *parent = nullptr);
    void setFigures(int demand, int relevance);
    const LiveSignal &signal() const { return m_signal; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LiveSignal m_signal;
};

// The column titles of the trending table, each with its help, on the bar material.
class TrendingColumnTitles final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrendingColumnTitles)

public:
    explicit TrendingColumnTitles(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One trending term: its demand with the source behind it, the live signal, its relevance, the
// confidence of the estimate and a track button. A click anywhere but on the track button asks for
// the term's live ranking.
class TrendingKeywordRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrendingKeywordRow)

public:
    using OpenRanking = std::function<void(const QString &term)>;

    TrendingKeywordRow(Store::AppStore &store, OpenRanking onOpenRanking, QWidget *parent = nullptr);

    // Shows another term (rows are reused as the list scrolls).
    void setKeyword(const Research::TrendingKeyword &keyword, Model::TrackedApp *app);
    const Research::TrendingKeyword &keyword() const { return m_keyword; }
    bool hovering() const { return m_hovering; }

    // "Source: Live search data." and, with impressions, the count of them grouped as "12,500" under every locale.
    static QString sourceHelp(const Research::TrendingKeyword &keyword);
    static QString rowHelp(const QString &term);
    static QString relevanceHelp();

    MetricBar *demandBar() const { return m_demand; }
    MetricBar *relevanceBar() const { return m_relevance; }
    LiveSignalTag *signalTag() const { return m_signal; }
    TrackTermButton *trackButton() const { return m_track; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHovering(bool hovering);
    MetricBar *replaceBar(MetricBar *old, int value, ThemeColor colour);

    Store::AppStore &m_store;
    OpenRanking m_onOpenRanking;
    Research::TrendingKeyword m_keyword;
    bool m_hovering = false;
    bool m_pressed = false;
    QLabel *m_text;
    QWidget *m_demandCell;
    QWidget *m_relevanceCell;
    MetricBar *m_demand = nullptr;
    MetricBar *m_relevance = nullptr;
    LiveSignalTag *m_signal;
    ConfidenceDot *m_confidence;
    TrackTermButton *m_track;
};

} // namespace Velmora::Views
