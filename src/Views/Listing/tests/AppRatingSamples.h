/*
 * Gives the rating tests fixed sample data: a finished report for seeding the cache and the App
 * Store lookup entry of the same app. The two agree on name and genre, and both use ratedId unless
 * a test passes another id.
 */
#pragma once

#include "Listing/AppRatingReport.h"

#include <QJsonArray>
#include <QJsonObject>

namespace Velmora::Views::Testing {

inline constexpr qint64 ratedId = 700;

// A listing report as the store caches it.
inline Listing::AppRatingReport sampleReport(const QString &country, int score, qint64 appId = ratedId)
{
    Listing::AppRatingReport report;
    report.appId = appId;
    report.appName = QStringLiteral("Calm Habits");
    report.genre = QStringLiteral("Health & Fitness");
    report.country = country;
    report.result.score = score;
    // Derived from the score, so the two cannot disagree. The components below are fixed and do
    // not follow the score passed in.
    report.result.band = Listing::bandOf(score);
    report.result.components = {{Listing::ARComponent::audience, 62},
                                {Listing::ARComponent::standing, 30},
                                {Listing::ARComponent::momentum, 48},
                                {Listing::ARComponent::quality, 80}};
    // Marks the report as made by the current scoring model, whichever number that is.
    report.modelVersion = Listing::AppRatingReport::currentModelVersion;
    // One passing, one failing and one unknown check, so that both lists of the findings have a
    // row.
    report.checks = {
        {QStringLiteral("title"), Listing::CheckVerdict::pass, QStringLiteral("Title"), QStringLiteral("Title uses its room"),
         QStringLiteral("28 of 30 characters.")},
        {QStringLiteral("subtitle"), Listing::CheckVerdict::fail, QStringLiteral("Subtitle"),
         QStringLiteral("No subtitle"), QStringLiteral("The subtitle is empty.")},
        {QStringLiteral("shots"), Listing::CheckVerdict::unknown, QStringLiteral("Screenshots"),
         QStringLiteral("Screenshots not read"), QStringLiteral("The page could not be read.")},
    };
    report.chartDepth = 100;
    report.percentile = 40;
    // A fixed time in UTC keeps the report the same in each run and time zone.
    report.builtAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    return report;
}

inline QJsonObject lookupJson(qint64 id, qint64 ratings)
{
    // JSON numbers are held as doubles here; ids and counts stay exact up to 2^53.
    return QJsonObject{{"trackId", double(id)},
                       {"trackName", QStringLiteral("Calm Habits")},
                       {"kind", "software"},
                       {"primaryGenreName", "Health & Fitness"},
                       {"genres", QJsonArray{"Health & Fitness"}},
                       {"userRatingCount", double(ratings)},
                       {"averageUserRating", 4.5},
                       {"price", 0},
                       {"formattedPrice", "Free"},
                       {"description", QStringLiteral("Build a daily routine.")}};
}

} // namespace Velmora::Views::Testing
