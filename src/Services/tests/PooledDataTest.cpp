/*
 * Checks which pooled JSON records the two `fromJson` readers accept and which they refuse as a
 * whole. Each test walks a table of named rows, parses the row's text into an object through one
 * shared helper, and compares only whether a value came back with the row's `accepted` flag. The
 * ranking test then also compares one accepted row field by field. Nothing is shared between the
 * tests, so rows can be added freely, except that the first ranking row is reused after the loop.
 */
#include "Services/PooledAppFacts.h"
#include "Services/PooledRanking.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Velmora::Services;

namespace {

// Text that doesn't parse, or whose top level isn't an object, yields an empty object rather than
// an error. A typo in a row is therefore judged as `{}`, which the app facts accept and a ranking
// refuses for its lack of a total.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Ids and ranks start at 1 because 0 is refused for both. A count of 2 gives
// `[{"id":1,"rank":1},{"id":2,"rank":2}]`, and 0 gives `[]`.
QByteArray manyApps(int count)
{
    QByteArray apps;
    for (int i = 1; i <= count; ++i)
        apps += (i > 1 ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + R"(,"rank":)" + QByteArray::number(i) + "}";
    return "[" + apps + "]";
}

TEST(PooledDataTest, RankingFiguresOutOfRangeAreRefused)
{
    // The rows for 200 and 201 apps share the same total of 900, so only the length of the list
    // can decide between them.
    const struct {
        const char *name;
        QByteArray json;
        bool accepted;
    } cases[] = {
        {"all figures", R"({"total":250,"apps":[{"id":1,"rank":1}],"demand":0,"difficulty":100,"popularity":50,"confidence":2,
                           "icons":["https://is1.example.com/a.png"]})", true},
        {"figures absent or null", R"({"total":0,"apps":[],"demand":null})", true},
        {"200 apps", R"({"total":900,"apps":)" + manyApps(200) + "}", true},
        {"demand above 100", R"({"total":1,"apps":[],"demand":101})", false},
        {"difficulty below 0", R"({"total":1,"apps":[],"difficulty":-1})", false},
        {"popularity not whole", R"({"total":1,"apps":[],"popularity":50.5})", false},
        {"popularity as text", R"({"total":1,"apps":[],"popularity":"50"})", false},
        {"confidence 3", R"({"total":1,"apps":[],"confidence":3})", false},
        {"negative total", R"({"total":-1,"apps":[]})", false},
        {"no total", R"({"apps":[]})", false},
        {"201 apps", R"({"total":900,"apps":)" + manyApps(201) + "}", false},
        {"place 0", R"({"total":1,"apps":[{"id":1,"rank":0}]})", false},
        {"id 0", R"({"total":1,"apps":[{"id":0,"rank":1}]})", false},
        {"plain http icon", R"({"total":1,"apps":[],"icons":["http://is1.example.com/a.png"]})", false},
        {"script icon", R"x({"total":1,"apps":[],"icons":["javascript:alert(1)"]})x", false},
        {"icon not text", R"({"total":1,"apps":[],"icons":[5]})", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PooledRanking::fromJson(object(c.json)).has_value(), c.accepted);
    }

    // Takes the row by position, so "all figures" has to stay first in the table.
    const auto ranking = PooledRanking::fromJson(object(cases[0].json));
    ASSERT_TRUE(ranking);
    // The values are matched by field order: total, apps, demand, difficulty, popularity,
    // confidence, icons. A demand of 0 must come back as a figure, not as an absent one.
    EXPECT_EQ(*ranking, (PooledRanking{250, {{1, 1}}, 0, 100, 50, 2, QStringList{QStringLiteral("https://is1.example.com/a.png")}}));
}

TEST(PooledDataTest, AppFactsOutOfBoundsAreRefused)
{
    // The quotes belong to the value, making it a JSON string once spliced into its row.
    const QByteArray longSubtitle = "\"" + QByteArray(501, 'a') + "\"";
    // No key is required at the top level, but once `iap` is there it needs `hasIAP`, while
    // `items` may be left out.
    const struct {
        const char *name;
        QByteArray json;
        bool accepted;
    } cases[] = {
        {"nothing known", "{}", true},
        {"probed without purchases", R"({"iapProbed":true})", true},
        {"purchases", R"({"iap":{"hasIAP":true,"items":[{"name":"Pro","price":9.99}]},"velocity":0})", true},
        {"purchases without items", R"({"iap":{"hasIAP":false}})", true},
        {"negative velocity", R"({"velocity":-0.5})", false},
        {"negative price", R"({"iap":{"hasIAP":true,"items":[{"name":"Pro","price":-1}]}})", false},
        {"item without name", R"({"iap":{"hasIAP":true,"items":[{"price":1}]}})", false},
        {"hasIAP missing", R"({"iap":{"items":[]}})", false},
        {"subtitle too long", R"({"subtitle":)" + longSubtitle + "}", false},
        {"subtitle not text", R"({"subtitle":7})", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PooledAppFacts::fromJson(object(c.json)).has_value(), c.accepted);
    }
}

} // namespace
