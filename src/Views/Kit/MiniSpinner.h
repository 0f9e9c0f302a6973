#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace Velmora::Views {

// The small indeterminate circular progress indicator (the mini control size).
class MiniSpinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MiniSpinner)

public:
    explicit MiniSpinner(QWidget *parent = nullptr, qreal side = 12);

    void setOpacity(qreal opacity);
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
    QBasicTimer m_timer;
};

// Draws the spinner's spokes into rect; shared with views that paint it inline.
void paintSpinner(class QPainter &painter, const QRectF &rect, const QColor &colour, int step);

} // namespace Velmora::Views
