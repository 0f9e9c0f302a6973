/*
 * Drives the suggestion miner from memory, with scripted searches, subtitles, hints and model
 * phrases in place of network calls. One struct holds the scripts and hands them out as coroutine
 * lambdas, so a test fills in the data, runs the mining to its end with syncWait, then compares
 * the returned list with the lists published on the way. The cases cover brand words, the merging
 * of competitor phrases with model phrases, a description too short for the model, and a run in
 * which no search answers.
 */
#include "Research/SuggestionMining.h"

#include "DiscoveryFixtures.h"
#include "DiscoveryPrinters.h"

#include "Services/iTunesError.h"
#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;
using Testing::FakeHints;

namespace {

// The id goes into the seller name, so listing(11, …) is sold by "Maker 11" and no two ids share a
// whole seller name.
Model::AppStoreApp listing(qint64 id, const QString &name, const QString &description = {})
{
    Model::AppStoreApp app;
    app.trackId = id;
    app.trackName = name;
    app.sellerName = QStringLiteral("Maker %1").arg(id);
    app.description = description;
    return app;
}

struct FakeMiningServices
{
    QHash<QString, QList<Model::AppStoreApp>> results; // by seed; others fail
    QHash<qint64, QString> subtitles;
    QStringList modelPhrases;
    int modelCalls = 0;
    FakeHints hints;

    // The lambdas capture this and read the fields when they are called, so the struct must
    // outlive the mining run.
    SuggestionMiningSources sources()
    {
        SuggestionMiningSources s;
        s.search = [this](QString term, QString, int) -> QCoro::Task<QList<Model::AppStoreApp>> {
            // A term scripted with an empty list counts as answered, while a term without a script
            // throws. That is how "sleepy" and "restless" differ in the test below.
            if (!results.contains(term))
                throw Services::iTunesError::transport(QStringLiteral("offline"));
            co_return results.value(term);
        };
        s.subtitles = [this](qint64 id, QString) -> QCoro::Task<std::optional<QString>> {
            if (subtitles.contains(id))
                co_return subtitles.value(id);
            co_return std::nullopt;
        };
        s.hints = hints.lookup();
        s.listingPhrases = [this](QString, QString) -> QCoro::Task<QStringList> {
            ++modelCalls;
            co_return modelPhrases;
        };
        // With no signals from this source, the demand of 100 expected below has to come from the
        // scripted hints.
        s.keywordSignals = [](QString) -> QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> { co_return {}; };
        return s;
    }
};

} // namespace

TEST(SuggestionMiningTest, BrandWordsAreTheSellersWordsAndTheFirstNameWord)
{
    Model::AppStoreApp app = listing(1, QStringLiteral("Calm: Sleep & Meditation"));
    app.sellerName = QStringLiteral("J. Smith Co");
    // Words are lowercased and stripped of punctuation, and even the single letter "j" stays.
    // "sleep" and "meditation" follow the first name word and are not brand words.
    EXPECT_EQ(brandWordsOf(app), (QSet<QString>{"j", "smith", "co", "calm"}));
}

TEST(SuggestionMiningTest, CompetitorPhrasesThenSearchedListingPhrases)
{
    FakeMiningServices services;
    const Model::AppStoreApp app =
        listing(1, QStringLiteral("Sleepy"), QStringLiteral("Bedtime stories and bedtime sounds for restless kids tonight."));
    services.results = {
        {"bedtime", {listing(11, "Bedtime Stories"), listing(12, "Kids Stories")}},
        {"kids", {listing(13, "Bedtime Audio")}},
        {"sleepy", {}},
    };
    services.subtitles = {{12, QStringLiteral("Bedtime fun")}};
    // "white noise" is listed twice but must come out once.
    services.modelPhrases = {"bedtime", "white noise", "lullaby", "white noise"};
    services.hints.replies = {{"wh", FakeHints::tenWith("white noise")}};
    QList<QList<KeywordSuggestion>> published;
    const auto mined = Support::syncWait(mineSuggestions(
        services.sources(), app, Model::Country::lookup(QStringLiteral("us")), {QStringLiteral("stories")},
        [&](const QList<KeywordSuggestion> &list) { published.append(list); }));
    ASSERT_TRUE(mined.has_value());
    // Seeds: bedtime, kids, restless, sounds, sleepy (two of them fail). "bedtime" is shared by three apps (one through its subtitle); "stories" is tracked; the model's
    // "bedtime" is held already, "lullaby" is not searched, "white noise" is (demand 100).
    EXPECT_EQ(*mined, (QList<KeywordSuggestion>{{"bedtime", 3, false}, {"white noise", 100, true}}));
    EXPECT_EQ(published.last(), *mined);
    EXPECT_EQ(services.modelCalls, 1);
}

TEST(SuggestionMiningTest, ShortDescriptionsAreNotSentToTheModel)
{
    FakeMiningServices services;
    services.results = {{"games", {listing(11, "Chess Games"), listing(12, "Chess Games")}}};
    // 39 characters are too few for the model call, whereas the 61 characters of the description
    // in the test above lead to one.
    Model::AppStoreApp app = listing(1, QStringLiteral("Knight"), QString(39, QLatin1Char('a')));
    app.primaryGenreName = QStringLiteral("Games");
    const auto mined = Support::syncWait(
        mineSuggestions(services.sources(), app, Model::Country::lookup(QStringLiteral("us")), {}, [](const auto &) {}));
    ASSERT_TRUE(mined.has_value());
    // The genre seed "games" is the one scripted search. Its two apps share "chess", hence the
    // count of 2, and one answered seed is enough for a result.
    EXPECT_EQ(mined->first(), (KeywordSuggestion{"chess", 2, false}));
    EXPECT_EQ(services.modelCalls, 0);
}

TEST(SuggestionMiningTest, EverySeedSearchFailingLearnsNothing)
{
    // Offline: no search answers. The result is none (not an empty list to keep for hours).
    FakeMiningServices services;
    Model::AppStoreApp app = listing(1, QStringLiteral("Habit Tracker"), QStringLiteral("Track habits every single day."));
    app.primaryGenreName = QStringLiteral("Productivity");
    int publications = 0;
    const auto mined = Support::syncWait(mineSuggestions(services.sources(), app,
                                                         Model::Country::lookup(QStringLiteral("us")), {},
                                                         [&](const auto &) { ++publications; }));
    EXPECT_FALSE(mined.has_value());
    EXPECT_EQ(publications, 0);
    EXPECT_EQ(services.modelCalls, 0);
}
