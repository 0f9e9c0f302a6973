/*
 * Turns rating counts into a daily rate, and that rate into a label or JSON. A rate measured
 * between two dated readings is preferred to the average since release, and the basis chosen there
 * decides the label's suffix and the word stored in the JSON.
 */
#include "Research/RatingMomentum.h"

#include "Services/AppStoreAppJson.h"
#include "Services/MetricRounding.h"
#include "Support/Json.h"

namespace Velmora::Research {

// The switch at 10 looks at the unrounded rate: 12.4 gives "12/day", while 9.96 gives "10.0/day".
QString AppMomentum::label() const
{
    const QString figure = ratingsPerDay >= 10
        ? QString::number(Services::roundHalfAwayFromZero(ratingsPerDay)) + QStringLiteral("/day")
        : QString::number(ratingsPerDay, 'f', 1) + QStringLiteral("/day");
    return figure + (basis == Basis::sinceLaunch ? QStringLiteral(" avg") : QStringLiteral(" now"));
}

QJsonObject AppMomentum::toJson() const
{
    return QJsonObject{
        {QStringLiteral("ratingsPerDay"), ratingsPerDay},
        {QStringLiteral("basis"), basis == Basis::measured ? QStringLiteral("measured") : QStringLiteral("sinceLaunch")},
        {QStringLiteral("windowDays"), windowDays},
    };
}

AppMomentum AppMomentum::fromJson(const QJsonObject &object)
{
    AppMomentum momentum;
    momentum.ratingsPerDay = Support::requireDouble(object, QStringLiteral("ratingsPerDay"));
    const QString basis = Support::requireString(object, QStringLiteral("basis"));
    // A basis other than these two words is refused, so the default basis never stands in for
    // unreadable data.
    if (basis == QLatin1String("measured"))
        momentum.basis = Basis::measured;
    else if (basis == QLatin1String("sinceLaunch"))
        momentum.basis = Basis::sinceLaunch;
    else
        throw Support::JsonDecodeError(QStringLiteral("basis"), QStringLiteral("unknown basis \"%1\"").arg(basis));
    momentum.windowDays = Support::requireDouble(object, QStringLiteral("windowDays"));
    return momentum;
}

std::optional<AppMomentum> momentum(const std::optional<RatingSample> &sample, const Model::AppStoreApp &app,
                                    const QDateTime &now)
{
    if (sample && sample->firstAt.isValid() && sample->lastAt.isValid()) {
        // Whole milliseconds become fractional days: 36 hours are 1.5 days, so 30 new ratings make
        // 20 a day.
        const double days = double(sample->firstAt.msecsTo(sample->lastAt)) / 1000.0 / 86400.0;
        // The one-day minimum also keeps out a zero span and readings in reverse order. An
        // unchanged count passes and gives a measured rate of 0.
        if (days >= 1 && sample->lastCount >= sample->firstCount)
            return AppMomentum{double(sample->lastCount - sample->firstCount) / days, AppMomentum::Basis::measured, days};
    }
    if (const auto perDay = Services::ratingsPerDay(app, now))
        return AppMomentum{*perDay, AppMomentum::Basis::sinceLaunch, 0};
    return std::nullopt;
}

} // namespace Velmora::Research
