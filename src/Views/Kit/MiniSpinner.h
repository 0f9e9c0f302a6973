#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace Velmora::Views {

// The small indeterminate circular progress indicator (the mini control size). It turns while it is
// shown and its work is under way; work that waits its turn (queued behind others) is shown by a still
// spinner, which costs no timer and no repaint.
class MiniSpinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MiniSpinner)

public:
    explicit MiniSpinner(QWidget *parent = nullptr, qreal side = 12);

    void setOpacity(qreal opacity);
    // Whether the work it stands for is under way (the default) rather than waiting its turn.
    void setTurning(bool turning);
    bool isTurning() const { return m_turning; }
    // True while its frames advance: shown, turning, and motion not turned off.
    bool isAnimating() const { return m_timer.isActive(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    qreal m_side;
    qreal m_opacity = 1.0;
    int m_step = 0;
    bool m_turning = true;
    QBasicTimer m_timer;

    void updateTimer();
};

// Draws the spinner's spokes into rect; shared with views that paint it inline.
void paintSpinner(class QPainter &painter, const QRectF &rect, const QColor &colour, int step);

} // namespace Velmora::Views
