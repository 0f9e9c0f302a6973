/*
 * Pins down how App Store reviews become feature requests, complaints, a review pace and a market
 * summary. The first tests hand invented reviews straight to the mining functions, from splitting
 * a text into sentences to ranking the requests found. The pulse test then runs mining and pace
 * together as a coroutine over several apps, with a scripted reader supplying the review pages.
 * Stored values are checked by encoding them, damaging a key and reading them back.
 */
#include "Research/MarketPulse.h"
#include "Research/ReviewMining.h"

#include "Support/testing/SyncWait.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include "Support/Json.h"

#include <gtest/gtest.h>

using namespace Velmora::Research;
using Velmora::Model::AppStoreApp;
using Velmora::Support::syncWait;

namespace {

const QDateTime day0(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// The title holds a request phrase and is 36 characters long, so it would pass the length rule if
// titles were mined. Tests that expect an exact or empty result would then fail.
AppReview review(const QString &content, int rating = 2, std::optional<QDateTime> date = day0)
{
    return AppReview{date, rating, QStringLiteral("title is never mined, please add one"), content};
}

QStringList texts(const QList<FeatureRequest> &requests)
{
    QStringList list;
    for (const FeatureRequest &request : requests)
        list.append(request.text);
    return list;
}

// Text of n user-perceived characters holding a request phrase.
QString sentenceOf(int length, const QString &filler = QStringLiteral("x"))
{
    // The opening is 11 characters, so a smaller length still returns it whole. The result has the
    // exact length for a filler of one UTF-16 unit, because size() counts units and the loop adds
    // whole fillers.
    QString text = QStringLiteral("would love ");
    while (text.size() < length)
        text += filler;
    return text;
}

} // namespace

TEST(ReviewMiningTest, SplitsAtStopsAndLineFeedsAndTrimsHorizontalSpace)
{
    // The second exclamation mark ends an empty piece, which must not come back as a sentence.
    EXPECT_EQ(splitSentences(QStringLiteral("Great app!! Would love a widget.\nPlease add sync")),
              (QStringList{"Great app", "Would love a widget", "Please add sync"}));
    // No-break, ideographic and em spaces have to be trimmed just like the tab and the plain
    // space.
    EXPECT_EQ(splitSentences(QStringLiteral("\t a\u00a0\u3000 ?  b\u2003")), (QStringList{"a", "b"}));
    EXPECT_TRUE(splitSentences(QStringLiteral("...\n\n!?")).isEmpty());
    // Phrases found but both sentences too short: nothing is mined.
    EXPECT_TRUE(featureRequests({review(QStringLiteral("Great app!! Would love a widget.\nPlease add sync"))}, "A")
                    .isEmpty());
}

TEST(ReviewMiningTest, LengthRuleCountsUserPerceivedCharacters)
{
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character, 8 UTF-16 units
    const QString thirtyJapanese = QStringLiteral("would love ") + QString(19, QChar(0x65E5)); // 30 characters
    // Each sentence holds a request phrase, so length alone decides. From 25 to 180 characters it
    // is kept whole, below that it is dropped, and above that it is cut to 177 characters plus an
    // ellipsis. The cut emoji case has 176 + 1 + 9 = 186 characters, so the cut falls right behind
    // the family emoji.
    const struct {
        QString sentence;
        std::optional<QString> mined;
    } cases[] = {
        {sentenceOf(25), sentenceOf(25)},
        {sentenceOf(24), std::nullopt},
        {sentenceOf(180), sentenceOf(180)},
        {sentenceOf(181), sentenceOf(177) + QChar(0x2026)},
        // 23 ASCII characters and two emoji are 25 characters, however many code units they take.
        {sentenceOf(23) + family + family, sentenceOf(23) + family + family},
        // An emoji at character 177 stays whole before the ellipsis.
        {sentenceOf(176) + family + sentenceOf(20).mid(11), sentenceOf(176) + family + QChar(0x2026)},
        {thirtyJapanese, thirtyJapanese},
        {QStringLiteral("would love ") + QString(13, QChar(0x65E5)), std::nullopt},
    };
    for (const auto &c : cases) {
        const QList<FeatureRequest> mined = featureRequests({review(c.sentence)}, QStringLiteral("App"));
        if (c.mined) {
            // This has to be an ASSERT, since first() must not be called on an empty list.
            ASSERT_EQ(mined.size(), 1) << c.sentence.toStdString();
            EXPECT_EQ(mined.first().text, *c.mined);
        } else {
            EXPECT_TRUE(mined.isEmpty()) << c.sentence.toStdString();
        }
    }
}

TEST(ReviewMiningTest, RequestsAndComplaintsAreMinedIndependently)
{
    // The first review is split so that one sentence lands in each list. The blacksmith sentence
    // asks for nothing in plain reading, yet it is expected among the requests, so a stricter
    // phrase match changes this result. Ratings 2, 5 and 3 all yield requests; the rating matters
    // for complaints.
    const QList<AppReview> reviews{
        review(QStringLiteral("Crashes every time I open the photo editor screen. I wish it had a way to export"), 2),
        review(QStringLiteral("Crashes every time I open the photo editor screen"), 4, day0.addDays(1)),
        review(QStringLiteral("I wish they would please add dark mode to the app"), 5),
        review(QStringLiteral("The blacksmith quest is very long and boring to play"), 3),
    };
    const QList<FeatureRequest> requests = featureRequests(reviews, QStringLiteral("Pix"));
    EXPECT_EQ(texts(requests), (QStringList{"I wish it had a way to export", "I wish they would please add dark mode to the app",
                                            "The blacksmith quest is very long and boring to play"}));
    EXPECT_EQ(requests.first(), (FeatureRequest{"I wish it had a way to export", "Pix", 2, day0, false}));
    const QList<FeatureRequest> found = complaints(reviews, QStringLiteral("Pix"));
    ASSERT_EQ(found.size(), 1); // the 4-star review is not read for complaints
    EXPECT_EQ(found.first(), (FeatureRequest{"Crashes every time I open the photo editor screen", "Pix", 2, day0, true}));
}

TEST(ReviewMiningTest, VelocityOverTheDatedSpan)
{
    // Spreads the dates evenly, the last one exactly spanSeconds after the first. The max() keeps
    // a single review from dividing by zero.
    const auto spread = [](int count, qint64 spanSeconds) {
        QList<AppReview> reviews;
        for (int i = 0; i < count; ++i)
            reviews.append(review("x", 5, day0.addSecs(spanSeconds * i / std::max(1, count - 1))));
        return reviews;
    };
    EXPECT_DOUBLE_EQ(MinedReviews::velocityOf({}), 0);
    EXPECT_DOUBLE_EQ(MinedReviews::velocityOf(spread(10, 5 * 86400)), 2.0);
    // A span shorter than a day counts as a whole day, so 10 reviews in 3 hours give 10 and not
    // 80.
    EXPECT_DOUBLE_EQ(MinedReviews::velocityOf(spread(10, 3 * 3600)), 10.0);
    EXPECT_DOUBLE_EQ(MinedReviews::velocityOf(spread(1, 0)), 1.0);
    // An undated review counts in the number, not in the span.
    QList<AppReview> withUndated = spread(10, 5 * 86400);
    withUndated.append(review("x", 5, std::nullopt));
    EXPECT_DOUBLE_EQ(MinedReviews::velocityOf(withUndated), 2.2);
    // Without any date there is no span, and the pace falls back to one day: 2 / 1.
    EXPECT_DOUBLE_EQ(MinedReviews::velocityOf({review("x", 5, std::nullopt), review("y", 5, std::nullopt)}), 2.0);
}

TEST(ReviewMiningTest, TopRequestsNewestFirstOnePerTextWithoutCase)
{
    // Two texts differ in case alone; the newer one wins and keeps its own spelling. The two
    // entries that share a date come out in input order.
    const QList<FeatureRequest> requests{
        {"Please add a widget", "A", 4, day0, false},
        {"please ADD a widget", "B", 4, day0.addDays(2), false},
        {"Needs an export", "A", 4, day0.addDays(1), false},
        {"Needs a timer", "C", 4, day0.addDays(1), false},
    };
    EXPECT_EQ(texts(topRequests(requests, 10)), (QStringList{"please ADD a widget", "Needs an export", "Needs a timer"}));
    EXPECT_EQ(texts(topRequests(requests, 2)), (QStringList{"please ADD a widget", "Needs an export"}));
    EXPECT_TRUE(topRequests(requests, 0).isEmpty());
}

TEST(ReviewMiningTest, StoredRequestsReadWithoutTheComplaintFlag)
{
    const FeatureRequest request{"Needs an export button", "App", 3, day0, true};
    QJsonObject object = request.toJson();
    EXPECT_EQ(FeatureRequest::fromJson(object), request);
    object.remove("isComplaint");
    // A missing flag reads as false, but a flag of the wrong type below fails the whole value.
    EXPECT_EQ(FeatureRequest::fromJson(object)->isComplaint, false);
    object.insert("isComplaint", "yes");
    EXPECT_FALSE(FeatureRequest::fromJson(object));
    // The flag is made valid again so that the missing rating is the sole reason for the next
    // failure.
    object.insert("isComplaint", false);
    object.remove("rating");
    EXPECT_FALSE(FeatureRequest::fromJson(object));
    // The id is the app name followed by the text, with no separator.
    EXPECT_EQ(request.id(), "AppNeeds an export button");
}

namespace {

AppStoreApp app(qint64 id, const QString &name)
{
    AppStoreApp record;
    record.trackId = id;
    record.trackName = name;
    return record;
}

// Review pages by app id, each handed back after its own delay so the fold order is scripted.
struct ScriptedPages
{
    // An app id without an entry is answered with an empty page.
    QHash<qint64, QList<AppReview>> pages;
    QHash<qint64, int> delayMs;
    QList<qint64> asked;

    ReviewPageReader reader()
    {
        // The lambda is itself a coroutine and reads its captured pointer again after the wait, so
        // the reader and this struct must both outlive the tasks they start. The id is noted
        // before the wait, which makes `asked` follow the order of the calls and not of the
        // answers.
        return [this](qint64 id, QString) -> QCoro::Task<QList<AppReview>> {
            asked.append(id);
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delayMs.value(id, 0));
            co_await timer;
            co_return pages.value(id);
        };
    }
};

} // namespace

TEST(ReviewMiningTest, PulseSumsTheSampledAppsAndIsAbsentWithoutReviews)
{
    // App 1 gets nine reviews half a day apart, from day 0 to day 4, and four more on day 4 that
    // raise the count but not the span: 13 / 4 = 3.25. The two reviews of app 3 share one moment,
    // so they count over one day and give 2.
    ScriptedPages script;
    // 3.25 reviews a day in all: 13 reviews over 4 days, nothing, and 1 review.
    for (int i = 0; i < 9; ++i)
        script.pages[1].append(review("ok", 5, day0.addSecs(i * 4 * 86400 / 8)));
    for (int i = 0; i < 4; ++i)
        script.pages[1].append(review("ok", 5, day0.addSecs(4 * 86400)));
    script.pages[1].first().content = QStringLiteral("Would love a dark theme for night reading");
    script.pages[3] = {review(QStringLiteral("WOULD LOVE a dark theme for night reading"), 4, day0.addDays(-1)),
                       review(QStringLiteral("Please add a widget to the home screen"), 5, day0.addDays(-1))};
    // App 1 answers last, yet its spelling of the shared request must win because its review is a
    // day newer.
    script.delayMs = {{1, 30}, {2, 0}, {3, 10}};

    const auto pulse = syncWait(marketPulse({app(1, "One"), app(2, "Two"), app(3, "Three")}, "us", script.reader()));
    ASSERT_TRUE(pulse);
    // App 2 was asked but had no reviews, so it does not count as sampled.
    EXPECT_EQ(pulse->appsSampled, 2);
    EXPECT_DOUBLE_EQ(pulse->reviewsPerDay, 5.3); // 3.25 + 2 = 5.25, to one decimal away from zero
    EXPECT_EQ(texts(pulse->requests),
              (QStringList{"Would love a dark theme for night reading", "Please add a widget to the home screen"}));
    EXPECT_EQ(pulse->requests.first().appName, "One");
    EXPECT_EQ(MarketPulse::fromJson(pulse->toJson()), *pulse);

    ScriptedPages empty;
    EXPECT_FALSE(syncWait(marketPulse({app(1, "One"), app(2, "Two")}, "us", empty.reader())));
    EXPECT_EQ(empty.asked.size(), 2);
    // Without apps nobody is asked, so the count stays at the two from the call before.
    EXPECT_FALSE(syncWait(marketPulse({}, "us", empty.reader())));
    EXPECT_EQ(empty.asked.size(), 2);
}

TEST(ReviewMiningTest, PulseNeedsEveryKey)
{
    const MarketPulse pulse{3.3, 2, {{"Needs an export button", "App", 3, day0, false}}};
    for (const char *key : {"reviewsPerDay", "appsSampled", "requests"}) {
        // A fresh object each round leaves exactly one key missing. Unlike
        // FeatureRequest::fromJson, which returns an empty optional, this decoder throws.
        QJsonObject object = pulse.toJson();
        object.remove(key);
        EXPECT_THROW(MarketPulse::fromJson(object), Velmora::Support::JsonDecodeError) << key;
    }
}
