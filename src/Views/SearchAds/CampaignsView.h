#pragma once

#include "SearchAds/ASAValues.h"
#include "Store/Workspace.h"
#include "Views/SearchAds/CampaignDetailView.h"
#include "Views/SearchAds/NewCampaignSheet.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace Velmora::Views {

class CampaignDetailView;
class CampaignRow;
class ConfirmationPresenter;
class NewCampaignSheet;

// The management screen of the Apple Ads account: the campaigns on the left, the chosen one's
// detail on the right. Every edit here becomes a proposed change; the confirmation sheet for
// whatever change is pending shows while this screen is on show.
class CampaignsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CampaignsView)

public:
    enum class Shown { notConnected, loading, empty, split };

    explicit CampaignsView(Store::Workspace &workspace, QWidget *parent = nullptr);
    ~CampaignsView() override;

    static Shown shownFor(bool usable, bool isLoading, bool hasCampaigns);
    // "1 campaign", "3 campaigns".
    static QString countText(qsizetype count);
    // The row menu: "Pause" or "Resume", then "Delete Campaign".
    static QStringList menuTitles(const SearchAds::ASACampaign &campaign);

    void select(const SearchAds::ASACampaign &campaign);
    void toggleStatus(const SearchAds::ASACampaign &campaign);
    void deleteCampaign(const SearchAds::ASACampaign &campaign);
    void rereadAccount();
    void showNewCampaign();

    Shown shown() const { return m_shown; }
    std::optional<SearchAds::ASACampaign> selectedCampaign() const { return m_selectedCampaign; }
    std::optional<SearchAds::ASAAdGroup> selectedAdGroup() const { return m_selectedAdGroup; }
    QList<CampaignRow *> rows() const { return m_rows; }
    CampaignDetailView *detail() const { return m_detail.data(); }
    ConfirmationPresenter *confirmation() const { return m_confirmation; }
    NewCampaignSheet *newCampaignSheet() const { return m_newCampaign.data(); }
    QString headerCountText() const;
    // The sentence about a change dropped when the account changed; none while hidden.
    std::optional<QString> noticeText() const;
    void dismissNotice();
    std::optional<QString> emptyErrorText() const;
    QMenu *rowMenu(const SearchAds::ASACampaign &campaign);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildList();
    QWidget *buildEmpty();
    void refresh();
    void rebuildRows();
    void refreshDetail();
    void refreshNotice();
    // Another account: its campaigns are other ones, so the choice of the old account's goes and
    // the screen reads the account again.
    void accountChanged();
    // After a table was emptied or the campaigns were read again: the chosen campaign and ad group
    // take their values as now read (an ad group no longer there is no longer chosen), and what the
    // store emptied of them is read again.
    void followStore();
    // The chosen campaign as the store now holds it, else as it was chosen.
    std::optional<SearchAds::ASACampaign> shownCampaign() const;

    Store::Workspace &m_workspace;
    Shown m_shown = Shown::notConnected;
    std::optional<SearchAds::ASACampaign> m_selectedCampaign;
    std::optional<SearchAds::ASAAdGroup> m_selectedAdGroup;
    QPointer<NewCampaignSheet> m_newCampaign;
    ConfirmationPresenter *m_confirmation;

    QWidget *m_notice = nullptr;
    QLabel *m_noticeText = nullptr;
    QStackedWidget *m_stack;
    QWidget *m_notConnected = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyError = nullptr;
    QSplitter *m_split = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<CampaignRow *> m_rows;
    QWidget *m_detailPane = nullptr;
    QWidget *m_placeholder = nullptr;
    QPointer<CampaignDetailView> m_detail;
    QMenu *m_menu = nullptr;
};

} // namespace Velmora::Views
