/*
 * Reads a term's search demand from autocomplete hints in up to three steps: typed prefixes, the
 * whole term, then a probing estimate. The first step to give a figure ends the reading. A failed
 * request counts as no hints and the next step still runs, while a cancellation ends everything.
 * phraseDemand blends the outcome with the phrase's Apple Ads signal.
 */
#include "Research/DemandLadder.h"

#include "Research/TextOrder.h"

#include "Services/HintFormulas.h"
#include "Services/TermText.h"
#include "Support/CancelToken.h"

namespace Velmora::Research {

QCoro::Task<std::optional<QStringList>> hintsOrNone(const Services::HintLookup &hints, QString text,
                                                    qint64 storefrontId)
{
    try {
        auto request = hints(text, storefrontId);
        co_return co_await request;
    } catch (const Support::CancelledError &) {
        // Taken as a mere failure, a cancellation would only lead the ladder on to its next
        // request.
        throw;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<Services::DemandEstimate>> ladderDemand(QString term, qint64 storefrontId,
                                                                  DemandLadderRules rules,
                                                                  Services::HintLookup hints)
{
    const QString normalised = term.trimmed().toLower();
    const int length = characterCount(normalised);
    if (length < 2)
        co_return std::nullopt;

    auto found = [](int demand) {
        Services::DemandEstimate estimate;
        estimate.demand = demand;
        estimate.source = Model::DemandSource::autocomplete;
        estimate.confidence = 1;
        return estimate;
    };
    for (const int typed : rules.typedLengths) {
        // Relies on the lengths rising: with lengths 2, 3 and 5, a term of 4 characters is asked
        // for at 2 and 3.
        if (typed > length)
            break;
        const QString prefix = Services::termPrefix(normalised, typed);
        auto request = hintsOrNone(hints, prefix, storefrontId);
        const std::optional<QStringList> listed = co_await request;
        if (const auto demand = Services::autocompleteDemand(normalised, listed.value_or(QStringList{}), typed))
            co_return found(*demand);
    }
    if (length >= rules.wholeTermFrom) {
        auto request = hintsOrNone(hints, normalised, storefrontId);
        const std::optional<QStringList> listed = co_await request;
        for (const QString &hint : listed.value_or(QStringList{})) {
            // Only a hint equal to the term counts, whatever its case; a longer one that starts
            // with it does not.
            if (hint.toLower() == normalised)
                co_return found(wholeTermDemand);
        }
    }
    std::optional<int> estimated;
    try {
        auto estimate = Services::estimateDemand(normalised, storefrontId, rules.estimateProbes, hints);
        estimated = co_await estimate;
    } catch (const Support::CancelledError &) {
        throw;
    } catch (const std::exception &) {
        estimated = std::nullopt;
    }
    // Tests for presence, not value, so an estimate of 0 is still returned as found.
    if (estimated)
        co_return found(*estimated);
    co_return std::nullopt;
}

QCoro::Task<int> phraseDemand(QString phrase, qint64 storefrontId,
                              QHash<QString, Services::AppleAdsKeywordSignal> adsSignals, Services::HintLookup hints)
{
    std::optional<Services::AppleAdsKeywordSignal> signal;
    // The keys of `adsSignals` must be lower-cased, or the signal is missed.
    if (const auto entry = adsSignals.constFind(phrase.toLower()); entry != adsSignals.cend())
        signal = *entry;
    auto reading = ladderDemand(phrase, storefrontId, ideaLadder, hints);
    const std::optional<Services::DemandEstimate> read = co_await reading;
    // Without a reading a default estimate takes its place, so the signal is still blended in.
    co_return Services::blendAdsPopularity(read.value_or(Services::DemandEstimate{}), signal).demand;
}

} // namespace Velmora::Research
