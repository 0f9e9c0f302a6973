/*
 * Declares a list row that is a plain button with its own copies of the data it shows, so it can
 * be refilled for another campaign without being recreated.
 */
#pragma once

#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAValues.h"

#include <QAbstractButton>

#include <optional>

namespace Velmora::Views {

// One campaign of the list: status dot, name and storefronts, and its 30-day spend when known.
class CampaignRow final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CampaignRow)

public:
    // Serves as both the fixed height and the hinted height, so the two cannot drift apart.
    static constexpr int rowHeight = 44;

    CampaignRow(const SearchAds::ASACampaign &campaign, std::optional<SearchAds::ASACampaignPerf> perf,
                bool isSelected, QWidget *parent = nullptr);
    ~CampaignRow() override;

    // Returns a copy, which stays valid after the row is refilled or deleted.
    SearchAds::ASACampaign campaign() const { return m_campaign; }
    void setCampaign(const SearchAds::ASACampaign &campaign, std::optional<SearchAds::ASACampaignPerf> perf);
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    QString marketsText() const;
    std::optional<QString> spendText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SearchAds::ASACampaign m_campaign;
    std::optional<SearchAds::ASACampaignPerf> m_perf;
    bool m_isSelected;
};

} // namespace Velmora::Views
