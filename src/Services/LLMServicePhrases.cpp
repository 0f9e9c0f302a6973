/*
 * Turns seeds, listing texts, ideas and review requests into phrase lists, idea components and
 * theme proposals. Each operation asks hostedJSON() first and goes to its OnDevice twin when the
 * reply is missing, does not decode or holds too little. The phrase twins return raw phrases, so
 * relatedPhrases() and listingPhrases() clean the output of both engines with the same word limit;
 * the idea and theme twins finish their results themselves. When neither engine answers, the
 * results are empty.
 */
#include "Services/LLMService.h"

#include "Services/LLMEnvelopes.h"
#include "Services/LLMOnDevice.h"
#include "Services/LLMText.h"

#include <QSet>

namespace Velmora::Services {

QStringList LLMService::cleanPhrases(const QStringList &phrases, int maxWords)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &phrase : phrases) {
        const QString cleaned = LLMText::trimmed(phrase.toLower());
        // Lower-casing and trimming come before these checks, so " Budget App " and "budget app"
        // count as one phrase. A phrase over maxWords is dropped whole, not shortened.
        if (LLMText::characterCount(cleaned) < 3 || LLMText::spaceSeparatedWordCount(cleaned) > maxWords
            || seen.contains(cleaned))
            continue;
        seen.insert(cleaned);
        kept.append(cleaned);
    }
    return kept;
}

QCoro::Task<QStringList> LLMService::relatedPhrases(QString seed, QStringList categories, QStringList suggestions)
{
    const QString system = LLMPrompts::isCategoryMode(seed) ? LLMPrompts::relatedCategorySystem()
                                                            : LLMPrompts::relatedSeedSystem();
    // The suggestions reach only the hosted prompt; the on-device one gets the seed and the
    // categories.
    const auto reply = co_await hostedJSON(system, LLMPrompts::relatedUserText(seed, categories, suggestions));
    if (reply) {
        // Emptiness is tested on the raw list: a reply whose phrases are all dropped by the
        // cleaning still ends here, with an empty list and no on-device attempt.
        if (const auto envelope = LLMEnvelopes::decodePhrases(*reply); envelope && !envelope->phrases.isEmpty())
            co_return cleanPhrases(envelope->phrases, 4);
    }
    co_return cleanPhrases(co_await relatedPhrasesOnDevice(seed, categories), 4);
}

QCoro::Task<QStringList> LLMService::relatedPhrasesOnDevice(QString seed, QStringList categories)
{
    const QString instructions = LLMPrompts::isCategoryMode(seed) ? LLMPrompts::relatedCategoryInstructions()
                                                                  : LLMPrompts::relatedSeedInstructions();
    const auto generated =
        co_await generateOnDevice<RelatedPhrases>(instructions, LLMPrompts::relatedOnDevicePrompt(seed, categories));
    co_return generated ? generated->phrases : QStringList();
}

QCoro::Task<QStringList> LLMService::listingPhrases(QString name, QString description)
{
    // Cut once here, so both engines see the same text; the on-device method sets no limit of its
    // own.
    const QString cut = LLMText::leadingCharacters(description, 2500);
    const auto reply = co_await hostedJSON(LLMPrompts::listingSystem(), LLMPrompts::listingUserText(name, cut));
    if (reply) {
        if (const auto envelope = LLMEnvelopes::decodePhrases(*reply); envelope && !envelope->phrases.isEmpty())
            co_return cleanPhrases(envelope->phrases, 3);
    }
    co_return cleanPhrases(co_await listingPhrasesOnDevice(name, cut), 3);
}

QCoro::Task<QStringList> LLMService::listingPhrasesOnDevice(QString name, QString description)
{
    const auto generated = co_await generateOnDevice<MappedPhrases>(LLMPrompts::listingInstructions(),
                                                                    LLMPrompts::listingUserText(name, description));
    co_return generated ? generated->phrases : QStringList();
}

QCoro::Task<IdeaPartsResult> LLMService::ideaParts(QString idea, QString description)
{
    const QString cut = LLMText::leadingCharacters(description, 2000);
    const auto reply = co_await hostedJSON(LLMPrompts::ideaSystem(), LLMPrompts::ideaUserText(idea, cut));
    if (reply) {
        if (const auto envelope = LLMEnvelopes::decodeIdea(*reply); envelope && !envelope->components.isEmpty()) {
            IdeaPartsResult result;
            for (const IdeaComponentProposal &component : envelope->components)
                result.components.append({component.name, cleanPhrases(component.phrases, 3)});
            result.compoundPhrases = cleanPhrases(envelope->compoundPhrases, 5);
            co_return result;
        }
    }
    co_return co_await ideaPartsOnDevice(idea, cut);
}

QCoro::Task<IdeaPartsResult> LLMService::ideaPartsOnDevice(QString idea, QString description)
{
    const auto generated = co_await generateOnDevice<IdeaParts>(LLMPrompts::ideaInstructions(),
                                                                LLMPrompts::ideaUserText(idea, description));
    if (!generated)
        co_return IdeaPartsResult{};
    IdeaPartsResult result;
    // One generation after another, each in its own session.
    for (const QString &name : generated->componentNames.mid(0, 4)) {
        // Skipped after the cut to 4, so an empty name uses up a place: "", A, B, C, D gives A, B,
        // C.
        if (name.isEmpty())
            continue;
        const QStringList phrases =
            co_await listingPhrasesOnDevice(name, LLMPrompts::ideaComponentDescription(name));
        // Cut to 8 before the cleaning, so fewer can remain; a component whose phrases all fall
        // away is still added with its name.
        result.components.append({name, cleanPhrases(phrases.mid(0, 8), 3)});
    }
    result.compoundPhrases = cleanPhrases(generated->compoundPhrases, 5);
    co_return result;
}

QCoro::Task<QList<LLMService::ThemeProposal>> LLMService::reviewThemes(QStringList requestTexts)
{
    // The numbers in the reply refer to this shortened list, so they are checked against shown and
    // not requestTexts. Fewer than 3 requests end without asking an engine.
    const QStringList shown = requestTexts.mid(0, 120);
    if (shown.size() < 3)
        co_return QList<ThemeProposal>{};
    const QString numbered = LLMText::numberedLines(shown);
    const auto reply = co_await hostedJSON(LLMPrompts::themesSystem(), LLMPrompts::themesUserText(numbered));
    if (reply) {
        if (const auto envelope = LLMEnvelopes::decodeProposals(*reply)) {
            QList<ThemeProposal> proposals;
            for (const LLMEnvelopes::ProposalsEntry &entry : envelope->themes) {
                QList<qint64> numbers;
                for (qint64 number : entry.requests.value_or(QList<qint64>{}))
                    if (number >= 1 && number <= shown.size())
                        numbers.append(number);
                // With 40 requests shown, an entry naming 0, 7, 12 and 41 keeps 7 and 12 and
                // counts 2; one naming 7 and 90 keeps a single number and is dropped.
                if (LLMText::trimmedBlanksAndTabs(entry.title).isEmpty() || numbers.size() < 2)
                    continue;
                proposals.append({entry.title, numbers, qint64(numbers.size()), entry.buildable.value_or(true)});
            }
            if (!proposals.isEmpty())
                co_return proposals;
        }
    }
    co_return co_await reviewThemesOnDevice(numbered);
}

QCoro::Task<QList<LLMService::ThemeProposal>> LLMService::reviewThemesOnDevice(QString numberedLines)
{
    const auto generated = co_await generateOnDevice<GeneratedThemes>(
        LLMPrompts::themesInstructions(), LLMPrompts::themesOnDevicePrompt(numberedLines));
    if (!generated)
        co_return QList<ThemeProposal>{};
    // Titles without a count or flag of their own get 2 and true.
    QList<qint64> counts = generated->counts;
    QList<bool> buildable = generated->buildable;
    // Adding one default per title makes each title's index valid however short the lists were:
    // three titles with the single count 5 give 5, 2, 2, 2, and the surplus entry is not read.
    for (qsizetype i = 0; i < generated->titles.size(); ++i) {
        counts.append(2);
        buildable.append(true);
    }
    QList<ThemeProposal> proposals;
    for (qsizetype i = 0; i < generated->titles.size(); ++i) {
        const QString &title = generated->titles.at(i);
        if (LLMText::trimmedBlanksAndTabs(title).isEmpty() || counts.at(i) <= 1)
            continue;
        // The on-device path takes no request numbers, so that list stays empty and the count
        // stands by itself.
        proposals.append({title, {}, counts.at(i), buildable.at(i)});
    }
    co_return proposals;
}

} // namespace Velmora::Services
