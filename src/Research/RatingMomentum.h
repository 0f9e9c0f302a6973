#pragma once

#include "Model/AppStoreApp.h"
#include "Services/RatingSample.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace Velmora::Research {

using Services::RatingSample;

// How fast an app gathers ratings.
struct AppMomentum
{
    enum class Basis {
        measured,    // between the two readings of a rating sample
        sinceLaunch, // the rating count over the days since the first release
    };

    double ratingsPerDay = 0;
    Basis basis = Basis::measured;
    double windowDays = 0; // the measured window; 0 for an estimate since launch

    bool operator==(const AppMomentum &) const = default;

    // "50/day now", "5.0/day avg": whole numbers from 10 a day, one decimal below.
    QString label() const;

    // {"ratingsPerDay", "basis" ("measured" or "sinceLaunch"), "windowDays"}, all required. Throws
    // Support::JsonDecodeError naming the key.
    QJsonObject toJson() const;
    static AppMomentum fromJson(const QJsonObject &object);
};

// Measured from the sample when its readings are at least a day apart and the count did not fall;
// otherwise the app's ratings per day since its release (`now` dates the release span); none when
// neither can be had.
std::optional<AppMomentum> momentum(const std::optional<RatingSample> &sample, const Model::AppStoreApp &app,
                                    const QDateTime &now);

} // namespace Velmora::Research
