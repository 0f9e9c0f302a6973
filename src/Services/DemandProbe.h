#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Velmora::Services {

// Asks the App Store autocomplete for the hints of a text in a storefront (by
// numeric storefront id); none when there is nothing to ask (a text under 2
// characters). A request that fails throws: a measurement must not read it as
// "no hints". The store passes the client's memoised hint request here.
using HintLookup = std::function<QCoro::Task<std::optional<QStringList>>(QString text, qint64 storefrontId)>;

// How many of the term's words `estimateDemand` probes.
inline constexpr int secondWordOnly = 1;
inline constexpr int secondThenThirdWord = 2;

// The texts `estimateDemand` probes, in order: among the term's words of at
// least 3 characters, the second, and with `probes` 2 also the third. Empty
// when the term has fewer than two such words. Throws std::invalid_argument
// when `probes` is neither 1 nor 2.
QStringList demandProbeWords(const QString &term, int probes);

// Demand read from one probe's hints: for the first hint equal to the trimmed,
// lower-cased term at index i of n, max(16, round((n − i)/n·34 + 16)); none
// when no hint equals it.
std::optional<int> demandFromProbeHints(const QString &term, const QStringList &hints);

// Demand (16…50) of a phrase from where it appears among the hints of its
// later words, probed one at a time through `lookup` until one holds it; none
// when none does or the term has fewer than two words of 3 or more
// characters. `probes` is `secondWordOnly` or `secondThenThirdWord`. A failed
// lookup ends it with that lookup's exception.
QCoro::Task<std::optional<int>> estimateDemand(QString term, qint64 storefrontId, int probes, HintLookup lookup);

} // namespace Velmora::Services
