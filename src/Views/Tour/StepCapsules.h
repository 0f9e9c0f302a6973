#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace Velmora::Views {

class AnimatedValue;

// A row of small capsules, one per step, the current one wider; each capsule's colour follows from
// its place against the current step. A change of step slides the widths over.
class StepCapsules final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StepCapsules)

public:
    enum class Place { before, current, after };
    struct Style
    {
        int count = 3;
        qreal currentWidth = 28;
        qreal otherWidth = 10;
        qreal height = 6;
        qreal spacing = 6;
        // The capsule's colour under a palette, by its place against the current step.
        std::function<QColor(Place, const QPalette &)> colour;
        int animationMs = 0;
    };

    explicit StepCapsules(Style style, QWidget *parent = nullptr);

    int current() const { return m_current; }
    void setCurrent(int step);
    // Resting geometry, as drawn once any animation has ended.
    qreal capsuleWidth(int index) const;
    QColor capsuleColour(int index) const;
    static Place placeOf(int index, int current);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    int m_current = 0;
    int m_previous = 0;
    AnimatedValue *m_progress;
};

} // namespace Velmora::Views
