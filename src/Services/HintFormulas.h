#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Services {

// Formulas over App Store autocomplete hints. They take the hint lists as
// plain values; fetching them is the client's business.

// The text typed to probe autocomplete for a term: the first word of a
// phrase of two or more words; otherwise the trimmed term, cut to its first
// ⌊3n/5⌋ characters when its length n is above 4.
QString hintProbePrefix(const QString &term);

// Where the term stands among the probe hints, as a fraction: none when there
// is no list; (n − i)/n for the first hint equal to the lower-cased term at
// index i of n; else 0.7·(n − i)/n for the first hint holding the term as
// whole words; else, and for an empty list, 0.08.
std::optional<double> positionFraction(const QString &term, const std::optional<QStringList> &hints);

// Demand read from the hints shown after `typedCharacters` characters: for the
// first hint equal to the term at index i of n,
// round(((n − i)/n·0.4 + 0.6)·(100 − 12·(typedCharacters − 2))) held to
// 16…100; none when no hint equals the term. Hints and term compare lower-cased.
std::optional<int> autocompleteDemand(const QString &term, const QStringList &hints, int typedCharacters);

// The fraction returned when the hints say nothing about the term.
inline constexpr double unplacedHintFraction = 0.08;

} // namespace Velmora::Services
