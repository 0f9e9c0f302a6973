#include "Views/Kit/Transition.h"

#include "Views/Kit/Motion.h"

#include <QGraphicsOpacityEffect>
#include <QPoint>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace Velmora::Views {
namespace {

constexpr int durationMs = 250;
constexpr const char *animationName = "velmoraTransition";
constexpr const char *limitsProperty = "velmoraTransitionLimits";

// A transition started while another runs takes over from it: the running one is stopped (a stopped
// animation never finishes, so it cannot hide the widget behind the new one's back, and its handlers
// go with it before its effect is replaced), and the height limits the widget had before the first
// transition are the ones restored at the end.
std::pair<int, int> takeOver(QWidget *widget)
{
    // A stopped animation is deleted later, so it is renamed to be found only once.
    for (auto *running : widget->findChildren<QVariantAnimation *>(QLatin1String(animationName), Qt::FindDirectChildrenOnly)) {
        running->setObjectName(QString());
        running->stop();
    }
    const QVariant saved = widget->property(limitsProperty);
    if (saved.isValid()) {
        const QPoint limits = saved.toPoint();
        return {limits.x(), limits.y()};
    }
    widget->setProperty(limitsProperty, QPoint(widget->minimumHeight(), widget->maximumHeight()));
    return {widget->minimumHeight(), widget->maximumHeight()};
}

// Ends a running transition at once and gives the widget back its own limits and no effect.
void stopRunning(QWidget *widget)
{
    if (!widget->property(limitsProperty).isValid())
        return;
    const auto [minHeight, maxHeight] = takeOver(widget);
    widget->setGraphicsEffect(nullptr);
    widget->setMinimumHeight(minHeight);
    widget->setMaximumHeight(maxHeight);
    widget->setProperty(limitsProperty, QVariant());
}

void run(QWidget *widget, Transition::Style style, bool inserting)
{
    // Named copies, not structured bindings: lambdas below capture them, which clang 14 refuses.
    const std::pair<int, int> limits = takeOver(widget);
    const int minHeight = limits.first, maxHeight = limits.second;
    auto *effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    const bool moves = style == Transition::Style::moveFromBottomFade;
    const int fullHeight = qBound(minHeight, widget->sizeHint().height(), maxHeight);
    auto *animation = new QVariantAnimation(widget);
    animation->setObjectName(QLatin1String(animationName));
    animation->setStartValue(inserting ? 0.0 : 1.0);
    animation->setEndValue(inserting ? 1.0 : 0.0);
    animation->setDuration(durationMs);
    QPointer<QWidget> guard(widget);
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget, [guard, effect, moves, fullHeight](const QVariant &v) {
        const qreal t = Motion::easeOut(v.toReal());
        effect->setOpacity(t);
        if (moves && guard)
            guard->setMaximumHeight(qRound(fullHeight * t));
    });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [guard, inserting, minHeight, maxHeight] {
        if (!guard)
            return;
        guard->setGraphicsEffect(nullptr);
        guard->setMinimumHeight(minHeight);
        guard->setMaximumHeight(maxHeight);
        guard->setProperty(limitsProperty, QVariant());
        if (!inserting)
            guard->hide();
    });
    if (moves) {
        widget->setMinimumHeight(0);
        widget->setMaximumHeight(inserting ? 0 : fullHeight);
    }
    widget->show();
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void Transition::insert(QWidget *widget, Style style)
{
    if (!widget)
        return;
    if (Motion::isReduced()) {
        stopRunning(widget);
        widget->show();
        return;
    }
    run(widget, style, true);
}

void Transition::remove(QWidget *widget, Style style)
{
    if (!widget)
        return;
    if (Motion::isReduced() || !widget->isVisible()) {
        stopRunning(widget);
        widget->hide();
        return;
    }
    run(widget, style, false);
}

} // namespace Velmora::Views
