/*
 * Estimates a phrase's demand by asking for the hints of its later words and seeing how high the
 * whole phrase stands among them. demandProbeWords() picks the texts, and demandFromProbeHints()
 * reads each answer until one yields a demand.
 */
#include "Services/DemandProbe.h"

#include "Services/MetricRounding.h"
#include "Services/TermText.h"

#include <algorithm>
#include <stdexcept>

namespace Velmora::Services {

QStringList demandProbeWords(const QString &term, int probes)
{
    if (probes != secondWordOnly && probes != secondThenThirdWord)
        throw std::invalid_argument("estimateDemand probes the second word (1) or the second and third words (2)");
    QStringList longWords;
    for (const QString &word : termWords(term.toLower())) {
        if (termCharacterCount(word) >= 3)
            longWords.append(word);
    }
    if (longWords.size() < 2)
        return {};
    QStringList texts{longWords.at(1)};
    if (probes == secondThenThirdWord && longWords.size() >= 3)
        texts.append(longWords.at(2));
    return texts;
}

std::optional<int> demandFromProbeHints(const QString &term, const QStringList &hints)
{
    const QString wanted = term.trimmed().toLower();
    const qsizetype count = hints.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (hints.at(i).toLower() != wanted)
            continue;
        // With 10 hints, index 0 gives 50, index 5 gives 33 and index 9 gives 19. An empty list
        // never gets here, so there is no division by zero.
        const double place = static_cast<double>(count - i) / static_cast<double>(count);
        return std::max(16, roundHalfAwayFromZero(place * 34.0 + 16.0));
    }
    return std::nullopt;
}

QCoro::Task<std::optional<int>> estimateDemand(QString term, qint64 storefrontId, int probes, HintLookup lookup)
{
    if (!lookup)
        throw std::invalid_argument("estimateDemand needs a hint lookup");
    const QStringList texts = demandProbeWords(term, probes);
    for (const QString &text : texts) {
        const std::optional<QStringList> hints = co_await lookup(text, storefrontId);
        // No hint list, like a list without the term, moves on to the next word; an exception from
        // the lookup leaves the coroutine.
        if (!hints)
            continue;
        if (const std::optional<int> demand = demandFromProbeHints(term, *hints))
            co_return demand;
    }
    co_return std::nullopt;
}

} // namespace Velmora::Services
