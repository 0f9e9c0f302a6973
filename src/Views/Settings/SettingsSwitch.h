#pragma once

#include <QAbstractButton>

namespace Velmora::Views {

class AnimatedValue;

// A switch: a rounded track, accent-tinted while on, with a knob that slides over 0.18 seconds
// with an ease-out curve. Space flips it when it has keyboard focus, which shows as a ring.
class SettingsSwitch final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSwitch)

public:
    static constexpr int trackWidth = 32;
    static constexpr int trackHeight = 18;
    static constexpr int slideMs = 180;

    explicit SettingsSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // The knob's place from 0 (off) to 1 (on), as drawn now.
    qreal knobPosition() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    AnimatedValue *m_knob;
    bool m_keyboardFocus = false;
};

} // namespace Velmora::Views
