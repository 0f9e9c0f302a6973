#pragma once

#include "Views/Kit/AppRatingScore.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

// The Apple Ads connection as far as the toolbar's report item needs it.
enum class AppleAdsConnection { failed, disconnected, connecting, connected };

struct AppleAdsStatus
{
    bool enabled = false;
    AppleAdsConnection state = AppleAdsConnection::disconnected;
    // Client, team and key ids and the private key all hold text once trimmed.
    bool credentialsComplete = false;
    bool operator==(const AppleAdsStatus &) const = default;
};

// The search-term report can be opened only with Apple Ads on, connected and fully set up.
bool appleAdsReportAvailable(const AppleAdsStatus &status);

// What the toolbar shows besides the workspace store's own state: the keyword suggestions per
// app key, the cached listing score per report key and the Apple Ads connection. The stores
// that own those plug in by overriding; the defaults hold nothing (no suggestions, no score,
// Apple Ads off). Emit changed() whenever any of it changes.
class ToolbarSources : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolbarSources)

public:
    explicit ToolbarSources(QObject *parent = nullptr);
    ~ToolbarSources() override;

    // The number of suggestions stored under the app key; none while the app has no entry.
    virtual std::optional<qsizetype> suggestionCount(const QString &appKey) const;
    virtual bool isLoadingSuggestions(const QString &appKey) const;
    // Mines the app's suggestions (again, with force). Never throws.
    virtual QCoro::Task<> loadSuggestions(QPointer<Model::TrackedApp> app, bool force);
    // The listing score of the report cached under the key, while it is recent enough.
    virtual std::optional<AppRatingScore> cachedAppRating(const QString &ratingKey) const;
    virtual bool isBuildingAppRating(const QString &ratingKey) const;
    virtual AppleAdsStatus appleAdsStatus() const;

    // "arating|" + the app's id + "|" + the code of the app's storefront.
    static QString appRatingCacheKey(const Store::AppStore &store, const Model::TrackedApp &app);

signals:
    void changed();
};

} // namespace Velmora::Views
