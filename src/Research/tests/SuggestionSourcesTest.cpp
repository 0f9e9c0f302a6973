/*
 * Checks the steps that feed the miner: choosing seed phrases from a listing, searching them
 * concurrently, and looking up subtitles for the apps found. The searches run on a manual clock,
 * so a test starts the task, advances the clock past the scripted delays and then waits for the
 * result. The delays decide the order in which searches finish, and with it the order of the apps
 * and of the partial lists.
 */
#include "Research/SuggestionSources.h"

#include "DiscoveryPrinters.h"

#include "Services/iTunesError.h"
#include "Support/ManualClock.h"
#include "Support/testing/SyncWait.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Velmora;
using namespace Velmora::Research;
using namespace std::chrono_literals;

namespace {

Model::AppStoreApp namedApp(qint64 id, const QString &name)
{
    Model::AppStoreApp app;
    app.trackId = id;
    app.trackName = name;
    return app;
}

// Searches answered from a script after a delay on the test's clock; an unscripted term fails.
struct FakeSearch
{
    // Time moves when a test advances it, so a task must be started first and the clock advanced
    // before syncWait, or the wait would have nothing to wake it.
    Support::ManualClock clock;
    QHash<QString, QList<Model::AppStoreApp>> results;
    QHash<QString, std::chrono::milliseconds> delays;
    QStringList asked;

    AppSearch search()
    {
        return [this](QString term, QString, int limit) -> QCoro::Task<QList<Model::AppStoreApp>> {
            asked.append(term);
            EXPECT_EQ(limit, 50);
            // The delay comes before the script is consulted, so failures take their turn in the
            // finishing order too. A term without a delay waits 0 ms.
            auto wait = clock.sleep(delays.value(term, 0ms));
            co_await wait;
            if (!results.contains(term))
                throw Services::iTunesError::transport(QStringLiteral("offline"));
            co_return results.value(term);
        };
    }
};

} // namespace

TEST(SuggestionSourcesTest, SeedsComeFromGenreDescriptionNameAndGenres)
{
    Model::AppStoreApp app;
    app.trackName = QStringLiteral("Sleepy Owl: Bedtime Stories Tonight");
    app.primaryGenreName = QStringLiteral("Health & Fitness");
    app.genres = {QStringLiteral("Health & Fitness"), QStringLiteral("Lifestyle"), QStringLiteral("Education"),
                  QStringLiteral("Kids")};
    app.description = QStringLiteral("Calming stories, calming sounds and stories for kids at bedtime.");
    // "calming" and "stories" occur twice in the description and lead; "bedtime", "kids" and
    // "sounds" occur once, rank alphabetically, and "sounds" falls past the fourth place. The name
    // then adds "sleepy", and the genres add the two not already present, which makes eight seeds
    // without repeats.
    EXPECT_EQ(listingSeedPhrases(app), (QStringList{"health & fitness", "calming", "stories", "bedtime", "kids",
                                                    "sleepy", "lifestyle", "education"}));

    // No genre and only short name words: the description's words and the genres still seed.
    Model::AppStoreApp plain;
    plain.trackName = QStringLiteral("To Do");
    plain.description = QStringLiteral("Checklist checklist reminders");
    plain.genres = {QStringLiteral("Productivity")};
    // Counting ignores case, so "Checklist checklist" is one seed with two occurrences.
    EXPECT_EQ(listingSeedPhrases(plain), (QStringList{"checklist", "reminders", "productivity"}));
}

TEST(SuggestionSourcesTest, SearchesAppendInFinishingOrderAndReportGrowingSuggestions)
{
    FakeSearch fake;
    fake.results = {
        {"yoga", {namedApp(1, "Yoga Flow"), namedApp(2, "Yoga Flow Daily")}},
        {"pilates", {namedApp(3, "Pilates Flow"), namedApp(1, "Yoga Flow")}},
        {"empty", {}},
    };
    // Finishing order is "offline" (fails), "empty", "pilates", "yoga", the reverse of the order
    // in which they are passed.
    fake.delays = {{"yoga", 2s}, {"pilates", 1s}, {"empty", 500ms}, {"offline", 100ms}};
    QList<QList<KeywordSuggestion>> partials;
    auto task = searchSeedApps({"yoga", "pilates", "empty", "offline"}, QStringLiteral("us"), {QStringLiteral("yoga")},
                               {}, [&](const QList<KeywordSuggestion> &list) { partials.append(list); },
                               fake.search());
    // Three seconds cover the longest delay of two, so all four searches are finished when the
    // result is awaited.
    fake.clock.advance(3s);
    const SeedApps found = Support::syncWait(std::move(task));
    // The empty result counts as answered; the failed search does not.
    EXPECT_EQ(found.answered, 3);
    QList<qint64> ids;
    for (const Model::AppStoreApp &app : found.apps)
        ids.append(app.trackId);
    EXPECT_EQ(ids, (QList<qint64>{3, 1, 1, 2})); // pilates first, repeats kept
    // Not called for the failed or empty searches; pilates alone already shares "flow" (3 and 1).
    ASSERT_EQ(partials.size(), 2);
    EXPECT_EQ(partials[0], (QList<KeywordSuggestion>{{"flow", 2, false}}));
    // App 1 came back from both searches but counts once, so "flow" has 3 apps (3, 1, 2), not 4.
    // "yoga" is shared by two apps as well, yet it was passed in as a phrase to leave out; the
    // longer "yoga flow" stays.
    EXPECT_EQ(partials[1], (QList<KeywordSuggestion>{{"flow", 3, false}, {"yoga flow", 2, false}}));
}

TEST(SuggestionSourcesTest, EverySearchFailingGivesNothing)
{
    FakeSearch fake;
    int partialCalls = 0;
    auto task = searchSeedApps({"a", "b"}, QStringLiteral("us"), {}, {}, [&](const auto &) { ++partialCalls; },
                               fake.search());
    fake.clock.advance(1s);
    const SeedApps found = Support::syncWait(std::move(task));
    EXPECT_TRUE(found.apps.isEmpty());
    // The zero is what tells this outcome apart from searches that answered without finding an
    // app.
    EXPECT_EQ(found.answered, 0);
    EXPECT_EQ(partialCalls, 0);
}

TEST(SuggestionSourcesTest, SubtitlesOfTheFirstFortyDistinctApps)
{
    QList<Model::AppStoreApp> apps;
    // Id 1 appears twice, here and in the loop. If the repeat used up one of the forty places, the
    // last id asked would be 39.
    apps.append(namedApp(1, "First"));
    for (int id = 1; id <= 60; ++id)
        apps.append(namedApp(id, QStringLiteral("App %1").arg(id)));
    QList<qint64> asked;
    const SubtitleLookup lookup = [&](qint64 id, QString storefront) -> QCoro::Task<std::optional<QString>> {
        asked.append(id);
        EXPECT_EQ(storefront, QStringLiteral("gb"));
        // The remainder by 3 picks the kind of answer. Of ids 1 to 40, 13 have no subtitle (3, …,
        // 39), 13 have an empty one (2, …, 38) and 14 have text.
        if (id % 3 == 0)
            co_return std::nullopt;
        co_return id % 3 == 1 ? QStringLiteral("Subtitle %1").arg(id) : QString();
    };
    const QHash<qint64, QString> subtitles =
        Support::syncWait(gatherSuggestionSources(apps, QStringLiteral("gb"), lookup));
    ASSERT_EQ(asked.size(), 40);
    EXPECT_EQ(asked.first(), 1);
    EXPECT_EQ(asked.last(), 40);
    EXPECT_EQ(subtitles.size(), 14); // ids 1, 4, …, 40; none for missing or empty subtitles
    EXPECT_EQ(subtitles.value(40), QStringLiteral("Subtitle 40"));
    EXPECT_FALSE(subtitles.contains(2));
    // An empty app list is valid input and gives an empty hash.
    EXPECT_TRUE(Support::syncWait(gatherSuggestionSources({}, QStringLiteral("gb"), lookup)).isEmpty());
}
