#pragma once

#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAValues.h"
#include "Views/SearchAds/KeywordSection.h"
#include "Views/SearchAds/MoneyField.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace Velmora::SearchAds {
class ASACampaignStore;
}

namespace Velmora::Views {

class AdGroupRow;
class AddTermsButton;
class FlowTagList;
class KeywordSection;
class LoadingStatusLabel;
class ListBox;
class MoneyField;
class NewAdGroupButton;
class StatusPill;

// One campaign: its header (status, daily cap, pause or resume, delete), 30-day figures, ad groups,
// the chosen ad group's keywords and the excluded terms. Every edit is a proposed change.
class CampaignDetailView final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CampaignDetailView)

public:
    CampaignDetailView(SearchAds::ASACampaignStore &store, const SearchAds::ASACampaign &campaign,
                       QWidget *parent = nullptr);
    ~CampaignDetailView() override;

    void setCampaign(const SearchAds::ASACampaign &campaign);
    SearchAds::ASACampaign campaign() const { return m_campaign; }
    void setSelectedAdGroup(const std::optional<SearchAds::ASAAdGroup> &group);

    // "US, GB  ·  2 ad groups".
    static QString subtitle(const SearchAds::ASACampaign &campaign, qsizetype adGroupCount);
    // Spend, Impressions, Taps, Installs, Cost / install as (value, title).
    static QList<std::pair<QString, QString>> figures(const SearchAds::ASACampaign &campaign,
                                                      const SearchAds::ASACampaignPerf &perf);
    // The currency of a new ad group: the first held group's, else the campaign's.
    QString newAdGroupCurrency() const;

    // The row's press: the group becomes the chosen one and its keywords are read.
    void chooseAdGroup(const SearchAds::ASAAdGroup &group);
    void commitDailyCap(double cap);
    void toggleStatus();
    void deleteCampaign();
    void excludeTerms(const QStringList &terms, const QString &matchType);

    QString subtitleText() const;
    // The ad groups, or the excluded terms, are being read with none held: their loading state shows.
    bool showsAdGroupsReading() const;
    bool showsExcludedReading() const;
    MoneyField *dailyCapField() const { return m_cap.data(); }
    QPushButton *statusButton() const { return m_status; }
    QList<AdGroupRow *> adGroupRows() const;
    KeywordSection *keywordSection() const { return m_keywords.data(); }
    bool showsFigures() const;
    QStringList figureValues() const;
    NewAdGroupButton *newAdGroupButton() const { return m_newAdGroup; }
    AddTermsButton *excludeButton() const { return m_exclude; }
    FlowTagList *excludedTags() const { return m_excluded; }

signals:
    void adGroupChosen(const SearchAds::ASAAdGroup &group);

private:
    void refresh();

    SearchAds::ASACampaignStore &m_store;
    SearchAds::ASACampaign m_campaign;
    std::optional<SearchAds::ASAAdGroup> m_selectedAdGroup;
    std::optional<QList<SearchAds::ASAAdGroup>> m_shownGroups;
    std::optional<qint64> m_shownGroupsOf;
    // How many ad groups the store last held for a campaign: the subtitle keeps it while they are read again.
    std::optional<std::pair<qint64, qsizetype>> m_lastGroupCount;

    QWidget *m_content;
    QLabel *m_name;
    StatusPill *m_pill;
    QPointer<MoneyField> m_cap;
    QVBoxLayout *m_capSlot;
    QPushButton *m_status;
    QToolButton *m_more;
    QLabel *m_subtitle;
    QWidget *m_figures;
    QList<QLabel *> m_figureValues;
    NewAdGroupButton *m_newAdGroup;
    ListBox *m_groups;
    QLabel *m_noGroups;
    LoadingStatusLabel *m_readingGroups;
    QVBoxLayout *m_keywordSlot;
    QPointer<KeywordSection> m_keywords;
    AddTermsButton *m_exclude;
    FlowTagList *m_excluded;
    QLabel *m_noExcluded;
    LoadingStatusLabel *m_readingExcluded;
};

} // namespace Velmora::Views
