#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace Velmora::Views {

// The assistant's emblem: three rising bars on a square of 100 units, scaled by the smaller side.
QPainterPath ascendingBarsPath(const QRectF &rect);
// The downward chevron the button shows while the panel is open.
QPainterPath agentChevronPath(const QRectF &rect);

class AgentMark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentMark)

public:
    AgentMark(qreal side, const QColor &tint, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
};

// Three accent dots whose pulse runs from the first to the last, one sweep every 1.1 s.
class TypingDots final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TypingDots)

public:
    explicit TypingDots(QWidget *parent = nullptr);

    // The weight (0 rest, 1 peak) of dot index at phase (0 to 3).
    static qreal weight(qreal phase, int index);
    void setPhase(qreal phase);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qreal m_phase = 0;
    qint64 m_startedAt = 0;
    QBasicTimer m_timer;
};

} // namespace Velmora::Views
