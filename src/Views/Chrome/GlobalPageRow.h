#pragma once

#include "Store/AppStore.h"
#include "Views/Kit/ThemeColor.h"

#include <QAbstractButton>

namespace Velmora::Views {

// One global page of the sidebar: its symbol and title, on a rounded fill of the page's colour
// while the page is shown.
class GlobalPageRow final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalPageRow)

public:
    static constexpr qreal rowHeight = 34;

    explicit GlobalPageRow(Store::AppStore::GlobalPage page, QWidget *parent = nullptr);

    Store::AppStore::GlobalPage page() const { return m_page; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    static QString title(Store::AppStore::GlobalPage page);
    static QString symbol(Store::AppStore::GlobalPage page);
    static ThemeColor pageColor(Store::AppStore::GlobalPage page);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Store::AppStore::GlobalPage m_page;
    bool m_selected = false;
    bool m_ringShown = false;
    bool m_unseenFocus = false; // focus came with the window opening and shows no ring yet
};

} // namespace Velmora::Views
