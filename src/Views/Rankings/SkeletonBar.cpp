/*
 * Draws pulsing placeholder bars and a row made of them. Showing a bar starts a looping animation,
 * whose values pass through opacityAt into m_opacity for paintEvent to use; hiding the bar stops
 * it, so no repaints are asked for out of sight.
 */
#include "Views/Rankings/SkeletonBar.h"

#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Rankings/ResearchPanels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace Velmora::Views {

SkeletonBar::SkeletonBar(std::optional<qreal> width, qreal height, QWidget *parent) : QWidget(parent), m_height(height)
{
    if (width) {
        // Rounding up leaves room for the whole bar when the height is fractional.
        setFixedSize(int(std::ceil(*width)), int(std::ceil(height)));
    } else {
        setFixedHeight(int(std::ceil(height)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

qreal SkeletonBar::opacityAt(qreal cycle)
{
    // Down over the first half, back up over the second, each half eased in and out.
    const qreal half = cycle < 0.5 ? cycle * 2 : 2 - cycle * 2;
    // This curve is flat at both ends, so the turn and the loop's seam show no jerk. A cycle of
    // 0.25 gives half 0.5, eased 0.5 and opacity 0.0825; 0.5 gives 0.055.
    const qreal eased = half * half * (3 - 2 * half);
    return fullOpacity + (dimOpacity - fullOpacity) * eased;
}

bool SkeletonBar::isBreathing() const
{
    return m_breath && m_breath->state() == QAbstractAnimation::Running;
}

void SkeletonBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (Motion::isReduced()) {
        // An earlier showing may have stopped partway through a breath, so full opacity is
        // restored.
        m_opacity = fullOpacity;
        return;
    }
    if (!m_breath) {
        m_breath = new QVariantAnimation(this);
        m_breath->setStartValue(0.0);
        m_breath->setEndValue(1.0);
        m_breath->setDuration(2 * breathMs);
        m_breath->setLoopCount(-1);
        connect(m_breath, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_opacity = opacityAt(value.toReal());
            update();
        });
    }
    // Starting a stopped animation rewinds it, so each showing begins at full opacity.
    m_breath->start();
}

void SkeletonBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_breath)
        m_breath->stop();
}

void SkeletonBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_height / 2.5;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, width(), m_height), radius, radius);
    p.fillPath(bar, Palette::withOpacity(Palette::primary(palette()), m_opacity));
}

SkeletonRow::SkeletonRow(int height, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(14);
    row->addWidget(new SkeletonBar(120, 11, this));
    row->addStretch(1);
    row->addWidget(new SkeletonBar(70, 8, this));
    row->addWidget(new SkeletonBar(70, 8, this));
    row->addWidget(new SkeletonBar(34, 11, this));
}

void SkeletonRow::paintEvent(QPaintEvent *)
{
    paintBottomLine(this);
}

} // namespace Velmora::Views
