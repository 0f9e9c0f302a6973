#pragma once

#include <QPainterPath>
#include <QWidget>

#include <array>

namespace Velmora::Views {

class AnimatedValue;

// A young plant drawn only as far as a growth value of 0…1 reaches; it grows
// into place when first shown and regrows when the value changes.
class GrowthMark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GrowthMark)

public:
    GrowthMark(qreal growth, qreal size, bool showsPotential, QWidget *parent = nullptr);

    void setGrowth(qreal growth);

    struct Bud
    {
        qreal x;
        qreal y;
        qreal threshold;
    };
    static const std::array<Bud, 5> &buds();

    // The growth every layer draws: the value once shown (or at once with
    // reduced motion), nothing before.
    static qreal effectiveGrowth(qreal growth, bool reduceMotion, bool appeared);
    static bool budLit(int index, qreal effectiveGrowth);
    // The full plant path in a rectangle; the stem first, then the leaves from lowest to highest.
    static QPainterPath plantPath(const QRectF &rect);
    // The plant drawn trimmed to the first progress (0…1) of its length, as polylines.
    static QList<QPolygonF> trimmedPlant(const QRectF &rect, qreal progress);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void moveTo(qreal g);

    qreal m_growth;
    qreal m_size;
    bool m_showsPotential;
    bool m_appeared = false;
    AnimatedValue *m_progress;
    std::array<AnimatedValue *, 5> m_budScale{};
};

} // namespace Velmora::Views
