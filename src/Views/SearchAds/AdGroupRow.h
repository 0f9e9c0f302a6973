#pragma once

#include "SearchAds/ASAValues.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace Velmora::SearchAds {
class ASACampaignStore;
}

namespace Velmora::Views {

class MoneyField;
class SheetButton;
class StatusPill;

// One ad group of a campaign: chevron, name and status (pressing them chooses the group), its
// default bid, and pause or resume. Its context menu deletes it. Every action is a proposal.
class AdGroupRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdGroupRow)

public:
    AdGroupRow(SearchAds::ASACampaignStore &store, const SearchAds::ASAAdGroup &group, bool isSelected,
               std::function<void()> onSelect, QWidget *parent = nullptr);
    ~AdGroupRow() override;

    SearchAds::ASAAdGroup group() const { return m_group; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    MoneyField *bidField() const { return m_bid; }
    SheetButton *statusButton() const { return m_status; }
    void choose();
    void toggleStatus();
    void deleteGroup();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void refreshChevron();

    SearchAds::ASACampaignStore &m_store;
    SearchAds::ASAAdGroup m_group;
    bool m_isSelected;
    std::function<void()> m_onSelect;
    QLabel *m_chevron;
    MoneyField *m_bid;
    SheetButton *m_status;
};

} // namespace Velmora::Views
