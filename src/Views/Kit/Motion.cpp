/*
 * Holds the process-wide motion switches and two progress curves, and drives single numbers along
 * those curves. animateTo and springTo both end in start(), which records where the value stands
 * now and runs one QVariantAnimation from 0 to 1 over delay plus duration. Each step maps that
 * progress to a value and calls the owner's callback. With motion disabled, start() jumps to the
 * target instead.
 */
#include "Views/Kit/Motion.h"

#include <cmath>

namespace Velmora::Views {
namespace {

bool g_enabled = true;
bool g_reduce = false;

// One coordinate of a cubic Bézier whose end points are fixed at 0 and 1.
qreal bezier(qreal t, qreal p1, qreal p2)
{
    const qreal u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

} // namespace

bool Motion::isEnabled() { return g_enabled; }
void Motion::setEnabled(bool enabled) { g_enabled = enabled; }
bool Motion::reduceMotion() { return g_reduce; }
void Motion::setReduceMotion(bool reduce) { g_reduce = reduce; }

qreal Motion::easeOut(qreal t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // Solve x(s) = t for the curve parameter, then read y(s).
    qreal lo = 0, hi = 1, s = t;
    // x(s) rises steadily, so halving the interval 30 times closes in on s to about a billionth.
    // For example, t = 0.3425 leads to s = 0.5, where y is also 0.5: half the way in about a third
    // of the time.
    for (int i = 0; i < 30; ++i) {
        s = (lo + hi) / 2;
        if (bezier(s, 0.0, 0.58) < t)
            lo = s;
        else
            hi = s;
    }
    return bezier(s, 0.0, 1.0);
}

qreal Motion::spring(qreal t, qreal response, qreal damping)
{
    if (t <= 0)
        return 0;
    const qreal omega = 2 * M_PI / std::max(response, 0.01);
    const qreal zeta = std::clamp(damping, 0.0, 1.0);
    // Critical damping needs its own formula, as wd below would be 0 and is divided by.
    if (zeta >= 1.0)
        return 1 - (1 + omega * t) * std::exp(-omega * t);
    const qreal wd = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) * (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t));
}

AnimatedValue::AnimatedValue(qreal initial, QObject *parent, std::function<void()> onChange)
    : QObject(parent), m_value(initial), m_target(initial), m_onChange(std::move(onChange))
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal elapsedMs = v.toReal() * (m_delayMs + m_durationMs);
        // Holds at 0 during the delay: with 100 ms delay and 450 ms duration, half progress is 275
        // ms, so t = 175 / 450, about 0.39.
        const qreal t = elapsedMs <= m_delayMs ? 0.0 : (elapsedMs - m_delayMs) / std::max(1, m_durationMs);
        m_value = m_from + (m_target - m_from) * m_curve(std::min(t, 1.0));
        if (m_onChange)
            m_onChange();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // A spring may end slightly off its target; landing on it exactly also lets the equality
        // test in start() hold.
        m_value = m_target;
        if (m_onChange)
            m_onChange();
    });
}

void AnimatedValue::animateTo(qreal target, int durationMs, int delayMs)
{
    start(target, durationMs, delayMs, &Motion::easeOut);
}

void AnimatedValue::springTo(qreal target, qreal response, qreal damping, int delayMs)
{
    // Long enough for the spring to settle within a fraction of a pixel.
    const int duration = int(response * 2500);
    start(target, duration, delayMs, [response, damping, duration](qreal t) {
        // Turns the fraction back into seconds: a response of 0.4 runs for 1000 ms, so t = 0.5
        // samples the spring at 0.5 s.
        return Motion::spring(t * duration / 1000.0, response, damping);
    });
}

void AnimatedValue::setImmediately(qreal value)
{
    m_animation.stop();
    m_value = m_target = value;
    if (m_onChange)
        m_onChange();
}

void AnimatedValue::start(qreal target, int durationMs, int delayMs, std::function<qreal(qreal)> curve)
{
    if (!Motion::isEnabled() || durationMs <= 0) {
        setImmediately(target);
        return;
    }
    // Already resting at the target, so nothing runs and the callback is not called.
    if (target == m_target && m_animation.state() != QAbstractAnimation::Running && m_value == target)
        return;
    m_animation.stop();
    // Starting from the current value lets a new target take over mid-flight without a jump.
    m_from = m_value;
    m_target = target;
    m_curve = std::move(curve);
    m_delayMs = delayMs;
    m_durationMs = durationMs;
    m_animation.setDuration(delayMs + durationMs);
    m_animation.start();
}

} // namespace Velmora::Views
