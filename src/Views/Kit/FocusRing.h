#pragma once

#include <QWidget>

class QPainter;

namespace Velmora::Views {

// The keyboard focus ring: a rounded outline in the accent colour, or in the text-on-accent colour
// over an accent fill, where an accent ring would not show.
namespace FocusRing {
QColor color(const QPalette &palette, bool onAccent = false);
void draw(QPainter &painter, const QRectF &rect, qreal radius, const QPalette &palette, bool onAccent = false);
// Focus that came from the keyboard (Tab, Backtab) rather than a click or a window opening.
bool isKeyboardReason(Qt::FocusReason reason);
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
