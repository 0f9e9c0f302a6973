#pragma once

#include "Views/Kit/MonetizationFigures.h"
#include "Views/Kit/ThemeColor.h"

#include <QList>
#include <QWidget>

namespace Velmora::Views {

class AnimatedValue;

// How a set of apps make money: a stacked bar of business models with a legend.
class MonetizationMixBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonetizationMixBar)

public:
    explicit MonetizationMixBar(QList<BusinessModel> models, QWidget *parent = nullptr);

    void setModels(QList<BusinessModel> models);

    struct Segment
    {
        BusinessModel model;
        int count;
        PaletteRole color;
        QString legend; // "3 subscription"

        bool operator==(const Segment &) const = default;
    };
    // One entry per model held by at least one app, in the fixed model order.
    static QList<Segment> segments(const QList<BusinessModel> &models);
    // max(count × width ÷ max(total, 1) − 2, 8).
    static qreal segmentWidth(int count, int total, qreal width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<BusinessModel> m_models;
    AnimatedValue *m_reveal;
};

} // namespace Velmora::Views
