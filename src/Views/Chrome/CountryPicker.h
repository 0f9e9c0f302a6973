#pragma once

#include "Store/Workspace.h"
#include "Model/Country.h"

#include "Views/Kit/HoverButton.h"
#include <QList>

class QMenu;

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

// The compact storefront menu: the selected storefront's flag and code; its menu offers every
// storefront of the table and hands the choice to the store.
class CountryPicker final : public HoverButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CountryPicker)

public:
    struct Item
    {
        Model::Country country;
        QString text;
        bool checked = false;
        bool operator==(const Item &) const = default;
    };

    // The menu scrolls beyond this height (about twenty storefronts).
    static constexpr int menuMaximumHeight = 480;

    explicit CountryPicker(Store::Workspace &workspace, QWidget *parent = nullptr);

    // One item per storefront of the table, in table order; only the one equal (code, name and
    // storefront id) to the selection is checked.
    static QList<Item> menuItems(const Model::Country &selected);
    // The label's code: the selected storefront's code in upper case.
    static QString labelCode(const Model::Country &selected);

    // The menu as it would open now.
    QMenu *menu();
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildMenu();

    Store::AppStore &m_store;
    QMenu *m_menu;
};

} // namespace Velmora::Views
