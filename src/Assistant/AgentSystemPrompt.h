#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Assistant {

// What the user's screen shows at the start of a round, as the system prompt tells the model.
struct AgentScreen
{
    struct SelectedApp
    {
        QString name;
        qint64 trackId = 0;
        QString genre;
        bool isTest = false;
        QString storefrontName;
        QString storefrontCode;
        // The app's keywords in its own storefront.
        int keywordsHere = 0;
    };

    std::optional<SelectedApp> app;
    // The storefront picker's choice (said when no app is selected).
    QString selectedStorefrontName;
    QString tabName;
    std::optional<QString> tagFilter;
    QString searchText;
    bool isRefreshing = false;
    int keywordsToMeasure = 0;
    int monetizationLoadsInFlight = 0;
    bool appleAdsConnected = false;

    // The workspace store as it is now.
    static AgentScreen read(Store::AppStore &store, bool appleAdsConnected, int monetizationLoadsInFlight);
};

// The intro, the working rules and the screen context, an empty line between them.
QString agentSystemPrompt(const AgentScreen &screen, bool confirmsChanges, const QDate &today);
QString agentWorkingRules(bool confirmsChanges);
QString agentScreenContext(const AgentScreen &screen, const QDate &today);

} // namespace Velmora::Assistant
