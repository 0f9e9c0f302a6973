/*
 * Finds search terms around a seed phrase or a set of categories and measures each one.
 * exploreTerms drives the stages in order: probe texts are sent for autocomplete hints, the hints
 * go through relatedPhrases, known terms and seed variants are dropped, and the survivors are
 * scored concurrently. Each scored term combines one app search with one demand reading in
 * scoreExploredTerm. Nothing is shared between runs: the inputs are passed by value, so each
 * coroutine keeps its own copies while suspended. Lists that must not depend on which request
 * finishes first are put back in order by index.
 */
#include "Research/TermExploration.h"

#include "Research/DemandLadder.h"
#include "Research/TextOrder.h"

#include "Services/CompetitionFormulas.h"
#include "Services/DemandEstimate.h"
#include "Services/TermText.h"
#include "Support/TaskGroup.h"

#include <algorithm>

namespace Velmora::Research {

namespace {

constexpr int minimumSeedLength = 2;
constexpr int shortenedSeedFrom = 5;
constexpr int probedWordLength = 4;
// Two lengths apply to categories: a two-character name is enough to start an exploration and
// reaches relatedPhrases, but only names of three characters or more are sent as probes.
constexpr int minimumCategoryLength = 2;
constexpr int probedCategoryLength = 3;
constexpr int minimumHintLength = 2;

// Lower-cased, with spaces and tabs (not line breaks) trimmed from both ends.
QString normalizedInput(const QString &text)
{
    const QString lowered = text.toLower();
    qsizetype start = 0;
    qsizetype end = lowered.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // For text made only of blanks, start runs up to end, the second loop does not run, and the
    // result is empty.
    while (start < end && blank(lowered.at(start)))
        ++start;
    while (end > start && blank(lowered.at(end - 1)))
        --end;
    return lowered.mid(start, end - start);
}

// Splitting on spaces and dropping empty parts collapses repeated spaces, so "Habit  Tracker " and
// "habit tracker" become the same hint. The final trim removes other whitespace, such as a tab,
// left at either end.
QString normalizedHint(const QString &hint)
{
    return hint.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' ')).trimmed();
}

void appendOnce(QStringList &list, const QString &text)
{
    if (!list.contains(text))
        list.append(text);
}

// Builds the texts to look up, the full seed first because gatherHints ranks hints by probe order.
// "habit tracker" gives "habit tracker", "habit tracke", "habit" and "tracker"; a word under four
// characters is skipped. For the one-word seed "budget" the word repeats the seed, so appendOnce
// leaves only "budget" and "budge".
QStringList probeTexts(const QString &seed, const QStringList &categories)
{
    QStringList probes;
    const int seedLength = characterCount(seed);
    if (seedLength >= minimumSeedLength) {
        appendOnce(probes, seed);
        if (seedLength >= shortenedSeedFrom)
            appendOnce(probes, Services::termPrefix(seed, seedLength - 1));
        for (const QString &word : seed.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (characterCount(word) >= probedWordLength)
                appendOnce(probes, word);
        }
    }
    for (const QString &category : categories) {
        if (characterCount(category) >= probedCategoryLength)
            appendOnce(probes, category);
    }
    return probes;
}

using ProbeHints = std::pair<qsizetype, QStringList>;

// Returns the probe's index with its hints, since answers can arrive in any order. A lookup
// without an answer becomes an empty list, so one failed probe does not stop the others.
QCoro::Task<ProbeHints> probeHints(Services::HintLookup hints, qsizetype index, QString text, qint64 storefrontId)
{
    auto request = hintsOrNone(hints, text, storefrontId);
    const std::optional<QStringList> listed = co_await request;
    co_return ProbeHints{index, listed.value_or(QStringList{})};
}

// The hints of every probe, read at once, listed probe by probe in probe order (each probe's hints in
// the service's order, first occurrence kept), so that without a model the seed's own best hints
// come first.
QCoro::Task<QStringList> gatherHints(Services::HintLookup hints, QStringList probes, qint64 storefrontId)
{
    Support::TaskGroup<ProbeHints> group;
    for (qsizetype index = 0; index < probes.size(); ++index)
        group.add(probeHints(hints, index, probes.at(index), storefrontId));
    // One slot per probe exists before any answer is read, so each answer can be stored by index
    // and a probe with no hints leaves an empty slot.
    QList<QStringList> byProbe(probes.size());
    while (true) {
        auto next = group.next();
        const std::optional<ProbeHints> answer = co_await next;
        if (!answer)
            break;
        byProbe[answer->first] = answer->second;
    }
    QStringList gathered;
    QSet<QString> seen;
    for (const QStringList &listed : std::as_const(byProbe)) {
        for (const QString &hint : listed) {
            const QString normalised = normalizedHint(hint);
            if (characterCount(normalised) >= minimumHintLength && !seen.contains(normalised)) {
                seen.insert(normalised);
                gathered.append(normalised);
            }
        }
    }
    co_return gathered;
}

void sortByDemand(QList<ExploredTerm> &terms)
{
    std::stable_sort(terms.begin(), terms.end(),
                     [](const ExploredTerm &a, const ExploredTerm &b) { return a.demand > b.demand; });
}

} // namespace

// Works on whole code points, so a letter outside the basic plane is tested once rather than as
// two surrogates. Every other character ends the current run: "To-Do: List!" becomes "to do list",
// and text with no word characters becomes empty.
QString normalizedPhrase(const QString &text)
{
    QStringList runs;
    QString current;
    for (const uint codePoint : text.toLower().toUcs4()) {
        if (Services::isWordCharacter(codePoint)) {
            current.append(QChar::fromUcs4(codePoint));
        } else if (!current.isEmpty()) {
            runs.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        runs.append(current);
    return runs.join(QLatin1Char(' '));
}

// Containment is tested on characters, not words: the seed "run" also matches "running shoes", and
// the seed "habit tracker" matches the shorter "habit".
bool isSeedVariant(const QString &term, const QString &normalizedSeed)
{
    const QString normalized = normalizedPhrase(term);
    // Every string contains the empty string, so without this check an exploration by category
    // alone, whose seed is empty, would reject all its candidates.
    if (normalized.isEmpty() || normalizedSeed.isEmpty())
        return false;
    return normalized == normalizedSeed || normalized.contains(normalizedSeed) || normalizedSeed.contains(normalized);
}

QCoro::Task<std::optional<ExploredTerm>> scoreExploredTerm(
    ExplorationSources sources, QString term, QString countryCode, qint64 storefrontId,
    QHash<QString, Services::AppleAdsKeywordSignal> adsSignals)
{
    auto search = sources.rankedApps(term, countryCode);
    const Services::RankedPage page = co_await search;
    std::optional<Services::AppleAdsKeywordSignal> signal;
    // The lookup uses the lower-cased term, so the signals must be keyed in lower case to be
    // found.
    if (const auto entry = adsSignals.constFind(term.toLower()); entry != adsSignals.cend())
        signal = *entry;

    Services::DemandEstimate estimate;
    const QString query = term.trimmed().toLower();
    // A query under two characters skips the ladder and keeps the default estimate. When the
    // ladder gives no reading, demand is derived from the number of apps the search reports
    // instead.
    if (characterCount(query) >= 2) {
        auto reading = ladderDemand(query, storefrontId, exploreLadder, sources.hints);
        const std::optional<Services::DemandEstimate> read = co_await reading;
        if (read) {
            estimate = *read;
        } else {
            estimate.demand = Services::competitionProxyDemand(page.total);
        }
    }
    const int demand = Services::blendAdsPopularity(estimate, signal).demand;
    // This test comes after the blend, so an Apple Ads signal can still influence whether a term
    // with a weak reading is kept.
    if (demand <= 0 || page.apps.isEmpty())
        co_return std::nullopt;
    co_return ExploredTerm{term, demand, Services::keywordDifficulty(term, page.apps, page.total)};
}

QCoro::Task<QList<ExploredTerm>> exploreTerms(ExplorationSources sources, QString seed, QStringList categories,
                                              std::function<void(const QList<ExploredTerm> &)> onPartial,
                                              std::function<void(const QString &)> progress)
{
    const QString normalizedSeed = normalizedInput(seed);
    QStringList categoryNames;
    for (const QString &category : categories) {
        const QString name = normalizedInput(category);
        if (characterCount(name) >= minimumCategoryLength)
            categoryNames.append(name);
    }
    // Returns before any request or progress text when there is nothing to explore. A
    // one-character seed passes if a usable category accompanies it; it is then not probed but is
    // still handed to relatedPhrases.
    if (characterCount(normalizedSeed) < minimumSeedLength && categoryNames.isEmpty())
        co_return QList<ExploredTerm>{};

    // Read once and used for every later step, so signals, hints, tracked phrases and scores all
    // concern the same storefront even if the selection changes during an await.
    const Model::Country storefront = sources.storefront();
    auto readSignals = sources.keywordSignals(storefront.code);
    const QHash<QString, Services::AppleAdsKeywordSignal> adsSignals = co_await readSignals;
    if (!normalizedSeed.isEmpty())
        progress(QStringLiteral("Gathering live searches around “%1”…").arg(normalizedSeed));
    else
        progress(QStringLiteral("Gathering popular searches in %1…").arg(categoryNames.join(QStringLiteral(", "))));

    auto gathering = gatherHints(sources.hints, probeTexts(normalizedSeed, categoryNames), storefront.storefrontId);
    const QStringList hints = co_await gathering;

    progress(QStringLiteral("Filtering to terms with the same intent…"));
    auto asking = sources.relatedPhrases(normalizedSeed, categoryNames, hints);
    QStringList candidates = co_await asking;
    // Without related phrases the hints themselves are the candidates, in probe order, which puts
    // the seed's own hints ahead when the list is cut.
    if (candidates.isEmpty())
        candidates = hints;

    // The set starts with the tracked phrases and the seed, then takes in each candidate seen, so
    // it also removes duplicates.
    QSet<QString> known = sources.trackedPhrases(storefront.code);
    known.insert(normalizedSeed);
    const QString seedPhrase = normalizedPhrase(normalizedSeed);
    QStringList kept;
    for (const QString &candidate : std::as_const(candidates)) {
        if (candidate == normalizedSeed || known.contains(candidate))
            continue;
        known.insert(candidate);
        if (!isSeedVariant(candidate, seedPhrase))
            kept.append(candidate);
    }
    // The cut comes before scoring to bound the number of searches. Terms dropped while scoring
    // are not replaced, so the result can be shorter than the limit.
    kept = kept.mid(0, maxExploredTerms);
    const qsizetype total = kept.size();
    progress(QStringLiteral("Scoring %1 terms…").arg(total));

    Support::TaskGroup<std::optional<ExploredTerm>> group;
    for (const QString &term : std::as_const(kept))
        group.add(scoreExploredTerm(sources, term, storefront.code, storefront.storefrontId, adsSignals));
    QList<ExploredTerm> results;
    int finished = 0;
    while (true) {
        auto next = group.next();
        // Two levels of optional: an empty outer one means the group has no more results, an empty
        // inner one means this term was measured and dropped.
        const std::optional<std::optional<ExploredTerm>> measured = co_await next;
        if (!measured)
            break;
        // Dropped terms are counted too, so the progress text reaches the total.
        ++finished;
        progress(QStringLiteral("Scored %1 of %2 terms…").arg(finished).arg(total));
        if (!*measured)
            continue;
        results.append(**measured);
        if (onPartial) {
            // A copy is sorted for the callback, so results stays in finishing order until the
            // last stable sort, which keeps that order among equal demands.
            QList<ExploredTerm> sorted = results;
            sortByDemand(sorted);
            onPartial(sorted);
        }
    }
    sortByDemand(results);
    co_return results;
}

} // namespace Velmora::Research
