/*
 * Checks the calls that turn a seed, a listing, an idea or a pile of reviews into phrases and
 * themes. Each test prepares the hosted reply and, where needed, a device answer filed under the
 * name of its schema, then runs the coroutine and compares the cleaned result with the exact
 * prompts. The hosted engine goes first; what counts as "nothing usable", and so leads to the
 * device, differs between phrases, ideas and themes. Limits on input length, list size and words
 * per phrase are tested with values just past the limit or well beyond it.
 */
#include "LLMGoldenPrompts.h"
#include "LLMTestFixture.h"

#include "Services/LLMService.h"

#include <QJsonArray>

using namespace Velmora::Services;
using Velmora::Services::Testing::LLMTestBase;
namespace Golden = Velmora::Services::Testing::Golden;

namespace {

// Belongs to the hosted system text alone; the device is held to its shape by a schema instead.
const QString jsonSuffix = QStringLiteral(
    "\n\nReturn only the JSON object itself: no prose, no explanation, no markdown code fences.");

// The object form is handed to the device as it is, since both engines use the same "phrases" key
// for plain lists.
QJsonObject phrasesContent(const QStringList &phrases)
{
    return {{QStringLiteral("phrases"), QJsonArray::fromStringList(phrases)}};
}

// The hosted engine delivers its JSON as message text, so the object has to be turned into a
// string first.
QString phrasesReply(const QStringList &phrases)
{
    return QString::fromUtf8(QJsonDocument(phrasesContent(phrases)).toJson(QJsonDocument::Compact));
}

class LLMPhrasesTest : public LLMTestBase
{
protected:
    // The index is the position among the requests sent so far, so it can be read only after the
    // call under test has finished and really reached the server.
    QString sentSystem(int index = 0) const
    {
        return anthropicBodies().at(index).value(QStringLiteral("system")).toString();
    }
    QString sentUser(int index = 0) const
    {
        return anthropicBodies()
            .at(index)
            .value(QStringLiteral("messages"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("content"))
            .toString();
    }
};

// Phrases are trimmed and lowercased before duplicates are removed, so "  Movie Night \n" and
// "movie night" become one entry at the first one's place. "TV" falls below the minimum of three
// characters, which "été" just meets. Spacing inside a phrase is left alone, as the double space
// shows.
TEST(LLMCleanPhrasesTest, NormalisesFiltersAndKeepsFirstOccurrences)
{
    const QStringList input{QStringLiteral("  Movie Night \n"), QStringLiteral("movie night"),
                            QStringLiteral("TV"),               QStringLiteral("a b c d"),
                            QStringLiteral("one two three four five"), QStringLiteral("tab\tseparated words"),
                            QStringLiteral("double  space"),    QStringLiteral("\u00e9t\u00e9")};
    EXPECT_EQ(LLMService::cleanPhrases(input, 4),
              (QStringList{QStringLiteral("movie night"), QStringLiteral("a b c d"),
                           QStringLiteral("tab\tseparated words"), QStringLiteral("double  space"),
                           QStringLiteral("\u00e9t\u00e9")}));
    // The second argument is the highest word count allowed: at 3, "a b c d" goes while the rest
    // stays in order.
    EXPECT_EQ(LLMService::cleanPhrases(input, 3),
              (QStringList{QStringLiteral("movie night"), QStringLiteral("tab\tseparated words"),
                           QStringLiteral("double  space"), QStringLiteral("\u00e9t\u00e9")}));
    // Two characters built from three code points still count as two.
    EXPECT_TRUE(LLMService::cleanPhrases({QStringLiteral("e\u0301e")}, 4).isEmpty());
}

// Of 75 suggestions only the first 60 are sent. In the reply, the five-word phrase exceeds the
// limit of four and "tv" is too short, so two phrases remain.
TEST_F(LLMPhrasesTest, RelatedPhrasesSeedModeGoldenPrompt)
{
    enableHosted();
    QStringList suggestions;
    for (int i = 1; i <= 75; ++i)
        suggestions.append(QStringLiteral("hint %1").arg(i));
    answerAnthropic(phrasesReply({QStringLiteral("Movie Recommendations"), QStringLiteral("what to stream tonight"),
                                  QStringLiteral("five words are too many"), QStringLiteral("tv")}));

    const QStringList result = QCoro::waitFor(LLMService::relatedPhrases(
        QStringLiteral("what to watch "), {QStringLiteral("Entertainment"), QStringLiteral("Photo & Video")},
        suggestions));

    EXPECT_EQ(result, (QStringList{QStringLiteral("movie recommendations"), QStringLiteral("what to stream tonight")}));
    EXPECT_EQ(sentSystem(), Golden::relatedSeedSystem + jsonSuffix);
    // The two spaces after the seed are intended: the seed's own trailing space is kept and the
    // sentence that follows adds another.
    QString expectedUser = QStringLiteral(
        "Seed: what to watch  The user is exploring within: Entertainment, Photo & Video.\n\n"
        "Live autocomplete suggestions to consider (keep only the relevant ones, drop the rest):\n");
    for (int i = 1; i <= 60; ++i)
        expectedUser += QStringLiteral("hint %1").arg(i) + (i < 60 ? QStringLiteral("\n") : QString());
    EXPECT_EQ(sentUser(), expectedUser);
    EXPECT_TRUE(onDevice->calls.isEmpty());
}

// A seed of spaces and tabs counts as blank and selects category mode. With no categories the list
// in the prompt is simply empty, and the request is still sent.
TEST_F(LLMPhrasesTest, RelatedPhrasesCategoryModeAndOnDeviceFallback)
{
    enableHosted();
    answerAnthropic(phrasesReply({}));
    onDevice->available = true;
    // "ok" has two characters, so the device's answer goes through the same cleaning as a hosted
    // one.
    onDevice->answer(QStringLiteral("RelatedPhrases"), phrasesContent({QStringLiteral("Photo Editor"), QStringLiteral("ok")}));

    const QStringList result = QCoro::waitFor(LLMService::relatedPhrases(QStringLiteral(" \t "), {}, {}));

    EXPECT_EQ(result, QStringList{QStringLiteral("photo editor")});
    EXPECT_EQ(sentSystem(), Golden::relatedCategorySystem + jsonSuffix);
    EXPECT_EQ(sentUser(), QStringLiteral("Categories: "));
    ASSERT_EQ(onDevice->calls.size(), 1); // an empty hosted list asks the device
    EXPECT_EQ(onDevice->calls[0].instructions, Golden::relatedCategoryInstructions);
    EXPECT_EQ(onDevice->calls[0].prompt, QStringLiteral("Categories: . List the most popular searches people make there."));
    EXPECT_EQ(onDevice->calls[0].schema, RelatedPhrases::schema());
}

// The hosted engine stays off here, so the device is asked at once and the server sees no request.
TEST_F(LLMPhrasesTest, RelatedPhrasesOnDevicePromptInSeedMode)
{
    onDevice->available = true;
    onDevice->answer(QStringLiteral("RelatedPhrases"), phrasesContent({QStringLiteral("film picks")}));
    // A line break is not blank: still seed mode. Suggestions never reach the device.
    QCoro::waitFor(LLMService::relatedPhrases(QStringLiteral("\n"), {QStringLiteral("Games")}, {QStringLiteral("x")}));
    ASSERT_EQ(onDevice->calls.size(), 1);
    EXPECT_EQ(onDevice->calls[0].instructions, Golden::relatedSeedInstructions);
    EXPECT_EQ(onDevice->calls[0].prompt, QStringLiteral("Seed: \n within Games. List the same-intent searches people make."));
    EXPECT_TRUE(server.requests().isEmpty());
}

// The fallback depends on the list as received, not on what is left after cleaning. "ab" and "x"
// are both too short, yet the hosted engine did answer, so the result is empty and the device
// stays idle. An empty list as received does go to the device.
TEST_F(LLMPhrasesTest, HostedPhrasesThatAllCleanAwayDoNotAskTheDevice)
{
    enableHosted();
    answerAnthropic(phrasesReply({QStringLiteral("ab"), QStringLiteral("x")}));
    onDevice->available = true;
    onDevice->answer(QStringLiteral("MappedPhrases"), phrasesContent({QStringLiteral("should not appear")}));
    EXPECT_TRUE(QCoro::waitFor(LLMService::listingPhrases(QStringLiteral("App"), QStringLiteral("desc"))).isEmpty());
    EXPECT_TRUE(onDevice->calls.isEmpty());
}

// The description has 3000 characters and is cut to 2500 before either engine sees it, so one
// expected text serves for both prompts. The reply that is not JSON forces the fallback, which
// makes both prompts visible in a single run.
TEST_F(LLMPhrasesTest, ListingPhrasesCutTheDescriptionForBothEngines)
{
    enableHosted();
    const QString description = QString(2999, u'x') + u'!';
    answerAnthropic(QStringLiteral("not json at all"));
    onDevice->available = true;
    onDevice->answer(QStringLiteral("MappedPhrases"),
                     phrasesContent({QStringLiteral("habit tracker"), QStringLiteral("daily habit tracker app")}));

    const QStringList result = QCoro::waitFor(LLMService::listingPhrases(QStringLiteral("Habits"), description));

    EXPECT_EQ(result, QStringList{QStringLiteral("habit tracker")}); // at most three words
    const QString expectedUser = QStringLiteral("App name: Habits\n\nDescription:\n") + QString(2500, u'x');
    EXPECT_EQ(sentSystem(), Golden::listingSystem + jsonSuffix);
    EXPECT_EQ(sentUser(), expectedUser);
    ASSERT_EQ(onDevice->calls.size(), 1);
    EXPECT_EQ(onDevice->calls[0].instructions, Golden::listingInstructions);
    EXPECT_EQ(onDevice->calls[0].prompt, expectedUser);
    EXPECT_EQ(onDevice->calls[0].schema, MappedPhrases::schema());
}

TEST_F(LLMPhrasesTest, NoEngineGivesEmptyLists)
{
    EXPECT_TRUE(QCoro::waitFor(LLMService::relatedPhrases(QStringLiteral("seed"), {}, {})).isEmpty());
    EXPECT_TRUE(QCoro::waitFor(LLMService::listingPhrases(QStringLiteral("a"), QStringLiteral("b"))).isEmpty());
    EXPECT_EQ(QCoro::waitFor(LLMService::ideaParts(QStringLiteral("a"), QStringLiteral("b"))), IdeaPartsResult{});
    // Three reviews are passed because fewer would give an empty list even with an engine present.
    EXPECT_TRUE(QCoro::waitFor(LLMService::reviewThemes({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

// Hosted components are not capped: all seven stay, though the prompt asks for at most four. Their
// phrases may have three words, so "four words phrase here" goes, while compound phrases may have
// five, so only the six-word one is dropped.
TEST_F(LLMPhrasesTest, IdeaPartsHostedKeepsEveryComponentAndCleansPhrases)
{
    enableHosted();
    QJsonArray components;
    for (int i = 1; i <= 7; ++i)
        components.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Niche %1").arg(i)},
                                      {QStringLiteral("phrases"),
                                       QJsonArray{QStringLiteral("Quiz Maker"), QStringLiteral("four words phrase here")}}});
    const QJsonObject reply{{QStringLiteral("components"), components},
                            {QStringLiteral("compound_phrases"),
                             QJsonArray{QStringLiteral("which streamer are you"), QStringLiteral("one two three four five"),
                                        QStringLiteral("one two three four five six")}}};
    answerAnthropic(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));

    const IdeaPartsResult result = QCoro::waitFor(
        LLMService::ideaParts(QStringLiteral("Streamer types"), QString(2100, u'd')));

    ASSERT_EQ(result.components.size(), 7);
    EXPECT_EQ(result.components[6], (IdeaComponentProposal{QStringLiteral("Niche 7"), {QStringLiteral("quiz maker")}}));
    EXPECT_EQ(result.compoundPhrases,
              (QStringList{QStringLiteral("which streamer are you"), QStringLiteral("one two three four five")}));
    EXPECT_EQ(sentSystem(), Golden::ideaSystem + jsonSuffix);
    // The idea's description is cut to 2000 characters, a tighter limit than the 2500 for a
    // listing.
    EXPECT_EQ(sentUser(), QStringLiteral("Idea: Streamer types\n\nDescription:\n") + QString(2000, u'd'));
}

// Without components the hosted reply is discarded as a whole, including its compound phrase. The
// device then needs one call for the names and one more for each name that is kept.
TEST_F(LLMPhrasesTest, IdeaPartsOnDeviceTakesFourNamesAndSkipsEmptyOnes)
{
    enableHosted();
    answerAnthropic(QStringLiteral("{\"components\":[],\"compound_phrases\":[\"ignored here\"]}"));
    onDevice->available = true;
    onDevice->answer(QStringLiteral("IdeaParts"),
                     QJsonObject{{QStringLiteral("componentNames"),
                                  QJsonArray{QStringLiteral("quizzes"), QString(), QStringLiteral(" "),
                                             QStringLiteral("fan culture"), QStringLiteral("fifth")}},
                                 {QStringLiteral("compoundPhrases"), QJsonArray{QStringLiteral("Which Streamer Are You")}}});
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine.append(QStringLiteral("phrase %1").arg(i));
    onDevice->answer(QStringLiteral("MappedPhrases"), phrasesContent(nine));

    const IdeaPartsResult result =
        QCoro::waitFor(LLMService::ideaParts(QStringLiteral("Streamer types"), QStringLiteral("About it")));

    ASSERT_EQ(result.components.size(), 3);
    EXPECT_EQ(result.components[0].name, QStringLiteral("quizzes"));
    EXPECT_EQ(result.components[1].name, QStringLiteral(" "));
    EXPECT_EQ(result.components[2].name, QStringLiteral("fan culture"));
    // Nine phrases come back and the first eight are kept for a component.
    EXPECT_EQ(result.components[0].phrases, nine.mid(0, 8));
    EXPECT_EQ(result.compoundPhrases, QStringList{QStringLiteral("which streamer are you")});

    // One call for the idea plus three for the names. The order matters for the checks below: the
    // names have to be known before their phrases can be requested.
    ASSERT_EQ(onDevice->calls.size(), 4);
    EXPECT_EQ(onDevice->calls[0].instructions, Golden::ideaInstructions);
    EXPECT_EQ(onDevice->calls[0].prompt, QStringLiteral("Idea: Streamer types\n\nDescription:\nAbout it"));
    EXPECT_EQ(onDevice->calls[1].instructions, Golden::listingInstructions);
    // A niche has no description of its own, so a short sentence is built from its name to fill
    // the listing prompt.
    EXPECT_EQ(onDevice->calls[1].prompt,
              QStringLiteral("App name: quizzes\n\nDescription:\nApps in the quizzes niche."));
}

// Two reviews cannot form a worthwhile set, so the call returns before any request is made, even
// with the hosted engine on.
TEST_F(LLMPhrasesTest, ReviewThemesNeedThreeRequestsAndShowAtMost120)
{
    enableHosted();
    answerAnthropic(QStringLiteral("{\"themes\":[]}"));
    EXPECT_TRUE(QCoro::waitFor(LLMService::reviewThemes({QStringLiteral("a"), QStringLiteral("b")})).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    QStringList texts;
    // One more than the limit: entry 121 must not appear, so the prompt has to end with number
    // 120.
    for (int i = 1; i <= 121; ++i)
        texts.append(QStringLiteral("request %1").arg(i));
    QCoro::waitFor(LLMService::reviewThemes(texts));
    EXPECT_EQ(sentSystem(), Golden::themesSystem + jsonSuffix);
    const QString user = sentUser();
    EXPECT_TRUE(user.startsWith(QStringLiteral("Entries:\n1. request 1\n2. request 2\n")));
    EXPECT_TRUE(user.endsWith(QStringLiteral("\n120. request 120")));
}

// With five texts only 1 to 5 are valid. "Offline mode" is left with just 2 and misses the minimum
// of two entries, the blank title is dropped despite good numbers, and a theme without "requests"
// is skipped without spoiling the others.
TEST_F(LLMPhrasesTest, ReviewThemesHostedEntriesKeepValidNumbers)
{
    enableHosted();
    answerAnthropic(QStringLiteral(R"({"themes":[
        {"title":"Offline mode","requests":[0,-1,2,99]},
        {"title":"Dark mode ","requests":[3,3]},
        {"title":" \t","requests":[1,2]},
        {"title":"Billing","requests":[1,4,5],"buildable":false},
        {"title":"No numbers"}
    ]})"));
    const QStringList texts{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                            QStringLiteral("e")};
    const auto proposals = QCoro::waitFor(LLMService::reviewThemes(texts));
    // Repeated numbers are kept and counted, so [3,3] passes the minimum with a count of 2. The
    // title keeps its trailing space, and the missing "buildable" is read as true.
    EXPECT_EQ(proposals, (QList<ThemeProposal>{{QStringLiteral("Dark mode "), {3, 3}, 2, true},
                                               {QStringLiteral("Billing"), {1, 4, 5}, 3, false}}));
}

// Unlike phrases, themes fall back after filtering: the hosted reply has one theme with one entry,
// nothing survives, and the device is asked.
TEST_F(LLMPhrasesTest, ReviewThemesOnDevicePadsCountsAndFlags)
{
    enableHosted();
    answerAnthropic(QStringLiteral(R"({"themes":[{"title":"Lonely","requests":[1]}]})"));
    onDevice->available = true;
    onDevice->answer(QStringLiteral("GeneratedThemes"),
                     QJsonObject{{QStringLiteral("titles"), QJsonArray{QStringLiteral("Sync"), QStringLiteral("Widgets"),
                                                                        QStringLiteral("Ads"), QStringLiteral(" ")}},
                                 {QStringLiteral("counts"), QJsonArray{5, 1}},
                                 {QStringLiteral("buildable"), QJsonArray{false}}});
    const auto proposals = QCoro::waitFor(
        LLMService::reviewThemes({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));

    // The request lists are empty because the device reports counts, not entry numbers.
    EXPECT_EQ(proposals, (QList<ThemeProposal>{{QStringLiteral("Sync"), {}, 5, false},
                                               {QStringLiteral("Ads"), {}, 2, true}}));
    ASSERT_EQ(onDevice->calls.size(), 1);
    EXPECT_EQ(onDevice->calls[0].instructions, Golden::themesInstructions);
    EXPECT_EQ(onDevice->calls[0].prompt, QStringLiteral("Cluster these requests into themes:\n1. x\n2. y\n3. z"));
}

} // namespace
