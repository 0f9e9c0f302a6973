#pragma once

#include "SearchAds/ASAValues.h"
#include "Store/Workspace.h"
#include "Views/SearchAds/SearchAdsReport.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace Velmora::Views {

class CampaignsView;
class CountryPicker;
class LoadingStatusLabel;
class SearchTermTable;
class StatCard;
class ToolbarButton;
class WorkspaceSegmentedControl;

// The global Search Ads page: its toolbar row (section, storefront, sort and refresh), and either
// the campaigns screen or the account's search-term performance of the last 30 days in the
// selected storefront: four totals, where to act, and the search-term table.
class SearchAdsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchAdsView)

public:
    using Section = SearchAdsReport::Section;
    using Sort = SearchAdsReport::Sort;

    // openSettings opens the settings window ("Connect in Settings").
    SearchAdsView(Store::Workspace &workspace, std::function<void()> openSettings, QWidget *parent = nullptr);
    ~SearchAdsView() override;

    // Reads the selected storefront's performance into perf. A read that a newer one superseded
    // (another storefront, a refresh) stores nothing.
    QCoro::Task<> load(bool force);

    bool isConnected() const;
    std::optional<SearchAds::SearchAdsPerformance> perf() const { return m_perf; }
    bool isLoading() const { return m_isLoading; }
    Section section() const { return m_section; }
    void setSection(Section section);
    Sort sort() const { return m_sort; }
    void setSort(Sort sort);
    SearchAdsReport::PageState state() const;
    SearchAdsReport::TrackedByTerm trackedByTerm() const;

    // Parts, for tests and screenshots.
    QWidget *toolbarRow() const { return m_toolbarRow; }
    QString subtitleText() const;
    bool showsReadingReports() const;
    bool showsSortAndRefresh() const;
    bool refreshEnabled() const;
    ToolbarButton *sortButton() const { return m_sortButton; }
    ToolbarButton *refreshButton() const { return m_refreshButton; }
    QPushButton *connectButton() const { return m_connectButton; }
    QList<StatCard *> statCards() const { return m_statCards; }
    QList<SearchAdsReport::ActCard> shownActCards() const { return m_actCards; }
    SearchTermTable *table() const { return m_table; }
    CampaignsView *campaignsView() const;
    QWidget *currentStateWidget() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildToolbar();
    QWidget *buildConnectPrompt();
    QWidget *buildDataColumn();
    void refresh();
    void rebuildData();
    void countryChanged();
    void startLoad(bool force);

    Store::Workspace &m_workspace;
    std::function<void()> m_openSettings;
    std::optional<SearchAds::SearchAdsPerformance> m_perf;
    bool m_isLoading = false;
    Sort m_sort = Sort::spend;
    Section m_section = Section::report;
    quint64 m_loadGeneration = 0;
    QString m_loadedCode;
    bool m_appeared = false;
    QList<SearchAdsReport::ActCard> m_actCards;

    QWidget *m_toolbarRow = nullptr;
    QLabel *m_subtitle = nullptr;
    WorkspaceSegmentedControl *m_sectionPicker = nullptr;
    LoadingStatusLabel *m_reading = nullptr;
    CountryPicker *m_countryPicker = nullptr;
    ToolbarButton *m_sortButton = nullptr;
    ToolbarButton *m_refreshButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_campaignsSlot = nullptr;
    QPointer<CampaignsView> m_campaigns;
    QWidget *m_connectPrompt = nullptr;
    QPushButton *m_connectButton = nullptr;
    QWidget *m_data = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_noActivity = nullptr;
    QList<StatCard *> m_statCards;
    QWidget *m_actBlock = nullptr;
    QGridLayout *m_actGrid = nullptr;
    SearchTermTable *m_table = nullptr;
};

} // namespace Velmora::Views
