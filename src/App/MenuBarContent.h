#pragma once

#include "Store/Workspace.h"
#include <QFrame>
#include <QPixmap>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QWidget;

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::App {

class MenuBarButton;
class MenuBarController;

// The tray panel: the program's name, whether a keyword refresh runs and how far it got, and
// three actions (open the window, refresh the selected app, quit). It redraws from the store.
class MenuBarContent final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarContent)

public:
    static constexpr int panelWidth = 258;

    MenuBarContent(Store::Workspace &workspace, MenuBarController &menuBar, std::function<void()> openWindow,
                   std::function<void()> quit, QWidget *parent = nullptr);

    // "Refresh Now" is offered while an app is selected and no app refresh runs.
    static bool canRefresh(const Store::AppStore &store);
    // The whole part of the fraction as a percentage: 0.999 → "99%".
    static QString percentText(double progress);
    static QString remainingText(int count);
    static QString upToDateText();
    // "Data is up to date" only while every keyword of every app holds a measurement; else the
    // failure sentence of the last refreshes, or that some keywords are not measured yet.
    static QString dataStatusText(const Store::AppStore &store);

    void refresh();
    // Starts refreshing the selected app's keywords when allowed.
    static void refreshNow(Store::AppStore &store);

    bool showsProgress() const;
    QString statusText() const;
    QString percentLabelText() const;
    QString remainingLabelText() const;
    int progressValue() const;
    MenuBarButton *openButton() const { return m_open; }
    MenuBarButton *refreshButton() const { return m_refresh; }
    MenuBarButton *quitButton() const { return m_quit; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // Hierarchical text colours follow the palette (the appearance may change while open).
    void recolour();
    QPixmap statusMark(bool upToDate) const;

    Store::AppStore &m_store;
    MenuBarController &m_menuBar;
    QLabel *m_background = nullptr;
    QWidget *m_upToDate = nullptr;
    QLabel *m_upToDateText = nullptr;
    QLabel *m_upToDateMark = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_percent = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_remaining = nullptr;
    MenuBarButton *m_open = nullptr;
    MenuBarButton *m_refresh = nullptr;
    MenuBarButton *m_quit = nullptr;
};

} // namespace Velmora::App
