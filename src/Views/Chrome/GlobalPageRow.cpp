/*
 * Paints a sidebar button for one global page and decides when its keyboard focus shows as a ring.
 * The static lookups turn the page into the title, symbol and colour that paintEvent() draws. The
 * focus handlers and event() share two flags: m_ringShown while a ring is to be drawn, and
 * m_unseenFocus while the row has focus without one, when a plain Tab reveals the ring instead of
 * moving on. Selection comes from outside through setSelected(); a click does not change it here.
 */
#include "Views/Chrome/GlobalPageRow.h"

#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal hPadding = 10;
constexpr qreal symbolWidth = 20;
constexpr qreal symbolSide = 13;
constexpr qreal spacing = 9;

QFont titleFont() { return Typography::systemFont(13, QFont::DemiBold); }

} // namespace

GlobalPageRow::GlobalPageRow(Store::AppStore::GlobalPage page, QWidget *parent) : QAbstractButton(parent), m_page(page)
{
    // sizeHint() and paintEvent() read this text back, so it has to be set before the row is
    // measured.
    setText(title(page));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(rowHeight));
    // Tab reaches the page; a click does not leave a ring behind.
    setFocusPolicy(Qt::TabFocus);
}

QString GlobalPageRow::title(Store::AppStore::GlobalPage page)
{
    switch (page) {
    case Store::AppStore::GlobalPage::trending: return tr("Trending");
    case Store::AppStore::GlobalPage::categories: return tr("Categories");
    case Store::AppStore::GlobalPage::searchAds: return tr("Search Ads");
    }
    return {};
}

QString GlobalPageRow::symbol(Store::AppStore::GlobalPage page)
{
    switch (page) {
    case Store::AppStore::GlobalPage::trending: return QStringLiteral("flame.fill");
    case Store::AppStore::GlobalPage::categories: return QStringLiteral("square.grid.2x2.fill");
    case Store::AppStore::GlobalPage::searchAds: return QStringLiteral("megaphone.fill");
    }
    return {};
}

ThemeColor GlobalPageRow::pageColor(Store::AppStore::GlobalPage page)
{
    switch (page) {
    case Store::AppStore::GlobalPage::trending: return PaletteRole::attention;
    case Store::AppStore::GlobalPage::categories: return PaletteRole::accent;
    case Store::AppStore::GlobalPage::searchAds: return QColor::fromRgbF(0.2f, 0.52f, 0.96f, 1.0f);
    }
    return PaletteRole::primary;
}

void GlobalPageRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize GlobalPageRow::sizeHint() const
{
    const qreal w = 2 * hPadding + symbolWidth + spacing + Typography::textWidth(titleFont(), text());
    return QSize(qCeil(w), int(rowHeight));
}

void GlobalPageRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Resolved at each paint, so a role colour follows the current palette.
    const QColor colour = pageColor(m_page).resolve(palette());
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    } else if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::subtleFill(palette()));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // The chosen row's label is white where white reads on its page's colour, else that colour darkened.
    const QColor label = Palette::labelOn(colour);
    const QColor symbolColour = m_selected ? label : colour;
    Symbols::draw(p, QRectF(hPadding, 0, symbolWidth, height()), symbol(m_page), symbolSide,
                  symbolColour);
    p.setFont(titleFont());
    p.setPen(m_selected ? label : Palette::primary(palette()));
    // The title starts after the padding, symbol column and gap, at 10 + 20 + 9 = 39. A row 200
    // wide leaves it 200 - 39 - 10 = 151 pixels, and a longer title is elided.
    const qreal x = hPadding + symbolWidth + spacing;
    p.drawText(QRectF(x, 0, width() - x - hPadding, height()), Qt::AlignLeft | Qt::AlignVCenter,
               Typography::elided(titleFont(), text(), width() - x - hPadding));
    if (hasFocus() && m_ringShown)
        FocusRing::draw(p, QRectF(rect()), 8, palette(), m_selected);
}

bool GlobalPageRow::event(QEvent *event)
{
    // The keyboard is here unseen (the window opened, or a page the mouse left handed focus on): the
    // first Tab shows where it is rather than moving on past this stop.
    if (event->type() == QEvent::KeyPress && m_unseenFocus && hasFocus()) {
        // Caught here because QWidget::event() turns Tab into a focus move before keyPressEvent()
        // could see it.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
            m_unseenFocus = false;
            m_ringShown = true;
            update();
            // Consuming the key keeps focus on this row; with the flag now cleared, the next Tab
            // moves on.
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void GlobalPageRow::focusInEvent(QFocusEvent *event)
{
    m_ringShown = FocusRing::ringAfterFocusIn(event->reason(), m_ringShown);
    // Depends on the ring state set just above. Focus by mouse does not count as unseen, so a Tab
    // after it moves on at once.
    m_unseenFocus = !m_ringShown && event->reason() != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void GlobalPageRow::focusOutEvent(QFocusEvent *event)
{
    m_ringShown = FocusRing::ringAfterFocusOut(event->reason(), m_ringShown);
    // Survives only when the whole window is deactivated, since focus then returns to this row;
    // any other loss of focus ends it.
    m_unseenFocus = m_unseenFocus && event->reason() == Qt::ActiveWindowFocusReason;
    QAbstractButton::focusOutEvent(event);
    update();
}

} // namespace Velmora::Views
