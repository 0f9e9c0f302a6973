#include "Views/Kit/Transition.h"

#include "Views/Kit/Motion.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace Velmora::Views {
namespace {

constexpr int durationMs = 250;

void run(QWidget *widget, Transition::Style style, bool inserting)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    const int fullHeight = widget->sizeHint().height();
    const bool moves = style == Transition::Style::moveFromBottomFade;
    // A fixed-height bar gets its own limits back when the move ends.
    const int minHeight = widget->minimumHeight(), maxHeight = widget->maximumHeight();
    auto *animation = new QVariantAnimation(widget);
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
        widget->hide();
        return;
    }
    run(widget, style, false);
}

} // namespace Velmora::Views
