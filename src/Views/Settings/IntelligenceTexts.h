#pragma once

#include "Services/LLMTypes.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace Velmora::Views {

// What the Intelligence tab shows and writes for each hosted provider, and its fixed texts. This
// computer has no on-device model, so the texts say plainly that only a hosted provider can run
// the features that need a model.
class IntelligenceTexts final
{
    Q_DECLARE_TR_FUNCTIONS(IntelligenceTexts)

public:
    IntelligenceTexts() = delete;

    // "Claude" / "OpenAI" in the provider picker.
    static QString pickerLabel(Services::LLMProvider provider);
    // "Anthropic" / "OpenAI" in headers and texts.
    static QString name(Services::LLMProvider provider);
    // The start of the provider's keys: "sk-ant-" / "sk-".
    static QString keyPrefix(Services::LLMProvider provider);
    static QString keyPlaceholder(Services::LLMProvider provider);
    // The provider's page for creating API keys.
    static QString keyPageAddress(Services::LLMProvider provider);
    static QString guideTitle(Services::LLMProvider provider);
    // The four steps of the provider's guide, in order, as inline Markdown.
    static QStringList guideSteps(Services::LLMProvider provider);

    static QString hostedTitle();
    static QString hostedSubtitle();
    static QString providerFooter();
    static QString keyNote(Services::LLMProvider provider);
    static QString keyHelp(Services::LLMProvider provider);
    static QString keyFooter();
    static QString modelHelp(Services::LLMProvider provider);
    static QString modelFooter();
    static QString assistantTitle();
    static QString assistantSubtitle();
    static QString confirmTitle();
    static QString confirmHelp();
    // The assistant section's footer, by whether the current provider has a usable key.
    static QString assistantFooter(bool usableKey);
    static QString engineFooter();

    static QString saveFailed();
    static QString saveSucceeded();
    static QString removed();
};

} // namespace Velmora::Views
