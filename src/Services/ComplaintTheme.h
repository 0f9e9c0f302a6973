#pragma once

#include "Services/FeatureRequest.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Services {

// A theme of customer requests or complaints across the apps of a market. Its identity is its title.
struct ComplaintTheme
{
    QString title;
    qint64 count = 0;
    qint64 appCount = 0;
    bool actionable = false;
    QList<FeatureRequest> examples;

    bool operator==(const ComplaintTheme &) const = default;

    QString id() const { return title; }

    // Keys "title", "count", "appCount", "actionable", "examples"; reading needs all five.
    QJsonObject toJson() const;
    static std::optional<ComplaintTheme> fromJson(const QJsonObject &object, QString *error = nullptr);
};

} // namespace Velmora::Services
