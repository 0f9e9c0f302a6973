// The search reply is read in one pass without a JSON document: whatever the bytes, it must give the
// records a QJsonDocument reading gives, or refuse the reply as that reading does.
#include "Services/AppStoreAppJson.h"
#include "Services/AppStoreReplies.h"
#include "Services/JsonTape.h"
#include "Services/iTunesError.h"

#include "AppStoreTestData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

using namespace Velmora::Services;
using Velmora::Model::AppStoreApp;
using Velmora::Services::Testing::fixture;

namespace {

// The reading through a QJsonDocument: records of "results" that are no iPhone or iPad software are
// passed over; none when the reply is refused.
std::optional<QList<AppStoreApp>> documentReading(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // fromJson also accepts a list at the top level, so the error code alone is not enough: "[]"
    // parses and is refused here.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // A missing member gives an undefined value, which is no array, so a reply without results is
    // refused, while an empty list goes on and gives an empty list of apps.
    const QJsonValue results = document.object().value(QLatin1String("results"));
    if (!results.isArray())
        return std::nullopt;
    QList<AppStoreApp> apps;
    try {
        for (const QJsonValue &value : results.toArray()) {
            // One element that is not an object refuses the whole reply, even after good records:
            // {"trackId":1},2 gives nothing rather than one app.
            if (!value.isObject())
                return std::nullopt;
            const QJsonObject object = value.toObject();
            // The two members are tested before decoding, so an artist whose trackId is "x" is
            // skipped instead of throwing. Only a text can exclude a record: with kind 7, isString
            // is false and the record is decoded like one that has no kind.
            const QJsonValue wrapper = object.value(QLatin1String("wrapperType"));
            const QJsonValue kind = object.value(QLatin1String("kind"));
            if ((wrapper.isString() && wrapper.toString() != QLatin1String("software"))
                || (kind.isString() && kind.toString() != QLatin1String("software")))
                continue;
            apps.append(decodeAppStoreApp(object));
        }
    } catch (const iTunesError &) {
        // A record that cannot be decoded discards the apps already appended, so the caller gets
        // the full list or none.
        return std::nullopt;
    }
    return apps;
}

// Returns the same shape as documentReading so that the two can be compared directly. Only
// iTunesError counts as a refusal; another exception leaves the function and fails the test.
std::optional<QList<AppStoreApp>> tapeReading(const QByteArray &body)
{
    try {
        return AppStoreReplies::parseSearchReply(body);
    } catch (const iTunesError &error) {
        // A refusal must be reported as a decoding error; a different kind fails the test but
        // still counts as refused, since the expectation does not stop the run.
        EXPECT_EQ(error.kind, iTunesError::Kind::decoding);
        return std::nullopt;
    }
}

QByteArray reply(const QByteArray &records)
{
    // The records are pasted in unchecked, so a case can pass several of them, or broken JSON
    // inside an otherwise well-formed reply. resultCount stays 1 whatever the number of records.
    return R"({"resultCount":1,"results":[)" + records + "]}";
}

QByteArray nested(int depth)
{
    // The reply object, the results list and the record are already three levels, so depth - 3
    // lists make up the rest: depth 5 gives "extra":[[]]. The depth must be at least 4, as with no
    // list the member would have no value and the JSON would not parse.
    return reply(R"({"trackId":1,"extra":)" + QByteArray("[").repeated(depth - 3) + QByteArray("]").repeated(depth - 3)
                 + "}");
}

// readable is the verdict written by hand. It is held against the document reading, so an input
// that both readings wrongly accept or refuse still shows up.
struct Case {
    const char *name;
    QByteArray body;
    bool readable;
};

TEST(SearchReplyReading, GivesWhatADocumentReadingGives)
{
    // Raw literals keep backslashes for the JSON parser, while ordinary literals put the bytes
    // themselves in the body, such as \xFF. Bad values often sit in the member x, because they
    // must refuse the reply even where no app field needs them: 1e400 overflows a double there.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, whereas 12345678901234567890
    // exceeds a signed 64-bit integer. The two nesting cases tie JsonTape::maxDepth to the limit
    // of QJsonDocument: raising or lowering it alone breaks one of them.
    const QList<Case> cases{
        {"recorded search", fixture("search-reply.json"), true},
        {"recorded look-up", fixture("lookup-reply.json"), true},
        {"white space, a byte-order mark",
         "\xEF\xBB\xBF \r\n\t{ \"results\" : [ { \"trackId\" : 7 , \"trackName\" : \"A\" } ] } \n", true},
        {"escapes", reply(R"({"trackId":1,"trackName":"\"q\" \\ \/ \b\f\n\r\t \u00e9 \ud83d\ude00 \u0000 \x"})"), true},
        {"lone surrogate escapes kept", reply(R"({"trackId":1,"trackName":"\ud800 and \udc00"})"), true},
        {"UTF-8 text", reply("{\"trackId\":1,\"trackName\":\"Caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80\"}"), true},
        {"raw control characters", reply("{\"trackId\":1,\"trackName\":\"a\tb\x01\"}"), true},
        {"escaped key names", reply(R"({"track\u0049d":5,"trackNam\u0065":"E"})"), true},
        {"last of repeated keys", reply(R"({"trackId":"x","trackId":3,"trackName":7,"trackName":"N"})"), true},
        {"last of repeated results", R"({"results":[{"trackId":"bad"}],"results":[{"trackId":2}]})", true},
        {"nulls are absent", reply(R"({"trackId":1,"trackName":null,"price":null,"genres":null,"artworkUrl512":null})"),
         true},
        {"numbers", reply(R"({"trackId":1.,"price":-0,"averageUserRating":4.5e0,"userRatingCount":-3,"screenshotCount":2E1})"),
         true},
        {"id beyond 2^53", reply(R"({"trackId":9007199254740993})"), true},
        {"id beyond range", reply(R"({"trackId":12345678901234567890})"), false},
        {"counts from lists", reply(R"({"trackId":1,"screenshotUrls":[1,{"a":[]},null],"ipadScreenshotUrls":[],)"
                                    R"("languageCodesISO2A":["en"," EN","de",""]})"),
         true},
        {"stored counts win", reply(R"({"trackId":1,"screenshotCount":4,"screenshotUrls":"x","languageCount":-2})"), true},
        {"other kinds passed over",
         reply(R"({"wrapperType":"artist","trackId":"x"},{"kind":"mac-software"},{"kind":7,"trackId":4},)"
               R"({"wrapperType":"software","kind":"software","trackId":5})"),
         true},
        {"dates", reply(R"({"trackId":1,"releaseDate":"2019-03-04T08:00:00Z","currentVersionReleaseDate":"soon"})"), true},
        {"dates of other forms and none",
         reply(R"({"trackId":1,"releaseDate":"2024-02-29T23:59:59Z","currentVersionReleaseDate":"2023-02-29T10:00:00Z"},)"
               R"({"trackId":2,"releaseDate":"2019-03-04T24:00:00Z","currentVersionReleaseDate":"2019-03-04T08:00:00+02:00"},)"
               R"({"trackId":3,"releaseDate":"2019-03-04T08:00:00.250Z","currentVersionReleaseDate":"2019-03-04T08:00:60Z"},)"
               R"({"trackId":4,"releaseDate":"2019-03-04 08:00:00Z","currentVersionReleaseDate":"0000-01-01T00:00:00Z"},)"
               R"({"trackId":5,"releaseDate":"2019-13-01T00:00:00Z","currentVersionReleaseDate":"2019\u002d03-04T08:00:00Z"},)"
               R"({"trackId":6,"releaseDate":"2019-03-04T08:00:00z","currentVersionReleaseDate":"2019-03-04"},)"
               R"({"trackId":7,"releaseDate":null,"currentVersionReleaseDate":"+2019-03-04T08:00:00Z"})"),
         true},
        {"a date not a text", reply(R"({"trackId":1,"releaseDate":20190304})"), false},
        {"languages counted once",
         reply("{\"trackId\":1,\"languageCodesISO2A\":[\"En\",\"eN\",\"fr\\t\",\" FR \",\"de\",\"\",\" \"]},"
               "{\"trackId\":2,\"languageCodesISO2A\":[\"\\u00e9s\",\"\xC3\x89S\",\"\xC3\xA9s\",\"\\u0045N\",\"en\"]},"
               "{\"trackId\":3,\"languageCodesISO2A\":[\"\xC2\xA0ja\",\"JA\",\"zh\\u0009\",\"ZH\"]},"
               "{\"trackId\":4,\"languageCodesISO2A\":[]},{\"trackId\":5,\"languageCodesISO2A\":null}"),
         true},
        {"languages not all texts", reply(R"({"trackId":1,"languageCodesISO2A":["en",2]})"), false},
        {"languages not a list", reply(R"({"trackId":1,"languageCodesISO2A":"en"})"), false},
        {"unknown members of any shape", reply(R"({"x":{"y":[true,false,null,{"z":-1.5e-7}]},"trackId":1})"), true},
        {"empty results", R"({"resultCount":0,"results":[]})", true},
        {"nesting at the limit", nested(JsonTape::maxDepth), true},
        {"nesting past the limit", nested(JsonTape::maxDepth + 1), false},
        {"no results", R"({"resultCount":0})", false},
        {"results not a list", R"({"results":{"trackId":1}})", false},
        {"a record not an object", reply(R"({"trackId":1},2)"), false},
        {"top level a list", "[]", false},
        {"record without id", reply(R"({"trackName":"A"})"), false},
        {"wrong types", reply(R"({"trackId":1,"genres":["a",2]})"), false},
        {"id as text", reply(R"({"trackId":"1"})"), false},
        {"number out of range", reply(R"({"trackId":1,"x":1e400})"), false},
        {"number underflowing", reply(R"({"trackId":1,"x":1e-400})"), false},
        {"numbers without leading digits", reply(R"({"trackId":1,"price":-.5,"averageUserRating":.5,"x":0.e1})"), true},
        {"escaped bytes of any kind", reply("{\"trackId\":1,\"trackName\":\"\\\xF5x\\\x01\"}"), true},
        {"escaped lead of a multi-byte character", reply("{\"trackId\":1,\"trackName\":\"\\\xC3\xA9\"}"), false},
        {"lone minus", reply(R"({"trackId":-})"), false},
        {"point without digits", reply(R"({"trackId":-.})"), false},
        {"leading zero", reply(R"({"trackId":01})"), false},
        {"plus sign", reply(R"({"trackId":+1})"), false},
        {"bare exponent", reply(R"({"trackId":1e})"), false},
        {"invalid UTF-8 in an unread member", reply("{\"trackId\":1,\"x\":\"\xFF\"}"), false},
        {"overlong UTF-8", reply("{\"trackId\":1,\"x\":\"\xC0\xAF\"}"), false},
        {"UTF-8 surrogate", reply("{\"trackId\":1,\"x\":\"\xED\xA0\x80\"}"), false},
        {"cut UTF-8", reply("{\"trackId\":1,\"x\":\"\xE6\x97\"}"), false},
        {"short unicode escape", reply(R"({"trackId":1,"x":"\u12"})"), false},
        {"trailing comma", reply(R"({"trackId":1},)"), false},
        {"trailing comma in object", reply(R"({"trackId":1,})"), false},
        {"missing colon", reply(R"({"trackId" 1})"), false},
        {"bad literal", reply(R"({"trackId":1,"x":True})"), false},
        {"garbage after", reply(R"({"trackId":1})") + " x", false},
        {"unterminated text", R"({"results":[{"trackId":1,"x":"abc)", false},
        {"truncated", fixture("search-reply.json").chopped(40), false},
        {"empty", "", false},
        {"HTML", "<!DOCTYPE html><html></html>", false},
    };
    // Long texts are passed over several bytes at a time: an escape, a quote or a multi-byte character
    // at any place among them must still be seen.
    QList<Case> all = cases;
    // Places 0 to 16 put the special byte at 17 neighbouring offsets, which covers each position
    // within a block of 8 or 16 bytes and the step into the next block.
    for (int at = 0; at < 17; ++at) {
        const QByteArray before = QByteArray("a").repeated(at);
        const QByteArray after = QByteArray("b").repeated(20);
        // If the backslash were missed, the escaped quote would end the text and the letters after
        // it would be a syntax error.
        all.append({"escape in a long text", reply("{\"trackId\":1,\"trackName\":\"" + before + "\\\"" + after + "\"}"), true});
        all.append({"UTF-8 in a long text", reply("{\"trackId\":1,\"trackName\":\"" + before + "\xC3\xA9" + after + "\"}"), true});
        all.append({"bad UTF-8 in a long text", reply("{\"trackId\":1,\"trackName\":\"" + before + "\xC3" + after + "\"}"), false});
        // reply ends with ]} and chopped(2) takes exactly those off, so the body stops inside the
        // open text, 20 to 36 letters after its quote.
        all.append({"long text cut", reply("{\"trackId\":1,\"trackName\":\"" + before + after).chopped(2), false});
    }
    for (const Case &c : all) {
        const std::optional<QList<AppStoreApp>> expected = documentReading(c.body);
        const std::optional<QList<AppStoreApp>> read = tapeReading(c.body);
        // Checks the table itself against QJsonDocument; the next line compares the two readings.
        EXPECT_EQ(expected.has_value(), c.readable) << c.name;
        EXPECT_EQ(read.has_value(), expected.has_value()) << c.name;
        // Expectations do not stop the loop, so both lists must be present before they are
        // dereferenced. They are compared whole, order included.
        if (read && expected) {
            EXPECT_EQ(*read, *expected) << c.name;
        }
    }
}

} // namespace
