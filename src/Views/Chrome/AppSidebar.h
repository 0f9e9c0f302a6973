#pragma once

#include "Store/Workspace.h"
#include "Model/ModelObject.h"
#include "Store/AppStore.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace Velmora::Views {

class AddAppPopover;
class AppSidebarRow;
class GlobalPageRow;
class ToolbarButton;

// The column that holds the app rows; read by screen readers as the list of apps.
class AppSidebarList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSidebarList)

public:
    using QWidget::QWidget;
};

// The sidebar column of the workspace window: the global pages, the tracked apps by their sort
// index, and the ways to add an app. It keeps no selection of its own: it writes the chosen page
// or app into the store and highlights what the store holds.
class AppSidebar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSidebar)

public:
    struct Actions
    {
        std::function<void()> onAddApp;
        std::function<void()> onCreateTestApp;
        std::function<void()> onIdeaLab;
    };

    AppSidebar(Store::Workspace &workspace, Actions actions, QWidget *parent = nullptr);

    // Re-derives the rows, their order and every highlight from the store and the model.
    void refresh();

    QList<GlobalPageRow *> pageRows() const { return m_pageRows; }
    // The app rows in list order.
    QList<AppSidebarRow *> appRows() const;
    bool isShowingEmptyState() const;
    // The context menu of a row, built for its app.
    QMenu *rowMenu(AppSidebarRow *row);
    // The apps header's add menu, as it would open now.
    QMenu *addMenu();
    QAbstractButton *addAppButton() const { return m_addAppButton; }
    // The Add App button's popover while it is open, else null.
    AddAppPopover *addPopover() const { return m_popover.data(); }
    bool isShowingAddOptions() const;

    // Choosing an app in the list: the app first, then the page is cleared.
    void chooseApp(Model::TrackedApp *app);
    void choosePage(Store::AppStore::GlobalPage page);
    void showAddOptions();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    void styleEmptyState();
    QWidget *buildEmptyState();
    void rebuildRows();
    void updateHighlights();
    // The list is one stop of the Tab chain: the focused row, else the highlighted one, else the first.
    void updateTabStop();
    void stepFrom(AppSidebarRow *row, int delta);
    void fillAddMenu(QMenu &menu);

    Store::AppStore &m_store;
    Actions m_actions;
    QList<GlobalPageRow *> m_pageRows;
    ToolbarButton *m_headerMenu = nullptr;
    QWidget *m_emptyState = nullptr;
    QLabel *m_emptySymbol = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QHash<Model::PersistentId, AppSidebarRow *> m_rows;
    QList<AppSidebarRow *> m_orderedRows;
    QAbstractButton *m_addAppButton = nullptr;
    QMenu *m_rowMenu = nullptr;
    QPointer<AddAppPopover> m_popover;
};

} // namespace Velmora::Views
