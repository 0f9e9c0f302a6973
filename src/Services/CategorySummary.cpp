/*
 * Converts a category summary to and from JSON and decides whether a pooled one may be used.
 * fromJson() deals with presence and type and reports trouble by throwing; fromPooledJson() builds
 * on it, adds the range checks and turns both kinds of failure into none. toJson() writes the keys
 * that fromJson() reads, so the two have to be changed together.
 */
#include "Services/CategorySummary.h"

#include "Services/PooledDataChecks.h"
#include "Support/Json.h"

#include <QJsonArray>

#include <limits>

namespace Velmora::Services {

namespace {

using Checks = PooledDataChecks;

// An absent amount passes. The largest double as upper bound leaves just two demands: finite and
// not negative.
bool isAmount(const std::optional<double> &value)
{
    return !value || Checks::isFiniteInRange(*value, 0, std::numeric_limits<double>::max());
}

bool isInRange(const CategorySummary &summary)
{
    if (!Checks::isFigure(summary.demand) || !Checks::isFigure(summary.difficulty))
        return false;
    if (!Checks::isFiniteInRange(summary.subscriptionShare, 0, 1))
        return false;
    // An absent optional count stands in as 0 and passes, while a present -1 rejects the summary.
    if (summary.appsSampled < 0 || summary.appCount < 0 || summary.pricedApps.value_or(0) < 0
        || summary.estDailyDownloads.value_or(0) < 0)
        return false;
    if (!isAmount(summary.audience) || !isAmount(summary.estMonthlyRevenue))
        return false;
    // Too many icons reject the whole summary; the list is not trimmed. Five pass, six do not, and
    // an empty list is accepted.
    if (summary.topIcons.size() > CategorySummary::maxIcons)
        return false;
    for (const QString &icon : summary.topIcons) {
        // Length is tested first, so an over-long text is never examined as a URL.
        if (icon.size() > Checks::maxUrlLength || !Checks::isHttpsUrl(icon))
            return false;
    }
    return true;
}

} // namespace

QJsonObject CategorySummary::toJson() const
{
    QJsonObject object{{QStringLiteral("demand"), demand}};
    if (audience)
        object.insert(QStringLiteral("audience"), *audience);
    object.insert(QStringLiteral("difficulty"), difficulty);
    // Written as a double, which holds whole numbers exactly up to 2^53.
    if (estDailyDownloads)
        object.insert(QStringLiteral("estDailyDownloads"), double(*estDailyDownloads));
    if (estMonthlyRevenue)
        object.insert(QStringLiteral("estMonthlyRevenue"), *estMonthlyRevenue);
    object.insert(QStringLiteral("subscriptionShare"), subscriptionShare);
    object.insert(QStringLiteral("appsSampled"), appsSampled);
    if (pricedApps)
        object.insert(QStringLiteral("pricedApps"), *pricedApps);
    // Written even when there are no icons, as an empty array, because fromJson() requires the
    // key.
    object.insert(QStringLiteral("topIcons"), QJsonArray::fromStringList(topIcons));
    object.insert(QStringLiteral("appCount"), appCount);
    return object;
}

CategorySummary CategorySummary::fromJson(const QJsonObject &object)
{
    CategorySummary summary;
    summary.demand = Support::requireInt(object, QStringLiteral("demand"));
    summary.audience = Support::optionalDouble(object, QStringLiteral("audience"));
    summary.difficulty = Support::requireInt(object, QStringLiteral("difficulty"));
    summary.estDailyDownloads = Support::optionalInt64(object, QStringLiteral("estDailyDownloads"));
    summary.estMonthlyRevenue = Support::optionalDouble(object, QStringLiteral("estMonthlyRevenue"));
    summary.subscriptionShare = Support::requireDouble(object, QStringLiteral("subscriptionShare"));
    summary.appsSampled = Support::requireInt(object, QStringLiteral("appsSampled"));
    summary.pricedApps = Support::optionalInt(object, QStringLiteral("pricedApps"));
    const QJsonArray icons = Support::requireArray(object, QStringLiteral("topIcons"));
    for (qsizetype index = 0; index < icons.size(); ++index) {
        // One entry that is not text fails the whole decode, and the error names its zero-based
        // place: a bad third icon is reported as "topIcons[2]".
        if (!icons.at(index).isString())
            throw Support::JsonDecodeError(QStringLiteral("topIcons[%1]").arg(index), QStringLiteral("expected text"));
        summary.topIcons.append(icons.at(index).toString());
    }
    summary.appCount = Support::requireInt(object, QStringLiteral("appCount"));
    return summary;
}

std::optional<CategorySummary> CategorySummary::fromPooledJson(const QJsonObject &object)
{
    // A share of 1.2 decodes but fails isInRange(); a missing share throws. Both paths fall
    // through to the same empty result, so the caller cannot tell them apart.
    try {
        CategorySummary summary = fromJson(object);
        if (isInRange(summary))
            return summary;
    } catch (const Support::JsonDecodeError &) {
    }
    return std::nullopt;
}

} // namespace Velmora::Services
