/*
 * Settles which hosted provider, key and model are used, from user defaults, the keychain and the
 * environment, and reports the outcome as text. The static lookups keep no copy of a value, so a
 * changed setting counts from the next call on. hostedAvailable() joins the switch with the key,
 * and engineStatus() and testConnection() build their texts on it. The functions that map a
 * provider to its storage names serve reading, writing and migration alike, so renaming one cuts
 * off values already saved under the old name.
 */
#include "Services/LLMService.h"

#include "Services/LLMEnvelopes.h"
#include "Services/LocalEnvironment/LocalEnvironment.h"
#include "Services/OnDeviceModel.h"
#include "Model/Keychain.h"
#include "Model/UserDefaults.h"

namespace Velmora::Services {

namespace {

const QString providerKey = QStringLiteral("settings.llmProvider");
const QString enabledKey = QStringLiteral("settings.aiEnabled");
const QString migratedKey = QStringLiteral("settings.llmMigrated");

// A switch that was never stored counts as off; hosted calls start only after something has
// written true here.
bool hostedSwitchOn()
{
    return Model::UserDefaults::standard()->boolValue(enabledKey).value_or(false);
}

} // namespace

// Only the exact stored text "openai" selects OpenAI; a missing value or another spelling, such as
// "OpenAI", gives Anthropic.
LLMProvider LLMService::provider()
{
    const auto stored = Model::UserDefaults::standard()->stringValue(providerKey);
    return stored && *stored == QLatin1String("openai") ? LLMProvider::openai : LLMProvider::anthropic;
}

std::optional<QString> LLMService::apiKey(LLMProvider provider)
{
    // An empty keychain item is passed over like a missing one, so it does not hide a key set in
    // the environment.
    if (auto stored = Model::Keychain::read(keychainAccount(provider)); stored && !stored->isEmpty())
        return stored;
    if (auto environment = LocalEnvironment::value(environmentKey(provider)); environment && !environment->isEmpty())
        return environment;
    return std::nullopt;
}

bool LLMService::hostedAvailable()
{
    if (!hostedSwitchOn())
        return false;
    return apiKey(provider()).has_value();
}

QString LLMService::model(LLMProvider provider)
{
    const auto stored = Model::UserDefaults::standard()->stringValue(modelKey(provider));
    const QString trimmed = stored ? stored->trimmed() : QString();
    return trimmed.isEmpty() ? defaultModel(provider) : trimmed;
}

void LLMService::setModel(const QString &text, LLMProvider provider)
{
    const QString trimmed = text.trimmed();
    // The default is expressed by an absent entry: " gpt-5.6-luna " entered for OpenAI trims to
    // the default and removes the entry. Such users follow along when defaultModel() changes,
    // while a stored name stays fixed.
    if (!trimmed.isEmpty() && trimmed != defaultModel(provider))
        Model::UserDefaults::standard()->setValue(modelKey(provider), trimmed);
    else
        Model::UserDefaults::standard()->remove(modelKey(provider));
}

void LLMService::migrateSettings()
{
    const auto defaults = Model::UserDefaults::standard();
    if (defaults->boolValue(migratedKey).value_or(false))
        return;
    // Marked first, so the migration is attempted once per installation whatever follows.
    defaults->setValue(migratedKey, true);
    if (defaults->contains(providerKey))
        return;
    // Reads the keychain directly and not through apiKey(), so a key found only in the environment
    // neither selects OpenAI nor turns the switch on.
    const auto openAIKey = Model::Keychain::read(keychainAccount(LLMProvider::openai));
    if (!openAIKey || openAIKey->isEmpty())
        return;
    // Both entries are needed: with the provider alone, hosted calls would stay off, since an
    // unset switch reads as false.
    defaults->setValue(providerKey, llmProviderRawValue(LLMProvider::openai));
    defaults->setValue(enabledKey, true);
}

QString LLMService::defaultModel(LLMProvider provider)
{
    return provider == LLMProvider::openai ? QStringLiteral("gpt-5.6-luna") : QStringLiteral("claude-opus-5");
}

QString LLMService::modelKey(LLMProvider provider)
{
    return provider == LLMProvider::openai ? QStringLiteral("settings.openAIModel")
                                           : QStringLiteral("settings.anthropicModel");
}

QString LLMService::keychainAccount(LLMProvider provider)
{
    return provider == LLMProvider::openai ? QStringLiteral("openai-api-key") : QStringLiteral("anthropic-api-key");
}

QString LLMService::environmentKey(LLMProvider provider)
{
    return provider == LLMProvider::openai ? QStringLiteral("OPENAI_API_KEY") : QStringLiteral("ANTHROPIC_API_KEY");
}

QString LLMService::displayName(LLMProvider provider)
{
    return provider == LLMProvider::openai ? QStringLiteral("OpenAI") : QStringLiteral("Claude");
}

QString LLMService::engineStatus()
{
    if (hostedAvailable()) {
        const LLMProvider chosen = provider();
        return displayName(chosen) + u' ' + model(chosen);
    }
    if (OnDeviceModel::shared()->isAvailable())
        return QStringLiteral("Apple Intelligence (on-device)");
    return QStringLiteral("None available");
}

QCoro::Task<ConnectionTestResult> LLMService::testConnection()
{
    // Where there is no on-device model to fall back to, the texts say what happens instead.
    const bool onDevice = OnDeviceModel::shared()->isAvailable();
    const QString withoutHosted = onDevice ? QStringLiteral(", so calls use Apple Intelligence on-device.")
                                           : QStringLiteral(", and this computer has no on-device model, so the "
                                                            "features that need a model are unavailable.");
    // Tested apart from hostedAvailable(), which is false for a switched-off provider and for a
    // missing key alike; the user gets a different text for each.
    if (!hostedSwitchOn())
        co_return ConnectionTestResult{false, QStringLiteral("The hosted provider switch is off") + withoutHosted};
    const LLMProvider chosen = provider();
    if (!hostedAvailable()) {
        const QString name = chosen == LLMProvider::openai ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic");
        co_return ConnectionTestResult{false, QStringLiteral("No ") + name + QStringLiteral(" key is saved") + withoutHosted};
    }
    const QString chosenModel = model(chosen);
    // hostedJSON() returns none for transport, status and parsing failures alike, so the failure
    // text below can only name likely causes.
    const auto reply = co_await hostedJSON(LLMPrompts::pingSystem(), LLMPrompts::pingUser());
    const auto ok = reply ? LLMEnvelopes::decodePong(*reply) : std::nullopt;
    if (ok && *ok)
        co_return ConnectionTestResult{true, displayName(chosen) + QStringLiteral(" answered using ") + chosenModel
                                                 + QStringLiteral(". Keyword judgement and mapping will use it.")};
    co_return ConnectionTestResult{
        false, displayName(chosen)
                   + QStringLiteral(" did not answer. Check that the key is valid, has billing credit, and can access ")
                   + chosenModel
                   + (onDevice ? QStringLiteral(". Until it answers, calls fall back to Apple Intelligence on-device.")
                               : QStringLiteral(". Until it answers, the features that need a model are unavailable: "
                                                "this computer has no on-device model."))};
}

} // namespace Velmora::Services
