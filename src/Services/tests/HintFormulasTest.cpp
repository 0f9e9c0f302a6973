#include "Services/HintFormulas.h"

#include <gtest/gtest.h>

using namespace Velmora::Services;

TEST(HintFormulas, ProbePrefixCutsLongSingleWordsAndTakesThePhrasesFirstWord)
{
    // `wholeTermReading` is what probing a phrase as a whole would give; it
    // agrees for single words and differs for phrases, which probe their
    // first word so the measurement and the sweep share one probe.
    struct Case { QString term; QString expected; QString wholeTermReading; };
    const Case cases[] = {
        {"", "", ""},
        {"a", "a", "a"},
        {"chat", "chat", "chat"},                 // 4 characters: whole
        {"sleep", "sle", "sle"},                  // ⌊15/5⌋ = 3
        {"  sleep \n", "sle", "sle"},             // trimmed first
        {"Sleep", "Sle", "Sle"},                  // case kept
        {"meditation", "medita", "medita"},       // ⌊30/5⌋ = 6
        {"photoeditor", "photoe", "photoe"},      // ⌊33/5⌋ = 6
        {QStringLiteral("re\u0301sume\u0301"), QStringLiteral("re\u0301s"), QStringLiteral("re\u0301s")},
        {"sleep tracker", "sleep", "sleep tracker"},
        {"  white   noise app ", "white", "white   noise app"},
        {"to do list", "to", "to do list"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hintProbePrefix(c.term), c.expected) << c.term.toStdString();
        if (!c.term.trimmed().contains(' ')) {
            EXPECT_EQ(c.expected, c.wholeTermReading) << c.term.toStdString();
        }
    }
}

TEST(HintFormulas, PositionFractionRanksExactHintsAboveWholeWordOnes)
{
    struct Case { QString term; std::optional<QStringList> hints; std::optional<double> expected; };
    const Case cases[] = {
        {"sleep", std::nullopt, std::nullopt},                                  // no hint list at all
        {"sleep", QStringList{}, 0.08},                                         // no hints
        {"sleep", QStringList{"sleep", "sleep app"}, 1.0},
        {"sleep", QStringList{"sleep app", "sleep"}, 0.5},                      // equality wins over an earlier match
        {"sleep", QStringList{"deep sleep app", "x", "y", "z"}, 0.7},
        {"sleep", QStringList{"sleepy", "a", "b", "sleep sounds"}, 0.175},      // 0.7 × 1/4
        {"sleep", QStringList{"sleepy sleep"}, 0.7},                            // a later occurrence is bounded
        {"sleep", QStringList{"asleep now", "sleepwalk"}, 0.08},                // hints without the term
        {"Sleep", QStringList{"sleep"}, 1.0},                                   // term lower-cased
        {"sleep", QStringList{"Sleep Tracker", "b"}, 0.7},                      // hints compared lower-cased
        {"white noise", QStringList{"baby white noise", "white noise"}, 0.5},
        {"white noise", QStringList{"white noise machine", "a"}, 0.7},
        {"white noise", QStringList{"noise white"}, 0.08},
    };
    for (const Case &c : cases) {
        const std::optional<double> fraction = positionFraction(c.term, c.hints);
        ASSERT_EQ(fraction.has_value(), c.expected.has_value()) << c.term.toStdString();
        if (fraction) {
            EXPECT_NEAR(*fraction, *c.expected, 1e-12) << c.term.toStdString() << " in "
                                                        << c.hints->join('|').toStdString();
        }
    }
}

TEST(HintFormulas, AutocompleteDemandFallsWithPlaceAndTypedLength)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QStringLiteral("hint %1").arg(i));
    const auto withTermAt = [&ten](int index, const QString &entry = QStringLiteral("sleep")) {
        QStringList hints = ten;
        hints[index] = entry;
        return hints;
    };
    struct Case { QStringList hints; int typed; std::optional<int> expected; };
    const Case cases[] = {
        {withTermAt(0), 2, 100},
        {withTermAt(0), 8, 28},                 // 1 × (100 − 72)
        {withTermAt(5), 2, 80},                 // (0.5 × 0.4 + 0.6) × 100
        {withTermAt(9), 3, 56},                 // 0.64 × 88 = 56.32
        {withTermAt(9), 8, 18},                 // 0.64 × 28 = 17.92
        {withTermAt(9), 9, 16},                 // 0.64 × 16 = 10.24, floor of 16
        {withTermAt(0), 14, 16},                // negative scale, floor of 16
        {withTermAt(0), 1, 100},                // fewer than 2 typed never lifts above 100
        {withTermAt(3, "SLEEP"), 2, 88},        // entries lower-cased: 0.88 × 100
        {withTermAt(0, "sleep app"), 2, std::nullopt}, // only exact entries count
        {ten, 2, std::nullopt},                 // hints without the term
        {{}, 2, std::nullopt},                  // no hints
    };
    for (const Case &c : cases)
        EXPECT_EQ(autocompleteDemand("sleep", c.hints, c.typed), c.expected)
            << c.hints.join('|').toStdString() << " typed " << c.typed;
}
