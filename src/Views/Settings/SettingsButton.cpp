#include "Views/Settings/SettingsButton.h"

#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QFocusEvent>
#include <QPainter>
#include <QtMath>

namespace Velmora::Views {
namespace {

constexpr int buttonHeight = 24;
constexpr int horizontalPadding = 11;
constexpr qreal radius = 6;

} // namespace

SettingsButton::SettingsButton(const QString &title, Look look, QWidget *parent) : QPushButton(title, parent), m_look(look)
{
    setFont(Typography::systemFont(13, look == Look::prominent ? QFont::Medium : QFont::Normal));
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsButton::sizeHint() const
{
    const int textWidth = qCeil(Typography::textWidth(font(), text()));
    return {textWidth + 2 * horizontalPadding, buttonHeight};
}

void SettingsButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool enabled = isEnabled();
    const bool down = isDown();
    QColor text;
    if (m_look == Look::prominent) {
        QColor fill = Palette::fillForWhiteLabel(Palette::accent(pal));
        if (down)
            fill = fill.darker(115);
        if (!enabled)
            fill = Palette::withOpacity(Palette::primary(pal), 0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, radius, radius);
        text = enabled ? QColor(Qt::white) : Palette::tertiary(pal);
    } else {
        QColor fill = Palette::withOpacity(Palette::primary(pal), down ? 0.14 : 0.07);
        painter.setPen(QPen(Palette::withOpacity(Palette::primary(pal), 0.14), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, radius, radius);
        if (!enabled)
            text = Palette::tertiary(pal);
        else if (m_look == Look::destructive)
            // Red on the button's own grey, pressed (the deeper fill) as well.
            text = Palette::readableOn(Palette::text(PaletteRole::poor, pal),
                                       Palette::over(Palette::withOpacity(Palette::primary(pal), 0.14),
                                                     pal.color(QPalette::Window)));
        else
            text = Palette::primary(pal);
    }
    if (m_keyboardFocus && hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.6), 2));
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, this->text());
}

void SettingsButton::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = FocusRing::isKeyboardReason(event->reason());
    QPushButton::focusInEvent(event);
}

void SettingsButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QPushButton::focusOutEvent(event);
}

} // namespace Velmora::Views
