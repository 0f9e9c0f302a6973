#pragma once

#include <QBasicTimer>
#include <QAbstractButton>

namespace Velmora::Views {

// The round accent button in the window's corner: the assistant mark, or a chevron while the panel
// is open, with an arc that turns once every 1.05 s while a turn runs.
class AgentBubbleButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentBubbleButton)

public:
    static constexpr int diameter = 44;

    explicit AgentBubbleButton(QWidget *parent = nullptr);

    void setOpen(bool open);
    void setRunning(bool running);
    bool isOpen() const { return m_isOpen; }
    bool isRunning() const { return m_isRunning; }
    // The working arc's rotation in degrees; back to 0 whenever the arc leaves.
    qreal sweep() const { return m_sweep; }
    void setSweep(qreal degrees);

    QSize sizeHint() const override { return {diameter + 4, diameter + 4}; }

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refreshTexts();

    bool m_isOpen = false;
    bool m_isRunning = false;
    bool m_hovering = false;
    qreal m_sweep = 0;
    qint64 m_arcStartedAt = 0;
    QBasicTimer m_timer;
};

} // namespace Velmora::Views
