/*
 * Looks subtitles up in the derived cache and never makes the caller wait: a miss returns nothing
 * and starts a background fetch whose result only a later look-up can see. The fetch asks the
 * cache service for the app's facts first and reads the product page only when they hold no
 * subtitle. What it finds goes into the derived cache, and a non-empty subtitle read from the page
 * is also posted back to the service.
 */
#include "Research/RankingScanStore.h"

#include "Model/TrackedApp.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/DerivedCache.h"
#include "Store/AppStore.h"

#include <QJsonObject>
#include <QLoggingCategory>

namespace Velmora::Research {

Q_DECLARE_LOGGING_CATEGORY(lcRankingScan)

std::optional<QString> RankingScanStore::loadSubtitle(const Model::TrackedApp &app)
{
    return loadSubtitle(app.trackId(), m_store.country(app).code);
}

std::optional<QString> RankingScanStore::loadSubtitle(qint64 trackId, const QString &countryCode)
{
    const QString key = subtitleKey(trackId, countryCode);
    const auto cached = m_store.derivedCache().freshValue(Services::DerivedCache::Section::subtitles, key, subtitleMaxAge);
    if (cached && cached->isString())
        return cached->toString();
    // A test app is on no storefront: nothing to fetch.
    if (trackId >= 1) {
        // The coroutine goes on after this local task object is gone, so nobody awaits it or sees
        // its errors.
        auto fetching = refreshSubtitle(trackId, countryCode, key);
    }
    return std::nullopt;
}

// The strings are taken by value because the caller's references may be gone once the coroutine
// resumes.
QCoro::Task<> RankingScanStore::refreshSubtitle(qint64 trackId, QString countryCode, QString key)
{
    QPointer<RankingScanStore> self(this);
    Services::CacheClient &cache = m_cache;
    Services::AppStoreClient &appStore = m_appStore;
    ++m_subtitleFetches;
    auto remember = [&](const QString &subtitle) {
        if (!self)
            return;
        self->m_store.derivedCache().setEntry(Services::DerivedCache::Section::subtitles, key, subtitle);
        self->m_store.derivedCache().scheduleSave();
    };
    try {
        auto asking = cache.fetchAppFacts(trackId, countryCode);
        const std::optional<Services::PooledAppFacts> facts = co_await asking;
        // The facts may come after the store, and the App Store client with it, have gone.
        if (!self)
            co_return;
        // An empty subtitle counts as an answer and is remembered too, which spares the page fetch
        // until the entry ages out.
        if (facts && facts->subtitle) {
            remember(*facts->subtitle);
        } else {
            // Fetched ahead of need: waiting user requests go first.
            const auto ahead = Support::FetchContext::forBackground("RankingScanStore.subtitles", m_cancel.token());
            auto fetching = appStore.fetchProductPage(trackId, countryCode, ahead);
            const std::optional<QString> page = co_await fetching;
            if (!self)
                co_return;
            const std::optional<QString> subtitle = page ? Services::AppStoreClient::fetchSubtitle(*page) : std::nullopt;
            if (subtitle) {
                remember(*subtitle);
                // The subtitle is already remembered here, so a failed post loses only the
                // contribution.
                if (!subtitle->isEmpty() && cache.isAvailable()) {
                    const QJsonObject body{{QStringLiteral("appId"), trackId},
                                           {QStringLiteral("country"), countryCode.toLower()},
                                           {QStringLiteral("facts"), QJsonObject{{QStringLiteral("subtitle"), *subtitle}}}};
                    auto posting = cache.signedPost("POST", QStringLiteral("/api/cache/apps"), body);
                    co_await posting;
                }
            }
        }
    } catch (const std::exception &error) {
        qCInfo(lcRankingScan) << "A subtitle could not be contributed:" << error.what();
    }
    // The early returns skip this only when the store, and the counter with it, is gone.
    if (self)
        --self->m_subtitleFetches;
}

} // namespace Velmora::Research
