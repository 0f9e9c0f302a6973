/*
 * Tests the section that sums up a keyword's market in four answers. A market reaches it through
 * setMarket or from an asynchronous loader, and carries a function that builds the answers from
 * demand, difficulty and a stronger related search. The section calls that function again when its
 * related searches or figures change, and the recorder here keeps the arguments of those calls.
 * Loader tests hold a load at a gate, so that it can finish late, out of order or after the
 * section is gone.
 */
#include "KeywordDetailTestSupport.h"
#include "Support/Wakeup.h"
#include "Views/Keywords/KeywordBottomLine.h"

#include "Research/Monetization.h"

#include <QCoreApplication>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace Velmora;
using Services::MetricGrade;
using Services::RelatedSearch;
using Views::BottomLineAnswer;
using Views::BottomLineMarket;
using Views::KeywordBottomLine;

namespace {

// A market whose answers record what they were built from.
struct RecordingMarket
{
    // One entry for each time the answers were built, the newest last; an empty optional means no
    // related search was strong enough.
    QList<std::optional<RelatedSearch>> strongerSeen;
    QList<std::pair<int, int>> figuresSeen;

    // The returned function holds a pointer to this recorder, which therefore has to stay alive
    // and in place for as long as a section may ask for answers.
    BottomLineMarket market(bool hasApps)
    {
        return {hasApps, [this](int demand, int difficulty, const std::optional<RelatedSearch> &stronger) {
                    strongerSeen.append(stronger);
                    figuresSeen.append({demand, difficulty});
                    // The answers are the same whatever the arguments, so a rebuild shows only in
                    // the two lists above.
                    return QList<BottomLineAnswer>{
                        {QStringLiteral("Do people use this in volume?"), MetricGrade::medium, QStringLiteral("Moderately"), QStringLiteral("e1")},
                        {QStringLiteral("What's the paid vs free split?"), MetricGrade::high, QStringLiteral("v2"), QStringLiteral("e2")},
                        {QStringLiteral("Do people pay for this reliably?"), MetricGrade::low, QStringLiteral("No"), QStringLiteral("e3")},
                        {QStringLiteral("Where's the opportunity?"), MetricGrade::high, QStringLiteral("Open lane"), QStringLiteral("e4")},
                    };
                }};
    }
};

Services::ConceptDemand conceptOf(std::initializer_list<std::pair<const char *, int>> searches)
{
    Services::ConceptDemand demand;
    for (const auto &[term, value] : searches)
        demand.related.append({QString::fromUtf8(term), value, 1, false});
    return demand;
}

TEST(KeywordBottomLineTest, TheSectionWaitsThenReadsTheMarketOrSaysThereIsNone)
{
    KeywordDetailTestSupport::stillMotion();
    KeywordBottomLine line(QStringLiteral("focus timer"), QStringLiteral("us"), 40, 30, std::nullopt);
    EXPECT_EQ(line.state(), KeywordBottomLine::State::loading);
    EXPECT_EQ(KeywordBottomLine::loadingText(), QStringLiteral("Reading how this niche gets used and paid…"));
    // The page follows the state: 0 while loading, 1 without a market, 2 with answers.
    EXPECT_EQ(line.pages()->currentIndex(), 0);

    RecordingMarket recorder;
    line.setMarket(recorder.market(false));
    EXPECT_EQ(line.state(), KeywordBottomLine::State::noMarket);
    EXPECT_TRUE(line.answers().isEmpty());
    EXPECT_EQ(line.pages()->currentIndex(), 1);

    // A market without apps is not final; a later one replaces it.
    line.setMarket(recorder.market(true));
    EXPECT_EQ(line.state(), KeywordBottomLine::State::answers);
    ASSERT_EQ(line.answers().size(), 4);
    EXPECT_EQ(line.answers()[0].question, QStringLiteral("Do people use this in volume?"));
    EXPECT_EQ(line.answers()[3].question, QStringLiteral("Where's the opportunity?"));
    EXPECT_EQ(line.pages()->currentIndex(), 2);
    // The demand and difficulty given to the constructor arrive unchanged in the function that
    // builds the answers.
    EXPECT_EQ(recorder.figuresSeen.last(), (std::pair<int, int>{40, 30}));
}

TEST(KeywordBottomLineTest, TheStrongerRelatedSearchMustBeBigAndWellAboveTheTerm)
{
    struct Case
    {
        int demand;
        // No related searches at all and an empty list of them are separate inputs; both must
        // yield no stronger search.
        std::optional<Services::ConceptDemand> related;
        std::optional<QString> expected;
    };
    // A search qualifies with a demand of at least 50 that is also more than 20 above the term's.
    // Against 30, a demand of 50 is exactly 20 more and fails; against 29 it is 21 more and
    // passes. With 80, even 99 is only 19 above.
    const QList<Case> cases = {
        {30, std::nullopt, std::nullopt},
        {30, Services::ConceptDemand{}, std::nullopt},
        {30, conceptOf({{"a", 51}, {"b", 70}, {"c", 70}}), QStringLiteral("b")}, // first of the highest
        {30, conceptOf({{"a", 49}}), std::nullopt},                               // below 50
        {30, conceptOf({{"a", 50}}), std::nullopt},                               // exactly 20 above
        {29, conceptOf({{"a", 50}}), QStringLiteral("a")},
        {-1, conceptOf({{"a", 50}}), QStringLiteral("a")},                        // unmeasured counts as 0
        {80, conceptOf({{"a", 99}}), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto stronger = KeywordBottomLine::strongerRelatedSearch(c.demand, c.related);
        EXPECT_EQ(stronger ? std::optional<QString>(stronger->term) : std::nullopt, c.expected) << c.demand;
    }
}

TEST(KeywordBottomLineTest, GradesPickTheirSymbolAndColour)
{
    EXPECT_EQ(KeywordBottomLine::gradeSymbol(MetricGrade::low), QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(KeywordBottomLine::gradeSymbol(MetricGrade::medium), QStringLiteral("minus.circle.fill"));
    EXPECT_EQ(KeywordBottomLine::gradeSymbol(MetricGrade::high), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(KeywordBottomLine::gradeColor(MetricGrade::low), Views::PaletteRole::poor);
    EXPECT_EQ(KeywordBottomLine::gradeColor(MetricGrade::medium), Views::PaletteRole::fair);
    EXPECT_EQ(KeywordBottomLine::gradeColor(MetricGrade::high), Views::PaletteRole::good);
}

TEST(KeywordBottomLineTest, RelatedSearchesArrivingLaterRebuildTheAnswers)
{
    KeywordDetailTestSupport::stillMotion();
    RecordingMarket recorder;
    KeywordBottomLine line(QStringLiteral("focus timer"), QStringLiteral("us"), 20, 30, std::nullopt);
    line.setMarket(recorder.market(true));
    ASSERT_FALSE(recorder.strongerSeen.isEmpty());
    // The first answers are built without waiting for related searches.
    EXPECT_EQ(recorder.strongerSeen.last(), std::nullopt);

    // 75 is over 50 and 55 above the term's 20, so the answers are rebuilt with it.
    line.setConcept(conceptOf({{"pomodoro timer", 75}}));
    ASSERT_TRUE(recorder.strongerSeen.last().has_value());
    EXPECT_EQ(recorder.strongerSeen.last()->term, QStringLiteral("pomodoro timer"));

    // Raising the demand to 60 leaves a lead of 15, so the same related search has to drop out
    // again.
    line.setFigures(60, 30);
    EXPECT_EQ(recorder.figuresSeen.last(), (std::pair<int, int>{60, 30}));
    EXPECT_EQ(recorder.strongerSeen.last(), std::nullopt); // 75 is no longer 20 above 60
}

TEST(KeywordBottomLineTest, ALoadForAnEarlierTermNeverOverwritesTheCurrentOne)
{
    KeywordDetailTestSupport::stillMotion();
    RecordingMarket recorder;
    QHash<QString, std::shared_ptr<Support::Wakeup>> gates;
    // The two loads end differently on purpose: if the old one were accepted, the state would turn
    // to noMarket.
    QHash<QString, bool> hasApps{{QStringLiteral("old-us"), false}, {QStringLiteral("new-us"), true}};
    // The term and country are taken by value, so the coroutine's frame keeps its own copies
    // across the wait; references could dangle by then.
    auto loader = [&](QString term, QString country) -> QCoro::Task<std::optional<BottomLineMarket>> {
        const QString key = term + QLatin1Char('-') + country;
        auto gate = std::make_shared<Support::Wakeup>();
        // Stored before the wait begins, so the test can find the gate of a load that is
        // suspended.
        gates.insert(key, gate);
        co_await gate->wait();
        co_return recorder.market(hasApps.value(key));
    };
    KeywordBottomLine line(QStringLiteral("old"), QStringLiteral("us"), 40, 30, std::nullopt, loader);
    line.setTerm(QStringLiteral("new"), QStringLiteral("us"));
    // Both loads must have reached their gates by now, since value() gives a null pointer for a
    // missing key. The newer load is released first, so the older one finishes last.
    gates.value(QStringLiteral("new-us"))->fire();
    QCoreApplication::processEvents();
    EXPECT_EQ(line.state(), KeywordBottomLine::State::answers);

    gates.value(QStringLiteral("old-us"))->fire();
    QCoreApplication::processEvents();
    EXPECT_EQ(line.state(), KeywordBottomLine::State::answers);
}

TEST(KeywordBottomLineTest, AFailedLoadKeepsWaitingWithoutAnError)
{
    KeywordDetailTestSupport::stillMotion();
    auto failing = [](QString, QString) -> QCoro::Task<std::optional<BottomLineMarket>> {
        throw std::runtime_error("market read failed");
        // Never reached, but a co_ keyword makes the lambda a coroutine. Without it the exception
        // would leave the call itself instead of being carried by the task.
        co_return std::nullopt;
    };
    KeywordBottomLine line(QStringLiteral("focus timer"), QStringLiteral("us"), 40, 30, std::nullopt, failing);
    QCoreApplication::processEvents();
    EXPECT_EQ(line.state(), KeywordBottomLine::State::loading);
}

TEST(KeywordBottomLineTest, ALoadThatEndsAfterTheSectionIsGoneIsDropped)
{
    KeywordDetailTestSupport::stillMotion();
    RecordingMarket recorder;
    auto gate = std::make_shared<Support::Wakeup>();
    auto loader = [gate, &recorder](QString, QString) -> QCoro::Task<std::optional<BottomLineMarket>> {
        co_await gate->wait();
        co_return recorder.market(true);
    };
    auto line = std::make_unique<KeywordBottomLine>(QStringLiteral("focus timer"), QStringLiteral("us"), 40, 30,
                                                    std::nullopt, loader);
    // The section goes while its load is suspended; the test holds its own share of the gate and
    // can still fire it.
    line.reset();
    gate->fire();
    QCoreApplication::processEvents();
    // Building answers would have recorded figures, so an empty list shows that the late market
    // was dropped.
    EXPECT_TRUE(recorder.figuresSeen.isEmpty());
}

} // namespace

TEST(KeywordBottomLineTest, TheMarketOfASummaryAnswersTheFourQuestions)
{
    Research::MonetizationSummary summary;
    // A summary without apps is what leads to the noMarket state.
    EXPECT_FALSE(KeywordBottomLine::marketOf(summary, QStringLiteral("us")).hasApps);
    Research::AppMonetization paid;
    paid.model = Research::MonetizationModel::paid;
    paid.rating = 4.5;
    // The second app keeps its default model, which counts as free: hence "1 charge, 1 are free".
    summary.apps = {paid, Research::AppMonetization{}};
    // Set apart from the two apps listed, so the evidence below shows that the competition figure
    // is this total of 30 and not the length of the list.
    summary.totalCompetitors = 30;
    const BottomLineMarket market = KeywordBottomLine::marketOf(summary, QStringLiteral("us"));
    ASSERT_TRUE(market.hasApps);
    const QList<BottomLineAnswer> answers = market.answers(60, 20, std::nullopt);
    ASSERT_EQ(answers.size(), 4);
    EXPECT_EQ(answers[1].verdict, QStringLiteral("1 charge, 1 are free"));
    EXPECT_EQ(answers[1].grade, MetricGrade::high);
    EXPECT_EQ(answers[3].verdict, QStringLiteral("Open lane"));
    EXPECT_TRUE(answers[3].evidence.startsWith(QStringLiteral("Demand 60/100 vs 30 competing apps")));
}
