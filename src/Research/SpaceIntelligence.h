#pragma once

#include "Research/Monetization.h"

#include "Services/ComplaintTheme.h"
#include "Services/FeatureRequest.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Research {

class ReviewRates;

using Services::ComplaintTheme;

// One app of a tracked app's space: its monetization row and in how many of the tracked app's
// keyword searches it turned up among the top results.
struct SpaceApp
{
    AppMonetization monetization;
    qint64 appearances = 0;

    bool operator==(const SpaceApp &) const = default;

    qint64 id() const { return monetization.appId; }

    // {"monetization", "appearances"}, both required. Throws Support::JsonDecodeError naming the key.
    QJsonObject toJson() const;
    static SpaceApp fromJson(const QJsonObject &object);
};

// The "Your Space" analysis of one tracked app in one storefront: the rivals doing the same job
// (never the tracked app), its own row, what the rivals' users ask for and how the candidates were
// judged. Every figure below is worked out from the value on each read.
struct SpaceIntelligence
{
    qint64 keywordCount = 0;
    QList<SpaceApp> apps; // fastest-growing first
    std::optional<SpaceApp> ownApp;
    QList<FeatureRequest> requests;
    QList<ComplaintTheme> themes;
    std::optional<qint64> considered;
    std::optional<qint64> matched;
    std::optional<bool> purposeJudged;

    bool operator==(const SpaceIntelligence &) const = default;

    // Ratings a day from which a rival counts as growing, and below which it is dormant.
    static constexpr double growingRate = 10;
    static constexpr double dormantRate = 1;

    // The rivals with a rating pace of at least 10 a day, in order.
    QList<SpaceApp> growingApps() const;
    // The rivals with a rating pace below 1 a day, in order (rivals without a pace are in neither).
    QList<SpaceApp> dormantApps() const;
    // The first rival with the highest pace, a rival without one counting as −1; none without rivals.
    std::optional<SpaceApp> fastestApp() const;
    // 1 + the rivals strictly faster than the own app; none without an own app or its pace.
    std::optional<qint64> ownMomentumRank() const;
    // The rivals' reviews a day times their genre's downloads per review (1500 without a rate),
    // rounded; none when no rival has a review pace.
    std::optional<qint64> estimatedDailyDownloads(const ReviewRates &rates) const;
    std::optional<qint64> estimatedDailyDownloads() const;
    // The sum of the rivals' revenues above 0; none without one.
    std::optional<double> estimatedMonthlyRevenue() const;
    // One sentence on how crowded the space is.
    QString verdict() const;

    // The four optional keys ("ownApp", "considered", "matched", "purposeJudged") are written only
    // when present; every other key is required on reading, and one missing or of another type
    // throws Support::JsonDecodeError naming it. Unknown keys are ignored.
    QJsonObject toJson() const;
    static SpaceIntelligence fromJson(const QJsonObject &object);
    // The same for a stored value that must be an object.
    static SpaceIntelligence fromJsonValue(const QJsonValue &value);
};

} // namespace Velmora::Research
