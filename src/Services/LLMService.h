#pragma once

#include "Services/LLMGenerated.h"
#include "Services/LLMPrompts.h"
#include "Services/LLMTypes.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Velmora::Services {

// The system's smaller judgements, asked of the hosted provider when the user allowed it and
// saved a key, else of the on-device model, else answered empty or neutral. Nothing here throws
// or reports an engine failure; configuration is read afresh on every call. The asynchronous
// operations run on the main thread's event loop, where the shared HTTP client lives, and never block it.
class LLMService final
{
public:
    using ListingVerdict = Services::ListingVerdict;
    using ThemeProposal = Services::ThemeProposal;
    using IdeaComponentProposal = Services::IdeaComponentProposal;
    using VerdictComponent = LLMPrompts::VerdictComponent;
    using VerdictFinding = LLMPrompts::VerdictFinding;

    LLMService() = delete;

    // --- Configuration (user defaults and keychain; callable from any thread) ---
    static LLMProvider provider();
    // Keychain item when not empty, else the environment value when not empty, else none.
    static std::optional<QString> apiKey(LLMProvider provider);
    static bool hostedAvailable();
    static QString model(LLMProvider provider);
    static void setModel(const QString &text, LLMProvider provider);
    // Once per installation: an OpenAI key saved before the provider choice existed selects OpenAI.
    static void migrateSettings();

    static QString defaultModel(LLMProvider provider);
    static QString modelKey(LLMProvider provider);
    static QString keychainAccount(LLMProvider provider);
    static QString environmentKey(LLMProvider provider);
    // "Claude" / "OpenAI", as the status label and the test's answers name them.
    static QString displayName(LLMProvider provider);

    // Hosts of the two APIs: the setting ("settings.anthropicBaseURL", "settings.openAIBaseURL"),
    // else the environment (VELMORA_ANTHROPIC_URL, VELMORA_OPENAI_URL), else the public host.
    static QUrl anthropicBaseUrl();
    static QUrl openAIBaseUrl();

    // --- Hosted JSON call ---
    // The JSON object text of the chosen provider's answer as UTF-8, or none on any failure.
    static QCoro::Task<std::optional<QByteArray>> hostedJSON(QString systemPrompt, QString userMessage);
    static QCoro::Task<std::optional<QByteArray>> anthropicJSON(QString apiKey, QString model, QString systemPrompt,
                                                                QString userMessage);
    static QCoro::Task<std::optional<QByteArray>> openAIJSON(QString apiKey, QString model, QString systemPrompt,
                                                             QString userMessage);
    static QJsonObject anthropicRequestBody(bool includeOutputConfig, const QString &model,
                                            const QString &extendedSystemPrompt, const QString &userMessage);
    struct AnthropicReply
    {
        std::optional<QByteArray> body; // none on transport failure
        int status = 0;                 // 0 when no HTTP reply came
    };
    static QCoro::Task<AnthropicReply> sendAnthropicRequest(QString apiKey, QJsonObject body);
    // Cuts the text from its first "{" to its last "}" (after trimming), when both exist in that order.
    static QByteArray extractJSONObject(const QString &text);

    // --- Status label and connection test ---
    static QString engineStatus();
    static QCoro::Task<ConnectionTestResult> testConnection();

    // --- Phrases ---
    // Lower-cased, trimmed, at least 3 characters, at most `maxWords` space-separated words, first of each.
    static QStringList cleanPhrases(const QStringList &phrases, int maxWords);
    static QCoro::Task<QStringList> relatedPhrases(QString seed, QStringList categories, QStringList suggestions);
    static QCoro::Task<QStringList> relatedPhrasesOnDevice(QString seed, QStringList categories);
    static QCoro::Task<QStringList> listingPhrases(QString name, QString description);
    static QCoro::Task<QStringList> listingPhrasesOnDevice(QString name, QString description);

    // --- Idea parts and review themes ---
    static QCoro::Task<IdeaPartsResult> ideaParts(QString idea, QString description);
    static QCoro::Task<IdeaPartsResult> ideaPartsOnDevice(QString idea, QString description);
    static QCoro::Task<QList<ThemeProposal>> reviewThemes(QStringList requestTexts);
    static QCoro::Task<QList<ThemeProposal>> reviewThemesOnDevice(QString numberedLines);

    // --- Direct rivals and term relevance ---
    // 1-based positions in the whole list; none when no batch could be judged. Candidates of a batch
    // that got no answer while others did are included, so the caller keeps them.
    static QCoro::Task<std::optional<QSet<qint64>>> directRivals(QString name, QString description,
                                                                QStringList candidates);
    static QCoro::Task<std::optional<QSet<qint64>>> rivalBatch(QString name, QString description,
                                                              QStringList candidates);
    // The terms to keep; all of them when no engine answered.
    static QCoro::Task<QSet<QString>> keepRelevantTerms(QString name, QString description, QStringList terms);

    // --- Listing verdict ---
    static QCoro::Task<ListingVerdict> listingVerdict(QString name, QString place, qint64 score, QString band,
                                                      QList<VerdictComponent> components,
                                                      QList<VerdictFinding> findings);
    // Trimmed lines of 4 or more characters, the first 6.
    static QStringList cleanVerdictLines(const QStringList &lines);
};

} // namespace Velmora::Services
