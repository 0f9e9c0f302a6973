#pragma once

#include <QWidget>

namespace Velmora::Views {

class AnimatedValue;

// The toolbar's refresh progress: an accent bar 96 wide and the whole percentage beside it.
class RefreshProgressStrip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RefreshProgressStrip)

public:
    static constexpr qreal barWidth = 96;

    explicit RefreshProgressStrip(QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    // Moves to the fraction (0…1) with a short ease-out; `remaining` keywords still wait.
    void setProgress(double progress, int remaining);

    // ⌊100 × p⌋ followed by "%".
    static QString percentText(double progress);
    // "Loading live App Store data: 3 keywords remaining."
    static QString helpText(int remaining);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_progress = 0;
    AnimatedValue *m_shown;
};

} // namespace Velmora::Views
