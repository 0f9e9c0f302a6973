#pragma once

#include "Store/Workspace.h"
#include "Store/AppStore.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QMenu;

namespace Velmora::Store {
class ExportFileChooser;
class KeywordClipboard;
}

namespace Velmora::Views {

class AppRatingButton;
class CountryPicker;
class PillButton;
class RefreshProgressStrip;
class SuggestionsButton;
class ToolbarButton;

// The workspace toolbar: refresh, view mode and storefront on the leading side, then explore, sort
// and the refresh progress, the App Rating button, and on the trailing side Add Keywords,
// suggestions, the tag filter and the more menu. It keeps no state: every control is re-derived
// from the stores by refresh(), which runs on their change signals.
class MainToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainToolbar)

public:
    struct Actions
    {
        std::function<void()> onAddKeywords;
        std::function<void()> onShowSuggestions;
        std::function<void()> onShowASAReport;
        std::function<void()> onExplore;
    };

    MainToolbar(Store::Workspace &workspace, Actions actions, QWidget *parent = nullptr);
    ~MainToolbar() override;

    // Replace the clipboard and the export's save dialog (tests); by default the application's.
    void setClipboard(std::shared_ptr<Store::KeywordClipboard> clipboard);
    void setExportFileChooser(std::shared_ptr<Store::ExportFileChooser> chooser);

    void refresh();

    ToolbarButton *refreshButton() const { return m_refresh; }
    ToolbarButton *viewModeMenuButton() const { return m_viewMode; }
    CountryPicker *countryPicker() const { return m_countryPicker; }
    ToolbarButton *exploreButton() const { return m_explore; }
    ToolbarButton *sortMenuButton() const { return m_sort; }
    RefreshProgressStrip *progressStrip() const { return m_progress; }
    AppRatingButton *appRatingButton() const { return m_rating; }
    PillButton *addKeywordsButton() const { return m_addKeywords; }
    SuggestionsButton *suggestionsButton() const { return m_suggestions; }
    ToolbarButton *tagMenuButton() const { return m_tags; }
    ToolbarButton *moreMenuButton() const { return m_more; }

    // The menus as they would open now.
    QMenu *viewModeMenu();
    QMenu *sortMenu();
    QMenu *tagMenu();
    QMenu *moreMenu();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The suggestions button drops its title while the row is too short for every control.
    void fitSuggestions();
    void fillViewModeMenu(QMenu &menu);
    void fillSortMenu(QMenu &menu);
    void fillTagMenu(QMenu &menu);
    void fillMoreMenu(QMenu &menu);
    void followSelectedApp();
    void setPresent(QWidget *widget, bool present);

    Store::Workspace &m_workspace;
    Store::AppStore &m_store;
    Actions m_actions;
    std::shared_ptr<Store::KeywordClipboard> m_clipboard;
    std::shared_ptr<Store::ExportFileChooser> m_chooser;
    QMetaObject::Connection m_appConnection;

    ToolbarButton *m_refresh;
    ToolbarButton *m_viewMode;
    CountryPicker *m_countryPicker;
    ToolbarButton *m_explore;
    ToolbarButton *m_sort;
    RefreshProgressStrip *m_progress;
    AppRatingButton *m_rating;
    PillButton *m_addKeywords;
    SuggestionsButton *m_suggestions;
    ToolbarButton *m_tags;
    ToolbarButton *m_more;
    QHBoxLayout *m_trailing = nullptr;
};

} // namespace Velmora::Views
