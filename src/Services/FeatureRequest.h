#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace Velmora::Services {

// A request or complaint sentence mined from a customer review.
struct FeatureRequest
{
    QString text;
    QString appName;
    qint64 rating = 0;
    QDateTime date;
    bool isComplaint = false;

    bool operator==(const FeatureRequest &) const = default;

    // Keys "text", "appName", "rating", "date" (seconds since 1970), "isComplaint"; all required.
    QJsonObject toJson() const;
    static std::optional<FeatureRequest> fromJson(const QJsonObject &object, QString *error = nullptr);
};

} // namespace Velmora::Services
