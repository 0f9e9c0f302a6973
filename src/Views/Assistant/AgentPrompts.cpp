/*
 * Chooses the empty state's title and suggested questions from the context in stages: no app, an
 * app without keywords in its storefront, and an app with them. An earlier stage returns before
 * the later flags are read, so they have no effect there.
 */
#include "Views/Assistant/AgentPrompts.h"

namespace Velmora::Views {

// The test is whether a name is present, not whether it has text, so an empty string still counts
// as a selected app.
QString agentEmptyTitle(const AgentPromptContext &context)
{
    return context.appName ? QStringLiteral("Ask about ") + *context.appName
                           : QStringLiteral("Ask about any app or market");
}

QStringList agentPrompts(const AgentPromptContext &context)
{
    if (!context.appName)
        return {QStringLiteral("Which App Store categories have the most demand right now?"),
                QStringLiteral("Find apps for \u201Chabit tracker\u201D and tell me who is winning"),
                QStringLiteral("What should I look at first?")};
    // May be dereferenced only because the branch above has returned when no app is set.
    const QString &name = *context.appName;
    if (!context.keywordsInStorefront)
        return {QStringLiteral("Find keywords worth tracking for ") + name,
                QStringLiteral("Who else is doing what ") + name + QStringLiteral(" does?"),
                QStringLiteral("What do users of apps like this keep asking for?")};
    QStringList prompts{QStringLiteral("Which of my keywords should I target next, and why?"),
                        QStringLiteral("Find three terms I am missing and measure them"),
                        QStringLiteral("What are rivals' users complaining about that I could fix?")};
    // Adds a fourth question to the three above; the earlier stages stay at three even when ads
    // are ready.
    if (context.adsReady)
        prompts << QStringLiteral("Which ad keywords are wasting money?");
    return prompts;
}

} // namespace Velmora::Views
