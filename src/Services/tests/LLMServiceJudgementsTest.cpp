/*
 * Checks the calls in which a model judges something: which candidates are rivals, which terms are
 * relevant and how a listing's findings are worded. Each test sets up a fake hosted server, a fake
 * on-device engine or neither, runs the coroutine to its end and then compares both the result and
 * the prompt that was sent. The hosted engine is asked first and the device steps in when the
 * hosted reply is unusable. Across the tests, "no answer" is kept apart from "an empty answer",
 * because callers get different results for the two.
 */
#include "LLMGoldenPrompts.h"
#include "LLMTestFixture.h"

#include "Services/LLMService.h"

#include <QJsonArray>

using namespace Velmora::Services;
using Velmora::Services::Testing::LLMTestBase;
using Velmora::Support::FakeReply;
namespace Golden = Velmora::Services::Testing::Golden;

namespace {

// Follows the system text in hosted requests only; the on-device checks compare the instructions
// without it.
const QString jsonSuffix = QStringLiteral(
    "\n\nReturn only the JSON object itself: no prose, no explanation, no markdown code fences.");

// Counts from 1 like the prompt does, so cand61 is the candidate whose overall number is 61.
QStringList candidates(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(QStringLiteral("cand%1").arg(i));
    return list;
}

// Writes the values as JSON numbers on purpose: the same digits as text would not be accepted as
// an answer.
QJsonObject numbers(const char *key, const QList<int> &values)
{
    QJsonArray array;
    for (int value : values)
        array.append(value);
    return {{QString::fromLatin1(key), array}};
}

class LLMJudgementsTest : public LLMTestBase
{
protected:
    // nullopt means that nobody judged the list, while an empty set means that it was judged and
    // no rival was found. waitFor blocks until the coroutine is done, so the references stay valid
    // throughout.
    std::optional<QSet<qint64>> rivals(const QStringList &list, const QString &description = QStringLiteral("Tracks habits."))
    {
        return QCoro::waitFor(LLMService::directRivals(QStringLiteral("Habitual"), description, list));
    }

    // Lists the user texts in the order the requests arrived, which is not fixed when batches run
    // at the same time.
    QStringList sentUsers() const
    {
        QStringList users;
        for (const QJsonObject &body : anthropicBodies())
            users.append(body.value(QStringLiteral("messages")).toArray().at(0).toObject()
                             .value(QStringLiteral("content")).toString());
        return users;
    }
};

// Batches hold 60 candidates, so 61 make 60 + 1. Both get the reply [1,3]: the first yields 1 and
// 3, the second turns its 1 into 60 + 1 = 61 and drops 3.
TEST_F(LLMJudgementsTest, SixtyOneRivalCandidatesMakeTwoBatches)
{
    enableHosted();
    answerAnthropic(QStringLiteral("{\"rivals\":[1,3]}"));
    // 1199 letters plus the emoji are 1200 code points but 1201 UTF-16 units. The emoji survives
    // whole and "tail" is cut, so the limit has to count code points; counting units would split
    // the surrogate pair.
    const QString description = QString(1199, u'd') + QStringLiteral("\U0001F600tail");

    const auto result = rivals(candidates(61), description);

    // The 61st candidate is number 1 of the second prompt and comes back as 61; 3 is out of its range.
    EXPECT_EQ(result, (QSet<qint64>{1, 3, 61}));
    QStringList users = sentUsers();
    ASSERT_EQ(users.size(), 2);
    // After the shared head the texts differ first at "cand1" against "cand6", so sorting puts the
    // batch of 60 first.
    users.sort(); // the two batches run at once
    QString firstList;
    for (int i = 1; i <= 60; ++i)
        firstList += QStringLiteral("%1. cand%1").arg(i) + (i < 60 ? QStringLiteral("\n") : QString());
    const QString head = QStringLiteral("The app:\nHabitual \u2014 ") + QString(1199, u'd')
                       + QStringLiteral("\U0001F600\n\nCandidates:\n");
    EXPECT_EQ(users[0], head + firstList);
    EXPECT_EQ(users[1], head + QStringLiteral("1. cand61"));
    EXPECT_EQ(anthropicBodies().at(0).value(QStringLiteral("system")).toString(), Golden::rivalsSystem + jsonSuffix);
}

// 250 candidates make four batches of 60 and one of 10. Each answers 1, which becomes 1, 61, 121,
// 181 and 241 once the batch offset is added.
TEST_F(LLMJudgementsTest, AtMostThreeRivalBatchesInFlight)
{
    onDevice->available = true;
    onDevice->yieldBeforeAnswer = true;
    onDevice->answer(QStringLiteral("GeneratedRivals"), numbers("rivals", {1}));

    const auto result = rivals(candidates(250));

    EXPECT_EQ(result, (QSet<qint64>{1, 61, 121, 181, 241}));
    EXPECT_EQ(onDevice->callCount(QStringLiteral("GeneratedRivals")), 5);
    EXPECT_EQ(onDevice->maxInFlight, 3);
    EXPECT_EQ(onDevice->calls[0].instructions, Golden::rivalsInstructions);
}

// The failed batch holds only candidate 61, which stays in the result because nobody ruled it out.
// Dropping it would turn a failed call into a judgement.
TEST_F(LLMJudgementsTest, UnansweredBatchKeepsItsCandidatesWhenAnotherAnswers)
{
    onDevice->available = true;
    onDevice->answer(QStringLiteral("GeneratedRivals"), numbers("rivals", {2}));
    onDevice->answer(QStringLiteral("GeneratedRivals"), std::nullopt); // the second batch fails

    EXPECT_EQ(rivals(candidates(61)), (QSet<qint64>{2, 61}));
}

TEST_F(LLMJudgementsTest, RivalAnswersAndTheirAbsence)
{
    EXPECT_EQ(rivals({}), QSet<qint64>{});             // nothing to judge: an answer
    EXPECT_EQ(rivals(candidates(10)), std::nullopt);   // no engine at all

    enableHosted();
    // The device is set to answer 7, a number in no hosted reply below, so a 7 in the result shows
    // which engine was used.
    onDevice->available = true;
    onDevice->answer(QStringLiteral("GeneratedRivals"), numbers("rivals", {7}));
    struct Case
    {
        const char *name;
        QString hostedText;
        std::optional<QSet<qint64>> expected;
        int deviceCalls;
    };
    const QList<Case> cases{
        {"invalid and repeated numbers", QStringLiteral("{\"rivals\":[0,4,4,99,-2]}"), QSet<qint64>{4}, 0},
        {"empty list is an answer", QStringLiteral("{\"rivals\":[]}"), QSet<qint64>{}, 0},
        {"not JSON falls to the device", QStringLiteral("no idea"), QSet<qint64>{7}, 1},
        {"missing key falls to the device", QStringLiteral("{\"keep\":[1]}"), QSet<qint64>{7}, 1},
        {"numbers as text fall to the device", QStringLiteral("{\"rivals\":[\"1\"]}"), QSet<qint64>{7}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, otherwise the call counts would add up over the loop.
        onDevice->calls.clear();
        server.route("POST", QStringLiteral("/v1/messages"), FakeReply::json(anthropicText(c.hostedText)));
        EXPECT_EQ(rivals(candidates(10)), c.expected);
        EXPECT_EQ(onDevice->calls.size(), c.deviceCalls);
    }
}

// Numbers 2 and 3 both point to "streak" and merge in the set, while 9 lies beyond the three
// terms. The description is cut at 2000 code points: 1999 letters and the emoji stay, the final y
// goes.
TEST_F(LLMJudgementsTest, KeepRelevantTermsGoldenPromptAndAnswers)
{
    enableHosted();
    answerAnthropic(QStringLiteral("{\"keep\":[2,3,9]}"));
    const QStringList terms{QStringLiteral("habit"), QStringLiteral("streak"), QStringLiteral("streak")};
    const QString description = QString(1999, u'x') + QStringLiteral("\U0001F600y");

    const auto kept = QCoro::waitFor(LLMService::keepRelevantTerms(QStringLiteral("Habitual"), description, terms));

    EXPECT_EQ(kept, QSet<QString>{QStringLiteral("streak")});
    const QJsonObject body = anthropicBodies().at(0);
    EXPECT_EQ(body.value(QStringLiteral("system")).toString(), Golden::relevanceText + jsonSuffix);
    EXPECT_EQ(sentUsers().at(0), QStringLiteral("App name: Habitual\n\nDescription:\n") + QString(1999, u'x')
                                     + QStringLiteral("\U0001F600\n\nCandidate terms:\n1. habit\n2. streak\n3. streak"));

    // An empty "keep" list is a judgement too: it removes every term, unlike a missing engine,
    // which keeps them all.
    server.route("POST", QStringLiteral("/v1/messages"), FakeReply::json(anthropicText(QStringLiteral("{\"keep\":[]}"))));
    EXPECT_TRUE(QCoro::waitFor(LLMService::keepRelevantTerms(QStringLiteral("a"), QStringLiteral("b"), terms)).isEmpty());
}

TEST_F(LLMJudgementsTest, KeepRelevantTermsWithoutAnEngineKeepsEverything)
{
    const QStringList terms{QStringLiteral("habit"), QStringLiteral("streak")};
    EXPECT_EQ(QCoro::waitFor(LLMService::keepRelevantTerms(QStringLiteral("a"), QStringLiteral("b"), terms)),
              (QSet<QString>{QStringLiteral("habit"), QStringLiteral("streak")}));
    EXPECT_TRUE(QCoro::waitFor(LLMService::keepRelevantTerms(QStringLiteral("a"), QStringLiteral("b"), {})).isEmpty());

    // Once the device can answer, its choice replaces the keep-everything result: number 2 leaves
    // only "streak".
    onDevice->available = true;
    onDevice->answer(QStringLiteral("KeptTerms"), numbers("keep", {2}));
    EXPECT_EQ(QCoro::waitFor(LLMService::keepRelevantTerms(QStringLiteral("a"), QStringLiteral("b"), terms)),
              QSet<QString>{QStringLiteral("streak")});
    EXPECT_EQ(onDevice->calls.at(0).instructions, Golden::relevanceText);
}

TEST(LLMVerdictLinesTest, CleanVerdictLines)
{
    const QStringList lines{QStringLiteral("abc"), QStringLiteral("  abcd \n"), QStringLiteral(" \n Whole sentence. \n"),
                            QStringLiteral("line 3"), QStringLiteral("line 4"), QStringLiteral("line 5"),
                            QStringLiteral("line 6"), QStringLiteral("line 7"), QStringLiteral("line 8")};
    EXPECT_EQ(LLMService::cleanVerdictLines(lines),
              (QStringList{QStringLiteral("abcd"), QStringLiteral("Whole sentence."), QStringLiteral("line 3"),
                           QStringLiteral("line 4"), QStringLiteral("line 5"), QStringLiteral("line 6")}));
}

class LLMVerdictTest : public LLMTestBase
{
protected:
    // Keeps app, score and components fixed so that a test varies only the findings. The "Chart
    // standing" of 0 checks that a zero component is still listed in the hosted prompt.
    LLMService::ListingVerdict verdict(QList<LLMService::VerdictFinding> findings = {
                                           {QStringLiteral("pass"), QStringLiteral("Strong rating"), QStringLiteral("4.8 stars")},
                                           {QStringLiteral("fail"), QStringLiteral("Short subtitle"), QStringLiteral("12 characters")}})
    {
        return QCoro::waitFor(LLMService::listingVerdict(
            QStringLiteral("Habitual"), QStringLiteral("Health & Fitness"), 72, QStringLiteral("Strong position"),
            {{QStringLiteral("Audience"), 80}, {QStringLiteral("Chart standing"), 0}}, findings));
    }
};

TEST_F(LLMVerdictTest, HostedVerdictGoldenPromptAndCleaning)
{
    enableHosted();
    answerAnthropic(QStringLiteral(R"({"summary":"Solid.","strengths":["ok","Ratings are excellent."]})"));

    // "ok" is too short and is cleaned away, and the two lists absent from the reply come back
    // empty. The closing true sets an answered verdict apart from the default one.
    EXPECT_EQ(verdict(), (LLMService::ListingVerdict{{QStringLiteral("Ratings are excellent.")}, {}, {},
                                                     QStringLiteral("Solid."), true}));
    const QJsonObject body = anthropicBodies().at(0);
    EXPECT_EQ(body.value(QStringLiteral("system")).toString(), Golden::verdictSystem + jsonSuffix);
    EXPECT_EQ(body.value(QStringLiteral("messages")).toArray().at(0).toObject().value(QStringLiteral("content")).toString(),
              QStringLiteral("App: Habitual in Health & Fitness\nApp Rating: 72/100, Strong position\n"
                             "Components: Audience 80/100, Chart standing 0/100\n\nFindings:\n"
                             "1. [pass] Strong rating. 4.8 stars\n2. [fail] Short subtitle. 12 characters"));
}

// Three replies are refused: a blank summary, no summary, and a number where a fix should be text,
// which spoils the whole reply despite its good summary. With the device still off, the result is
// the default verdict.
TEST_F(LLMVerdictTest, BlankOrMissingSummaryFallsToTheDevice)
{
    enableHosted();
    for (const QString &reply : {QStringLiteral(R"({"summary":" \t "})"),
                                 QStringLiteral(R"({"strengths":[],"weaknesses":[],"fixes":[]})"),
                                 QStringLiteral(R"({"summary":"Fine","fixes":[1]})")}) {
        server.route("POST", QStringLiteral("/v1/messages"), FakeReply::json(anthropicText(reply)));
        EXPECT_EQ(verdict(), LLMService::ListingVerdict{}) << reply.toStdString();
    }

    // Switched on only after the loop, since the loop expects no fallback answer. The device may
    // leave the summary empty; "fix" has three characters and is dropped.
    onDevice->available = true;
    onDevice->answer(QStringLiteral("GeneratedVerdict"),
                     GeneratedVerdict{QString(), {QStringLiteral("Good ratings.")}, {}, {QStringLiteral("fix")}}.toGenerated());
    EXPECT_EQ(verdict({}), (LLMService::ListingVerdict{{QStringLiteral("Good ratings.")}, {}, {}, QString(), true}));
    ASSERT_FALSE(onDevice->calls.isEmpty());
    EXPECT_EQ(onDevice->calls.last().instructions, Golden::verdictInstructions);
    // The device prompt leaves out the category and the components, and with no findings it ends
    // right after the heading.
    EXPECT_EQ(onDevice->calls.last().prompt,
              QStringLiteral("App: Habitual\nApp Rating: 72/100, Strong position\n\nFindings:\n"));
}

} // namespace
