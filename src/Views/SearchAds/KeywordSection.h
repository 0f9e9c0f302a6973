#pragma once

#include "SearchAds/ASAValues.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace Velmora::SearchAds {
class ASACampaignStore;
}

namespace Velmora::Views {

class AddTermsButton;
class KeywordRowASA;
class ListBox;
class LoadingStatusLabel;

// The chosen ad group's keywords, each changeable, and the button that adds more (proposed with
// the ad group's default bid).
class KeywordSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordSection)

public:
    KeywordSection(SearchAds::ASACampaignStore &store, const SearchAds::ASACampaign &campaign,
                   const SearchAds::ASAAdGroup &adGroup, QWidget *parent = nullptr);
    ~KeywordSection() override;

    void setTarget(const SearchAds::ASACampaign &campaign, const SearchAds::ASAAdGroup &adGroup);
    SearchAds::ASAAdGroup adGroup() const { return m_adGroup; }
    AddTermsButton *addButton() const { return m_add; }
    QList<KeywordRowASA *> rows() const;
    QString titleText() const;
    bool showsEmptyText() const;
    // The keywords are being read with none held.
    bool showsReading() const;
    void addKeywords(const QStringList &terms, const QString &matchType);

private:
    void refresh();

    SearchAds::ASACampaignStore &m_store;
    SearchAds::ASACampaign m_campaign;
    SearchAds::ASAAdGroup m_adGroup;
    QList<SearchAds::ASAKeyword> m_shown;
    bool m_built = false;
    QLabel *m_title;
    AddTermsButton *m_add;
    ListBox *m_list;
    QLabel *m_empty;
    LoadingStatusLabel *m_reading;
};

} // namespace Velmora::Views
