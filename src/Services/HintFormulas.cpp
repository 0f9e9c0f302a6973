/*
 * Scores a term by its place in a list of autocomplete hints, and picks the text to probe with.
 * Both scores rest on the same linear place fraction, 1 for the first hint and falling to 1/n for
 * the last.
 */
#include "Services/HintFormulas.h"

#include "Services/MetricRounding.h"
#include "Services/TermText.h"

#include <algorithm>

namespace Velmora::Services {

namespace {

// True when `needle` occurs in `haystack` with white space or an end of the
// text on both sides.
bool containsAsWholeWords(const QString &haystack, const QString &needle)
{
    // An empty needle is found at every position, so it would otherwise match nearly any hint.
    if (needle.isEmpty())
        return false;
    // A hit inside a longer word does not end the search: in "smart art", "art" is rejected at
    // index 2 and accepted at index 6.
    for (qsizetype from = haystack.indexOf(needle); from >= 0; from = haystack.indexOf(needle, from + 1)) {
        const qsizetype end = from + needle.size();
        const bool startBounded = from == 0 || haystack.at(from - 1).isSpace();
        const bool endBounded = end == haystack.size() || haystack.at(end).isSpace();
        if (startBounded && endBounded)
            return true;
    }
    return false;
}

// Needs a count above zero, which holds because it is called only from inside loops over the
// hints.
double placeFraction(qsizetype index, qsizetype count)
{
    return static_cast<double>(count - index) / static_cast<double>(count);
}

} // namespace

QString hintProbePrefix(const QString &term)
{
    const QStringList words = termWords(term);
    if (words.size() >= 2)
        return words.first();
    const QString trimmed = term.trimmed();
    const int length = termCharacterCount(trimmed);
    // Integer division rounds down: 5 characters give 3, and 7 give 4.
    if (length > 4)
        return termPrefix(trimmed, length * 3 / 5);
    return trimmed;
}

std::optional<double> positionFraction(const QString &term, const std::optional<QStringList> &hints)
{
    if (!hints)
        return std::nullopt;
    const qsizetype count = hints->size();
    const QString wanted = term.toLower();
    // Equality is tried over the whole list first, so it wins even from a lower place: for "photo
    // editor" in ["photo editor pro", "photo editor"] the result is 0.5, not 0.7.
    for (qsizetype i = 0; i < count; ++i) {
        if (hints->at(i).toLower() == wanted)
            return placeFraction(i, count);
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (containsAsWholeWords(hints->at(i).toLower(), wanted))
            return 0.7 * placeFraction(i, count);
    }
    return unplacedHintFraction;
}

std::optional<int> autocompleteDemand(const QString &term, const QStringList &hints, int typedCharacters)
{
    const QString wanted = term.toLower();
    const qsizetype count = hints.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (hints.at(i).toLower() != wanted)
            continue;
        // For index 1 of 4 after 4 characters, the weight is 0.75 · 0.4 + 0.6 = 0.9 and the scale
        // 76, giving 68.4 and so 68.
        const double weight = placeFraction(i, count) * 0.4 + 0.6;
        const double scale = 100.0 - 12.0 * (static_cast<double>(typedCharacters) - 2.0);
        // One typed character makes the scale 112, so the upper bound is needed as well as the
        // lower.
        return std::clamp(roundHalfAwayFromZero(weight * scale), 16, 100);
    }
    return std::nullopt;
}

} // namespace Velmora::Services
