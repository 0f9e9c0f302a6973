#pragma once

#include "MCP/MCPRows.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::MCP {

// What the tools read from the research caches: a phrase's monetization read, the app's space
// analysis and its mined suggestions, already in row form. Every read answers none while its cache
// is not loaded (nothing measured or mined yet, or no research store behind it); the tools then
// answer as for an app without that research.
class MCPWorkspaceCaches
{
public:
    // The rows a cached monetization read of one phrase in one storefront gives.
    struct MarketRead
    {
        std::optional<qint64> estDailyDownloads;
        std::optional<double> estMonthlyRevenue;
        // The four answered questions for the keyword's demand and difficulty: volume, paid split,
        // paying reliability, opportunity.
        std::function<QList<MCPQuestion>(int demand, int difficulty)> bottomLine;
        QList<MCPCompetingApp> apps;
        std::optional<double> typicalPrice;
        QList<MCPRequest> requests;
    };
    // One mined keyword candidate, in the cache's order.
    struct Suggestion
    {
        QString text;
        qint64 frequency = 0;
        bool mapped = false; // proposed from the app's own listing
    };

    virtual ~MCPWorkspaceCaches() = default;
    // None: no read of the phrase in that storefront is loaded.
    virtual std::optional<MarketRead> monetization(const QString &phrase, const QString &countryCode) const = 0;
    // None: the app's space has not been aggregated.
    virtual std::optional<MCPSpace> space(const Model::TrackedApp &app) const = 0;
    // None: no suggestions of the app are loaded (an empty list is a mining that found nothing).
    virtual std::optional<QList<Suggestion>> suggestions(const Model::TrackedApp &app) const = 0;
};

} // namespace Velmora::MCP
