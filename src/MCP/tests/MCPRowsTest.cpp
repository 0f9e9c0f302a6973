/*
 * Pins down the JSON form of the MCP rows: which keys are written, how they are ordered, what
 * decoding rejects and what the schemas demand. Rows are built by hand or by the builder
 * functions, encoded through MCPRowCoding and compared as compact text, so a changed key, order or
 * number format fails a test. Decoding is checked through the field path at the start of each
 * error message. One test changes the process-wide time zone and puts it back before it ends.
 */
#include "MCP/MCPRowBuilders.h"
#include "MCP/MCPRowCoding.h"
#include "MCP/MCPRows.h"
#include "Model/RankSnapshot.h"
#include "Services/ComplaintTheme.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace Velmora::MCP;
using Velmora::Support::JsonDecodeError;

namespace {

// Compares rows as text, which also covers key order and number format; comparing JSON objects
// would hide the order.
template<class Row>
QByteArray json(const Row &row)
{
    return QJsonDocument(MCPRowCoding::encode(row)).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(MCPRowsTest, AbsentValuesAreLeftOutAndKeysSorted)
{
    // Fields are filled by position, so a member inserted in the middle of the struct shifts the
    // values here. The NaN takes the place of the estimate and must be dropped like the nullopt
    // fields, because JSON has no way to write it.
    MCPRival rival{7, "Calm", "Subscription", "Free", 4, std::nullopt, std::nullopt, std::nullopt, std::nan("")};
    MCPCrowding crowding{3, 5, 1, 0, std::nullopt, true, "Busy", {rival}};
    // An optional that holds a null QString still counts as present and gives "notes":"", while an
    // optional without a value gives no key at all. Empty lists are written too, as with tags.
    const struct
    {
        const char *name;
        QByteArray encoded;
        QByteArray expected;
    } cases[] = {
        {"a rival without momentum or a finite estimate", json(rival),
         R"({"appId":7,"businessModel":"Subscription","keywordsShared":4,"name":"Calm","price":"Free"})"},
        {"nested objects sorted too", json(crowding),
         R"({"appsDoingTheSameThing":3,"consideredFromSpace":5,"growing":1,"purposeJudged":true,"rivals":[{"appId":7,"businessModel":"Subscription","keywordsShared":4,"name":"Calm","price":"Free"}],"stalled":0,"verdict":"Busy"})"},
        {"an empty optional text is written", json(MCPKeywordRow{"a", "us", 0, {}, {}, {}, {}, {}, 0, {}, "x", {}, QString(), {}, {}, {}}),
         R"({"competingApps":0,"country":"us","demand":0,"demandSource":"x","notes":"","tags":[],"term":"a"})"},
        {"slashes stay as they are", json(MCPQuestion{"a/b", "c", "high", "d"}),
         R"({"evidence":"d","grade":"high","question":"a/b","verdict":"c"})"},
    };
    for (const auto &test : cases)
        EXPECT_EQ(test.encoded, test.expected) << test.name;
}

TEST(MCPRowsTest, DecodingTable)
{
    // A null position and a missing popularity both decode to nullopt, and the unknown key "extra"
    // is ignored instead of being refused.
    const QJsonObject full = QJsonDocument::fromJson(
                                 R"({"date":"2024-01-01T00:00:00Z","position":null,"demand":4,"competingApps":9,"extra":true})")
                                 .object();
    const MCPSnapshotPoint point = MCPRowCoding::decode<MCPSnapshotPoint>(full);
    EXPECT_EQ(point.date, QStringLiteral("2024-01-01T00:00:00Z"));
    EXPECT_EQ(point.position, std::nullopt);
    EXPECT_EQ(point.demand, 4);
    EXPECT_EQ(point.popularity, std::nullopt);
    EXPECT_EQ(point.competingApps, 9);

    // Only the start of each message is compared, which fixes the field name but not the wording
    // after it. A number in quotes is not converted, and 9.5 is refused instead of being cut to 9.
    const struct
    {
        const char *json;
        const char *message;
    } failures[] = {
        {R"({"date":"x"})", "competingApps: missing"},
        {R"({"competingApps":"9"})", "competingApps: "},
        {R"({"competingApps":9.5})", "competingApps: "},
    };
    for (const auto &failure : failures) {
        try {
            // The result is dropped on purpose: the call has to throw, and the next line reports a
            // failure if it does not.
            MCPRowCoding::decode<MCPSnapshotPoint>(QJsonDocument::fromJson(failure.json).object());
            ADD_FAILURE() << failure.json;
        } catch (const JsonDecodeError &error) {
            EXPECT_TRUE(error.message().startsWith(failure.message)) << error.message().toStdString();
        }
    }
    // A nested row names the whole path.
    try {
        MCPRowCoding::decode<MCPTheme>(
            QJsonDocument::fromJson(R"({"title":"t","mentions":1,"appCount":1,"buildable":true,"examples":[{"text":"a"}]})").object());
        // Reached only if the example without an "app" key was accepted.
        ADD_FAILURE();
    } catch (const JsonDecodeError &error) {
        EXPECT_TRUE(error.message().startsWith("examples[0].app")) << error.message().toStdString();
    }
    // What is encoded decodes to the same text.
    MCPSpace space;
    // Fields not set here keep their defaults, so the round trip covers filled and absent values,
    // nested rows and a list in one go.
    space.app = "A";
    space.yourApp = MCPSpaceApp{1, "A", "Free", "Free", 4.5, 10, 2, 99.5};
    space.crowding.rivals = {MCPRival{2, "B", "Paid upfront", "$1.99", 3, 12.5, "measured", "high", std::nullopt}};
    EXPECT_EQ(json(MCPRowCoding::decode<MCPSpace>(MCPRowCoding::encode(space))), json(space));
}

TEST(MCPRowsTest, SnapshotPointsAndThemes)
{
    using Velmora::Model::RankSnapshot;
    // A position of 0 or below means no key, so 0 and -3 leave it out and 1 is written. Demand
    // differs: 0 is a real value and is written, and only the negative one is left out.
    const struct
    {
        int position;
        int demand;
        QByteArray expected;
    } points[] = {
        {0, 0, R"({"competingApps":12,"date":"2024-05-06T07:08:09Z","demand":0})"},
        {1, -1, R"({"competingApps":12,"date":"2024-05-06T07:08:09Z","position":1})"},
        {-3, 100, R"({"competingApps":12,"date":"2024-05-06T07:08:09Z","demand":100})"},
    };
    for (const auto &test : points) {
        RankSnapshot::Data data;
        // The 750 milliseconds must disappear from the text by cutting, not rounding: the expected
        // second stays 09.
        data.date = QDateTime::fromString("2024-05-06T07:08:09.750Z", Qt::ISODateWithMs);
        data.position = test.position;
        data.demand = test.demand;
        data.rankedAppsTotal = 12;
        RankSnapshot snapshot(data);
        EXPECT_EQ(json(snapshotPoint(snapshot)), test.expected) << test.position << " " << test.demand;
    }

    Velmora::Services::ComplaintTheme theme{"Alarms", 9, 3, true, {}};
    EXPECT_EQ(themeRow(theme).examples.size(), 0);
    // Odd numbers are complaints, so r3 is one. Of the seven examples the row keeps the first
    // four, r0 to r3, in their order.
    for (int i = 0; i < 7; ++i)
        theme.examples.append({QStringLiteral("r%1").arg(i), "App", 2, QDateTime::fromSecsSinceEpoch(0, Qt::UTC), i % 2 == 1});
    const MCPTheme seven = themeRow(theme);
    // Has to be an ASSERT, because the checks below index up to examples[3].
    ASSERT_EQ(seven.examples.size(), 4);
    EXPECT_EQ(seven.examples[3].text, "r3");
    EXPECT_TRUE(seven.examples[3].isComplaint);
    EXPECT_EQ(seven.examples[0].date, QStringLiteral("1970-01-01T00:00:00Z"));
    theme.examples.resize(2);
    EXPECT_EQ(themeRow(theme).examples.size(), 2);
    // The first 20 characters are enough to show that the keys are sorted, with appCount ahead of
    // buildable.
    EXPECT_EQ(json(themeRow(theme)).left(20), R"({"appCount":3,"build)");
}

TEST(MCPRowsTest, LabelsAndDatesDoNotDependOnTheZone)
{
    EXPECT_EQ(businessModelLabel("subscription"), "Subscription");
    EXPECT_EQ(businessModelLabel("freemium"), "One-time IAP");
    EXPECT_EQ(businessModelLabel("paid"), "Paid upfront");
    EXPECT_EQ(businessModelLabel("free"), "Free");

    // TZ belongs to the whole process, so the old value is put back at the end. The checks in
    // between use EXPECT because a failing ASSERT would return before that.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Asia/Kolkata");
    // Makes the C library read the changed TZ; without it local times could still use the former
    // zone.
    tzset();
    const QDateTime local(QDate(2024, 7, 1), QTime(1, 30, 15)); // 20:00:15 the day before in UTC
    EXPECT_EQ(mcpDateString(local), QStringLiteral("2024-06-30T20:00:15Z"));
    EXPECT_EQ(mcpDateString(local.toUTC()), mcpDateString(local));
    EXPECT_EQ(mcpDateString(std::nullopt), std::nullopt);
    qputenv("TZ", saved);
    tzset();
}

TEST(MCPRowsTest, SchemasRequireTheAlwaysWrittenKeys)
{
    // Arrays compare in order, so this fixes the sequence of the required keys as well as their
    // set. It is not alphabetical, unlike the encoded rows. addedAt is described as a property
    // below but is not required.
    const QJsonObject schema = MCPRowCoding::schema<MCPAppSummary>();
    EXPECT_EQ(schema.value("required").toArray(),
              (QJsonArray{"appId", "name", "developer", "bundleId", "genre", "country", "isTestApp", "keywordCount",
                          "ratingCount", "averageRating"}));
    const QJsonObject properties = schema.value("properties").toObject();
    EXPECT_EQ(properties.value("appId").toObject().value("type").toString(), "integer");
    EXPECT_EQ(properties.value("averageRating").toObject().value("type").toString(), "number");
    EXPECT_EQ(properties.value("addedAt").toObject().value("type").toString(), "string");
    // The default of true makes a missing key fail the check as well, so the schema has to say
    // false explicitly.
    EXPECT_FALSE(schema.value("additionalProperties").toBool(true));
    const QJsonObject space = MCPRowCoding::schema<MCPSpace>().value("properties").toObject();
    EXPECT_EQ(space.value("crowding").toObject().value("properties").toObject().value("rivals").toObject().value("type"), "array");
}
