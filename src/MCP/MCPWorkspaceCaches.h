#pragma once

#include "MCP/MCPRows.h"

#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::MCP {

// What the tools read from the research caches: a phrase's monetization read, the app's space
// analysis and its mined suggestions, already in row form. The workspace holds none of these
// caches yet, so the application uses NoWorkspaceCaches until the research stores provide them.
class MCPWorkspaceCaches
{
public:
    // The rows a cached monetization read of one phrase in one storefront gives.
    struct MarketRead
    {
        std::optional<qint64> estDailyDownloads;
        std::optional<double> estMonthlyRevenue;
        // The four answered questions: volume, paid split, paying reliability, opportunity.
        QList<MCPQuestion> bottomLine;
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
    // None without a cached read.
    virtual std::optional<MarketRead> monetization(const QString &phrase, const QString &countryCode) const = 0;
    // None while the app's space has not been aggregated.
    virtual std::optional<MCPSpace> space(const Model::TrackedApp &app) const = 0;
    virtual QList<Suggestion> suggestions(const Model::TrackedApp &app) const = 0;
};

// No research caches: no reads, no space, no suggestions.
class NoWorkspaceCaches final : public MCPWorkspaceCaches
{
public:
    std::optional<MarketRead> monetization(const QString &, const QString &) const override { return std::nullopt; }
    std::optional<MCPSpace> space(const Model::TrackedApp &) const override { return std::nullopt; }
    QList<Suggestion> suggestions(const Model::TrackedApp &) const override { return {}; }
};

} // namespace Velmora::MCP
