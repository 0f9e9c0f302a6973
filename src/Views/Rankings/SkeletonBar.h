#pragma once

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace Velmora::Views {

// A placeholder bar standing in for text that is still loading: a rounded bar in the primary colour
// at opacity 0.11 that, once on screen and unless motion is reduced, breathes down to 0.055 and back
// over 1.1 seconds each way, forever.
class SkeletonBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkeletonBar)

public:
    static constexpr qreal fullOpacity = 0.11;
    static constexpr qreal dimOpacity = 0.055;
    static constexpr int breathMs = 1100;

    // Without a width the bar takes the width its layout gives it.
    SkeletonBar(std::optional<qreal> width, qreal height, QWidget *parent = nullptr);

    bool isBreathing() const;
    qreal fillOpacity() const { return m_opacity; }
    // The fill at a point of one breath cycle (0…1: in, out), eased in and out each way.
    static qreal opacityAt(qreal cycle);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_height;
    qreal m_opacity = fullOpacity;
    QVariantAnimation *m_breath = nullptr;
};

// A placeholder shaped like a head-term row: bars of 120 × 11, a gap, 70 × 8, 70 × 8 and 34 × 11.
class SkeletonRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkeletonRow)

public:
    explicit SkeletonRow(int height, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Velmora::Views
