/*
 * Checks the currency found for each storefront and the two ways of writing an amount: formatPrice
 * in full with the currency's decimals, formatMoney shortened.
 */
#include "Model/Country.h"
#include "Model/Currency.h"

#include <gtest/gtest.h>

using Velmora::Model::Country;
using Velmora::Model::Currency;
using Velmora::Model::formatMoney;
using Velmora::Model::formatPrice;

TEST(CurrencyTest, EveryStorefrontHasItsCurrencyAndUnknownOnesNone)
{
    // Loops over the country table, so a country added there without a currency fails here.
    for (const Country &country : Country::all())
        EXPECT_TRUE(Currency::ofStorefront(country.code)) << country.code.toStdString();
    EXPECT_EQ(Currency::ofStorefront("US"), (Currency{"USD", "$", 2}));
    EXPECT_EQ(Currency::ofStorefront("jp"), (Currency{"JPY", "¥", 0}));
    EXPECT_EQ(Currency::ofStorefront("de")->code, "EUR");
    EXPECT_FALSE(Currency::ofStorefront("zz"));
    EXPECT_FALSE(Currency::ofStorefront(""));
}

TEST(CurrencyTest, PricesKeepTheCurrencysDecimalsAndSign)
{
    // Below a thousand formatMoney rounds to whole units, and above that it keeps one decimal with
    // K or M: 1299 gives $1.3K, 1000 gives CHF 1.0K. formatPrice adds no thousands separators, and
    // yen have no decimals, so 120.5 becomes ¥121.
    const struct {
        const char *storefront;
        double amount;
        QString price;
        QString money;
    } cases[] = {
        {"us", 4.99, "$4.99", "$5"},
        {"us", 1299, "$1299.00", "$1.3K"},
        {"fr", 4.99, "€4.99", "€5"},
        {"de", 1'260'000, "€1260000.00", "€1.3M"},
        {"jp", 1200, "¥1200", "¥1.2K"},
        {"jp", 120.5, "¥121", "¥121"},
        {"hk", 1288, "HK$1288.00", "HK$1.3K"},
        {"ch", 1000, "CHF 1000.00", "CHF 1.0K"},
        {"zz", 4.99, "4.99", "5"}, // no sign rather than a wrong one
    };
    for (const auto &c : cases) {
        // For "zz" this is nullopt, and both formatters must accept that: the price falls back to
        // two decimals without a sign.
        const auto currency = Currency::ofStorefront(c.storefront);
        EXPECT_EQ(formatPrice(c.amount, currency), c.price) << c.storefront << " " << c.amount;
        EXPECT_EQ(formatMoney(c.amount, currency), c.money) << c.storefront << " " << c.amount;
    }
}

TEST(CurrencyTest, DecimalHalvesRoundAwayFromZeroWhateverTheirBinaryValue)
{
    const auto usd = Currency::ofStorefront("us");
    EXPECT_EQ(formatPrice(4.995, usd), "$5.00"); // 4.995 is stored a hair below
    EXPECT_EQ(formatPrice(0.125, usd), "$0.13");
    // The won has no decimals, so the half falls on the unit. Rounding half to even would give 2
    // here, and 0.12 in the line above.
    EXPECT_EQ(formatPrice(2.5, Currency::ofStorefront("kr")), "₩3");
    EXPECT_EQ(formatPrice(4.994, usd), "$4.99");
}
