#pragma once

#include <QObject>
#include <QVariantAnimation>

#include <functional>

namespace Velmora::Views {

// The kit's animation switches and curves. Turning motion off makes every
// animated change land at once (tests, screenshots, reduce-motion).
class Motion final
{
public:
    Motion() = delete;

    static bool isEnabled();
    static void setEnabled(bool enabled);
    // The user's reduce-motion preference; views that honour it check this too.
    static bool reduceMotion();
    static void setReduceMotion(bool reduce);
    // Motion is off for any reason.
    static bool isReduced() { return !isEnabled() || reduceMotion(); }

    // SwiftUI-like ease-out curve (cubic Bézier 0, 0, 0.58, 1) at t in 0…1.
    static qreal easeOut(qreal t);
    // Progress of a damped spring at time t seconds; response is the period in
    // seconds, damping the fraction of critical damping.
    static qreal spring(qreal t, qreal response, qreal damping);
};

// One animatable number owned by a widget; calls onChange on every step.
class AnimatedValue final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimatedValue)

public:
    AnimatedValue(qreal initial, QObject *parent, std::function<void()> onChange);

    qreal value() const { return m_value; }
    qreal target() const { return m_target; }
    // Moves to target over durationMs with the ease-out curve, after delayMs.
    void animateTo(qreal target, int durationMs, int delayMs = 0);
    // A spring instead of the ease-out curve.
    void springTo(qreal target, qreal response, qreal damping, int delayMs = 0);
    void setImmediately(qreal value);

private:
    void start(qreal target, int durationMs, int delayMs, std::function<qreal(qreal)> curve);

    qreal m_value;
    qreal m_target;
    QVariantAnimation m_animation;
    std::function<void()> m_onChange;
    std::function<qreal(qreal)> m_curve;
    qreal m_from = 0;
    int m_delayMs = 0;
    int m_durationMs = 0;
};

} // namespace Velmora::Views
