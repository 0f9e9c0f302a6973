#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace Velmora::Views {

class AnimatedValue;

// A circular 0–100 gauge with its number (or a caller's text) in the middle.
class RingGauge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RingGauge)

public:
    RingGauge(int value, ThemeColor color, qreal size, std::optional<QString> valueText = std::nullopt,
              QWidget *parent = nullptr);

    static RingGauge *demand(int value, qreal size, QWidget *parent = nullptr);
    static RingGauge *difficulty(int value, qreal size, QWidget *parent = nullptr);
    static RingGauge *popularity(int value, qreal size, QWidget *parent = nullptr);

    void setValue(int value);
    void setColor(ThemeColor color);
    void setValueText(std::optional<QString> text);
    // The translucent fill the gauge stands on, over the window (a card's): its figure is made to
    // read on that fill too, not only on the bare text backgrounds.
    void setBackdrop(ThemeColor fill);
    int value() const { return m_value; }
    // What the centre shows.
    QString shownText() const { return centreText(m_value, m_valueText); }
    // The colour the centre text is drawn in.
    QColor figureColour() const;

    // The larger of 0.11 × size and 2.5.
    static qreal lineWidth(qreal size);
    // 0 for a negative value, else value ÷ 100 capped at 1.
    static qreal fillFraction(int value);
    // The caller's text, else "—" when negative, else the number.
    static QString centreText(int value, const std::optional<QString> &valueText);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the ring looks like: its picture is kept while this stays the same, so a gauge painted
    // again (its row repainted around it) copies the picture instead of drawing its antialiased ring
    // anew, which Qt's raster engine spreads over its thread pool.
    struct Ring
    {
        qreal pixelRatio = 0;
        qreal fraction = 0;
        QRgb track = 0;
        QRgb colour = 0;
        bool operator==(const Ring &) const = default;
    };
    Ring ring() const;
    // The ring, kept as a picture, and the figure drawn over it each time.
    void drawRing(QPainter &painter, const Ring &ring) const;
    void drawFigure(QPainter &painter) const;

    int m_value;
    ThemeColor m_color;
    qreal m_size;
    std::optional<QString> m_valueText;
    std::optional<ThemeColor> m_backdrop;
    AnimatedValue *m_fraction;
    Ring m_pictureRing;
    QPixmap m_picture;
};

} // namespace Velmora::Views
