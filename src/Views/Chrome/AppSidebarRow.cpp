/*
 * Paints one app row and turns mouse, keyboard and context menu input into signals, leaving their
 * effect to the receiver. The icon is a child widget, while the name, badge and caption are drawn
 * directly in paintEvent. The model's change signal leads to refresh, which replaces the icon view
 * if needed and schedules a repaint; the texts are read from the app at paint time. The app is
 * held by a guarded pointer, so a row that outlives it draws nothing.
 */
#include "Views/Chrome/AppSidebarRow.h"

#include "Model/TrackedApp.h"
#include "Views/Kit/Accessibility.h"
#include "Views/Kit/AppIconView.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace Velmora::Views {
namespace {

// List row insets, then the row's own padding.
constexpr qreal insetV = 3;
constexpr qreal insetH = 8;
constexpr qreal padV = 4;
constexpr qreal padH = 6;
// With the vertical inset and padding, the icon starts at 3 + 4 = 7 and ends at 41, leaving 7
// below it in the 48 high row.
constexpr qreal iconSize = 34;
constexpr qreal iconCorner = 8;
constexpr qreal spacing = 10;

QFont nameFont() { return Typography::systemFont(13, QFont::DemiBold); }
QFont badgeFont() { return Typography::systemFont(8, QFont::Black); }
QFont captionFont() { return Typography::systemFont(11); }

// Shared by the width measurement and the drawing, so the badge always fits its text.
const QString testBadge = QStringLiteral("TEST");

} // namespace

AppSidebarRow::AppSidebarRow(Model::TrackedApp *app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Starts outside the Tab chain; the sidebar's updateTabStop raises one row to strong focus.
    setFocusPolicy(Qt::ClickFocus);
    // The name and caption are passed as functions that read the app when called, and give an
    // empty string once it is gone.
    Accessibility::describe(this, QAccessible::ListItem, [this] { return m_app ? m_app->name() : QString(); },
                            [this] { return m_app ? captionText(*m_app) : QString(); });
    if (app)
        connect(app, &Model::ModelObject::changed, this, &AppSidebarRow::refresh);
    refresh();
}

QString AppSidebarRow::captionSymbol(const Model::TrackedApp &app)
{
    return app.isTest() ? QStringLiteral("hammer") : QStringLiteral("iphone");
}

QString AppSidebarRow::captionText(const Model::TrackedApp &app)
{
    return app.isTest() ? tr("Test app") : app.deviceLabel();
}

void AppSidebarRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void AppSidebarRow::refresh()
{
    if (!m_app)
        return;
    // The icon view loads its address once; a new address or name needs a new view.
    if (!m_icon || m_iconURL != m_app->iconURL() || m_iconName != m_app->name()) {
        // Deleting the old view first is harmless when there is none. The address and name are
        // stored as the key that the next refresh compares against, so unrelated changes keep the
        // loaded icon.
        delete m_icon;
        m_iconURL = m_app->iconURL();
        m_iconName = m_app->name();
        m_icon = new AppIconView(m_iconURL, iconSize, iconCorner, m_iconName, this);
        m_icon->setGeometry(int(insetH + padH), int(insetV + padV), int(iconSize), int(iconSize));
        // Clicks on the icon fall through to the row, which handles them itself.
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_icon->show();
    }
    setToolTip(QString());
    update();
}

QSize AppSidebarRow::sizeHint() const
{
    return QSize(200, rowHeight);
}

void AppSidebarRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must land inside the row, so dragging off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void AppSidebarRow::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out because the keypad's Enter carries it; with Ctrl, Shift or
    // another modifier the key goes to the base class.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: emit clicked(); break;
    case Qt::Key_Up: emit stepRequested(-1); break;
    case Qt::Key_Down: emit stepRequested(1); break;
    // Returns before the accept below, so unhandled keys can travel on to the parent.
    default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void AppSidebarRow::focusInEvent(QFocusEvent *event)
{
    // The focus reason and the previous state together decide whether the ring shows; the result
    // is kept for paintEvent. Arrow steps arrive here with OtherFocusReason from the sidebar's
    // stepFrom.
    m_ringShown = FocusRing::ringAfterFocusIn(event->reason(), m_ringShown);
    QWidget::focusInEvent(event);
    update();
}

void AppSidebarRow::focusOutEvent(QFocusEvent *event)
{
    m_ringShown = FocusRing::ringAfterFocusOut(event->reason(), m_ringShown);
    QWidget::focusOutEvent(event);
    update();
}

void AppSidebarRow::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested(event->globalPos());
    event->accept();
}

void AppSidebarRow::paintEvent(QPaintEvent *)
{
    if (!m_app)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::withOpacity(Palette::accent(pal), 0.18));
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 7, 7);
    }

    // Text starts at 8 + 6 + 34 + 10 = 58; in a row 240 wide it must end by 226.
    const qreal x = insetH + padH + iconSize + spacing;
    const qreal right = width() - insetH - padH;
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF captionMetrics(captionFont());
    // The two lines and the gap of 2 between them are centred as one block.
    const qreal textBlock = nameMetrics.height() + 2 + captionMetrics.height();
    const qreal top = (height() - textBlock) / 2;

    // Name line: the name cut to the space left beside the badge.
    const bool isTest = m_app->isTest();
    const qreal badgeWidth = isTest ? Typography::textWidth(badgeFont(), testBadge) + 8 : 0;
    // The badge and its gap of 5 are reserved before the name is cut. In a 240 wide row with a 28
    // wide badge the name gets 226 - 58 - 33 = 135, so the badge ends at 226 at the latest. The
    // lower bound of 0 covers very narrow rows.
    const qreal nameRoom = std::max<qreal>(0, right - x - (isTest ? badgeWidth + 5 : 0));
    const QString name = Typography::elided(nameFont(), m_app->name(), nameRoom);
    const qreal nameWidth = Typography::textWidth(nameFont(), name);
    p.setFont(nameFont());
    p.setPen(Palette::primary(pal));
    p.drawText(QRectF(x, top, nameRoom + 1, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (isTest) {
        const QFontMetricsF badgeMetrics(badgeFont());
        // Placed after the width of the name as drawn, so it follows a short name closely instead
        // of sitting at the right edge.
        const QRectF badge(x + nameWidth + 5, top + (nameMetrics.height() - badgeMetrics.height() - 2) / 2, badgeWidth,
                           badgeMetrics.height() + 2);
        const QColor accent = Palette::accent(pal);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::withOpacity(accent, 0.14));
        p.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        p.setFont(badgeFont());
        p.setPen(accent);
        p.drawText(badge, Qt::AlignCenter, testBadge);
    }

    // Caption line.
    const qreal captionTop = top + nameMetrics.height() + 2;
    const QColor secondary = Palette::secondary(pal);
    Symbols::draw(p, QRectF(x, captionTop, 9, captionMetrics.height()), captionSymbol(*m_app), 9,
                  secondary);
    p.setFont(captionFont());
    p.setPen(secondary);
    // The symbol is 9 wide with a gap of 3, which puts the caption at 70.
    const qreal captionX = x + 9 + 3;
    p.drawText(QRectF(captionX, captionTop, std::max<qreal>(0, right - captionX), captionMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               Typography::elided(captionFont(), captionText(*m_app), std::max<qreal>(0, right - captionX)));
    if (hasFocus() && m_ringShown)
        FocusRing::draw(p, QRectF(rect()), 7, pal);
}

} // namespace Velmora::Views
