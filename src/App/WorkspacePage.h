#pragma once

#include "Store/Workspace.h"
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;

namespace Velmora::Model {
class Keyword;
}
namespace Velmora::Research {
struct Competitor;
}
namespace Velmora::Store {
class AppStore;
class KeywordClipboard;
}

namespace Velmora::Views {
class KeywordWorkspace;
class MainToolbar;
}

namespace Velmora::App {

// The keyword workspace as the window shows it: the toolbar row it contributes (the main toolbar,
// with the workspace's search field at its trailing end) above the page itself. Both read the
// workspace's stores.
class WorkspacePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkspacePage)

public:
    static constexpr int searchFieldWidth = 200;

    struct Actions
    {
        std::function<void()> onAddKeywords;
        std::function<void()> onShowSuggestions;
        std::function<void(Model::Keyword *)> onOpenKeyword;
        std::function<void()> onShowASAReport;
        std::function<void()> onExplore;
        std::function<void(const Research::Competitor &)> onExtractCompetitor;
    };

    // With `adsScreens`, the keyword table pushes its picked keywords into ads.
    WorkspacePage(Store::Workspace &workspace, Actions actions, QWidget *parent = nullptr, bool adsScreens = false);
    ~WorkspacePage() override;

    Views::MainToolbar *toolbar() const { return m_toolbar; }
    Views::KeywordWorkspace *workspace() const { return m_workspace; }
    QLineEdit *searchField() const;
    // Puts the keyboard in the search field with its text selected (the Find command).
    void focusSearchField();
    // The row holding the toolbar and the search field.
    QWidget *toolbarRow() const { return m_toolbarRow; }

private:
    // Held apart from the widget tree so the views that read it go first.
    std::shared_ptr<Store::KeywordClipboard> m_clipboard;
    QWidget *m_toolbarRow = nullptr;
    Views::MainToolbar *m_toolbar = nullptr;
    Views::KeywordWorkspace *m_workspace = nullptr;
};

} // namespace Velmora::App
