#pragma once

#include "Views/Settings/SettingsContext.h"

#include <QList>
#include <QString>
#include <QWidget>

class QTabWidget;

namespace Velmora::Views {

// The content of the settings window: four tabs in a fixed order (General, Intelligence,
// Connections, Apple Search Ads), starting on the first, in a fixed frame of 560 by 480. It keeps
// no state: every tab writes each change to its store the moment it is made, so there is no Apply
// or Cancel button, and the tab choice is not remembered.
class SettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsView)

public:
    static constexpr int viewWidth = 560;
    static constexpr int viewHeight = 480;

    struct Tab
    {
        QString title;
        QString symbol;
        bool operator==(const Tab &) const = default;
    };
    // The tabs' titles and symbols, in order.
    static const QList<Tab> &tabs();

    explicit SettingsView(const SettingsContext &context, QWidget *parent = nullptr);

    QTabWidget *tabWidget() const { return m_tabs; }
    // The page of the tab at `index` (0 = General).
    QWidget *page(int index) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyIcons();

    QTabWidget *m_tabs;
};

} // namespace Velmora::Views
