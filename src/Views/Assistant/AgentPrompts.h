#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Views {

// What the assistant's empty state offers, from what the workspace holds right now.
struct AgentPromptContext
{
    std::optional<QString> appName;       // the selected app, if any
    bool keywordsInStorefront = false;    // one of its keywords is in the app's own storefront
    bool adsReady = false;                // Apple Ads on, connected and fully configured
};

QString agentEmptyTitle(const AgentPromptContext &context);
QStringList agentPrompts(const AgentPromptContext &context);

} // namespace Velmora::Views
