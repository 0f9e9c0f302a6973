#pragma once

#include "SearchAds/ASAValues.h"

#include <QWidget>

class QPushButton;

namespace Velmora::SearchAds {
class ASACampaignStore;
}

namespace Velmora::Views {

class MoneyField;

// One keyword of an ad group: text, match type, status, bid and pause or resume; its context menu
// deletes it. Every action is a proposal.
class KeywordRowASA final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordRowASA)

public:
    KeywordRowASA(SearchAds::ASACampaignStore &store, const SearchAds::ASAKeyword &keyword, QWidget *parent = nullptr);
    ~KeywordRowASA() override;

    SearchAds::ASAKeyword keyword() const { return m_keyword; }
    MoneyField *bidField() const { return m_bid; }
    QPushButton *statusButton() const { return m_status; }
    void commitBid(double bid);
    void toggleStatus();
    void deleteKeyword();

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    SearchAds::ASACampaignStore &m_store;
    SearchAds::ASAKeyword m_keyword;
    MoneyField *m_bid;
    QPushButton *m_status;
};

} // namespace Velmora::Views
