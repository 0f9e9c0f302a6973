/*
 * Judges an idea from its measured niches by fixed thresholds. componentsSearched and
 * componentsPay each reduce the components to a yes or no, evidenceLevel combines them with the
 * crossover evidence, and verdict words the level. Nothing is cached, so each call follows the
 * current fields. crossoverAsks needs only the components and finds requests in one niche that use
 * words of another. The top demand and the tracked terms rely on keyword lists sorted highest
 * first.
 */
#include "Research/IdeaReport.h"

#include "Research/TextOrder.h"

#include <algorithm>

namespace Velmora::Research {

namespace {

constexpr int searchedDemand = 19;   // every niche's top demand must be above this
constexpr int clearlySearchedDemand = 49;
constexpr int earningApps = 2;       // a paying market has more earning apps than this
constexpr qint64 crowdedSupply = 49; // above this many apps the compound term is taken
constexpr int trackedPerComponent = 4;
constexpr int minimumVocabularyLength = 4;
constexpr int maxAsks = 8;

// Looks at the first keyword only, so an unsorted list would give a wrong answer. The 0 for a
// niche without keywords stays below both demand thresholds.
int topDemand(const IdeaComponent &component)
{
    return component.keywords.isEmpty() ? 0 : component.keywords.first().frequency;
}

QSet<QString> vocabulary(const IdeaComponent &component)
{
    QStringList words;
    for (const KeywordSuggestion &keyword : component.keywords)
        words.append(keyword.text.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    words.append(component.name.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts));
    QSet<QString> kept;
    // From the phrase "meal planner for runners", "meal", "planner" and "runners" are kept; "for"
    // has only 3 characters.
    for (const QString &word : std::as_const(words)) {
        if (characterCount(word) >= minimumVocabularyLength && !crossoverStopWords().contains(word))
            kept.insert(word);
    }
    return kept;
}

} // namespace

const QSet<QString> &crossoverStopWords()
{
    // Lists only words of four or more letters, since shorter ones already fall to the minimum
    // vocabulary length.
    static const QSet<QString> words{"with", "that", "this", "have", "from", "your", "more", "test", "apps", "would"};
    return words;
}

// Top demands of 50 and 20 pass. 50 and 19 fail because of the weaker niche, and 49 and 49 fail
// because neither is clearly searched.
bool IdeaReport::componentsSearched() const
{
    if (components.isEmpty())
        return false;
    const bool everyOne = std::all_of(components.cbegin(), components.cend(), [](const IdeaComponent &component) {
        return !component.keywords.isEmpty() && topDemand(component) > searchedDemand;
    });
    const bool oneClearly = std::any_of(components.cbegin(), components.cend(), [](const IdeaComponent &component) {
        return topDemand(component) > clearlySearchedDemand;
    });
    return everyOne && oneClearly;
}

bool IdeaReport::componentsPay() const
{
    return std::any_of(components.cbegin(), components.cend(), [](const IdeaComponent &component) {
        // A niche whose market was not read has no summary and counts as not paying; the test must
        // come before the access.
        return component.summary && component.summary->earningAppCount > earningApps;
    });
}

int IdeaReport::evidenceLevel() const
{
    const bool crossover = !crossoverPhrases.isEmpty() || !crossoverAsks.isEmpty();
    // Search demand is the gate: without it, neither paying users nor crossover evidence lifts the
    // level above 0.
    if (!componentsSearched())
        return 0;
    if (componentsPay() && crossover)
        return 2;
    return componentsPay() || crossover ? 1 : 0;
}

QString IdeaReport::verdict() const
{
    const bool crossover = !crossoverPhrases.isEmpty() || !crossoverAsks.isEmpty();
    switch (evidenceLevel()) {
    case 2: {
        const QString opening = QStringLiteral("Every component market is searched, users there pay, and there is "
                                               "live crossover evidence. ");
        // With 50 apps the text states the number; with 49 it still calls the intersection open.
        if (intersectionSupply > crowdedSupply)
            return opening + QString::number(intersectionSupply)
                   + QStringLiteral(" apps already sit on the compound term, so move with an angle.");
        return opening + QStringLiteral("Almost nobody competes for the intersection yet: rank on the component "
                                        "terms now and own the compound term once you name the category.");
    }
    case 1:
        // At level 1 exactly one of paying and crossover holds, as both together give level 2.
        // Crossover alone therefore tells which text fits.
        if (crossover)
            return QStringLiteral("The interest crossover is real, but the paying evidence in the components is "
                                  "thin. Expect free-first users; validate pricing early.");
        return QStringLiteral("People search the components and some pay, but nothing yet shows they want them "
                              "COMBINED. Build the cheapest possible test of the crossover before committing.");
    default:
        return QStringLiteral("The component markets themselves show little search demand, so the intersection has "
                              "nothing to draw from. Reframe the idea around ingredients people demonstrably search.");
    }
}

QStringList IdeaReport::trackableTerms() const
{
    QStringList terms;
    // The first place wins: a text that is both a crossover phrase and a niche keyword stays among
    // the crossover phrases.
    auto add = [&terms](const QString &text) {
        if (!terms.contains(text))
            terms.append(text);
    };
    for (const CrossoverPhrase &phrase : crossoverPhrases)
        add(phrase.text);
    for (const IdeaComponent &component : components) {
        for (const KeywordSuggestion &keyword : component.keywords.mid(0, trackedPerComponent))
            add(keyword.text);
    }
    return terms;
}

QList<CrossoverAsk> crossoverAsks(const QList<IdeaComponent> &components)
{
    // Built for all niches beforehand, in the same order as the components, because each niche is
    // compared with the ones after it as well as before it.
    QList<QSet<QString>> vocabularies;
    for (const IdeaComponent &component : components)
        vocabularies.append(vocabulary(component));

    QList<CrossoverAsk> asks;
    for (qsizetype index = 0; index < components.size(); ++index) {
        const IdeaComponent &component = components.at(index);
        if (!component.summary)
            continue;
        QSet<QString> targets;
        for (qsizetype other = 0; other < components.size(); ++other) {
            // Names identify niches, so two components of the same name never supply targets to
            // each other.
            if (components.at(other).name != component.name)
                targets.unite(vocabularies.at(other));
        }
        // Words the niches share prove no crossover. With "meal planner" and "workout planner",
        // only "workout" remains as a target for the first niche.
        targets.subtract(vocabularies.at(index));
        for (const Services::FeatureRequest &request : component.summary->requests) {
            // The first word of the request's text that another niche uses.
            const QStringList words = request.text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const auto matched = std::find_if(words.cbegin(), words.cend(),
                                              [&targets](const QString &word) { return targets.contains(word); });
            if (matched != words.cend())
                asks.append(CrossoverAsk{request, component.name, *matched});
        }
    }
    // The cut follows component order, so a first niche with 8 matching requests leaves no room
    // for later ones.
    return asks.mid(0, maxAsks);
}

} // namespace Velmora::Research
