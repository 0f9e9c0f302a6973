#pragma once

#include "Views/Chrome/ToolbarSources.h"

namespace Velmora::SearchAds {
class ASAStore;
}

namespace Velmora::App {

// The toolbar's sources with the Apple Ads connection read from the connection store, so the
// search-term report item follows it.
class AppleAdsToolbarSources final : public Views::ToolbarSources
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppleAdsToolbarSources)

public:
    explicit AppleAdsToolbarSources(SearchAds::ASAStore &asa, QObject *parent = nullptr);
    ~AppleAdsToolbarSources() override;

    Views::AppleAdsStatus appleAdsStatus() const override;

private:
    SearchAds::ASAStore &m_asa;
};

} // namespace Velmora::App
