/*
 * Checks how App Store reply bytes become values and how those values survive being written out
 * and read again. Most tests hand a recorded fixture or an inline body to a parser in
 * AppStoreReplies and compare the result, while broken bodies are matched by the kind of
 * iTunesError they raise. Records parsed from the search fixture also feed the app and ranked page
 * encoding tests, so changing that fixture affects several tests. The direct text writers are held
 * to slower references: the page text to the JSON object form, the string writer to
 * plainJsonString below. Subtitle reading differs from the other parsers in reporting absence as
 * an empty optional, not as an error.
 */
#include "Services/AppStoreAppJson.h"
#include "Services/AppStoreReplies.h"
#include "Services/JsonText.h"
#include "Services/RankedPage.h"
#include "Services/iTunesError.h"

#include "AppStoreTestData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Velmora::Services;
using Velmora::Model::AppStoreApp;
using Velmora::Services::Testing::fixture;

namespace {

// The text must be valid ISO 8601, since fromString reports a bad one only by returning an invalid
// date.
QDateTime utc(const char *iso) { return QDateTime::fromString(QLatin1String(iso), Qt::ISODate).toUTC(); }

// Runs the callable and hands back the kind of the iTunesError it throws. Other exception types
// are not caught here, so they leave the helper and fail the test through GoogleTest.
template<class F>
iTunesError::Kind failureKind(F &&f)
{
    try {
        f();
    } catch (const iTunesError &error) {
        return error.kind;
    }
    // ADD_FAILURE does not leave the function, so a value must still be returned. The callers
    // expect decoding, so badURL makes their comparison fail too.
    ADD_FAILURE() << "no iTunesError thrown";
    return iTunesError::Kind::badURL;
}

} // namespace

TEST(SearchReply, ReadsFullAndSparseRecordsInOrder)
{
    const QList<AppStoreApp> apps = AppStoreReplies::parseSearchReply(fixture("search-reply.json"));
    // A fatal check, because indexing a QList past its end is undefined and the lines below use
    // apps[0] to apps[2].
    ASSERT_EQ(apps.size(), 3);

    const AppStoreApp &full = apps[0];
    EXPECT_EQ(full.trackId, 1111111111);
    EXPECT_EQ(full.trackName, QStringLiteral("Calm Breath: Yoga Timer"));
    EXPECT_EQ(full.sellerName, QStringLiteral("Pine Hollow Labs"));
    EXPECT_EQ(full.bundleId, QStringLiteral("com.pinehollow.breath"));
    EXPECT_EQ(full.primaryGenreName, QStringLiteral("Health & Fitness"));
    EXPECT_EQ(full.genres, (QStringList{QStringLiteral("Health & Fitness"), QStringLiteral("Lifestyle")}));
    EXPECT_EQ(full.description, QStringLiteral("Breathe with a \"gentle\" yoga timer.\nNo ads."));
    EXPECT_DOUBLE_EQ(full.price, 0.0);
    EXPECT_EQ(full.formattedPrice, QStringLiteral("Free"));
    EXPECT_EQ(full.userRatingCount, 1520);
    EXPECT_DOUBLE_EQ(full.averageUserRating, 4.61);
    EXPECT_EQ(full.artworkUrl100, QStringLiteral("https://is1-ssl.mzstatic.com/image/thumb/a/100x100bb.jpg"));
    EXPECT_EQ(full.artworkUrl512, QStringLiteral("https://is1-ssl.mzstatic.com/image/thumb/a/512x512bb.jpg"));
    // An empty optional never equals a plain value, so comparing directly checks both that the
    // date is present and that it is right.
    EXPECT_EQ(full.releaseDate, utc("2019-03-04T08:00:00Z"));
    EXPECT_EQ(full.currentVersionReleaseDate, utc("2024-11-20T17:45:12Z"));
    EXPECT_EQ(full.releaseNotes, QStringLiteral("Bug fixes."));
    EXPECT_EQ(full.screenshotCount, 3);
    EXPECT_EQ(full.ipadScreenshotCount, 1);
    EXPECT_EQ(full.languageCount, 4);

    // Missing optional keys take their empty values; a negative count reads as 0.
    AppStoreApp sparse;
    // Only the fields the record carries are set. The rest keep their defaults, so the
    // whole-record comparison also covers fields that are not named here.
    sparse.trackId = 2222222222;
    sparse.trackName = QStringLiteral("Pose Flow");
    sparse.sellerName = QStringLiteral("Ana Ruiz");
    EXPECT_EQ(apps[1], sparse);

    // Null large artwork and an unreadable date count as absent.
    EXPECT_EQ(apps[2].trackId, 3333333333);
    EXPECT_DOUBLE_EQ(apps[2].price, 2.99);
    EXPECT_EQ(apps[2].formattedPrice, QStringLiteral("$2.99"));
    EXPECT_FALSE(apps[2].artworkUrl512.has_value());
    EXPECT_FALSE(apps[2].releaseDate.has_value());
}

TEST(SearchReply, LookupKeepsReplyOrderAndPassesOverOtherKinds)
{
    const QList<AppStoreApp> apps = AppStoreReplies::parseSearchReply(fixture("lookup-reply.json"));
    ASSERT_EQ(apps.size(), 1);
    // The id is above 4294967295, the largest unsigned 32-bit value, so an id narrowed to 32 bits
    // anywhere on the way would not match.
    EXPECT_EQ(apps[0].trackId, 4444444444);
    EXPECT_EQ(apps[0].formattedPrice, QStringLiteral("$4.99"));
    EXPECT_EQ(apps[0].screenshotCount, 0);
    EXPECT_EQ(apps[0].languageCount, 1);
    // An empty results array is a valid answer and gives an empty list. A reply with no results
    // key at all is an error, as a later test requires.
    EXPECT_TRUE(AppStoreReplies::parseSearchReply(R"({"resultCount":0,"results":[]})").isEmpty());
}

TEST(SearchReply, OnlyIphoneAndIpadAppsAreKeptAndEachLanguageCountsOnce)
{
    // The first record lists six codes: the repeated ZH and the lower-case zh fold into one and
    // the empty code is dropped, leaving EN, ZH and DE, so the count is 3. The record without a
    // kind is kept, while mac-software and ebook are passed over without failing the reply.
    const QByteArray body = R"({"resultCount":5,"results":[
        {"kind":"software","trackId":1,"languageCodesISO2A":["EN","ZH","ZH","zh","DE",""]},
        {"kind":"mac-software","trackId":2,"languageCodesISO2A":["EN"]},
        {"trackId":3},
        {"kind":"ebook","trackId":4},
        {"kind":"software","trackId":5,"languageCount":7,"languageCodesISO2A":["EN"]}]})";
    const QList<AppStoreApp> apps = AppStoreReplies::parseSearchReply(body);
    QList<qint64> ids;
    for (const AppStoreApp &app : apps)
        ids.append(app.trackId);
    // Compared before the size is asserted, so a wrong filter is reported together with the ids
    // that got through.
    EXPECT_EQ(ids, (QList<qint64>{1, 3, 5}));
    ASSERT_EQ(apps.size(), 3);
    EXPECT_EQ(apps[0].languageCount, 3);
    EXPECT_EQ(apps[1].languageCount, 0);
    EXPECT_EQ(apps[2].languageCount, 7); // a stored count stands as it is
}

TEST(SearchReply, UndecodableRepliesAreErrorsNotEmptyResults)
{
    // The bodies break at successive depths: text that is not JSON, a wrong top level, results
    // missing or not an array, an element that is no object, an id missing or given as text, then
    // optional fields of the wrong type. The last id is a valid JSON number but far beyond the
    // range of qint64, about 9.2e18, and must be refused, not converted.
    const char *bodies[] = {
        "",
        "<html>Service Unavailable</html>",
        "[]",
        R"({"resultCount":0})",
        R"({"results":{}})",
        R"({"results":[42]})",
        R"({"results":[{"trackName":"no id"}]})",
        R"({"results":[{"trackId":"12"}]})",
        R"({"results":[{"trackId":1,"trackName":7}]})",
        R"({"results":[{"trackId":1,"genres":"Games"}]})",
        R"({"results":[{"trackId":1,"screenshotUrls":3}]})",
        R"({"results":[{"trackId":1,"price":"free"}]})",
        R"({"results":[{"trackId":1e300}]})",
    };
    for (const char *body : bodies) {
        // The expectation is the same line for every body, so the trace is what tells which body
        // failed.
        SCOPED_TRACE(body);
        EXPECT_EQ(failureKind([&] { AppStoreReplies::parseSearchReply(body); }), iTunesError::Kind::decoding);
    }
}

TEST(AppStoreAppJson, RoundTripsAndPrefersStoredCounts)
{
    const QList<AppStoreApp> apps = AppStoreReplies::parseSearchReply(fixture("search-reply.json"));
    for (const AppStoreApp &app : apps)
        EXPECT_EQ(decodeAppStoreApp(encodeAppStoreApp(app)), app) << app.trackId;

    const QJsonObject encoded = encodeAppStoreApp(apps[0]);
    EXPECT_EQ(encoded.value(QStringLiteral("screenshotCount")).toInt(), 3);
    EXPECT_EQ(encoded.value(QStringLiteral("languageCount")).toInt(), 4);
    // The second record has no large artwork, and its key must be left out altogether: contains
    // would also return true for a key holding null.
    EXPECT_FALSE(encodeAppStoreApp(apps[1]).contains(QStringLiteral("artworkUrl512")));

    // A cached record carries the counts under their own names, without the lists.
    const QJsonObject cached{{QStringLiteral("trackId"), 9},
                             {QStringLiteral("screenshotCount"), 6},
                             {QStringLiteral("screenshotUrls"), QJsonArray{QStringLiteral("a")}}};
    // The list holds one URL while the stored count says 6, so getting 6 shows that the list was
    // not counted.
    EXPECT_EQ(decodeAppStoreApp(cached).screenshotCount, 6);
}

TEST(AppStoreAppJson, RatingsPerDay)
{
    // A fixed now keeps the results independent of the clock. The rate is the count divided by the
    // days since release, with at least one day: 100 ratings over ten days give 10, and over half
    // a day 100 instead of 200. Without a positive count or a release date there is no rate.
    const QDateTime now = utc("2024-01-11T00:00:00Z");
    struct Case {
        qint64 count;
        std::optional<QDateTime> release;
        std::optional<double> expected;
    } cases[] = {
        {100, utc("2024-01-01T00:00:00Z"), 10.0},   // ten days
        {100, utc("2024-01-10T12:00:00Z"), 100.0},  // half a day counts as one
        {100, utc("2024-02-01T00:00:00Z"), 100.0},  // a future release counts as one day
        {0, utc("2024-01-01T00:00:00Z"), std::nullopt},
        {-3, utc("2024-01-01T00:00:00Z"), std::nullopt},
        {100, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        AppStoreApp app;
        app.userRatingCount = c.count;
        app.releaseDate = c.release;
        const std::optional<double> got = ratingsPerDay(app, now);
        // Once both optionals are known to agree, testing got alone is enough to dereference both.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.count;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected);
        }
    }
}

TEST(RankedPage, PositionUsesRankedIdsThenApps)
{
    auto app = [](qint64 id) {
        AppStoreApp a;
        a.trackId = id;
        return a;
    };
    // Positions count from 1, and 0 means not found. The search page holds two apps but ranks four
    // ids, so id 10 is at 4 though no app record has it. The chart page has no ranked ids, so the
    // order of its apps decides and id 20 is at 3.
    const RankedPage searchPage{100, {app(7), app(8)}, {7, 8, 9, 10}};
    const RankedPage chartPage{3, {app(30), app(10), app(20)}, {}};
    struct Case {
        const RankedPage *page;
        qint64 id;
        qint64 expected;
    } cases[] = {
        {&searchPage, 7, 1}, {&searchPage, 10, 4}, {&searchPage, 11, 0},
        {&chartPage, 30, 1}, {&chartPage, 20, 3}, {&chartPage, 99, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.page->position(c.id), c.expected) << c.id;

    EXPECT_EQ(decodeRankedPage(encodeRankedPage(searchPage)), searchPage);
    // An apps array alone does not make a page: at least one other key is required, and its
    // absence is a decoding error, not a default.
    EXPECT_EQ(failureKind([] { decodeRankedPage(QJsonObject{{QStringLiteral("apps"), QJsonArray{}}}); }),
              iTunesError::Kind::decoding);
}

// The derived cache stores a search page as text written directly: it must mean what the JSON form
// means, to the JSON reading and to the page's reader alike.
TEST(RankedPage, TextFormReadsAsTheJsonForm)
{
    const QList<AppStoreApp> recorded = AppStoreReplies::parseSearchReply(fixture("search-reply.json"));
    AppStoreApp odd;
    odd.trackId = 9'000'000'000'000'000'001; // beyond a double's precision in either form
    odd.trackName = QStringLiteral("Say \"hi\" \\ back/slash\n\ttab \x01 caf\u00e9 \U0001F600");
    odd.genres = {QStringLiteral("A\"B"), QString()};
    // 0.1 has no exact binary form, so the written digits must be enough to read back the same
    // double.
    odd.price = 0.1;
    odd.averageUserRating = 4.999999999999999;
    odd.userRatingCount = 123456789012;
    // This optional holds an empty string and is not absent, so both forms must treat that case
    // alike.
    odd.artworkUrl512 = QString();
    odd.releaseDate = QDateTime(QDate(2020, 2, 29), QTime(23, 59, 59, 123), Qt::UTC);
    odd.currentVersionReleaseDate = QDateTime(QDate(1999, 1, 1), QTime(0, 0), Qt::UTC);
    // Dates written the short way (whole seconds in UTC) and the others.
    AppStoreApp dated = odd;
    // An offset of 7200 seconds puts this moment at 23:02:03 UTC on 29 June, so writing the local
    // fields as if they were UTC would change both hour and day.
    dated.releaseDate = QDateTime(QDate(2021, 6, 30), QTime(1, 2, 3), Qt::OffsetFromUTC, 7200);
    // Year 12000 needs five digits and cannot take the usual four-digit form.
    dated.currentVersionReleaseDate = QDateTime(QDate(12000, 1, 1), QTime(0, 0), Qt::UTC);
    AppStoreApp early = odd;
    // Year 1 needs zero padding to four digits, and the date below is the last second that four
    // digits can express.
    early.releaseDate = QDateTime(QDate(1, 1, 1), QTime(0, 0, 1), Qt::UTC);
    early.currentVersionReleaseDate = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    const QList<RankedPage> pages{
        {},
        {200, recorded, {3, 1, 2}},
        {1, {odd, AppStoreApp{}}, {}},
        {2, {dated, early}, {}},
    };
    for (const RankedPage &page : pages) {
        const QByteArray text = encodeRankedPageText(page);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << text.left(200).constData();
        EXPECT_EQ(document.object(), encodeRankedPage(page));
        // Both sides are decoded, so this asks that the two forms read alike, not that the page
        // comes back unchanged.
        EXPECT_EQ(decodeRankedPage(document.object()), decodeRankedPage(encodeRankedPage(page)));
    }
}

// The plain way of writing a JSON string, a run at a time through QString's UTF-8: what the fast
// writer must match byte for byte.
namespace {

// The index plain marks the start of the run not yet copied. For a"b the loop stops at index 1,
// copies a, writes the escaped quote and sets plain to 2; the closing line then adds b and the
// final quote.
QByteArray plainJsonString(QStringView text)
{
    QByteArray out = "\"";
    qsizetype plain = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        // Converting a whole run keeps surrogate pairs together. Both halves pass the test above,
        // so U+1F600 reaches toUtf8 as a pair and becomes four bytes; converted unit by unit, each
        // half would count as a lone surrogate.
        out += text.mid(plain, i - plain).toUtf8();
        if (c == u'"' || c == u'\\')
            out += QByteArray("\\") + char(c);
        else
            out += "\\u00" + QByteArray::number(c, 16).rightJustified(2, '0');
        plain = i + 1;
    }
    return out + text.mid(plain).toUtf8() + '"';
}

} // namespace

TEST(JsonText, WritesStringsAsThePlainWayDoes)
{
    // Lengths 7, 8, 9, 16 and 17 lie on both sides of the eight-unit steps. In the text starting
    // with 0123456 the quote is the last unit of the first eight and the backslash the first unit
    // of the third eight.
    QList<QString> texts{
        QString(),
        QStringLiteral("a"),
        QStringLiteral("seven77"),
        QStringLiteral("eight888"),
        QStringLiteral("nine99999"),
        QStringLiteral("sixteen chars ok"),
        QStringLiteral("seventeen chars!!"),
        QStringLiteral("quote\" at six, backslash\\ later"),
        QStringLiteral("0123456\"89abcdef\\"),
        QStringLiteral("controls \x01\x1f\n\t\r and DEL \x7f"),
        QStringLiteral("caf\u00e9 \u65e5\u672c \U0001F600 end"),
        QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"),
        QString(QChar(0xD800)) + QStringLiteral("lone surrogates") + QChar(0xDC00),
    };
    // Random texts over an alphabet of every kind of unit, at lengths across the eight-unit steps.
    const char16_t alphabet[] = {u'a', u'Z', u' ', u'~', u'"', u'\\', 0x01, 0x1f, 0x7f, 0x80, 0xe9, 0x65e5,
                                 0xD83D, 0xDE00, 0xFFFF};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(31);
    for (int n = 0; n < 400; ++n) {
        QString text;
        // The upper bound is exclusive, so lengths run from 0 to 39. About four units in five are
        // lower-case letters, which leaves plain runs between the special units; the rest come
        // from the alphabet, where surrogate halves may land alone or in the wrong order.
        const int length = random.bounded(0, 40);
        for (int i = 0; i < length; ++i)
            text += QChar(random.bounded(100) < 80 ? char16_t(u'a' + random.bounded(26))
                                                   : alphabet[random.bounded(int(std::size(alphabet)))]);
        texts.append(text);
    }
    for (const QString &text : texts) {
        // The existing bytes show that the writer appends and leaves what is already in the array.
        QByteArray written = "prefix";
        appendJsonString(written, text);
        EXPECT_EQ(written, "prefix" + plainJsonString(text)) << qPrintable(text);
    }
    // Texts that are well formed read back as they were.
    for (qsizetype i = 0; i < 12; ++i) {
        // QJsonDocument needs an array or object at the top, so the string is wrapped in one. The
        // bound of 12 stops just before the lone surrogates, which have no valid UTF-8 form and
        // would not come back; a fixed text added before them needs a higher bound.
        QByteArray array = "[";
        appendJsonString(array, texts[i]);
        const QJsonDocument document = QJsonDocument::fromJson(array + ']');
        EXPECT_EQ(document.array().at(0).toString(), texts[i]);
    }
}

// A search read for the measurement keeps description and release notes of the leading records only;
// everything else of every record, and the checks on those texts, are as in a full reading.
TEST(SearchReply, RecordsPastTheDescribedOnesComeWithoutLongTexts)
{
    // Ids run from 100 to 104 and ratings from 0 to 40, so that a record taking another's values
    // would show.
    QByteArray records;
    for (int i = 0; i < 5; ++i) {
        records += (i ? "," : "") + QByteArray(R"({"trackId":)") + QByteArray::number(100 + i)
                 + R"(,"trackName":"App )" + QByteArray::number(i)
                 + R"(","description":"Long \"text\" )" + QByteArray::number(i)
                 + R"(","releaseNotes":"Fixes","userRatingCount":)" + QByteArray::number(i * 10) + "}";
    }
    const QByteArray body = R"({"resultCount":5,"results":[)" + records + "]}";
    const QList<AppStoreApp> full = AppStoreReplies::parseSearchReply(body);
    ASSERT_EQ(full.size(), 5);
    EXPECT_EQ(full[4].description, QStringLiteral("Long \"text\" 4"));
    // A negative count sets no limit and must equal the reading with no count given.
    EXPECT_EQ(AppStoreReplies::parseSearchReply(body, -1), full);
    // The counts cover none, some, exactly all and more than all of the five records. With 2,
    // records 0 and 1 keep their long texts and records 2 to 4 lose them.
    for (const qsizetype described : {0, 2, 5, 9}) {
        const QList<AppStoreApp> read = AppStoreReplies::parseSearchReply(body, described);
        ASSERT_EQ(read.size(), full.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            AppStoreApp expected = full[i];
            if (i >= described) {
                expected.description.clear();
                expected.releaseNotes.clear();
            }
            EXPECT_EQ(read[i], expected) << "described " << described << ", record " << i;
        }
    }
    // A long text of the wrong kind is still a broken reply, read or not.
    const QByteArray broken = R"({"results":[{"trackId":1},{"trackId":2,"description":7}]})";
    // With a count of 1 the second record's description would not be kept, yet the number in its
    // place must still fail the whole reply.
    EXPECT_EQ(failureKind([&] { AppStoreReplies::parseSearchReply(broken, 1); }), iTunesError::Kind::decoding);
}

TEST(ReviewFeed, SingleEntryObject)
{
    const QList<AppReview> reviews = AppStoreReplies::parseReviewFeed(fixture("reviews-one.json"));
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_EQ(reviews[0].rating, 4);
    EXPECT_EQ(reviews[0].title, QStringLiteral("Nice \"daily\" habit"));
    EXPECT_EQ(reviews[0].content, QStringLiteral("Helps me unwind."));
    // QDateTime compares moments in time, so the result may carry any offset as long as the
    // instant is the same.
    EXPECT_EQ(reviews[0].date, utc("2024-05-02T17:15:00Z"));
}

TEST(ReviewFeed, SeveralEntriesSkipAppEntryAndUnreadableRatings)
{
    const QList<AppReview> reviews = AppStoreReplies::parseReviewFeed(fixture("reviews-several.json"));
    ASSERT_EQ(reviews.size(), 3);
    EXPECT_EQ(reviews[0].rating, 5);
    EXPECT_EQ(reviews[0].date, utc("2024-05-04T16:00:00Z"));
    EXPECT_EQ(reviews[1].title, QStringLiteral("Crashes"));
    EXPECT_EQ(reviews[2].rating, 3);
    // A review without a readable date is kept with an empty date, unlike one with an unreadable
    // rating, which is dropped.
    EXPECT_FALSE(reviews[2].date.has_value());

    // A feed object without entries means no reviews. The bodies after it lack a feed object or
    // hold a string as the entry, and those are errors.
    EXPECT_TRUE(AppStoreReplies::parseReviewFeed(R"({"feed":{"title":{"label":"x"}}})").isEmpty());
    for (const char *body : {"", "{}", R"({"feed":[]})", R"({"feed":{"entry":"x"}})"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(failureKind([&] { AppStoreReplies::parseReviewFeed(body); }), iTunesError::Kind::decoding);
    }
}

TEST(ChartFeed, SingleObjectEntryAndOrder)
{
    EXPECT_EQ(AppStoreReplies::parseChartFeed(fixture("chart-single.json")), QList<qint64>{4444444444});
    // The expected ids are in neither rising nor falling order, so sorting them would fail here:
    // the position in the list is the chart rank.
    EXPECT_EQ(AppStoreReplies::parseChartFeed(fixture("chart-several.json")), (QList<qint64>{30, 10, 20}));
    EXPECT_EQ(failureKind([] { AppStoreReplies::parseChartFeed("<rss/>"); }), iTunesError::Kind::decoding);
}

TEST(HintsReply, PropertyListAndJson)
{
    // XML does not allow a bare ampersand in text, so the third term also shows that escapes are
    // resolved.
    EXPECT_EQ(AppStoreReplies::parseHintsReply(fixture("hints.plist")),
              (QStringList{QStringLiteral("yoga"), QStringLiteral("yoga for beginners"),
                           QStringLiteral("yoga & meditation")}));
    // The space before the brace must not mislead the choice between JSON and property list. An
    // entry without a term is skipped and its neighbours keep their order.
    EXPECT_EQ(AppStoreReplies::parseHintsReply(R"( {"hints":[{"term":"chess"},{"priority":1},{"term":"chess clock"}]})"),
              (QStringList{QStringLiteral("chess"), QStringLiteral("chess clock")}));
    EXPECT_TRUE(AppStoreReplies::parseHintsReply(
                    "<plist version=\"1.0\"><dict><key>hints</key><array/></dict></plist>")
                    .isEmpty());
}

TEST(HintsReply, UnreadableRepliesAreErrors)
{
    // The fourth body is cut off inside a term and must fail, not yield "yo" as a hint. In the
    // last one the entries are numbers, which is an error, whereas an object that merely lacks a
    // term is skipped.
    const char *bodies[] = {
        "",
        "<html><body>busy</body></html>",
        "<plist version=\"1.0\"><dict><key>other</key><string>x</string></dict></plist>",
        "<plist version=\"1.0\"><dict><key>hints</key><array><dict><key>term</key><string>yo",
        "<plist version=\"1.0\"><dict><key>hints</key><string>yoga</string></dict></plist>",
        R"({"hints":"yoga"})",
        R"({"hints":[1,2]})",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(failureKind([&] { AppStoreReplies::parseHintsReply(body); }), iTunesError::Kind::decoding);
    }
    // Nesting far beyond any real reply is refused rather than recursed into.
    QByteArray deep = "<plist version=\"1.0\">";
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    EXPECT_EQ(failureKind([&] { AppStoreReplies::parseHintsReply(deep); }), iTunesError::Kind::decoding);
}

TEST(Subtitle, ReadsFirstMemberWithEscapesResolved)
{
    EXPECT_EQ(AppStoreReplies::subtitleFromPage(QString::fromUtf8(fixture("product-page.html"))),
              QStringLiteral("Breathe \"slowly\" \\ calm \u00e9"));

    // Whitespace, line breaks included, may surround the colon. An empty subtitle is a present but
    // empty string, distinct from nullopt. In the third page the first match has null as its value
    // and the second is itself a value with no colon after it, so neither counts.
    struct Case {
        const char *page;
        std::optional<QString> expected;
    } cases[] = {
        {R"(<p>"subtitle":"Plain"</p>)", QStringLiteral("Plain")},
        {"\"subtitle\"\n\t:\n \"\"", QString()},
        {R"({"subtitle":null,"x":"subtitle"})", std::nullopt},
        {R"({"name":"subtitle"})", std::nullopt},
        {R"("subtitle":"unterminated \" still open)", std::nullopt},
        {"<html>no subtitle here</html>", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppStoreReplies::subtitleFromPage(QString::fromUtf8(c.page)), c.expected) << c.page;
}

TEST(Subtitle, FiveMegabytePagesWithoutSubtitleEndCleanly)
{
    // A long page of near-misses, and an unterminated member followed by megabytes of escapes:
    // a backtracking matcher would recurse per character here.
    QString nearMisses;
    // Each line adds 55 characters, so the last append passes the limit by less than the 64 spare
    // ones and the string never has to grow again.
    nearMisses.reserve(5 * 1024 * 1024 + 64);
    while (nearMisses.size() < 5 * 1024 * 1024)
        nearMisses += QStringLiteral("<div data-x=\"subtitle\" title='\"subtitle\" : x'>\\\"</div>\n");
    // Each line offers the quoted word twice, once with no colon after it and once with a colon
    // followed by x instead of a quote, so the search must carry on past both.
    EXPECT_EQ(AppStoreReplies::subtitleFromPage(nearMisses), std::nullopt);

    QString unterminated = QStringLiteral("\"subtitle\":\"");
    // Each of the 1310720 pairs "aa" becomes a backslash, a quote and an a. Every quote is thus
    // escaped and none closes the string, so the scan has to run to the end of the page.
    unterminated += QString(5 * 1024 * 1024 / 2, QLatin1Char('a')).replace(QLatin1String("aa"), QLatin1String("\\\"a"));
    unterminated += QString(5 * 1024 * 1024 / 2, QLatin1Char('b'));
    EXPECT_EQ(AppStoreReplies::subtitleFromPage(unterminated), std::nullopt);
}
