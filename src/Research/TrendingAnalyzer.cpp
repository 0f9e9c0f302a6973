/*
 * Turns seed phrases into trending keywords in two concurrent rounds. The first collects
 * autocomplete hints for each seed and scores every hint by how many seeds list it and how high;
 * the second measures demand for the strongest candidates only. The first round must be drained
 * before scoring, because a candidate's score depends on the answers of all seeds. Results are
 * re-sorted as each measurement arrives, so the partial lists and the final one follow the same
 * order.
 */
#include "Research/TrendingAnalyzer.h"

#include "Research/DemandLadder.h"
#include "Research/TextOrder.h"

#include "Services/DemandEstimate.h"
#include "Support/TaskGroup.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Velmora::Research {

namespace {

using SeedHints = std::pair<QString, QStringList>;

// Keeps the seed beside its hints because answers are not matched to seeds by position. A seed
// without an answer yields an empty list but still counts in the seed total, which lowers every
// candidate's share.
QCoro::Task<SeedHints> seedHints(QString seed, qint64 storefrontId, Services::HintLookup hints)
{
    auto request = hintsOrNone(hints, seed, storefrontId);
    const std::optional<QStringList> listed = co_await request;
    co_return SeedHints{seed, listed.value_or(QStringList{})};
}

// Duplicates and short seeds are removed before the cut, so they do not use up places among the
// maxSeeds taken.
QStringList usableSeeds(const QStringList &seeds)
{
    QStringList usable;
    for (const QString &seed : seeds) {
        const QString normalised = seed.trimmed().toLower();
        if (characterCount(normalised) >= TrendingAnalyzer::minimumSeedLength && !usable.contains(normalised))
            usable.append(normalised);
    }
    return usable.mid(0, TrendingAnalyzer::maxSeeds);
}

// Candidates by discovery strength, strongest first, equal strengths in text order.
QList<TrendingAnalyzer::Candidate> rankCandidates(QList<TrendingAnalyzer::Candidate> candidates)
{
    // Each text key is computed once here rather than at every comparison. The candidates come out
    // of a hash in no fixed order, so the text tie-break is what makes the cut to maxMeasured
    // repeatable.
    std::vector<std::pair<TrendingAnalyzer::Candidate, std::u32string>> keyed;
    keyed.reserve(static_cast<size_t>(candidates.size()));
    for (TrendingAnalyzer::Candidate &candidate : candidates)
        keyed.emplace_back(candidate, textOrderKey(candidate.text));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return a.first.discoveryStrength != b.first.discoveryStrength
                   ? a.first.discoveryStrength > b.first.discoveryStrength
                   : a.second < b.second;
    });
    QList<TrendingAnalyzer::Candidate> ranked;
    for (auto &entry : keyed)
        ranked.append(entry.first);
    return ranked;
}

} // namespace

// With the seed "run", "run club", "run-walk" and "trail run" match while "running" does not. Both
// texts are expected in the same case, as analyze passes them.
bool containsWholeWord(const QString &seed, const QString &candidate)
{
    if (candidate.startsWith(seed)) {
        if (candidate.size() == seed.size())
            return true;
        // The index is valid because the candidate starts with the seed and the equal-length case
        // has already returned.
        const QChar next = candidate.at(seed.size());
        return next == QLatin1Char(' ') || next == QLatin1Char('-') || next == QLatin1Char(':');
    }
    return candidate.contains(QLatin1Char(' ') + seed + QLatin1Char(' '))
           || candidate.endsWith(QLatin1Char(' ') + seed);
}

namespace TrendingAnalyzer {

// Blends the share of seeds that list the text with its mean place strength. With four seeds, two
// of which list it at 1.0 and 0.5, share is 0.5 and mean 0.75, so the blend is 0.325 + 0.2625 =
// 0.5875 and the relevance 59. The unrounded blend is kept for ranking, so candidates with equal
// relevance can still be told apart.
Candidate scoreCandidate(const QString &text, const QList<Source> &sources, int seedCount)
{
    QSet<QString> seeds;
    double total = 0;
    for (const Source &source : sources) {
        // The set counts a seed once even if its hints hold the same text twice after
        // lower-casing; both places still enter the mean.
        seeds.insert(source.first);
        total += source.second;
    }
    const double share = seedCount > 0 ? static_cast<double>(seeds.size()) / seedCount : 0.0;
    const double mean = sources.isEmpty() ? 0.0 : total / static_cast<double>(sources.size());
    const double blend = 0.65 * share + 0.35 * mean;
    return Candidate{text, static_cast<int>(std::round(100 * blend)), blend};
}

void sortTrending(QList<TrendingKeyword> &keywords)
{
    std::vector<std::pair<TrendingKeyword, std::u32string>> keyed;
    keyed.reserve(static_cast<size_t>(keywords.size()));
    for (const TrendingKeyword &keyword : keywords)
        keyed.emplace_back(keyword, textOrderKey(keyword.text));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        // Orders by demand weighted with relevance, then by relevance, then by text. Demand 60 at
        // relevance 50 and demand 40 at relevance 75 both score 30, so the second comes first.
        const double scoreA = a.first.demand * static_cast<double>(a.first.relevance) / 100;
        const double scoreB = b.first.demand * static_cast<double>(b.first.relevance) / 100;
        if (scoreA != scoreB)
            return scoreA > scoreB;
        if (a.first.relevance != b.first.relevance)
            return a.first.relevance > b.first.relevance;
        return a.second < b.second;
    });
    keywords.clear();
    for (const auto &entry : keyed)
        keywords.append(entry.first);
}

QCoro::Task<QList<TrendingKeyword>> analyze(QStringList seeds, qint64 storefrontId, QSet<QString> excluded,
                                            QHash<QString, Services::AppleAdsKeywordSignal> adsSignals,
                                            PartialResults onPartial, Services::HintLookup hints)
{
    const QStringList taken = usableSeeds(seeds);
    if (taken.isEmpty())
        co_return QList<TrendingKeyword>{};
    // A seed suggested by another seed's hints is not reported as a discovery.
    const QSet<QString> seedSet(taken.cbegin(), taken.cend());

    Support::TaskGroup<SeedHints> discovery;
    for (const QString &seed : taken)
        discovery.add(seedHints(seed, storefrontId, hints));
    QHash<QString, QList<Source>> sourcesByCandidate;
    while (true) {
        auto next = discovery.next();
        const std::optional<SeedHints> answer = co_await next;
        if (!answer)
            break;
        const auto &[seed, listed] = *answer;
        // Places are weighed against the full list, before filtering, so a skipped hint does not
        // lift those below it: four hints weigh 1.0, 0.75, 0.5 and 0.25.
        const qsizetype count = listed.size();
        for (qsizetype place = 0; place < count; ++place) {
            const QString candidate = listed.at(place).toLower().trimmed();
            const int length = characterCount(candidate);
            if (length < minimumCandidateLength || length > maximumCandidateLength)
                continue;
            // The excluded phrases must be lower-cased and trimmed to match, as the candidate is
            // by now.
            if (excluded.contains(candidate) || seedSet.contains(candidate) || !containsWholeWord(seed, candidate))
                continue;
            sourcesByCandidate[candidate].append(Source{seed, static_cast<double>(count - place) / count});
        }
    }

    QList<Candidate> scored;
    for (auto it = sourcesByCandidate.cbegin(); it != sourcesByCandidate.cend(); ++it) {
        const Candidate candidate = scoreCandidate(it.key(), it.value(), static_cast<int>(taken.size()));
        if (candidate.relevance >= minimumRelevance)
            scored.append(candidate);
    }
    // Only the strongest candidates go on, which bounds the demand lookups of the second round.
    const QList<Candidate> kept = rankCandidates(scored).mid(0, maxMeasured);

    Support::TaskGroup<TrendingKeyword> measuring;
    for (const Candidate &candidate : kept) {
        std::optional<Services::AppleAdsKeywordSignal> signal;
        // The candidate text is already lower-cased, so it serves directly as the key.
        if (const auto entry = adsSignals.constFind(candidate.text); entry != adsSignals.cend())
            signal = *entry;
        measuring.add(measureCandidate(candidate.text, candidate.relevance, storefrontId, signal, hints));
    }
    QList<TrendingKeyword> results;
    while (true) {
        auto next = measuring.next();
        const std::optional<TrendingKeyword> measured = co_await next;
        if (!measured)
            break;
        results.append(*measured);
        // Sorting after every arrival leaves the list in final order when the group ends, so no
        // sort follows the loop.
        sortTrending(results);
        if (onPartial)
            onPartial(results);
    }
    co_return results;
}

} // namespace TrendingAnalyzer

// Always yields a keyword: without a ladder reading a default estimate is blended with the Apple
// Ads signal, if there is one. The relevance passes through unchanged from discovery.
QCoro::Task<TrendingKeyword> measureCandidate(QString text, int relevance, qint64 storefrontId,
                                              std::optional<Services::AppleAdsKeywordSignal> adsSignal,
                                              Services::HintLookup hints)
{
    auto reading = ladderDemand(text, storefrontId, trendingLadder, hints);
    const std::optional<Services::DemandEstimate> read = co_await reading;
    const Services::DemandEstimate estimate =
        Services::blendAdsPopularity(read.value_or(Services::DemandEstimate{}), adsSignal);
    co_return TrendingKeyword{text, estimate.demand, relevance, estimate.confidence, estimate.source,
                              estimate.adsImpressions};
}

} // namespace Velmora::Research
