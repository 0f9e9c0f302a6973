#pragma once

#include "Model/AppGenre.h"
#include "Services/CategorySummary.h"
#include "Store/Workspace.h"
#include "Support/CancelToken.h"
#include "Views/Market/OverviewLayout.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace Velmora::Views {

class CategoryOverviewRow;
class LazyRowList;
class LoadingStatusLabel;
class OverviewHeader;
class ToolbarButton;

// The categories page: every App Store category of the selected storefront with the market
// figures of its top-grossing chart, sortable by any figure. While shown it has the store sum up
// every category one after another; the toolbar reloads them all; a row opens its category.
class CategoryOverviewView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryOverviewView)

public:
    enum class SortKey { name, demand, difficulty, downloads, mrr, subscription };
    using SummaryOf = std::function<std::optional<Services::CategorySummary>(int genreId)>;

    static constexpr int minimumWidth = 930;
    static constexpr int minimumHeight = 480;
    static constexpr int rowHeight = 44;
    static constexpr int headerHeight = 30;

    CategoryOverviewView(Store::Workspace &workspace, std::function<void(const Model::AppGenre &)> onOpen,
                         QWidget *parent = nullptr);
    ~CategoryOverviewView() override;

    SortKey sortKey() const { return m_sortKey; }
    bool ascending() const { return m_ascending; }
    bool isRefreshing() const { return m_isRefreshing; }
    int refreshed() const { return m_refreshed; }
    OverviewLayout layout() const { return m_layout; }
    // Applies a click on the column's title.
    void sortBy(SortKey key);
    // Reloads every category, one after another, whether or not the page stays.
    void reloadAll();

    // The genres shown, in list order: every genre but "Overall".
    static QList<Model::AppGenre> categories();
    // The categories in the order the sort puts them.
    static QList<Model::AppGenre> ordered(QList<Model::AppGenre> genres, SortKey key, bool ascending,
                                          const SummaryOf &summaryOf);
    // The sort that a click on the column with `clicked` gives: the sorted column turns around, any
    // other starts descending.
    static std::pair<SortKey, bool> afterClick(SortKey current, bool ascending, SortKey clicked);
    // The largest audience figure among the complete summaries; 0 without one.
    static double maxAudience(const QList<Model::AppGenre> &genres, const SummaryOf &summaryOf);
    // "Reloading 3 of 24", "Loading 7 of 24", or none.
    static std::optional<QString> statusText(bool refreshing, int refreshed, int complete, int total, bool sweeping);
    static QString helpText(SortKey key);
    // The help of the compared and top-apps columns, which do not sort.
    static QString comparedColumnHelp();
    static QString topAppsColumnHelp();

    // Parts the tests reach.
    LazyRowList *list() const { return m_list; }
    QAbstractButton *reloadButton() const;
    LoadingStatusLabel *statusLabel() const { return m_status; }
    QAbstractButton *sortButton(SortKey key) const;
    QList<Model::AppGenre> displayedOrder() const { return m_order; }
    double currentMaxAudience() const { return m_maxAudience; }
    CategoryOverviewRow *rowFor(int genreId) const;

signals:
    void sortChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildToolbar();
    void refresh();
    void refreshStatus();
    void startSweep();
    void stopSweep();
    std::optional<Services::CategorySummary> summaryOf(int genreId) const;
    void setRefreshProgress(bool refreshing, int refreshed);
    static QCoro::Task<> runReload(QPointer<CategoryOverviewView> view, Store::Workspace *workspace);

    Store::Workspace &m_workspace;
    std::function<void(const Model::AppGenre &)> m_onOpen;
    SortKey m_sortKey = SortKey::mrr;
    bool m_ascending = false;
    bool m_isRefreshing = false;
    int m_refreshed = 0;
    OverviewLayout m_layout;
    QList<Model::AppGenre> m_order;
    double m_maxAudience = 0;
    OverviewHeader *m_header = nullptr;
    LazyRowList *m_list = nullptr;
    LoadingStatusLabel *m_status = nullptr;
    ToolbarButton *m_reload = nullptr;
    std::optional<Support::CancelSource> m_sweep;
};

} // namespace Velmora::Views
