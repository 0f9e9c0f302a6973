/*
 * Turns a concept into seed texts, asks the autocomplete for suggestions on each of them, and
 * ranks what comes back by how well it fits the concept. relatedSearches() drives it: it
 * normalises the text, gathers seeds from the concept itself and from onDevicePhrases(), and runs
 * one hintsForPhrase() per seed side by side. The words of the concept and of the phrases then
 * decide which suggestions are kept. Everything is compared in lower case, so text must be lowered
 * before it reaches the word helpers.
 */
#include "Services/ConceptExpander.h"

#include "Services/HintFormulas.h"
#include "Services/LLMGenerated.h"
#include "Services/LLMOnDevice.h"
#include "Services/LLMPrompts.h"
#include "Services/LLMText.h"
#include "Services/MetricRounding.h"
#include "Services/TermText.h"
#include "Services/WordEmbeddings.h"
#include "Support/TaskGroup.h"

#include <QChar>

#include <algorithm>
#include <map>

namespace Velmora::Services {

namespace {

constexpr int maxConceptWords = 3;
constexpr int maxPhrases = 6;
constexpr int maxPhraseWords = 4;
constexpr int embeddingWords = 2;
constexpr int neighboursAsked = 6;
constexpr double maxNeighbourDistance = 0.95;
constexpr int neighboursUsed = 3;
constexpr int maxResults = 12;

// Works on whole code points, so a letter stored as two UTF-16 units is judged once. An empty text
// passes; the caller checks the length first.
bool isAllLetters(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    return std::all_of(codePoints.cbegin(), codePoints.cend(), [](uint c) { return QChar::isLetter(char32_t(c)); });
}

QString dropLastCharacter(const QString &text)
{
    return LLMText::leadingCharacters(text, LLMText::characterCount(text) - 1);
}

} // namespace

const QSet<QString> &ConceptExpander::stopWords()
{
    static const QSet<QString> words{
        QStringLiteral("app"),   QStringLiteral("apps"),  QStringLiteral("the"),   QStringLiteral("and"),
        QStringLiteral("for"),   QStringLiteral("with"),  QStringLiteral("your"),  QStringLiteral("you"),
        QStringLiteral("best"),  QStringLiteral("free"),  QStringLiteral("to"),    QStringLiteral("a"),
        QStringLiteral("of"),    QStringLiteral("in"),    QStringLiteral("on"),    QStringLiteral("my"),
        QStringLiteral("is"),    QStringLiteral("it"),    QStringLiteral("an"),    QStringLiteral("or"),
        QStringLiteral("how"),   QStringLiteral("what"),  QStringLiteral("where"), QStringLiteral("when"),
        QStringLiteral("why"),   QStringLiteral("who"),   QStringLiteral("which"), QStringLiteral("that"),
        QStringLiteral("this"),  QStringLiteral("are"),   QStringLiteral("can"),   QStringLiteral("get")};
    return words;
}

// Collects code points until a separator closes the token, so runs of separators give no empty
// tokens. "meal, planner" gives "meal" and "planner".
QStringList ConceptExpander::tokens(const QString &text)
{
    QStringList result;
    QList<uint> current;
    auto flush = [&]() {
        if (!current.isEmpty())
            result.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(current.constData()), current.size()));
        current.clear();
    };
    for (uint codePoint : text.toUcs4()) {
        if (isWordCharacter(char32_t(codePoint)))
            current.append(codePoint);
        else
            flush();
    }
    // The last token has no separator after it and would be lost without this flush.
    flush();
    return result;
}

// The stop words are lower case and compared exactly, so the token must be lowered already: "The"
// would pass as a content word.
bool ConceptExpander::isContentWord(const QString &token)
{
    return LLMText::characterCount(token) >= 3 && !stopWords().contains(token);
}

QCoro::Task<std::pair<QString, QStringList>> ConceptExpander::hintsForPhrase(HintsSource source, QString phrase,
                                                                             qint64 storefrontId,
                                                                             Support::FetchContext context)
{
    if (!source)
        co_return std::pair{phrase, QStringList{}};
    std::optional<QStringList> hints;
    try {
        auto asking = source(phrase, storefrontId, context);
        hints = co_await asking;
    } catch (...) {
        // A failed look-up contributes no suggestion.
    }
    // The phrase travels with its hints because the look-ups may finish in any order and the
    // caller needs the length of the seed each list belongs to.
    co_return std::pair{phrase, hints.value_or(QStringList{})};
}

QCoro::Task<QStringList> ConceptExpander::modelPhrases(QString conceptText)
{
    const auto generated = co_await generateOnDevice<SearchPhrases>(LLMPrompts::conceptInstructions(),
                                                                    LLMPrompts::conceptPrompt(conceptText));
    co_return generated ? generated->phrases : QStringList();
}

// Takes up to three neighbours for each of the first two words, so at most six variants. Without
// an embedding there are none.
QStringList ConceptExpander::embeddingVariants(const QString &conceptText, const QStringList &words)
{
    const auto embedding = WordEmbeddings::english();
    if (!embedding)
        return {};
    QStringList variants;
    for (const QString &word : words.mid(0, embeddingWords)) {
        // Neighbours that share the first four characters are passed over as forms of the same
        // word: for "planner", "planning" also starts with "plan" and would add nothing new.
        const QString wordStart = LLMText::leadingCharacters(word, 4);
        int used = 0;
        for (const WordNeighbour &neighbour : embedding->neighbours(word, neighboursAsked)) {
            if (used == neighboursUsed)
                break;
            if (neighbour.distance > maxNeighbourDistance)
                continue;
            const QString candidate = neighbour.word.toLower();
            if (LLMText::characterCount(candidate) < 3 || !isAllLetters(candidate)
                || LLMText::leadingCharacters(candidate, 4) == wordStart)
                continue;
            // Works on a copy, so each variant differs from the concept by one word: "meal
            // planner" with "food" for "meal" gives "food planner". The match is case-sensitive,
            // hence `words` must be spelt as in `conceptText`.
            variants.append(QString(conceptText).replace(word, candidate, Qt::CaseSensitive));
            ++used;
        }
    }
    return variants;
}

QCoro::Task<QStringList> ConceptExpander::onDevicePhrases(QString conceptText, QStringList words)
{
    QStringList raw = co_await modelPhrases(conceptText);
    // Embedding variants stand in only when the model gave nothing at all.
    if (raw.isEmpty())
        raw = embeddingVariants(conceptText, words);
    QStringList phrases;
    for (const QString &phrase : raw) {
        // Cleaning comes before the checks so that phrases differing only in case or outer blanks
        // count as duplicates. `conceptText` must be normalised too, or the concept itself would
        // slip through as a phrase.
        const QString cleaned = LLMText::trimmed(phrase.toLower());
        if (LLMText::characterCount(cleaned) < 3 || cleaned == conceptText
            || LLMText::spaceSeparatedWordCount(cleaned) > maxPhraseWords || phrases.contains(cleaned))
            continue;
        phrases.append(cleaned);
        // The limit counts accepted phrases, so rejected ones do not use up places.
        if (phrases.size() == maxPhrases)
            break;
    }
    co_return phrases;
}

QCoro::Task<ConceptDemand> ConceptExpander::relatedSearches(HintsSource hintsSource, QString conceptText, qint64 storefrontId,
                                                            QHash<QString, AppleAdsKeywordSignal> adsSignals,
                                                            Support::FetchContext context)
{
    const QString normalized = LLMText::trimmedBlanksAndTabs(conceptText.toLower());

    QStringList conceptWords;
    for (const QString &token : tokens(normalized))
        if (isContentWord(token))
            conceptWords.append(token);
    if (conceptWords.size() > maxConceptWords)
        conceptWords = conceptWords.mid(0, maxConceptWords);
    // Counted after the cut, so it is 0 to 3; the seeds and the match threshold below depend on
    // it.
    const qint64 wordCount = conceptWords.size();

    QStringList seeds;
    auto addSeed = [&seeds](const QString &seed) {
        if (!seeds.contains(seed))
            seeds.append(seed);
    };
    const int conceptLength = LLMText::characterCount(normalized);
    if (conceptLength >= 3)
        addSeed(normalized);
    // Asks as if the last letter were not typed yet, which leaves the autocomplete more room. From
    // five characters on, the shortened seed still has at least four.
    if (conceptLength >= 5)
        addSeed(dropLastCharacter(normalized));
    if (wordCount >= 2) {
        // The stable sort keeps words of equal length in concept order. "meal planner for kids"
        // has the content words meal, planner and kids, so the seed is "planner meal".
        QStringList byLength = conceptWords;
        std::stable_sort(byLength.begin(), byLength.end(), [](const QString &a, const QString &b) {
            return LLMText::characterCount(a) > LLMText::characterCount(b);
        });
        addSeed(byLength.at(0) + u' ' + byLength.at(1));
    }
    const QStringList phrases = co_await onDevicePhrases(normalized, conceptWords);
    for (const QString &phrase : phrases)
        addSeed(phrase);

    // Every seed's suggestions at once; each suggestion keeps its best demand over all lists.
    std::map<QString, qint64> hintDemand;
    Support::TaskGroup<std::pair<QString, QStringList>> group;
    for (const QString &seed : seeds)
        group.add(hintsForPhrase(hintsSource, seed, storefrontId, context));
    while (auto finished = co_await group.next()) {
        const auto &[seed, hints] = *finished;
        const int typed = LLMText::characterCount(seed);
        for (const QString &hint : hints) {
            const QString suggestion = LLMText::trimmedBlanksAndTabs(hint.toLower());
            if (LLMText::characterCount(suggestion) < 2)
                continue;
            // Scored within the list it came from and with the length of that list's seed, so one
            // suggestion can score differently under two seeds. Taking the maximum makes the
            // result independent of the order in which look-ups finish.
            const qint64 demand = autocompleteDemand(suggestion, hints, typed).value_or(0);
            qint64 &entry = hintDemand[suggestion];
            entry = std::max(entry, demand);
        }
    }

    const QSet<QString> conceptSet(conceptWords.cbegin(), conceptWords.cend());
    // Words that only the phrases brought in. Leaving out the concept's own words keeps the two
    // sets apart, so no token is counted twice below.
    QSet<QString> expansionWords;
    for (const QString &phrase : phrases)
        for (const QString &token : tokens(phrase))
            if (!conceptSet.contains(token) && isContentWord(token))
                expansionWords.insert(token);
    // The containment rule below is kept to concepts with a space; a single word such as "car"
    // would otherwise also be found inside "care".
    const bool multiWord = normalized.contains(u' ');

    QList<RelatedSearch> kept;
    for (const auto &[term, demandFromHints] : hintDemand) {
        if (term == normalized)
            continue;
        qint64 demand = demandFromHints;
        // Ads figures count only from one impression on. Hints of 60 and an exposure of 90 give 42
        // + 27 = 69.
        if (const auto signal = adsSignals.constFind(term); signal != adsSignals.constEnd() && signal->impressions >= 1)
            demand = std::clamp<qint64>(
                roundHalfAwayFromZero(0.7 * double(demandFromHints) + 0.3 * double(signal->exposureScore)), 0, 100);
        const QStringList termTokens = tokens(term);
        // A set, so a word repeated in the suggestion counts once.
        const QSet<QString> tokenSet(termTokens.cbegin(), termTokens.cend());
        qint64 inConcept = 0;
        qint64 inExpansion = 0;
        for (const QString &token : tokenSet) {
            inConcept += conceptSet.contains(token) ? 1 : 0;
            inExpansion += expansionWords.contains(token) ? 1 : 0;
        }
        const qint64 matches = inConcept + inExpansion;
        // A suggestion holding the whole concept ranks above a bare match of its words. For "meal
        // planner", "meal planners" matches just the token "meal", yet scores max(1, 2) + 1 = 3.
        if (multiWord && term.contains(normalized)) {
            kept.append({term, demand, std::max(matches, wordCount) + 1, false});
            continue;
        }
        // One matching word is enough for a concept of at most one content word; longer concepts
        // need two, from either set, so that a single shared word does not let in unrelated
        // searches.
        if (matches < (wordCount <= 1 ? 1 : 2))
            continue;
        kept.append({term, demand, matches, inExpansion > 0});
    }
    // Terms arrive in text order, so equal scores keep a stable, repeatable order.
    std::stable_sort(kept.begin(), kept.end(), [](const RelatedSearch &a, const RelatedSearch &b) {
        if (a.conceptMatches != b.conceptMatches)
            return a.conceptMatches > b.conceptMatches;
        return a.demand > b.demand;
    });
    if (kept.size() > maxResults)
        kept = kept.mid(0, maxResults);
    co_return ConceptDemand{kept};
}

} // namespace Velmora::Services
