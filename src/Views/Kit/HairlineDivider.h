#pragma once

#include <QWidget>

namespace Velmora::Views {

// A one-pixel line across its width (or down its height), in the separator tint.
class HairlineDivider final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HairlineDivider)

public:
    explicit HairlineDivider(QWidget *parent = nullptr, qreal opacity = 0.1);
    HairlineDivider(Qt::Orientation orientation, qreal opacity, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_opacity;
};

} // namespace Velmora::Views
