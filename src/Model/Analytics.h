#pragma once

#include "Model/UserDefaults.h"
#include "Support/HttpTypes.h"

#include <QMap>
#include <QString>

#include <optional>
#include <variant>

namespace Velmora::Model {

// A property value of a usage event: an integer or a text.
using AnalyticsValue = std::variant<qint64, QString>;
using AnalyticsProperties = QMap<QString, AnalyticsValue>;

// Anonymous usage events sent to a PostHog-compatible service.
// Callers pass counts and labels only: never keyword texts, app names or anything the user typed.
class Analytics final
{
public:
    static inline const QString hostKey = QStringLiteral("analytics.host");
    static inline const QString projectKeyKey = QStringLiteral("analytics.projectKey");
    static inline const QString distinctIdKey = QStringLiteral("analytics.distinctId");
    static constexpr const char *hostEnvironmentName = "VELMORA_ANALYTICS_HOST";
    static constexpr const char *projectKeyEnvironmentName = "VELMORA_ANALYTICS_KEY";

    // Sends one event in the background and returns at once; nothing is sent while
    // "settings.analyticsEnabled" is off or no host/project key is configured. Failures are dropped.
    // Callable from any thread.
    static void capture(const QString &event, const AnalyticsProperties &properties = {});

    // The request capture() would send with these user defaults, or none when nothing is to be sent.
    // Creates and stores the anonymous distinct id on first use. The host and project key come from the
    // environment (non-empty wins) or else from the user defaults.
    static std::optional<Support::HttpRequest> makeRequest(UserDefaults &defaults, const QString &event,
                                                           const AnalyticsProperties &properties);

    // Events handed to the network whose exchange has not finished yet (lets tests drain them).
    static int inFlight();

    Analytics() = delete;
};

// Shorthand for Analytics::capture.
inline void capture(const QString &event, const AnalyticsProperties &properties = {})
{
    Analytics::capture(event, properties);
}

} // namespace Velmora::Model
