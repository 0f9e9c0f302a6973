#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace Velmora::Services {

// A request or complaint sentence mined from one sentence of a customer review. Lists tell them
// apart by id(): the app's name followed by the text.
struct FeatureRequest
{
    QString text;
    QString appName;
    qint64 rating = 0;
    QDateTime date;
    bool isComplaint = false;

    bool operator==(const FeatureRequest &) const = default;

    QString id() const { return appName + text; }

    // Keys "text", "appName", "rating", "date" (seconds since 1970), "isComplaint"; all written. On
    // reading "isComplaint" may be absent (a request); the other four are required.
    QJsonObject toJson() const;
    static std::optional<FeatureRequest> fromJson(const QJsonObject &object, QString *error = nullptr);
};

} // namespace Velmora::Services
