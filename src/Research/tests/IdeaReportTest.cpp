/*
 * Checks what a report derives from its own data, with no lookups: whether niches are searched,
 * the evidence level, the verdict text and the terms to track. It also checks crossoverAsks, which
 * compares the requests of one niche with the words of the others. The reports are built by hand,
 * mostly from niche(), with numbers placed on both sides of each limit.
 */
#include "Research/IdeaReport.h"

#include "DiscoveryPrinters.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;

namespace {

// Builds a component with one keyword per demand, named after the niche: "Quiz" with {60} gives
// "quiz phrase0" at 60. Without `earning` there is no market, and `requests` is ignored.
IdeaComponent niche(const QString &name, QList<int> demands, std::optional<int> earning = std::nullopt,
                    QStringList requests = {})
{
    IdeaComponent component;
    component.name = name;
    for (qsizetype index = 0; index < demands.size(); ++index)
        component.keywords.append(KeywordSuggestion{QStringLiteral("%1 phrase%2").arg(name.toLower()).arg(index),
                                                    demands.at(index), false});
    // Tests whether a count was given, not its value, so an `earning` of 0 would still create a
    // market.
    if (earning) {
        IdeaMarket market{10, *earning, {}};
        for (const QString &text : requests)
            market.requests.append(Services::FeatureRequest{text, QStringLiteral("App of ") + name, 4, {}, false});
        component.summary = market;
    }
    return component;
}

} // namespace

TEST(IdeaReportTest, ComponentsSearchedNeedsEveryNicheAbove19AndOneAbove49)
{
    struct Case
    {
        // One inner list per niche, holding its keyword demands; an empty list is a niche with no
        // keywords.
        QList<QList<int>> tops;
        bool searched;
    };
    // 19 fails even beside 90, and 20 with 49 fails because no niche reaches 50. A niche without
    // keywords spoils a strong one, and a report without niches is not searched either.
    const QList<Case> cases{
        {{{19}, {90}}, false}, {{{20}, {50}}, true}, {{{20}, {49}}, false}, {{{90}, {}}, false}, {{}, false},
    };
    for (const Case &c : cases) {
        IdeaReport report;
        for (const QList<int> &demands : c.tops)
            report.components.append(niche(QStringLiteral("N%1").arg(report.components.size()), demands));
        EXPECT_EQ(report.componentsSearched(), c.searched);
    }
}

TEST(IdeaReportTest, EvidenceLevelsAndVerdicts)
{
    // Three earning apps in one niche count as paying, two do not; the two components differ only
    // in that.
    const IdeaComponent searchedPaying = niche("Quiz", {60}, 3);
    const IdeaComponent searchedThin = niche("Quiz", {60}, 2);
    const CrossoverPhrase phrase{"quiz rpg", 20};
    struct Case
    {
        QList<IdeaComponent> components;
        QList<CrossoverPhrase> phrases;
        qint64 supply;
        int level;
        QString ending;
    };
    // Unsearched niches give level 0 even with five earning apps and a crossover phrase. Searched
    // niches give 1 while either payment or a phrase is lacking, and 2 when both are there. At
    // level 2 the supply picks the ending: 50 apps is occupied, 49 is nearly free.
    const QList<Case> cases{
        {{}, {phrase}, 0, 0, "Reframe the idea around ingredients people demonstrably search."},
        {{niche("Quiz", {40}, 5)}, {phrase}, 0, 0, "Reframe the idea around ingredients people demonstrably search."},
        {{searchedThin}, {phrase}, 0, 1, "Expect free-first users; validate pricing early."},
        // Two earning apps in each of two niches is not paying evidence.
        {{searchedThin, niche("Rpg", {30}, 2)}, {phrase}, 0, 1, "Expect free-first users; validate pricing early."},
        {{searchedPaying}, {}, 0, 1, "Build the cheapest possible test of the crossover before committing."},
        {{searchedPaying}, {phrase}, 50, 2,
         "evidence. 50 apps already sit on the compound term, so move with an angle."},
        {{searchedPaying}, {phrase}, 49, 2,
         "evidence. Almost nobody competes for the intersection yet: rank on the component terms now and own the "
         "compound term once you name the category."},
    };
    for (const Case &c : cases) {
        IdeaReport report{QStringLiteral("Idea"), c.components, c.phrases, {}, c.supply};
        EXPECT_EQ(report.evidenceLevel(), c.level);
        EXPECT_TRUE(report.verdict().endsWith(c.ending)) << report.verdict().toStdString();
    }
    // The count is written as plain digits, with no thousands separator.
    IdeaReport full{QStringLiteral("Idea"), {searchedPaying}, {phrase}, {}, 1234};
    EXPECT_EQ(full.verdict(), QStringLiteral("Every component market is searched, users there pay, and there is live "
                                             "crossover evidence. 1234 apps already sit on the compound term, so move "
                                             "with an angle."));
    EXPECT_EQ(IdeaReport{}.verdict(),
              QStringLiteral("The component markets themselves show little search demand, so the intersection has "
                             "nothing to draw from. Reframe the idea around ingredients people demonstrably search."));
    // This report and the next are both level 1, but the text depends on which evidence is
    // lacking: payment here, a crossover phrase there.
    EXPECT_EQ((IdeaReport{"Idea", {searchedThin}, {phrase}, {}, 0}).verdict(),
              QStringLiteral("The interest crossover is real, but the paying evidence in the components is thin. Expect "
                             "free-first users; validate pricing early."));
    EXPECT_EQ((IdeaReport{"Idea", {searchedPaying}, {}, {}, 0}).verdict(),
              QStringLiteral("People search the components and some pay, but nothing yet shows they want them "
                             "COMBINED. Build the cheapest possible test of the crossover before committing."));
}

TEST(IdeaReportTest, TrackableTermsTakeCrossoverPhrasesThenFourPerNiche)
{
    IdeaComponent quiz;
    quiz.name = QStringLiteral("Quiz");
    for (const char *text : {"personality quiz", "quiz rpg", "trivia night", "brain teasers", "word puzzle"})
        quiz.keywords.append(KeywordSuggestion{QString::fromUtf8(text), 30, false});
    const IdeaReport report{QStringLiteral("Idea"), {quiz}, {{"quiz rpg", 20}}, {}, 0};
    // "quiz rpg" is listed once, as the crossover phrase, yet still uses one of the niche's four
    // places. The fifth keyword, "word puzzle", is therefore not moved up to fill the gap.
    EXPECT_EQ(report.trackableTerms(), (QStringList{"quiz rpg", "personality quiz", "trivia night", "brain teasers"}));
}

TEST(IdeaReportTest, CrossoverAsksUseAnotherNichesWords)
{
    IdeaComponent yoga = niche("Yoga", {40}, 3,
                               {"would love a workout timer mode", "please add a workout, thanks", "more yoga poses",
                                "sync with FITNESS tracker"});
    // Has no market, so it asks nothing itself and only lends its words: "fitness" and "tracker"
    // from the name, "workout" and "timer" from the keyword.
    IdeaComponent fitness;
    fitness.name = QStringLiteral("Fitness Tracker");
    fitness.keywords = {{"workout timer", 50, false}};
    // The same name as the first niche: never counted as the other's vocabulary.
    IdeaComponent twin = niche("Yoga", {20});
    // Replaces the generated keyword, so "poses" could match the request "more yoga poses" if the
    // twin were not skipped for its equal name.
    twin.keywords = {{"poses guide", 20, false}};

    const QList<CrossoverAsk> asks = crossoverAsks({yoga, fitness, twin});
    ASSERT_EQ(asks.size(), 2);
    // "workout," keeps its comma and matches nothing; the first matching word of the text is reported.
    EXPECT_EQ(asks[0].request.text, QStringLiteral("would love a workout timer mode"));
    EXPECT_EQ(asks[0].componentName, QStringLiteral("Yoga"));
    EXPECT_EQ(asks[0].matchedWord, QStringLiteral("workout"));
    // The request has "FITNESS" in capitals: matching ignores case, and the word is reported in
    // lower case.
    EXPECT_EQ(asks[1].matchedWord, QStringLiteral("fitness"));

    // Twelve matching requests give eight asks; a niche without a market asks nothing.
    QStringList many;
    for (int index = 0; index < 12; ++index)
        many.append(QStringLiteral("workout request %1").arg(index));
    EXPECT_EQ(crossoverAsks({niche("Yoga", {40}, 3, many), fitness}).size(), 8);
    EXPECT_TRUE(crossoverAsks({niche("Yoga", {40}), fitness}).isEmpty());
}
