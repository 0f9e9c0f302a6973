#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QWidget>

#include <optional>

namespace Velmora::Views {

class AnimatedValue;

// A compact horizontal 0–100 bar with the number in front of it.
class MetricBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MetricBar)

public:
    MetricBar(int value, ThemeColor color, std::optional<qreal> barWidth, bool showsValue,
              QWidget *parent = nullptr);

    static MetricBar *demand(int value, QWidget *parent = nullptr);
    static MetricBar *difficulty(int value, QWidget *parent = nullptr);
    static MetricBar *popularity(int value, QWidget *parent = nullptr);

    void setValue(int value);
    int value() const { return m_value; }

    // Width of the coloured part in a bar of width barWidth: at least a 6-point
    // stub for a measured value, nothing for a negative one.
    static qreal fillWidth(int value, qreal barWidth);
    // "—" when negative, else the number.
    static QString valueText(int value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal numberWidth() const;

    int m_value;
    ThemeColor m_color;
    std::optional<qreal> m_barWidth;
    bool m_showsValue;
    AnimatedValue *m_fraction;
};

} // namespace Velmora::Views
