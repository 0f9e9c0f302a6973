/*
 * Shape and limit checks for pooled data. They change nothing and return a verdict or an empty
 * optional, leaving it to the caller to refuse the record; the readers of app facts and rankings
 * do so on the first failure or after a group of fields.
 */
#include "Services/PooledDataChecks.h"

#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace Velmora::Services {

QJsonValue PooledDataChecks::unwrapEnvelope(const QJsonValue &reply)
{
    if (reply.isObject()) {
        const QJsonObject object = reply.toObject();
        // Only an object whose sole key is "data" counts as a wrapper. With another key beside it,
        // the object is taken as the value itself and returned unchanged.
        if (object.size() == 1 && object.contains(QStringLiteral("data")))
            return object.value(QStringLiteral("data"));
    }
    return reply;
}

bool PooledDataChecks::isHttpsUrl(const QString &text)
{
    // The length is tested first, so an overlong text is never parsed.
    if (text.size() > maxUrlLength)
        return false;
    const QUrl url(text, QUrl::StrictMode);
    // QUrl lower-cases the scheme, so HTTPS in capitals passes too. An address carrying a user
    // name or password is refused.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty();
}

bool PooledDataChecks::isFiniteInRange(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

std::optional<qint64> PooledDataChecks::wholeNumber(const QJsonValue &value, qint64 low, qint64 high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // A number with a fraction differs from its floor: 3.0 passes, 3.5 does not. The range test
    // must come before the cast below, which is undefined for a double that does not fit.
    if (!std::isfinite(number) || number != std::floor(number) || number < double(low) || number > double(high))
        return std::nullopt;
    return qint64(number);
}

bool PooledDataChecks::isAcceptableApp(const Model::AppStoreApp &app)
{
    const auto shortText = [](const QString &text) { return text.size() <= maxShortText; };
    // An empty address means no artwork and is accepted.
    const auto optionalUrl = [](const QString &text) { return text.isEmpty() || isHttpsUrl(text); };
    if (app.trackId < 1)
        return false;
    if (!shortText(app.trackName) || !shortText(app.sellerName) || !shortText(app.bundleId)
        || !shortText(app.primaryGenreName) || !shortText(app.formattedPrice))
        return false;
    if (app.description.size() > maxLongText || app.releaseNotes.size() > maxLongText)
        return false;
    // An empty genre list passes, as all_of is true for no elements.
    if (app.genres.size() > 50 || !std::all_of(app.genres.cbegin(), app.genres.cend(), shortText))
        return false;
    // The larger artwork is optional, so it is dereferenced only when set.
    if (!optionalUrl(app.artworkUrl100) || (app.artworkUrl512 && !optionalUrl(*app.artworkUrl512)))
        return false;
    return isFiniteInRange(app.price, 0, 100000) && isFiniteInRange(app.averageUserRating, 0, 5)
        && app.userRatingCount >= 0 && app.screenshotCount >= 0 && app.ipadScreenshotCount >= 0
        && app.languageCount >= 0;
}

} // namespace Velmora::Services
