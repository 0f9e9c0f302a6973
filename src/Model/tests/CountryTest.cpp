/*
 * Checks the country table and the helpers that work on country codes. They differ in strictness:
 * lookup gives an answer for any text, flag uses whatever letters it finds, and isWellFormedCode
 * accepts exactly two ASCII letters.
 */
#include "Model/Country.h"

#include <QSet>
#include <gtest/gtest.h>

using Velmora::Model::Country;

TEST(CountryTest, TableHoldsEveryCodeOnceLowerCaseUsFirstNzLast)
{
    const QList<Country> &all = Country::all();
    ASSERT_EQ(all.size(), 51);
    EXPECT_EQ(all.first(), (Country{QStringLiteral("us"), QStringLiteral("United States"), 143441}));
    EXPECT_EQ(all.last().code, QStringLiteral("nz"));
    // Only the first six places are fixed here; the order of the rest is left open, except for the
    // last.
    const QStringList start{"us", "gb", "ca", "au", "de", "fr"};
    QSet<QString> codes;
    QSet<qint64> ids;
    for (int i = 0; i < all.size(); ++i) {
        const Country &country = all[i];
        if (i < start.size()) {
            EXPECT_EQ(country.code, start[i]);
        }
        EXPECT_TRUE(Country::isWellFormedCode(country.code)) << country.code.toStdString();
        EXPECT_EQ(country.code, country.code.toLower());
        EXPECT_FALSE(country.name.isEmpty());
        codes.insert(country.code);
        ids.insert(country.storefrontId);
    }
    // Sets drop duplicates, so both the codes and the storefront ids must be unique across all 51
    // rows.
    EXPECT_EQ(codes.size(), 51);
    EXPECT_EQ(ids.size(), 51);
}

TEST(CountryTest, LookupTable)
{
    struct Case
    {
        QString code;
        Country expected;
    };
    // A known code matches in any case and returns the table's own lower-case row, so "GB" comes
    // back as "gb".
    const QList<Case> cases{
        {"us", {"us", "United States", 143441}},
        {"GB", {"gb", "United Kingdom", 143444}},
        {"De", {"de", "Germany", 143443}},
        {"nz", {"nz", "New Zealand", 143461}},
        // Unknown codes keep their spelling, name themselves upper-cased, take the US id.
        {"xx", {"xx", "XX", 143441}},
        {"Zz", {"Zz", "ZZ", 143441}},
        {"", {"", "", 143441}},
        {"usa", {"usa", "USA", 143441}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Country::lookup(c.code), c.expected) << c.code.toStdString();
    }
}

TEST(CountryTest, FlagTable)
{
    const QString whiteFlag = QStringLiteral("\U0001F3F3\uFE0F");
    // Each letter becomes a regional indicator symbol counted from U+1F1E6 for A: U is 20 places
    // on, giving U+1F1FA, and S is 18, giving U+1F1F8. Text without ASCII letters gets the white
    // flag; accented letters do not count.
    const QList<std::pair<QString, QString>> cases{
        {"us", QStringLiteral("\U0001F1FA\U0001F1F8")},
        {"GB", QStringLiteral("\U0001F1EC\U0001F1E7")},
        {"jP", QStringLiteral("\U0001F1EF\U0001F1F5")},
        // Non-letters are skipped; the letters that remain still count.
        {"u-s", QStringLiteral("\U0001F1FA\U0001F1F8")},
        {"1a", QStringLiteral("\U0001F1E6")},
        {"", whiteFlag},
        {"42", whiteFlag},
        {"--", whiteFlag},
        {QStringLiteral("\u00e9\u00e8"), whiteFlag},
    };
    for (const auto &[code, flag] : cases) {
        EXPECT_EQ(Country::flag(code), flag) << code.toStdString();
    }
}

TEST(CountryTest, WellFormedCodesAreExactlyTwoAsciiLetters)
{
    for (const char *good : {"us", "GB", "dE"})
        EXPECT_TRUE(Country::isWellFormedCode(QString::fromLatin1(good))) << good;
    // Length alone is not enough: "u/", "1a" and "és" have two characters and are still refused,
    // though flag would make something of each.
    for (const QString &bad : {QString(), QStringLiteral("u"), QStringLiteral("usa"), QStringLiteral("u/"),
                               QStringLiteral("us/../x?y"), QStringLiteral("1a"), QStringLiteral("\u00e9s")})
        EXPECT_FALSE(Country::isWellFormedCode(bad)) << bad.toStdString();
}
