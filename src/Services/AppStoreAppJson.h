#pragma once

#include "Model/AppStoreApp.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>

namespace Velmora::Services {

class JsonTape;

// Reads one record under the App Store's own keys. Only `trackId` is required;
// absent or null optional keys take their empty value, a present key of the
// wrong type is a decoding failure. The three counts are read from their own
// keys when present (the derived cache writes them) and otherwise counted from
// "screenshotUrls", "ipadScreenshotUrls" and "languageCodesISO2A".
// Throws iTunesError (decoding).
Model::AppStoreApp decodeAppStoreApp(const QJsonObject &object);
// As above, for the object at index `record` of a tape. With `skipped`, `description` and
// `releaseNotes` stay empty; their values are still checked to be texts.
enum class LongTexts { read, skipped };
Model::AppStoreApp decodeAppStoreApp(const JsonTape &tape, qsizetype record, LongTexts longTexts = LongTexts::read);

// Writes a record under the same keys, the three counts under their own names.
QJsonObject encodeAppStoreApp(const Model::AppStoreApp &app);
// Appends the JSON text of encodeAppStoreApp(app), written directly.
void appendAppStoreAppJson(QByteArray &out, const Model::AppStoreApp &app);

// Ratings per day since the first release, counting at least one day; none
// when the rating count is not above 0 or the release date is unknown.
std::optional<double> ratingsPerDay(const Model::AppStoreApp &app, const QDateTime &now);
std::optional<double> ratingsPerDay(const Model::AppStoreApp &app);

} // namespace Velmora::Services
