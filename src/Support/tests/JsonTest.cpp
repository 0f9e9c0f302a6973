/*
 * Checks typed reads from JSON: values must come back exactly, and a failed read must throw an
 * error with the path of the key at fault. One sample object feeds a table of small read
 * functions, each paired with the path its error should carry. A second test covers the parsing of
 * whole documents.
 */
#include "Support/Json.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velmora::Support;

namespace {

// "big" is 2^53 + 1, the first whole number a double cannot hold, so a read that went through a
// double would lose its last digit. "huge" lies beyond the int64 range, which ends near 9.2e18,
// and "text" holds digits as a string.
const QJsonObject sample = parseObject(R"({
    "name": "Yoga Daily", "count": 42, "big": 9007199254740993, "price": 1.99, "free": false,
    "nothing": null, "fraction": 2.5, "huge": 1e20, "text": "12",
    "app": {"seller": {"id": 7}}, "list": [1, {"x": 1}]
})");

// The read function checks the value itself when it succeeds; the loop in the test judges only
// whether it threw, and with which path.
struct Case
{
    const char *name;
    std::function<void(const QJsonObject &)> read;
    QString errorPath; // empty: the read succeeds
};

} // namespace

TEST(Json, RequiredAndOptionalReadsFailWithTheKeyPath)
{
    const Case cases[] = {
        {"string", [](auto &o) { EXPECT_EQ(requireString(o, "name"), "Yoga Daily"); }, {}},
        {"int", [](auto &o) { EXPECT_EQ(requireInt(o, "count"), 42); }, {}},
        {"int64 keeps every digit", [](auto &o) { EXPECT_EQ(requireInt64(o, "big"), 9007199254740993LL); }, {}},
        {"double", [](auto &o) { EXPECT_DOUBLE_EQ(requireDouble(o, "price"), 1.99); }, {}},
        {"whole number as double", [](auto &o) { EXPECT_DOUBLE_EQ(requireDouble(o, "count"), 42.0); }, {}},
        {"bool", [](auto &o) { EXPECT_FALSE(requireBool(o, "free")); }, {}},
        {"object", [](auto &o) { EXPECT_TRUE(requireObject(o, "app").contains("seller")); }, {}},
        {"array", [](auto &o) { EXPECT_EQ(requireArray(o, "list").size(), 2); }, {}},
        {"missing", [](auto &o) { requireString(o, "absent"); }, "absent"},
        {"null required", [](auto &o) { requireInt(o, "nothing"); }, "nothing"},
        {"number for string", [](auto &o) { requireString(o, "count"); }, "count"},
        {"numeric string for int", [](auto &o) { requireInt(o, "text"); }, "text"},
        {"fraction for int", [](auto &o) { requireInt(o, "fraction"); }, "fraction"},
        {"int out of range", [](auto &o) { requireInt(o, "big"); }, "big"},
        {"int64 out of range", [](auto &o) { requireInt64(o, "huge"); }, "huge"},
        {"bool for number", [](auto &o) { requireDouble(o, "free"); }, "free"},
        {"array for object", [](auto &o) { requireObject(o, "list"); }, "list"},
        {"optional absent", [](auto &o) { EXPECT_EQ(optionalString(o, "absent"), std::nullopt); }, {}},
        {"optional null", [](auto &o) { EXPECT_EQ(optionalInt(o, "nothing"), std::nullopt); }, {}},
        {"optional present", [](auto &o) { EXPECT_EQ(optionalInt64(o, "count"), 42); }, {}},
        {"optional other reads", [](auto &o) {
             EXPECT_EQ(optionalDouble(o, "price"), 1.99);
             EXPECT_EQ(optionalBool(o, "free"), false);
             EXPECT_TRUE(optionalObject(o, "app").has_value());
             EXPECT_TRUE(optionalArray(o, "list").has_value());
             EXPECT_EQ(optionalObject(o, "absent"), std::nullopt);
         }, {}},
        {"optional wrong type", [](auto &o) { optionalBool(o, "name"); }, "name"},
        {"optional fraction for int", [](auto &o) { optionalInt(o, "fraction"); }, "fraction"},
        {"nested path", [](auto &o) {
             // The id is the number 7 but is read as a string, so the read fails at "id"; the
             // enclosing scopes put "seller" and "app" in front of it.
             inJsonPath("app", [&] { return inJsonPath("seller", [&] { return requireString(requireObject(requireObject(o, "app"), "seller"), "id"); }); });
         }, "app.seller.id"},
        {"array element path", [](auto &o) {
             const QJsonArray list = requireArray(o, "list");
             // Element 0 is the number 1, not an object. An index joins the path in brackets with
             // no dot, giving "list[0]".
             inJsonPath("list", [&] { return requireObjectAt(list, 0); });
         }, "list[0]"},
        {"array element past the end", [](auto &o) {
             // The list has two elements; an index past its end must give a decode error like any
             // other.
             inJsonPath("list", [&] { return requireObjectAt(requireArray(o, "list"), 5); });
         }, "list[5]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read(sample);
            EXPECT_TRUE(c.errorPath.isEmpty()) << "read succeeded";
        } catch (const JsonDecodeError &error) {
            // A case meant to succeed has no path, so an error that names a key fails here too.
            EXPECT_EQ(error.path, c.errorPath) << error.what();
            EXPECT_TRUE(error.message().startsWith(c.errorPath + QStringLiteral(": "))) << error.what();
        }
    }
}

TEST(Json, WholeDocumentsMustParseAndHaveTheRightType)
{
    EXPECT_EQ(parseArray("[1,2]").size(), 2);
    EXPECT_TRUE(parseObject("{}").isEmpty());
    // Empty input is an error, not an empty object, just like text that is cut off or is not JSON.
    for (const QByteArray &bad : {QByteArray(), QByteArray("{"), QByteArray("{\"a\":}"), QByteArray("<html>")})
        EXPECT_THROW(parseObject(bad), JsonDecodeError) << bad.constData();
    // Valid JSON, but the outermost value has the wrong type for the function called.
    EXPECT_THROW(parseObject("[1]"), JsonDecodeError);
    EXPECT_THROW(parseArray("{}"), JsonDecodeError);
    try {
        parseObject("{\"a\": tru}");
        ADD_FAILURE();
    } catch (const JsonDecodeError &error) {
        // The text fails to parse before any key is looked up, so there is no path to report and
        // the reason has to explain the error.
        EXPECT_TRUE(error.path.isEmpty());
        EXPECT_TRUE(error.reason.contains(QStringLiteral("invalid JSON"))) << error.what();
    }
}
