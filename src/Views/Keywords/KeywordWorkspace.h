#pragma once

#include "Store/Workspace.h"
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QStackedLayout;

namespace Velmora::Model {
class Keyword;
class TrackedApp;
}
namespace Velmora::Research {
struct Competitor;
class SuggestionStore;
}
namespace Velmora::Store {
class AppStore;
class KeywordClipboard;
}

namespace Velmora::Views {

class KeywordEmptyState;
class KeywordTableView;
class MeasurementFailureBanner;
class TableLoadingBar;

// The per-app page of the workspace window: by the store's view mode, the keyword table (or its
// empty states) or one of the other pages of the selected app. While shown it runs the app's
// automatic refresh and then its suggestion load, again whenever the app or its storefront changes.
class KeywordWorkspace final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordWorkspace)

public:
    static constexpr int pageMinimumWidth = 939;
    enum class Page { noApp, table, emptyState, gettingStarted, ranking, aggregate, competitors, trending, rating };

    struct Actions
    {
        std::function<void()> onAddKeywords;
        std::function<void()> onShowSuggestions;
        std::function<void(Model::Keyword *)> onOpenKeyword;
        // Opens the keyword gaps against a competitor of the selected app (the competitors page's rows).
        std::function<void(const Research::Competitor &)> onExtractCompetitor;
    };
    // Builds the pages that other parts of the application own (ranking, space, competitors,
    // trending, rating) for the app; null leaves the page empty.
    using PageFactory = std::function<QWidget *(Page page, Model::TrackedApp *app, QWidget *parent)>;

    KeywordWorkspace(Store::Workspace &workspace, Store::KeywordClipboard &clipboard, Actions actions,
                     QWidget *parent = nullptr);
    ~KeywordWorkspace() override;

    void setPageFactory(PageFactory factory);

    // The page the store's state calls for.
    static Page choosePage(Store::AppStore &store);
    // "Estimating downloads and revenue for 3 keywords".
    static QString loadingText(int loads);
    // The refresh task's identity: the app key of the selected app, none without one.
    static std::optional<QString> refreshIdentity(Store::AppStore &store);

    Page currentPage() const { return m_page; }
    const Actions &actions() const { return m_actions; }
    // The search field for the window's toolbar, bound both ways to the store's search text.
    QLineEdit *searchField() const { return m_search; }
    KeywordTableView *table() const { return m_table; }
    KeywordEmptyState *emptyState() const { return m_empty; }
    TableLoadingBar *loadingBar() const { return m_loadingBar; }
    MeasurementFailureBanner *failureBanner() const { return m_failures; }
    // How many times the refresh task has started (each start supersedes the last).
    int refreshRuns() const { return m_refreshRuns; }

    // Re-derives the page and the loading bar from the store.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void restartRefreshTaskIfNeeded();
    static QCoro::Task<> runRefreshTask(QPointer<KeywordWorkspace> self, QPointer<Store::AppStore> store,
                                        QPointer<Research::SuggestionStore> suggestions,
                                        QPointer<Model::TrackedApp> app, quint64 generation);
    void refreshLoadingBar();
    QWidget *pageWidget(Page page);

    Store::Workspace &m_workspace;
    Store::AppStore &m_store;
    Actions m_actions;
    PageFactory m_pageFactory;

    QLineEdit *m_search;
    QStackedLayout *m_stack;
    QWidget *m_noApp;
    QWidget *m_tablePage;
    KeywordTableView *m_table;
    TableLoadingBar *m_loadingBar;
    MeasurementFailureBanner *m_failures;
    KeywordEmptyState *m_empty;
    QPointer<QWidget> m_hosted;
    Page m_hostedPage = Page::noApp;
    QPointer<Model::TrackedApp> m_hostedApp;
    Page m_page = Page::noApp;

    std::optional<std::optional<QString>> m_refreshIdentity;
    quint64 m_generation = 0;
    int m_refreshRuns = 0;
    QPointer<Model::TrackedApp> m_watchedApp;
};

} // namespace Velmora::Views
