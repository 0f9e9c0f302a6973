#pragma once

#include "SearchAds/ASAValues.h"
#include "Store/Workspace.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

class WorkspaceSegmentedControl;

// Turns keywords picked in the keyword table into one proposed Apple Ads change: added to an
// existing ad group, or a new paused campaign promoting the app in its storefront. Review leaves
// the change for confirmation on the Campaigns screen and closes.
class PushToAdsSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PushToAdsSheet)

public:
    static constexpr int sheetWidth = 480;
    static constexpr int sheetHeight = 560;
    enum class Destination { existing, newCampaign };

    PushToAdsSheet(Store::Workspace &workspace, const QStringList &terms, Model::TrackedApp *app, QWidget *parent = nullptr);
    ~PushToAdsSheet() override;

    static QString rawValue(Destination destination); // "Existing ad group", "New campaign"
    static std::optional<Destination> destinationFromRawValue(const QString &raw);
    // "3 terms from Acme Notes, US".
    static QString subtitle(qsizetype termCount, const QString &appName, const QString &storefrontCode);
    // A bid: present only when switched on and it reads as an amount above 0 (0 or less counts as
    // no bid: the ad group's default applies).
    static std::optional<double> customBid(bool useCustomBid, const QString &bidText, const QString &currency);

    Destination destination() const { return m_destination; }
    void setDestination(Destination destination);
    std::optional<qint64> campaignId() const { return m_campaignId; }
    std::optional<qint64> adGroupId() const { return m_adGroupId; }
    void selectCampaign(const SearchAds::ASACampaign &campaign);
    void setAdGroupId(std::optional<qint64> id);
    QString storefrontCode() const;
    QList<SearchAds::ASAAdGroup> adGroupsForCampaign() const;
    std::optional<SearchAds::ASACampaign> selectedCampaign() const;
    std::optional<SearchAds::ASAAdGroup> selectedAdGroup() const;
    bool canReview() const;
    // The currency of a new campaign: the chosen campaign's, else US dollars.
    QString newCampaignCurrency() const;
    void review();

    QLineEdit *newCampaignNameField() const { return m_newName; }
    QLineEdit *newBudgetField() const { return m_newBudget; }
    QLineEdit *bidField() const { return m_bid; }
    QCheckBox *customBidSwitch() const { return m_useBid; }
    WorkspaceSegmentedControl *matchPicker() const { return m_match; }
    QComboBox *campaignPicker() const { return m_campaign; }
    QComboBox *adGroupPicker() const { return m_adGroup; }
    QPushButton *reviewButton() const { return m_review; }
    bool showsForm() const;
    bool showsNoAdGroupsNote() const;
    std::optional<QString> defaultBidNote() const;
    QString subtitleText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildExistingForm();
    QWidget *buildNewCampaignForm();
    QCoro::Task<> opening();
    void refresh();
    void rebuildPickers();

    Store::Workspace &m_workspace;
    QStringList m_terms;
    QPointer<Model::TrackedApp> m_app;
    QString m_appName;
    qint64 m_appId = 0;
    Destination m_destination = Destination::existing;
    std::optional<qint64> m_campaignId;
    std::optional<qint64> m_adGroupId;
    QString m_matchType = QStringLiteral("EXACT");
    bool m_opened = false;
    bool m_syncingPickers = false;

    QLabel *m_subtitle;
    QStackedWidget *m_body;
    QWidget *m_form;
    WorkspaceSegmentedControl *m_destinationPicker;
    QStackedWidget *m_forms;
    QComboBox *m_campaign;
    QWidget *m_adGroupRow;
    QComboBox *m_adGroup;
    QLabel *m_noAdGroups;
    WorkspaceSegmentedControl *m_match;
    QCheckBox *m_useBid;
    QWidget *m_bidRow;
    QLineEdit *m_bid;
    QLabel *m_defaultBid;
    QLineEdit *m_newName;
    QLineEdit *m_newBudget;
    QPushButton *m_cancel;
    QPushButton *m_review;
};

} // namespace Velmora::Views
