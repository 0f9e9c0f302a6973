/*
 * Draws a compact button with the selected storefront's flag and upper-case code, and opens a menu
 * that switches the storefront. The selection is not kept here: painting, sizing, the accessible
 * value and the menu read it from the store when they need it. A click rebuilds the menu and pops
 * it up; choosing an item calls the store's selectCountry(), and the selectedCountryChanged signal
 * then leads through refresh() to a new size and a repaint.
 */
#include "Views/Chrome/CountryPicker.h"

#include "Store/AppStore.h"
#include "Views/Kit/Accessibility.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QMenu>
#include <QPainter>
#include <QScreen>

namespace Velmora::Views {
namespace {

constexpr qreal spacing = 5;
constexpr qreal hPadding = 6;
constexpr qreal controlHeight = 28;

QFont flagFont() { return Typography::emojiFont(14); }
QFont codeFont() { return Typography::systemFont(13, QFont::DemiBold); }

} // namespace

CountryPicker::CountryPicker(Store::Workspace &workspace, QWidget *parent)
    : HoverButton(parent), m_store(workspace.store), m_menu(new QMenu(this))
{
    setToolTip(tr("Storefront"));
    Accessibility::describe(this, QAccessible::ButtonMenu, [this] { return toolTip(); },
                            [this] { return labelCode(m_store.selectedCountry()); });
    // One column in table order that scrolls, rather than columns that fill the screen's height.
    m_menu->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
    m_menu->setMaximumHeight(menuMaximumHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_store, &Store::AppStore::selectedCountryChanged, this, &CountryPicker::refresh);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Rebuilt on each click, so the check mark follows a selection that changed since the last
        // opening.
        buildMenu();
        const QPoint below = mapToGlobal(QPoint(0, height() + 2));
        m_menu->popup(below);
        // The menu places itself by its full height, as if all 51 storefronts were shown at once,
        // and so lands at the top of the screen; at its capped height it fits below the button.
        const QScreen *screen = this->screen();
        // Moved only if the capped menu ends on the available screen. With below.y() at 900 and a
        // bottom edge of 1079, a 480-pixel menu would reach 1380, so the popup's own placement
        // stands.
        if (screen && below.y() + m_menu->height() <= screen->availableGeometry().bottom())
            m_menu->move(below);
    });
}

QList<CountryPicker::Item> CountryPicker::menuItems(const Model::Country &selected)
{
    QList<Item> items;
    const QList<Model::Country> &all = Model::Country::all();
    items.reserve(all.size());
    for (const Model::Country &country : all)
        items.append({country, Model::Country::flag(country.code) + QStringLiteral("  ") + country.name,
                      country == selected});
    return items;
}

QString CountryPicker::labelCode(const Model::Country &selected)
{
    return selected.code.toUpper();
}

QMenu *CountryPicker::menu()
{
    buildMenu();
    return m_menu;
}

void CountryPicker::buildMenu()
{
    // The menu owns the actions it made, so clearing deletes them together with their connections.
    m_menu->clear();
    for (const Item &item : menuItems(m_store.selectedCountry())) {
        QAction *action = m_menu->addAction(item.text);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        const Model::Country country = item.country;
        // The handler holds the store and a copy of the country, because the item list is gone by
        // the time the action triggers.
        Store::AppStore *store = &m_store;
        connect(action, &QAction::triggered, store, [store, country] { store->selectCountry(country); });
    }
}

void CountryPicker::refresh()
{
    // Flags and codes differ in width, so the layout has to ask for sizeHint() again; a repaint
    // alone would keep the old size.
    updateGeometry();
    update();
}

QSize CountryPicker::sizeHint() const
{
    const Model::Country selected = m_store.selectedCountry();
    // Adds up the same paddings, fonts and gap that paintEvent() uses; change both together or the
    // code is cut off.
    const qreal w = 2 * hPadding + Typography::textWidth(flagFont(), Model::Country::flag(selected.code)) + spacing
                    + Typography::textWidth(codeFont(), labelCode(selected));
    // Rounded up with a pixel to spare: a width of 52.3 gives 54.
    return QSize(qCeil(w) + 1, int(controlHeight));
}

void CountryPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    paintHoverBackground(p);
    const Model::Country selected = m_store.selectedCountry();
    const QString flag = Model::Country::flag(selected.code);
    const qreal flagWidth = Typography::textWidth(flagFont(), flag);
    p.setFont(flagFont());
    p.setPen(Palette::primary(pal));
    p.drawText(QRectF(hPadding, 0, flagWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, flag);
    p.setFont(codeFont());
    p.drawText(QRectF(hPadding + flagWidth + spacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
               labelCode(selected));
}

} // namespace Velmora::Views
