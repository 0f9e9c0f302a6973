/*
 * Gives the neutral answers that hold until a subclass overrides them, so the base class works by
 * itself, and adds the Apple Ads report check and the key for cached listing scores.
 */
#include "Views/Chrome/ToolbarSources.h"

#include "Model/TrackedApp.h"
#include "Store/AppStore.h"

namespace Velmora::Views {

bool appleAdsReportAvailable(const AppleAdsStatus &status)
{
    return status.enabled && status.state == AppleAdsConnection::connected && status.credentialsComplete;
}

ToolbarSources::ToolbarSources(QObject *parent) : QObject(parent) {}

ToolbarSources::~ToolbarSources() = default;

std::optional<qsizetype> ToolbarSources::suggestionCount(const QString &) const
{
    return std::nullopt;
}

bool ToolbarSources::isLoadingSuggestions(const QString &) const
{
    return false;
}

// The co_return is what makes this body a coroutine; awaiting it finishes with nothing loaded.
QCoro::Task<> ToolbarSources::loadSuggestions(QPointer<Model::TrackedApp>, bool)
{
    co_return;
}

std::optional<AppRatingScore> ToolbarSources::cachedAppRating(const QString &) const
{
    return std::nullopt;
}

bool ToolbarSources::isBuildingAppRating(const QString &) const
{
    return false;
}

AppleAdsStatus ToolbarSources::appleAdsStatus() const
{
    return {};
}

QString ToolbarSources::appRatingCacheKey(const Store::AppStore &store, const Model::TrackedApp &app)
{
    // An app with id 42 whose storefront code is gb gets arating|42|gb, so one app has a separate
    // key per storefront.
    return QStringLiteral("arating|") + QString::number(app.trackId()) + QLatin1Char('|') + store.country(app).code;
}

} // namespace Velmora::Views
