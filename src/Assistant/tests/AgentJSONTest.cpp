/*
 * Checks a JSON value type from four sides: the text it writes, the text it parses, when two
 * values are equal, and how loosely typed values are read as strings, integers, doubles and lists.
 * The tests build values from C++ literals or through `parsed`, and compare whole values rather
 * than object text, because member order in the text is not fixed. Tests that cover many inputs
 * walk a table and print the input on failure. No state is shared between tests, so they can run
 * in any order.
 */
#include "Assistant/AgentJSON.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Velmora::Assistant::AgentJSON;

namespace {

// NaN compares unequal even to itself, so a test using it has to look at the written text or
// expect inequality.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// A failed parse is recorded with its text, and a null value is returned in place of the empty
// optional, so the caller's own comparison still runs instead of reading a value that is not
// there.
AgentJSON parsed(const char *text)
{
    const auto value = AgentJSON::parse(QByteArray(text));
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(AgentJSON());
}

// The switch lies between 999999999999999, written out in full, and 1e15, the first value to get
// an exponent.
TEST(AgentJSONTest, WritesNumbersAsIntegersBelowTenToTheFifteenthElseShortestDouble)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {3.0, "3"},
        {-0.0, "0"},
        {2.5, "2.5"},
        {-7, "-7"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1e+15"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AgentJSON(c.value).jsonText(), QString::fromLatin1(c.text)) << c.text;
        // The shortest form reads back to the same double.
        EXPECT_EQ(parsed(c.text).toDouble(), c.value) << c.text;
    }
}

TEST(AgentJSONTest, ANumberThatIsNotFiniteAnywhereMakesTheWholeTextNull)
{
    for (const double bad : {nan, infinity, -infinity}) {
        EXPECT_EQ(AgentJSON(bad).jsonText(), QStringLiteral("null"));
        // The bad number sits two containers deep beside a healthy member: the whole text must
        // become null, not just the member `x`.
        const AgentJSON nested = AgentJSON::object(
            {{QStringLiteral("ok"), 1},
             {QStringLiteral("deep"), AgentJSON::array({AgentJSON::object({{QStringLiteral("x"), bad}})})}});
        EXPECT_EQ(nested.jsonText(), QStringLiteral("null"));
    }
}

TEST(AgentJSONTest, TextIsCompactUtf8WithOnlyTheNecessaryEscapes)
{
    // The space after \x01 is needed: a hex escape takes in as many hex digits as follow, so "caf"
    // would otherwise become part of it. The slash and the non-ASCII letters must come out
    // unescaped.
    const AgentJSON value = AgentJSON::array(
        {QStringLiteral("a/b \"q\" back\\slash\nline\ttab\x01 caf\u00e9 \u201Cx\u201D"), true, AgentJSON(), 12});
    EXPECT_EQ(value.jsonText(),
              QStringLiteral("[\"a/b \\\"q\\\" back\\\\slash\\nline\\ttab\\u0001 caf\u00e9 \u201Cx\u201D\",true,null,12]"));
    // Objects list their members in no fixed order: compare after parsing.
    const AgentJSON object = AgentJSON::object({{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("two")}});
    EXPECT_EQ(AgentJSON::parse(object.jsonText()), object);
    EXPECT_FALSE(object.jsonText().contains(u' '));
}

TEST(AgentJSONTest, ParseTakesBareScalarsAndRefusesWhatIsNotOneJSONValue)
{
    EXPECT_EQ(parsed("3"), AgentJSON(3));
    EXPECT_TRUE(parsed("null").isNull());
    EXPECT_EQ(parsed("\"12\""), AgentJSON(QStringLiteral("12")));
    EXPECT_EQ(parsed(" true "), AgentJSON(true));
    EXPECT_EQ(parsed("{\"a\":[1,{\"b\":null}]}"),
              AgentJSON::object({{QStringLiteral("a"), AgentJSON::array({1, AgentJSON::object({{QStringLiteral("b"), AgentJSON()}})})}}));
    // "1,2" and the empty text would both pass if a parser merely wrapped its input in brackets
    // and read an array, so they guard the rule of exactly one value.
    for (const char *bad : {"[1,", "", "1,2", "1] [2", "]", "{\"a\":}", "tru", "1 2"})
        EXPECT_FALSE(AgentJSON::parse(QByteArray(bad)).has_value()) << bad;
}

TEST(AgentJSONTest, EqualityComparesNumbersAsDoublesAndObjectsRegardlessOfOrder)
{
    const AgentJSON ab = AgentJSON::object({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}});
    const AgentJSON ba = AgentJSON::object({{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}});
    EXPECT_EQ(ab, ba);
    // Equal values must hash alike or QSet would keep both. Zero and negative zero differ in their
    // bits, so the hash cannot be taken from the raw double.
    EXPECT_EQ(qHash(ab), qHash(ba));
    EXPECT_EQ(AgentJSON(0.0), AgentJSON(-0.0));
    EXPECT_EQ(qHash(AgentJSON(0.0)), qHash(AgentJSON(-0.0)));
    EXPECT_NE(AgentJSON(1), AgentJSON(QStringLiteral("1")));
    EXPECT_NE(AgentJSON(nan), AgentJSON(nan));
    EXPECT_NE(AgentJSON::array({1, 2}), AgentJSON::array({2, 1}));
    EXPECT_NE(ab, AgentJSON::object({{QStringLiteral("a"), 1}}));
    EXPECT_NE(AgentJSON(), AgentJSON(false));
    // Four entries fold to two: `ab` with `ba`, and 1 with 1.0.
    const QSet<AgentJSON> set{ab, ba, AgentJSON(1), AgentJSON(1.0)};
    EXPECT_EQ(set.size(), 2);
}

TEST(AgentJSONTest, AnObjectLiteralKeepsTheFirstValueOfARepeatedKey)
{
    const AgentJSON value = AgentJSON::object({{QStringLiteral("k"), 1}, {QStringLiteral("k"), 2}});
    // Inserting the pairs one after another with overwriting would give 2 here.
    EXPECT_EQ(value[QStringLiteral("k")], AgentJSON(1));
    EXPECT_EQ(value.toObject().size(), 1);
}

TEST(AgentJSONTest, StringValueOfScalars)
{
    EXPECT_EQ(AgentJSON(true).stringValue(), QStringLiteral("true"));
    // Unlike the JSON text, which turns to an exponent at 1e15, this form keeps plain digits for
    // 1e18.
    EXPECT_EQ(AgentJSON(1e18).stringValue(), QStringLiteral("1000000000000000000"));
    EXPECT_EQ(AgentJSON(2.5).stringValue(), QStringLiteral("2.5"));
    EXPECT_EQ(AgentJSON(-0.0).stringValue(), QStringLiteral("0"));
    EXPECT_EQ(AgentJSON(QStringLiteral(" x ")).stringValue(), QStringLiteral(" x "));
    EXPECT_FALSE(AgentJSON().stringValue());
    EXPECT_FALSE(AgentJSON::array({1}).stringValue());
    EXPECT_FALSE(AgentJSON(AgentJSON::Object()).stringValue());
}

// Truncation goes towards zero, so "-3.5" gives -3 and not -4. The largest qint64 must be read as
// an integer first: as a double it rounds up to 9223372036854775808, which no longer fits.
// Surrounding spaces, booleans and values out of range give no integer.
TEST(AgentJSONTest, IntValueTruncatesNumbersAndReadsWholeNumericTexts)
{
    const struct
    {
        AgentJSON value;
        std::optional<qint64> expected;
    } cases[] = {
        {QStringLiteral("12"), 12},
        {QStringLiteral("+12"), 12},
        {QStringLiteral("-12"), -12},
        {QStringLiteral("12.9"), 12},
        {QStringLiteral("-3.5"), -3},
        {QStringLiteral("1e3"), 1000},
        {QStringLiteral("9223372036854775807"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("-9223372036854775808"), std::numeric_limits<qint64>::min()},
        {QStringLiteral(" 12"), std::nullopt},
        {QStringLiteral("12 "), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("+-1"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("nan"), std::nullopt},
        {QStringLiteral("1e30"), std::nullopt},
        {7.9, 7},
        {-7.9, -7},
        {infinity, std::nullopt},
        {true, std::nullopt},
        {AgentJSON(), std::nullopt},
        {AgentJSON::array({1}), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value.intValue(), c.expected) << c.value.jsonText().toStdString();
}

TEST(AgentJSONTest, StringListSplitsOneScalarButTakesArrayItemsAsTheyAre)
{
    // A single text is split at commas and newlines, its pieces are trimmed and empty ones
    // dropped.
    EXPECT_EQ(AgentJSON(QStringLiteral("a, b ,,c\nd")).stringList(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    // Array items are neither split nor trimmed, so " b" and the empty text stay. Null and the
    // nested array have no string value and are skipped, which leaves five strings of seven items.
    EXPECT_EQ(AgentJSON::array({QStringLiteral("a"), 1, true, AgentJSON(), QStringLiteral(" b"), QStringLiteral(""),
                                AgentJSON::array({2})})
                  .stringList(),
              (QStringList{QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("true"), QStringLiteral(" b"),
                           QString()}));
    EXPECT_EQ(AgentJSON(2.5).stringList(), QStringList{QStringLiteral("2.5")});
    EXPECT_TRUE(AgentJSON::object({{QStringLiteral("a"), QStringLiteral("b")}}).stringList().isEmpty());
    EXPECT_TRUE(AgentJSON().stringList().isEmpty());
}

TEST(AgentJSONTest, ArgumentReaders)
{
    const AgentJSON::Object arguments{
        {QStringLiteral("blank"), QStringLiteral("   ")},
        {QStringLiteral("padded"), QStringLiteral("  Tally \n")},
        {QStringLiteral("five"), 5},
        {QStringLiteral("flag"), true},
        {QStringLiteral("list"), AgentJSON::array({1})},
        {QStringLiteral("text5"), QStringLiteral("5")},
        {QStringLiteral("spaced5"), QStringLiteral(" 5")},
        {QStringLiteral("exp"), QStringLiteral("2.5e1")},
    };
    // A text that is blank after trimming counts as no argument, the same as an absent one.
    EXPECT_FALSE(AgentJSON::argumentString(QStringLiteral("blank"), arguments));
    EXPECT_EQ(AgentJSON::argumentString(QStringLiteral("padded"), arguments), QStringLiteral("Tally"));
    EXPECT_EQ(AgentJSON::argumentString(QStringLiteral("five"), arguments), QStringLiteral("5"));
    EXPECT_EQ(AgentJSON::argumentString(QStringLiteral("flag"), arguments), QStringLiteral("true"));
    EXPECT_FALSE(AgentJSON::argumentString(QStringLiteral("list"), arguments));
    EXPECT_FALSE(AgentJSON::argumentString(QStringLiteral("absent"), arguments));

    EXPECT_EQ(AgentJSON::argumentNumber(QStringLiteral("five"), arguments), 5.0);
    EXPECT_EQ(AgentJSON::argumentNumber(QStringLiteral("text5"), arguments), 5.0);
    EXPECT_EQ(AgentJSON::argumentNumber(QStringLiteral("exp"), arguments), 25.0);
    // Numbers are stricter than strings: the text is not trimmed first, so " 5" is refused, while
    // "2.5e1" above is read as 25.
    EXPECT_FALSE(AgentJSON::argumentNumber(QStringLiteral("spaced5"), arguments));
    EXPECT_FALSE(AgentJSON::argumentNumber(QStringLiteral("flag"), arguments));
    EXPECT_FALSE(AgentJSON::argumentNumber(QStringLiteral("absent"), arguments));
}

} // namespace
