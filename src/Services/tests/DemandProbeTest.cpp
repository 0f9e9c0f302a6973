/*
 * Checks how demand is estimated by asking for hints on later words of a term. `demandProbeWords`
 * picks the words, `demandFromProbeHints` turns the place of the whole term in a hint list into a
 * number, and `estimateDemand` joins them, one lookup after another until a list holds the term.
 * The fake lookup logs its requests, so the tests can also show which ones were not made.
 */
#include "Services/DemandProbe.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace Velmora::Services;

namespace {

// Answers hint requests from a table and records every text asked.
struct FakeHints {
    std::map<QString, std::optional<QStringList>> answers;
    QStringList asked;
    QList<qint64> storefronts;

    // The closure points at this object, which must therefore outlive the lookup and stay where it
    // is. An unknown text gives an empty list; nullopt is kept for answers entered as failed
    // requests.
    HintLookup lookup()
    {
        return [this](QString text, qint64 storefrontId) -> QCoro::Task<std::optional<QStringList>> {
            asked.append(text);
            storefronts.append(storefrontId);
            const auto found = answers.find(text);
            co_return found == answers.end() ? std::optional<QStringList>(QStringList{}) : found->second;
        };
    }
};

// Puts `entry` at the zero-based `index` of a list of `count` hints and fills the rest with texts
// that match no tested term.
QStringList hintsWith(const QString &entry, int index, int count)
{
    QStringList hints;
    for (int i = 0; i < count; ++i)
        hints.append(i == index ? entry : QStringLiteral("other %1").arg(i));
    return hints;
}

} // namespace

TEST(DemandProbe, ProbesTheSecondAndThirdWordsOfThreeOrMoreCharacters)
{
    struct Case { QString term; int probes; QStringList expected; };
    // Short words are dropped before counting: "a white x noise of machine" leaves white, noise,
    // machine, so the probes are "noise" and "machine". "to do list" leaves just "list" and has no
    // second word.
    const Case cases[] = {
        {"sleep", secondWordOnly, {}},
        {"to do list", secondThenThirdWord, {}},          // one word long enough
        {"sleep app", secondWordOnly, {"app"}},           // 3 characters count
        {"Sleep Tracker", secondWordOnly, {"tracker"}},
        {"white noise", secondThenThirdWord, {"noise"}},  // no third word
        {"white noise for baby sleep", secondWordOnly, {"noise"}},
        {"white noise for baby sleep", secondThenThirdWord, {"noise", "for"}},
        {"a white x noise of machine", secondThenThirdWord, {"noise", "machine"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(demandProbeWords(c.term, c.probes), c.expected) << c.term.toStdString() << " / " << c.probes;
    EXPECT_THROW(demandProbeWords("white noise", 0), std::invalid_argument);
    EXPECT_THROW(demandProbeWords("white noise", 3), std::invalid_argument);
}

TEST(DemandProbe, DemandFromHintsRangesFrom16To50)
{
    struct Case { QString term; QStringList hints; std::optional<int> expected; };
    // The values follow 50 - 34 · index / count: place 5 of 10 gives 50 - 17 = 33, and place 1 of
    // 4 gives 41.5, rounded to 42. The hint must equal the whole term; "white noise app" does not
    // count.
    const Case cases[] = {
        {"white noise", hintsWith("white noise", 0, 10), 50},
        {"white noise", hintsWith("white noise", 5, 10), 33},
        {"white noise", hintsWith("white noise", 9, 10), 19},   // 19.4
        {"white noise", hintsWith("white noise", 1, 4), 42},    // exactly 41.5
        {"  White Noise ", hintsWith("WHITE NOISE", 0, 1), 50}, // trimmed, compared lower-cased
        {"white noise", hintsWith("white noise app", 0, 3), std::nullopt},
        {"white noise", {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(demandFromProbeHints(c.term, c.hints), c.expected) << c.hints.join('|').toStdString();
}

TEST(DemandProbe, EstimateAsksOneWordAtATimeAndStopsAtTheFirstHit)
{
    const QString term = QStringLiteral("white noise machine");

    FakeHints secondHolds;
    secondHolds.answers["noise"] = hintsWith(term, 0, 2);
    // This list would give 33, but it is never asked for because "noise" already held the term.
    secondHolds.answers["machine"] = hintsWith(term, 1, 2);
    EXPECT_EQ(QCoro::waitFor(estimateDemand(term, 143441, secondThenThirdWord, secondHolds.lookup())), 50);
    EXPECT_EQ(secondHolds.asked, QStringList{"noise"});
    EXPECT_EQ(secondHolds.storefronts, QList<qint64>{143441});

    FakeHints thirdHolds;
    thirdHolds.answers["noise"] = std::nullopt; // a failed request counts as no hints
    thirdHolds.answers["machine"] = hintsWith(term, 1, 2);
    EXPECT_EQ(QCoro::waitFor(estimateDemand(term, 143441, secondThenThirdWord, thirdHolds.lookup())), 33);
    EXPECT_EQ(thirdHolds.asked, (QStringList{"noise", "machine"}));

    FakeHints secondOnly;
    // The term heads the list for "machine", yet with `secondWordOnly` that word is not asked, so
    // the result is nullopt.
    secondOnly.answers["machine"] = hintsWith(term, 0, 2);
    EXPECT_EQ(QCoro::waitFor(estimateDemand(term, 143441, secondWordOnly, secondOnly.lookup())), std::nullopt);
    EXPECT_EQ(secondOnly.asked, QStringList{"noise"});

    // One word leaves nothing to probe, so no request is made at all.
    FakeHints tooShort;
    EXPECT_EQ(QCoro::waitFor(estimateDemand("sleep", 143441, secondThenThirdWord, tooShort.lookup())), std::nullopt);
    EXPECT_TRUE(tooShort.asked.isEmpty());
}
