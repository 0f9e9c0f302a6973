#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QWidget>

#include <optional>

namespace Velmora::Views {

class RingGauge;

// A tile with a ring gauge, an upper-case label and an optional caption.
class GaugeCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GaugeCard)

public:
    GaugeCard(const QString &label, ThemeColor color, int value, std::optional<QString> valueText = std::nullopt,
              std::optional<QString> caption = std::nullopt, bool compact = false, QWidget *parent = nullptr);

    void setValue(int value, std::optional<QString> valueText, std::optional<QString> caption);

    // How far the label may shrink before it is cut.
    static constexpr qreal labelMinimumScale = 0.7;
    // Sizes of the two variants.
    static qreal gaugeSize(bool compact) { return compact ? 38 : 48; }
    static qreal padding(bool compact) { return compact ? 10 : 14; }
    // The card's fill as drawn over the window, the background of its gauge's figure and caption.
    static QColor cardColour(const QPalette &palette);
    const RingGauge *gauge() const { return m_gauge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_label;
    ThemeColor m_color;
    std::optional<QString> m_caption;
    bool m_compact;
    RingGauge *m_gauge;
};

} // namespace Velmora::Views
