#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Velmora::Services {

// One customer review from the App Store's review feed.
struct AppReview {
    std::optional<QDateTime> date;
    int rating = 0; // stars, 1 to 5
    QString title;
    QString content;

    bool operator==(const AppReview &) const = default;
};

} // namespace Velmora::Services
