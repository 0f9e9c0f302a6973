#pragma once

#include <QWidget>

namespace Velmora::Views {

// The rounded field of the settings inputs: a faint fill with corners of 7, a hairline border that
// turns to the accent colour while the field has keyboard focus. A click anywhere inside it, padding
// and empty space included, is reported as a tap; the border never takes clicks from the content.
class SettingsPill final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsPill)

public:
    static constexpr qreal cornerRadius = 7;
    static constexpr qreal fillOpacity = 0.05;
    static constexpr qreal focusedBorderOpacity = 0.8;
    static constexpr qreal focusedBorderWidth = 1.5;
    static constexpr qreal borderOpacity = 0.12;
    static constexpr qreal borderWidth = 1;

    explicit SettingsPill(QWidget *parent = nullptr);

    bool isFocused() const { return m_focused; }
    void setFocused(bool focused);
    // The border as drawn now: its colour and line width.
    QColor borderColour() const;
    qreal borderLineWidth() const { return m_focused ? focusedBorderWidth : borderWidth; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_focused = false;
    bool m_pressed = false;
};

} // namespace Velmora::Views
