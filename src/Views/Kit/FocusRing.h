#pragma once

#include <QWidget>

class QPainter;

namespace Velmora::Views {

// The keyboard focus ring: a rounded outline in the accent colour, or in the text-on-accent colour
// over an accent fill, where an accent ring would not show.
namespace FocusRing {
QColor color(const QPalette &palette, bool onAccent = false);
void draw(QPainter &painter, const QRectF &rect, qreal radius, const QPalette &palette, bool onAccent = false);
// Focus that came from the keyboard (Tab, Backtab) rather than a click or a window opening; Qt
// gives the Tab reason also to focus handed on from a hidden control, which counts only while the
// keyboard was used last.
bool isKeyboardReason(Qt::FocusReason reason);
// Whether the last key press came after the last press of a pointer (true before either).
bool keyboardUsedLast();
// Whether a control that shows its ring while it has the keyboard shows it after gaining or losing
// focus for `reason`, given whether it showed it before. A click hides it; the window opening or
// coming back leaves it as it was, so a window that opens shows no ring until the keyboard moves.
// Focus moved for any other reason (Tab, an arrow key, focus handed on from a control that was
// hidden) shows it only while the keyboard is what the person used last.
bool ringAfterFocusIn(Qt::FocusReason reason, bool shown);
bool ringAfterFocusOut(Qt::FocusReason reason, bool shown);
} // namespace FocusRing

// A ring laid over a part of its parent, above the parent's other children; it takes no mouse.
class FocusRingOverlay final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusRingOverlay)

public:
    explicit FocusRingOverlay(QWidget *parent, qreal radius = 6);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

} // namespace Velmora::Views
