#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Model {

// One application record as the App Store's search, lookup and chart services
// return it. Member names are the store's own JSON keys; the three counts are
// derived from the screenshot and language lists of the reply. Records of one
// app are told apart by `trackId`.
struct AppStoreApp {
    qint64 trackId = 0;
    QString trackName;
    QString sellerName;
    QString bundleId;
    QString primaryGenreName;   // may be empty
    QStringList genres;         // the primary genre among them
    QString description;        // may be empty
    double price = 0.0;         // 0 for free apps
    QString formattedPrice;     // empty when the store sent none
    qint64 userRatingCount = 0; // absent or negative read as 0
    double averageUserRating = 0.0;
    QString artworkUrl100;      // empty when the store sent none
    std::optional<QString> artworkUrl512;
    std::optional<QDateTime> releaseDate;
    std::optional<QDateTime> currentVersionReleaseDate;
    QString releaseNotes;       // may be empty
    qint64 screenshotCount = 0;
    qint64 ipadScreenshotCount = 0;
    qint64 languageCount = 0;

    bool operator==(const AppStoreApp &) const = default;
};

} // namespace Velmora::Model
