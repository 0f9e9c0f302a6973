/*
 * Pins how AppKeywordRank converts to and from JSON. A value must survive the round trip
 * unchanged, and an object with a missing or wrongly typed field must decode to nullopt as a
 * whole, not to a partly filled rank.
 */
#include "Model/AppKeywordRank.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using Velmora::Model::AppKeywordRank;

namespace {

// Text that does not parse yields an empty object, so a row expecting nullopt must hold valid JSON
// to test the field it is about.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(AppKeywordRankTest, JsonRoundTripKeepsEveryFieldAndLeavesOutAbsentTotal)
{
    const AppKeywordRank withTotal{QStringLiteral("sleep"), 3, 61, 44, {QStringLiteral("https://a/1.png")}, 120};
    // fromJson returns an optional, so this comparison fails on a refused decode as well as on a
    // differing field.
    EXPECT_EQ(AppKeywordRank::fromJson(withTotal.toJson()), withTotal);

    const AppKeywordRank withoutTotal{QStringLiteral("nap"), 0, 10, 20, {}, std::nullopt};
    const QJsonObject json = withoutTotal.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("total")));
    EXPECT_EQ(json.value(QStringLiteral("term")).toString(), QStringLiteral("nap"));
    EXPECT_EQ(AppKeywordRank::fromJson(json), withoutTotal);
}

TEST(AppKeywordRankTest, DecodingTable)
{
    struct Case
    {
        const char *json;
        std::optional<AppKeywordRank> expected;
    };
    // Only topIcons and total may be missing or null. A total of 0 stays distinct from no total,
    // numbers are neither parsed from strings nor truncated (1.5 is refused), and one non-string
    // icon rejects the whole object.
    const QList<Case> cases{
        {R"({"term":"a","position":1,"popularity":2,"difficulty":3})", AppKeywordRank{"a", 1, 2, 3, {}, std::nullopt}},
        {R"({"term":"a","position":1,"popularity":2,"difficulty":3,"topIcons":null,"total":null})",
         AppKeywordRank{"a", 1, 2, 3, {}, std::nullopt}},
        {R"({"term":"a","position":1,"popularity":2,"difficulty":3,"total":0})", AppKeywordRank{"a", 1, 2, 3, {}, 0}},
        {R"({"position":1,"popularity":2,"difficulty":3})", std::nullopt},
        {R"({"term":"a","position":"1","popularity":2,"difficulty":3})", std::nullopt},
        {R"({"term":"a","position":1.5,"popularity":2,"difficulty":3})", std::nullopt},
        {R"({"term":"a","position":1,"popularity":2})", std::nullopt},
        {R"({"term":"a","position":1,"popularity":2,"difficulty":3,"topIcons":"x"})", std::nullopt},
        {R"({"term":"a","position":1,"popularity":2,"difficulty":3,"topIcons":[1]})", std::nullopt},
        {R"({"term":"a","position":1,"popularity":2,"difficulty":3,"total":"9"})", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppKeywordRank::fromJson(parse(c.json)), c.expected) << c.json;
}
