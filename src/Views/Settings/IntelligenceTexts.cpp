#include "Views/Settings/IntelligenceTexts.h"

#include "Services/LLMService.h"

namespace Velmora::Views {

using Services::LLMProvider;

QString IntelligenceTexts::pickerLabel(LLMProvider provider)
{
    return provider == LLMProvider::openai ? tr("OpenAI") : tr("Claude");
}

QString IntelligenceTexts::name(LLMProvider provider)
{
    return provider == LLMProvider::openai ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic");
}

QString IntelligenceTexts::keyPrefix(LLMProvider provider)
{
    return provider == LLMProvider::openai ? QStringLiteral("sk-") : QStringLiteral("sk-ant-");
}

QString IntelligenceTexts::keyPlaceholder(LLMProvider provider)
{
    return keyPrefix(provider) + QChar(0x2026);
}

QString IntelligenceTexts::keyPageAddress(LLMProvider provider)
{
    return provider == LLMProvider::openai ? QStringLiteral("https://platform.openai.com/api-keys")
                                           : QStringLiteral("https://console.anthropic.com/settings/keys");
}

QString IntelligenceTexts::guideTitle(LLMProvider provider)
{
    return provider == LLMProvider::openai ? tr("How to connect OpenAI") : tr("How to connect Claude");
}

QStringList IntelligenceTexts::guideSteps(LLMProvider provider)
{
    const QString prefix = QLatin1Char('`') + keyPrefix(provider) + QLatin1Char('`');
    const QString model = QLatin1Char('`') + Services::LLMService::defaultModel(provider) + QLatin1Char('`');
    if (provider == LLMProvider::openai)
        return {
            tr("Create a key in the [OpenAI API dashboard](%1). It starts with %2.").arg(keyPageAddress(provider), prefix),
            tr("Add a little credit to your OpenAI account under **Billing**. Usage here is small, but not free on "
               "OpenAI's side."),
            tr("Paste the key below and choose **Save Key**."),
            tr("Optionally set a specific model. The default is %1, which is small, inexpensive, and plenty for this.")
                .arg(model),
        };
    return {
        tr("Create a key in the [Anthropic Console](%1) under **API Keys**. It starts with %2.")
            .arg(keyPageAddress(provider), prefix),
        tr("Add credit under **Billing**. API usage is separate from a Claude subscription: a Pro or Max plan does not "
           "cover it."),
        tr("Paste the key below and choose **Save Key**."),
        tr("Leave the model alone unless you have a reason to change it. The default is %1, which handles this app's "
           "grouping work well.")
            .arg(model),
    };
}

QString IntelligenceTexts::hostedTitle()
{
    return tr("Use a hosted AI provider");
}

QString IntelligenceTexts::hostedSubtitle()
{
    return tr("Off by default. This computer has no on-device model: only a hosted provider (Anthropic or OpenAI) is "
              "available, so with this off the features that need a model are unavailable. Turn it on to use your own "
              "Claude or OpenAI key for clustering and keyword mapping.");
}

QString IntelligenceTexts::providerFooter()
{
    return tr("Both do the same job here. Claude's default model is the stronger of the two at grouping messy review "
              "text; OpenAI's is cheaper per call. You can switch at any time, and each keeps its own key.");
}

QString IntelligenceTexts::keyNote(LLMProvider provider)
{
    const QString who = name(provider);
    return tr("Velmora uses **your own** %1 key. Requests are billed to your %1 account, and this is entirely "
              "optional: turn the switch above off and the features that need a model are unavailable, as this "
              "computer has no on-device model. Never share or ship someone else's key.")
        .arg(who);
}

QString IntelligenceTexts::keyHelp(LLMProvider provider)
{
    return tr("Stored in the keyring. Overrides %1 from the environment or a local .env file.")
        .arg(Services::LLMService::environmentKey(provider));
}

QString IntelligenceTexts::keyFooter()
{
    return tr("Powers clustering competitor complaints and mapping your app description into keywords. Without a key "
              "here these features are unavailable: this computer has no on-device model.");
}

QString IntelligenceTexts::modelHelp(LLMProvider provider)
{
    return tr("Any %1 model your key can access. Leave blank for the tested default.").arg(name(provider));
}

QString IntelligenceTexts::modelFooter()
{
    return tr("Only applies when a key is set. A smaller, cheaper model is usually plenty: the model only groups and "
              "proposes text, and every result is validated against live App Store data before you see it. If you "
              "enter a model your key cannot access, calls get no answer and the features that need a model are "
              "unavailable until you change it.");
}

QString IntelligenceTexts::assistantTitle()
{
    return tr("Show the assistant");
}

QString IntelligenceTexts::assistantSubtitle()
{
    return tr("A chat bubble in the workspace that can read your keywords, apps, categories, reviews and campaigns, "
              "research live App Store data, and make changes for you. It appears once a key above is saved. Turn "
              "this off to hide it.");
}

QString IntelligenceTexts::confirmTitle()
{
    return tr("Ask before making changes");
}

QString IntelligenceTexts::confirmHelp()
{
    return tr("Shows what the assistant is about to add, tag, remove or spend, and waits for you. Deletions are always "
              "confirmed either way. Turn it off and a change you asked for happens straight away, including an "
              "Apple Search Ads bid or budget.");
}

QString IntelligenceTexts::assistantFooter(bool usableKey)
{
    if (usableKey)
        return tr("Everything it says comes from a tool call against your own data, and you watch each one run. Apple "
                  "Search Ads changes follow the switch above like any other change, and are only ever made for a "
                  "change you asked for.");
    return tr("Save a key above to switch the assistant on. Without one there is nothing to run it: only a hosted "
              "provider (Anthropic, OpenAI) is available on this computer.");
}

QString IntelligenceTexts::engineFooter()
{
    return tr("Every proposal from either engine is validated against live App Store data before it is shown; the "
              "model never invents metrics.");
}

QString IntelligenceTexts::saveFailed()
{
    return tr("Could not save the key to the keyring. Check keyring access for Velmora and try again.");
}

QString IntelligenceTexts::saveSucceeded()
{
    return tr("Key saved and verified in the keyring.");
}

QString IntelligenceTexts::removed()
{
    return tr("Key removed. This computer has no on-device model, so the features that need a model are unavailable "
              "until a key is available.");
}

} // namespace Velmora::Views
