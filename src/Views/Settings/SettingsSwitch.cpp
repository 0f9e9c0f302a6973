/*
 * Paints a checkable button as a track with a sliding knob. QAbstractButton keeps the checked
 * state; its toggled signal sends the animated value towards 0 or 1, and the value's callback asks
 * for a repaint. The knob's place and the track's colour are both worked out from that one number,
 * so they change in step.
 */
#include "Views/Settings/SettingsSwitch.h"

#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"

#include <QFocusEvent>
#include <QPainter>

namespace Velmora::Views {

SettingsSwitch::SettingsSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Starts at 0 to match the unchecked state of a new button.
    m_knob = new AnimatedValue(0, this, [this] { update(); });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // A switch set while hidden, for example before its window opens, jumps to its place
        // instead of sliding into view.
        if (Motion::isReduced() || !isVisible())
            m_knob->setImmediately(on ? 1 : 0);
        else
            m_knob->animateTo(on ? 1 : 0, slideMs);
    });
}

QSize SettingsSwitch::sizeHint() const
{
    // Room for the focus ring around the track.
    return {trackWidth + 6, trackHeight + 6};
}

qreal SettingsSwitch::knobPosition() const
{
    return m_knob->value();
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // Centred in the widget: at the hinted size of 38 by 24 the track starts at (3, 3).
    const QRectF track((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const qreal on = m_knob->value();
    QColor off = Palette::withOpacity(Palette::primary(pal), 0.16);
    QColor accent = Palette::accent(pal);
    // Each channel, alpha included, is blended on its own: one that is 40 when off and 240 when on
    // is 140 halfway.
    QColor fill(qRound(off.red() + (accent.red() - off.red()) * on), qRound(off.green() + (accent.green() - off.green()) * on),
                qRound(off.blue() + (accent.blue() - off.blue()) * on),
                qRound(off.alpha() + (accent.alpha() - off.alpha()) * on));
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);

    const qreal knobSide = trackHeight - 4;
    // The knob is 14 wide and travels 32 - 4 - 14 = 14, from 2 to 16 inside the track, which
    // leaves a gap of 2 at either end.
    const qreal x = track.left() + 2 + (trackWidth - 4 - knobSide) * on;
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(245, 245, 245));
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 2, knobSide, knobSide));

    if (m_keyboardFocus && hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.6), 2));
        // The ring line covers 1 to 3 pixels outside the track, which just fits the margin in
        // sizeHint.
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), trackHeight / 2.0 + 2, trackHeight / 2.0 + 2);
    }
}

void SettingsSwitch::focusInEvent(QFocusEvent *event)
{
    // Focus that arrives through a shortcut also counts as keyboard use here.
    m_keyboardFocus = FocusRing::isKeyboardReason(event->reason()) || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SettingsSwitch::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

bool SettingsSwitch::hitButton(const QPoint &pos) const
{
    // The margin around the track takes clicks too.
    return rect().contains(pos);
}

} // namespace Velmora::Views
