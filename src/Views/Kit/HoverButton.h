#pragma once

#include <QAbstractButton>

class QPainter;

namespace Velmora::Views {

// A borderless toolbar-style button: it remembers whether the pointer is over it and paints the
// shared hover and pressed background, a faint rounded tint of the text colour, and the focus ring
// while the keyboard brought focus to it.
class HoverButton : public QAbstractButton
{
    Q_OBJECT

public:
    using QAbstractButton::QAbstractButton;

    bool isHovering() const { return m_hovering; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Draws the tint while the button is hovered or pressed, and the ring while it has keyboard focus.
    void paintHoverBackground(QPainter &painter) const;

private:
    bool m_hovering = false;
    bool m_keyboardFocus = false;
};

} // namespace Velmora::Views
