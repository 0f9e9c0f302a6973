#include "Services/AppStoreAppJson.h"

#include "Services/iTunesError.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora::Services {

namespace {

bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

QString text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (isAbsent(value))
        return {};
    if (!value.isString())
        throw iTunesError::decoding();
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject &object, const char *key)
{
    if (isAbsent(object.value(QLatin1String(key))))
        return std::nullopt;
    return text(object, key);
}

double real(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (isAbsent(value))
        return 0.0;
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        throw iTunesError::decoding();
    return value.toDouble();
}

qint64 integer(const QJsonValue &value)
{
    if (!value.isDouble())
        throw iTunesError::decoding();
    const double number = value.toDouble();
    // Outside this range the conversion below is undefined.
    if (!std::isfinite(number) || std::fabs(number) > 9.0e18)
        throw iTunesError::decoding();
    return static_cast<qint64>(std::llround(number));
}

qint64 optionalInteger(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return isAbsent(value) ? 0 : integer(value);
}

std::optional<QDateTime> date(const QJsonObject &object, const char *key)
{
    const std::optional<QString> raw = optionalText(object, key);
    if (!raw)
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(*raw, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt; // an unreadable date counts as unknown, not as a broken record
    return parsed.toUTC();
}

QStringList textList(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (isAbsent(value))
        return {};
    if (!value.isArray())
        throw iTunesError::decoding();
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            throw iTunesError::decoding();
        list.append(item.toString());
    }
    return list;
}

qint64 count(const QJsonObject &object, const char *countKey, const char *listKey)
{
    const QJsonValue stored = object.value(QLatin1String(countKey));
    if (!isAbsent(stored))
        return std::max<qint64>(0, integer(stored));
    const QJsonValue list = object.value(QLatin1String(listKey));
    if (isAbsent(list))
        return 0;
    if (!list.isArray())
        throw iTunesError::decoding();
    return list.toArray().size();
}

// Each language once, whatever the letter case ("ZH" listed twice is one language).
qint64 languageCount(const QJsonObject &object)
{
    if (!isAbsent(object.value(QLatin1String("languageCount"))))
        return count(object, "languageCount", "languageCodesISO2A");
    QSet<QString> languages;
    for (const QString &code : textList(object, "languageCodesISO2A")) {
        if (!code.trimmed().isEmpty())
            languages.insert(code.trimmed().toUpper());
    }
    return languages.size();
}

QString isoText(const QDateTime &when)
{
    const QDateTime utc = when.toUTC();
    return utc.time().msec() == 0 ? utc.toString(Qt::ISODate) : utc.toString(Qt::ISODateWithMs);
}

} // namespace

Model::AppStoreApp decodeAppStoreApp(const QJsonObject &object)
{
    const QJsonValue id = object.value(QLatin1String("trackId"));
    if (isAbsent(id))
        throw iTunesError::decoding();

    Model::AppStoreApp app;
    app.trackId = integer(id);
    app.trackName = text(object, "trackName");
    app.sellerName = text(object, "sellerName");
    app.bundleId = text(object, "bundleId");
    app.primaryGenreName = text(object, "primaryGenreName");
    app.genres = textList(object, "genres");
    app.description = text(object, "description");
    app.price = real(object, "price");
    app.formattedPrice = text(object, "formattedPrice");
    app.userRatingCount = std::max<qint64>(0, optionalInteger(object, "userRatingCount"));
    app.averageUserRating = real(object, "averageUserRating");
    app.artworkUrl100 = text(object, "artworkUrl100");
    app.artworkUrl512 = optionalText(object, "artworkUrl512");
    app.releaseDate = date(object, "releaseDate");
    app.currentVersionReleaseDate = date(object, "currentVersionReleaseDate");
    app.releaseNotes = text(object, "releaseNotes");
    app.screenshotCount = count(object, "screenshotCount", "screenshotUrls");
    app.ipadScreenshotCount = count(object, "ipadScreenshotCount", "ipadScreenshotUrls");
    app.languageCount = languageCount(object);
    return app;
}

QJsonObject encodeAppStoreApp(const Model::AppStoreApp &app)
{
    QJsonObject object{
        {QStringLiteral("trackId"), app.trackId},
        {QStringLiteral("trackName"), app.trackName},
        {QStringLiteral("sellerName"), app.sellerName},
        {QStringLiteral("bundleId"), app.bundleId},
        {QStringLiteral("primaryGenreName"), app.primaryGenreName},
        {QStringLiteral("genres"), QJsonArray::fromStringList(app.genres)},
        {QStringLiteral("description"), app.description},
        {QStringLiteral("price"), app.price},
        {QStringLiteral("formattedPrice"), app.formattedPrice},
        {QStringLiteral("userRatingCount"), app.userRatingCount},
        {QStringLiteral("averageUserRating"), app.averageUserRating},
        {QStringLiteral("artworkUrl100"), app.artworkUrl100},
        {QStringLiteral("releaseNotes"), app.releaseNotes},
        {QStringLiteral("screenshotCount"), app.screenshotCount},
        {QStringLiteral("ipadScreenshotCount"), app.ipadScreenshotCount},
        {QStringLiteral("languageCount"), app.languageCount},
    };
    if (app.artworkUrl512)
        object.insert(QStringLiteral("artworkUrl512"), *app.artworkUrl512);
    if (app.releaseDate)
        object.insert(QStringLiteral("releaseDate"), isoText(*app.releaseDate));
    if (app.currentVersionReleaseDate)
        object.insert(QStringLiteral("currentVersionReleaseDate"), isoText(*app.currentVersionReleaseDate));
    return object;
}

std::optional<double> ratingsPerDay(const Model::AppStoreApp &app, const QDateTime &now)
{
    if (app.userRatingCount <= 0 || !app.releaseDate || !app.releaseDate->isValid())
        return std::nullopt;
    const double days = static_cast<double>(app.releaseDate->secsTo(now)) / 86400.0;
    return static_cast<double>(app.userRatingCount) / std::max(1.0, days);
}

std::optional<double> ratingsPerDay(const Model::AppStoreApp &app)
{
    return ratingsPerDay(app, QDateTime::currentDateTimeUtc());
}

} // namespace Velmora::Services
