/*
 * Sorts a report's listing checks by verdict and converts the whole report to and from JSON. The
 * five check lists and the listing score are worked out from checks on every call, so they follow
 * any change to it and are not written to the JSON. toJson leaves out optional figures that are
 * empty, and fromJson reads those same keys as optional while requiring the others. A key added to
 * one side therefore needs the matching treatment on the other.
 */
#include "Listing/AppRatingReport.h"

#include "Listing/ListingScore.h"

#include "Services/DerivedCacheCodec.h"
#include "Support/Json.h"

#include <QJsonArray>

#include <functional>

namespace Velmora::Listing {

namespace {

// Returns copies in their original order, so changing the returned list leaves the report as it
// was. With no match the list is empty.
QList<ListingCheck> withVerdict(const QList<ListingCheck> &checks, const std::function<bool(CheckVerdict)> &keep)
{
    QList<ListingCheck> kept;
    for (const ListingCheck &check : checks) {
        if (keep(check.verdict))
            kept.append(check);
    }
    return kept;
}

} // namespace

QList<ListingCheck> AppRatingReport::assessedChecks() const
{
    // Everything but unknown, so this list and the one from unknownChecks together hold each check
    // exactly once.
    return withVerdict(checks, [](CheckVerdict v) { return v != CheckVerdict::unknown; });
}

QList<ListingCheck> AppRatingReport::passingChecks() const
{
    return withVerdict(checks, [](CheckVerdict v) { return v == CheckVerdict::pass; });
}

QList<ListingCheck> AppRatingReport::warningChecks() const
{
    return withVerdict(checks, [](CheckVerdict v) { return v == CheckVerdict::warn; });
}

QList<ListingCheck> AppRatingReport::failingChecks() const
{
    return withVerdict(checks, [](CheckVerdict v) { return v == CheckVerdict::fail; });
}

QList<ListingCheck> AppRatingReport::unknownChecks() const
{
    return withVerdict(checks, [](CheckVerdict v) { return v == CheckVerdict::unknown; });
}

std::optional<int> AppRatingReport::listingScore() const
{
    // The namespace is needed because the member of the same name, which takes no arguments, would
    // otherwise hide the free function.
    return Listing::listingScore(checks);
}

QJsonObject AppRatingReport::toJson() const
{
    QJsonObject object;
    // JSON numbers are written from a double here, which holds whole numbers exactly up to 2^53.
    // The chart rank and depth below go the same way.
    object.insert(QStringLiteral("appId"), double(appId));
    object.insert(QStringLiteral("appName"), appName);
    object.insert(QStringLiteral("genre"), genre);
    object.insert(QStringLiteral("country"), country);
    object.insert(QStringLiteral("result"), result.toJson());
    // An empty optional writes no key at all, so absent stays distinct from zero when the report
    // is read back.
    if (modelVersion)
        object.insert(QStringLiteral("modelVersion"), *modelVersion);
    QJsonArray coded;
    // Array order is the order of checks, and fromJson appends in that order, so the sequence
    // survives a round trip.
    for (const ListingCheck &check : checks)
        coded.append(check.toJson());
    object.insert(QStringLiteral("checks"), coded);
    if (momentum)
        object.insert(QStringLiteral("momentum"), momentum->toJson());
    if (categoryMeanRatings)
        object.insert(QStringLiteral("categoryMeanRatings"), *categoryMeanRatings);
    if (bestChartRank)
        object.insert(QStringLiteral("bestChartRank"), double(*bestChartRank));
    object.insert(QStringLiteral("chartDepth"), double(chartDepth));
    if (percentile)
        object.insert(QStringLiteral("percentile"), *percentile);
    object.insert(QStringLiteral("builtAt"), Services::DerivedCacheCodec::encodeDate(builtAt));
    return object;
}

AppRatingReport AppRatingReport::fromJson(const QJsonObject &object)
{
    using namespace Support;
    AppRatingReport report;
    report.appId = requireInt64(object, QStringLiteral("appId"));
    report.appName = requireString(object, QStringLiteral("appName"));
    report.genre = requireString(object, QStringLiteral("genre"));
    report.country = requireString(object, QStringLiteral("country"));
    // The result object itself is required, but inside it only the score is; a missing band or
    // component is filled in by ARResult::fromJson.
    report.result = inJsonPath(QStringLiteral("result"),
                               [&] { return ARResult::fromJson(requireObject(object, QStringLiteral("result"))); });
    report.modelVersion = optionalInt(object, QStringLiteral("modelVersion"));
    const QJsonArray checks = requireArray(object, QStringLiteral("checks"));
    for (qsizetype i = 0; i < checks.size(); ++i) {
        // Each element has to be an object that decodes as a check. Nothing here skips a bad
        // entry, unlike the unknown component keys inside the result.
        report.checks.append(inJsonPath(QStringLiteral("checks"), [&] { return ListingCheck::fromJson(requireObjectAt(checks, i)); }));
    }
    // Decoded only when the key yields an object; otherwise the report keeps momentum empty.
    if (const auto momentum = optionalObject(object, QStringLiteral("momentum")))
        report.momentum = inJsonPath(QStringLiteral("momentum"), [&] { return Research::AppMomentum::fromJson(*momentum); });
    report.categoryMeanRatings = optionalDouble(object, QStringLiteral("categoryMeanRatings"));
    report.bestChartRank = optionalInt64(object, QStringLiteral("bestChartRank"));
    report.chartDepth = requireInt64(object, QStringLiteral("chartDepth"));
    report.percentile = optionalInt(object, QStringLiteral("percentile"));
    // decodeDate reports failure through an empty optional, so the required date needs its own
    // throw. Without the test, the dereference below would read an empty optional.
    const auto builtAt = Services::DerivedCacheCodec::decodeDate(object.value(QStringLiteral("builtAt")));
    if (!builtAt)
        throw JsonDecodeError(QStringLiteral("builtAt"), QStringLiteral("expected a date"));
    report.builtAt = *builtAt;
    return report;
}

} // namespace Velmora::Listing
