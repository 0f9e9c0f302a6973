/*
 * Builds sample rivals, whole spaces and complaint themes as plain values, with no store or
 * network behind them. A space is assembled from the same rival builder that tests can call
 * directly, and its figures follow from the rival's position, so expected values can be computed.
 */
#pragma once

#include "Research/SpaceIntelligence.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Velmora::Views::Testing {

// A rival of a space: its name, model, revenue a month and rating pace (none: not measured).
inline Research::SpaceApp spaceApp(qint64 id, const QString &name, std::optional<double> ratingsPerDay = std::nullopt,
                                   Research::MonetizationModel model = Research::MonetizationModel::subscription,
                                   std::optional<double> revenue = std::nullopt, qint64 appearances = 1)
{
    Research::SpaceApp app;
    app.monetization.appId = id;
    app.monetization.name = name;
    app.monetization.model = model;
    app.monetization.estMonthlyRevenue = revenue;
    // Momentum stays unset without a pace, which differs from a measured pace of 0.
    if (ratingsPerDay)
        app.monetization.momentum = Research::AppMomentum{*ratingsPerDay, Research::AppMomentum::Basis::measured, 30};
    app.appearances = appearances;
    return app;
}

// A space of `rivals` rivals (ids from 1000), the tracked app's own row and no themes or requests.
inline Research::SpaceIntelligence spaceOf(int rivals, bool withOwnApp = true)
{
    Research::SpaceIntelligence space;
    space.keywordCount = 6;
    // Revenue grows with the position: "Rival 1" has id 1000 and 1200 a month, "Rival 3" id 1002
    // and 3600.
    for (int index = 0; index < rivals; ++index)
        space.apps.append(spaceApp(1000 + index, QStringLiteral("Rival %1").arg(index + 1), 5, Research::MonetizationModel::subscription,
                                   1200.0 * (index + 1), 2));
    // The own app is kept apart from the rivals, so the list's size stays equal to `rivals` either
    // way.
    if (withOwnApp)
        space.ownApp = spaceApp(41, QStringLiteral("App 41"), 3, Research::MonetizationModel::freemium, std::nullopt, 4);
    space.purposeJudged = true;
    return space;
}

inline Research::ComplaintTheme theme(const QString &title, qint64 count, qint64 appCount, bool actionable,
                                      const QDateTime &date)
{
    Research::ComplaintTheme made;
    made.title = title;
    made.count = count;
    made.appCount = appCount;
    made.actionable = actionable;
    // There is one example whatever `count` says, and its last flag is the opposite of the theme's
    // `actionable`.
    made.examples = {Services::FeatureRequest{QStringLiteral("Please add ") + title.toLower(), QStringLiteral("Rival 1"), 4,
                                              date, !actionable}};
    return made;
}

} // namespace Velmora::Views::Testing
