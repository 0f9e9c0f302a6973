/*
 * Checks number, money, count and relative-date texts against exact expected strings. Nearly every
 * check is a table walked by a loop, and the input is streamed into the failure message so a
 * broken row can be told apart. The functions under test take their input as arguments, and the
 * money checks share one currency. The locale test is the exception: it changes the process-wide
 * default locale to show that the texts don't depend on it.
 */
#include "Views/Kit/Format.h"

#include <gtest/gtest.h>

using namespace Velmora::Views;
using Velmora::Model::Currency;

namespace {

const auto usd = Currency::ofStorefront("us");

} // namespace

TEST(FormatTest, MoneyPicksUnitAtThousandAndMillion)
{
    // The unit is picked from the amount before rounding: 999'999 is below a million, so it is
    // divided by 1000 and 999.999 rounds to "$1000.0K" rather than moving up to "$1.0M".
    const std::vector<std::pair<double, QString>> cases{
        {0, "$0"},          {999, "$999"},        {999.4, "$999"},      {1000, "$1.0K"},
        {1500, "$1.5K"},    {12'300, "$12.3K"},   {999'999, "$1000.0K"}, {1'000'000, "$1.0M"},
        {2'500'000, "$2.5M"}, {123'456'789, "$123.5M"},
    };
    for (const auto &[dollars, text] : cases)
        EXPECT_EQ(formatMoney(dollars, usd), text) << dollars;
}

TEST(FormatTest, CompactCountKeepsSmallNumbersWhole)
{
    // Below 1000 the count is printed without a decimal; from 1000 on there is one, even when it
    // is zero. 12'345 becomes 12.345 and shows as "12.3K".
    const std::vector<std::pair<qint64, QString>> cases{
        {0, "0"},         {950, "950"},       {999, "999"},         {1000, "1.0K"},
        {4200, "4.2K"},   {12'345, "12.3K"},  {1'000'000, "1.0M"},  {2'345'678, "2.3M"},
    };
    for (const auto &[count, text] : cases)
        EXPECT_EQ(formatCompactCount(count), text) << count;
}

TEST(FormatTest, HalvesOfTheLastDigitShownRoundAwayFromZero)
{
    // Decimal ties, whether or not the quotient is exact in binary (1.25 is, 1.15 is not).
    const std::vector<std::pair<double, QString>> money{
        {999.6, "$1000"},  {999.5, "$1000"},    {0.5, "$1"},          {1250, "$1.3K"},
        {12'250, "$12.3K"}, {1150, "$1.2K"},    {1149.99, "$1.1K"},   {1'150'000, "$1.2M"},
        {1'250'000, "$1.3M"},
    };
    for (const auto &[dollars, text] : money)
        EXPECT_EQ(formatMoney(dollars, usd), text) << dollars;
    // Integer counts follow the same tie rule. 999'950 is 999.95 thousand, which rounds up to
    // 1000.0 and still keeps the K.
    const std::vector<std::pair<qint64, QString>> counts{
        {1250, "1.3K"}, {12'250, "12.3K"}, {1150, "1.2K"}, {1149, "1.1K"}, {999'950, "1000.0K"}, {1'150'000, "1.2M"},
    };
    for (const auto &[count, text] : counts)
        EXPECT_EQ(formatCompactCount(count), text) << count;
}

// No number text takes the user's locale: one sentence never mixes "12.500" with "$1.5K".
TEST(FormatTest, NumberTextsAreTheSameUnderEveryLocale)
{
    for (const QLocale &locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        // Code that builds a plain QLocale() picks up this default, so a formatter relying on it
        // would print "12.500" in the German round.
        QLocale::setDefault(locale);
        const std::string name = locale.name().toStdString();
        EXPECT_EQ(formatGroupedCount(12'500), "12,500") << name;
        EXPECT_EQ(formatGroupedCount(1'234'567), "1,234,567") << name;
        EXPECT_EQ(formatGroupedCount(999), "999") << name;
        EXPECT_EQ(formatOneDecimal(3.14159), "3.1") << name;
        EXPECT_EQ(formatMoney(1500, usd), "$1.5K") << name;
        EXPECT_EQ(formatCompactCount(117'300), "117.3K") << name;
    }
    // The default locale outlives the test, so US English is what later tests in this process
    // start with.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A small negative value that rounds to zero keeps its minus sign.
    EXPECT_EQ(formatOneDecimal(-0.04), "-0.0");
    EXPECT_EQ(formatOneDecimal(7), "7.0");
}

TEST(FormatTest, InflectAgreesWithCount)
{
    EXPECT_EQ(inflect(1, "app", "apps"), "1 app");
    EXPECT_EQ(inflect(0, "app", "apps"), "0 apps");
    EXPECT_EQ(inflect(3, "keyword", "keywords"), "3 keywords");
}

TEST(FormatTest, RelativeDateUsesWholeNamedUnits)
{
    // The reference time is fixed and passed in, so the results don't depend on the clock; UTC has
    // no daylight-saving shifts, so a day is exactly 24 hours.
    const QDateTime now(QDate(2026, 6, 17), QTime(12, 0), Qt::UTC);
    // Units are cut down to whole ones: 23 hours stay hours, 45 days are one month, 100 days three
    // months and 800 days two years. A single day, week, month or year gets a name such as
    // "yesterday" or "last week", while a single minute is still counted as "1 minute ago".
    const std::vector<std::pair<QDateTime, QString>> cases{
        {now, "now"},
        {now.addSecs(-30), "30 seconds ago"},
        {now.addSecs(-60), "1 minute ago"},
        {now.addSecs(-3 * 3600), "3 hours ago"},
        {now.addSecs(-23 * 3600), "23 hours ago"},
        {now.addDays(-1), "yesterday"},
        {now.addDays(-2), "2 days ago"},
        {now.addDays(-7), "last week"},
        {now.addDays(-14), "2 weeks ago"},
        {now.addDays(-45), "last month"},
        {now.addDays(-100), "3 months ago"},
        {now.addDays(-400), "last year"},
        {now.addDays(-800), "2 years ago"},
        {now.addDays(1), "tomorrow"},
        {now.addSecs(2 * 3600), "in 2 hours"},
        {now.addDays(3), "in 3 days"},
    };
    for (const auto &[date, text] : cases)
        EXPECT_EQ(formatRelativeDate(date, now), text) << date.toString(Qt::ISODate).toStdString();
}
