/*
 * Paints a tray panel row by hand and turns a left click on it into a call of the stored action.
 * Enter and leave events set m_hovering and ask for a repaint; paintEvent combines that flag with
 * the enabled state to pick the colours. Clicks and direct callers both end in trigger(), which
 * holds the enabled check.
 */
#include "App/MenuBarButton.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Velmora::App {

using Views::Palette;

namespace {

constexpr int horizontalPadding = 7;
constexpr int verticalPadding = 5;
constexpr int symbolFrame = 15;
constexpr int spacing = 8;

} // namespace

MenuBarButton::MenuBarButton(const QString &title, const QString &symbol, std::function<void()> action, QWidget *parent)
    : QWidget(parent), m_title(title), m_symbol(symbol), m_action(std::move(action))
{
    setAttribute(Qt::WA_Hover);
    setAccessibleName(title);
    // Rows stretch to the width of their layout, so the whole line takes clicks, and keep the
    // height from sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MenuBarButton::sizeHint() const
{
    // Must match the font and offsets in paintEvent: 2 * 7 + 15 + 8 makes 37 pixels beside the
    // title, and the height is at least 2 * 5 + 15 = 25.
    const QFontMetrics metrics(Views::Typography::systemFont(12));
    return QSize(2 * horizontalPadding + symbolFrame + spacing + metrics.horizontalAdvance(m_title),
                 2 * verticalPadding + qMax(metrics.height(), symbolFrame));
}

void MenuBarButton::trigger()
{
    if (isEnabled() && m_action)
        m_action();
}

void MenuBarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // m_hovering can still be set when the row is disabled, so both are tested.
    if (m_hovering && isEnabled()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 5, 5);
        p.fillPath(path, Palette::withOpacity(Palette::primary(pal), 0.08));
    }
    const QColor foreground = isEnabled() ? Palette::primary(pal) : Palette::tertiary(pal);
    const QRectF symbolRect(horizontalPadding, 0, symbolFrame, height());
    Views::Symbols::draw(p, symbolRect, m_symbol, 11, foreground);
    p.setPen(foreground);
    p.setFont(Views::Typography::systemFont(12));
    const QRectF textRect(horizontalPadding + symbolFrame + spacing, 0,
                          width() - 2 * horizontalPadding - symbolFrame - spacing, height());
    Views::Typography::drawText(p, textRect, Qt::AlignLeft | Qt::AlignVCenter, m_title);
}

void MenuBarButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void MenuBarButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void MenuBarButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the row cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        trigger();
}

void MenuBarButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace Velmora::App
