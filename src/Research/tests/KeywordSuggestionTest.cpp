#include "Research/KeywordSuggestion.h"

#include "Support/Json.h"

#include "DiscoveryFixtures.h"
#include "DiscoveryPrinters.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;
using Testing::textsOf;

namespace {

Model::AppStoreApp listing(qint64 id, const QString &name, const QString &description = {},
                           const QString &seller = QStringLiteral("Acme Labs"))
{
    Model::AppStoreApp app;
    app.trackId = id;
    app.trackName = name;
    app.description = description;
    app.sellerName = seller;
    return app;
}

} // namespace

TEST(KeywordSuggestionTest, JsonRoundTripWithOptionalMapped)
{
    const KeywordSuggestion suggestion{QStringLiteral("habit tracker"), 7, true};
    EXPECT_EQ(KeywordSuggestion::fromJson(suggestion.toJson()), suggestion);
    const auto old = KeywordSuggestion::fromJson(QJsonObject{{"text", "yoga"}, {"frequency", 3}});
    EXPECT_EQ(old, (KeywordSuggestion{QStringLiteral("yoga"), 3, false}));
    EXPECT_THROW(KeywordSuggestion::fromJson(QJsonObject{{"text", "yoga"}}), Support::JsonDecodeError);
}

TEST(KeywordSuggestionTest, CountsDistinctAppsOverNameSubtitleAndDescriptionStart)
{
    const QString filler(200, QLatin1Char('x'));
    const QList<Model::AppStoreApp> apps{
        listing(1, QStringLiteral("Habit Tracker"), QStringLiteral("Daily planner. ") + filler + QStringLiteral(" water log")),
        listing(1, QStringLiteral("Habit Tracker")), // the same app again counts once
        listing(2, QStringLiteral("Daily Planner"), QStringLiteral("habit tracker habit tracker ") + filler + QStringLiteral(" water log")),
        listing(3, QStringLiteral("Focus")),
    };
    const QHash<qint64, QString> subtitles{{3, QStringLiteral("Daily planner")}};
    const QList<KeywordSuggestion> result = suggestKeywords(apps, {}, {}, subtitles);
    // "water log" sits past the first 180 characters of both descriptions.
    EXPECT_EQ(result, (QList<KeywordSuggestion>{
                          {QStringLiteral("daily"), 3, false},
                          {QStringLiteral("daily planner"), 3, false},
                          {QStringLiteral("planner"), 3, false},
                          {QStringLiteral("habit"), 2, false},
                          {QStringLiteral("habit tracker"), 2, false},
                          {QStringLiteral("tracker"), 2, false},
                      }));
    EXPECT_TRUE(suggestKeywords({apps.first()}, {}, {}, {}).isEmpty()) << "one app gives frequency 1 only";
}

TEST(KeywordSuggestionTest, TrackedAndBrandWordsLeavePhrasesOut)
{
    const QList<Model::AppStoreApp> apps{
        listing(1, QStringLiteral("Calendar Planner Journal")),
        listing(2, QStringLiteral("Calendar Planner Journal")),
    };
    // Only a phrase equal to a tracked term goes; one that contains it stays.
    const QStringList tracked = textsOf(suggestKeywords(apps, {QStringLiteral("planner")}, {}, {}));
    EXPECT_FALSE(tracked.contains(QStringLiteral("planner")));
    EXPECT_TRUE(tracked.contains(QStringLiteral("calendar planner")));

    struct Case
    {
        QSet<QString> brand;
        QStringList expected;
    };
    const QList<Case> cases{
        // A brand word of 3 or more characters removes every phrase it sits in.
        {{QStringLiteral("cal")}, {"journal", "planner", "planner journal"}},
        // Shorter brand words ("j" of "J. Smith", "co") remove only equal phrases.
        {{QStringLiteral("j"), QStringLiteral("co")},
         {"calendar", "calendar planner", "calendar planner journal", "journal", "planner", "planner journal"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(textsOf(suggestKeywords(apps, {}, c.brand, {})), c.expected);
}

TEST(KeywordSuggestionTest, AtMostFiftyByFrequencyThenTextOrder)
{
    QList<Model::AppStoreApp> apps;
    // 60 distinct words shared by two apps, and "zz…" words shared by three.
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words.append(QStringLiteral("w%1x").arg(i, 2, 10, QLatin1Char('0')));
    const QString text = words.join(QStringLiteral(", "));
    apps << listing(1, QStringLiteral("zzalpha zzbeta"), text) << listing(2, QStringLiteral("zzalpha zzbeta"), text)
         << listing(3, QStringLiteral("zzalpha, zzbeta"));
    const QList<KeywordSuggestion> result = suggestKeywords(apps, {}, {}, {});
    ASSERT_EQ(result.size(), 50);
    EXPECT_EQ(result[0], (KeywordSuggestion{QStringLiteral("zzalpha"), 3, false}));
    // Punctuation does not break a phrase: the third app's "zzalpha, zzbeta" counts too.
    EXPECT_EQ(result[1], (KeywordSuggestion{QStringLiteral("zzalpha zzbeta"), 3, false}));
    EXPECT_EQ(result[2], (KeywordSuggestion{QStringLiteral("zzbeta"), 3, false}));
    EXPECT_EQ(result[3], (KeywordSuggestion{QStringLiteral("w00x"), 2, false}));
    EXPECT_EQ(result[4], (KeywordSuggestion{QStringLiteral("w00x w01x"), 2, false}));
}

TEST(KeywordSuggestionTest, MineTakesNamePhrasesThenDescription)
{
    Model::AppStoreApp app = listing(1, QStringLiteral("FitPro Workout Planner"),
                                     QStringLiteral("Home workout plans. Home workout plans with strength training. "
                                                    "Strength training for everyone."),
                                     QStringLiteral("FitPro Inc"));
    app.primaryGenreName = QStringLiteral("Health & Fitness");
    // Name phrases in phrase order, without those naming the seller ("fitpro").
    EXPECT_EQ(KeywordSuggestion::mine(app, 6, 2, false),
              (QStringList{"planner", "workout", "home workout", "home workout plans", "strength training",
                           "workout plans"}));
    EXPECT_EQ(KeywordSuggestion::mine(app, 3, std::nullopt, false),
              (QStringList{"planner", "workout", "workout planner"}));
    // Words only: the genre as one entry, ampersand and all, then the top description words.
    EXPECT_EQ(KeywordSuggestion::mine(app, 12, 0, true),
              (QStringList{"health & fitness", "home", "plans", "strength", "training", "workout"}));
}

TEST(KeywordSuggestionTest, MineDropsShortRepeatedAndStopEntriesAndShortSellerWordsOnlyWhenEqual)
{
    Model::AppStoreApp app = listing(1, QStringLiteral("Jot Notes"), {}, QStringLiteral("J. Smith"));
    app.primaryGenreName = QStringLiteral("Free");
    // "j" removes no name phrase; the genre "free" is a stop word and is left out.
    EXPECT_EQ(KeywordSuggestion::mine(app, 8, std::nullopt, true), (QStringList{"jot", "notes", "jot notes"}));
    EXPECT_TRUE(KeywordSuggestion::mine(Model::AppStoreApp{}, 8, 4, false).isEmpty());
}
