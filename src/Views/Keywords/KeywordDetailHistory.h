#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace Velmora::Model {
class RankSnapshot;
}

namespace Velmora::Views {

class HistoryChart;

// The keyword detail's "Performance History": a growing-plant placeholder until the keyword has
// two snapshots, then its rank position chart (or a note that it does not rank) and its demand
// against difficulty chart.
class KeywordDetailHistory final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordDetailHistory)

public:
    enum class State { placeholder, charts };

    explicit KeywordDetailHistory(QWidget *parent = nullptr);

    // The keyword's history, oldest first.
    void setHistory(const QList<Model::RankSnapshot> &history);

    static State stateFor(qsizetype snapshotCount) { return snapshotCount <= 1 ? State::placeholder : State::charts; }
    State state() const { return m_state; }
    // Whether the rank chart is shown (else the not-ranking note), in the charts state.
    bool showsRankChart() const;

    HistoryChart *rankChart() const { return m_rankChart; }
    HistoryChart *metricsChart() const { return m_metricsChart; }
    QLabel *notRankingNote() const { return m_notRanking; }
    QLabel *placeholderText() const { return m_placeholderText; }

    static QString placeholderCaption();
    static QString notRankingCaption();

private:
    State m_state = State::placeholder;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_placeholderText = nullptr;
    QStackedWidget *m_rankPages = nullptr;
    HistoryChart *m_rankChart = nullptr;
    QLabel *m_notRanking = nullptr;
    HistoryChart *m_metricsChart = nullptr;
};

} // namespace Velmora::Views
