/*
 * Drives analyzeIdea from an idea's name and description to a finished report, with the split into
 * components going through LLMService::ideaParts. The other sources answer from fixed lambdas or
 * from the fixture's hints, which a test fills before it starts the analysis. One test scripts a
 * JSON reply and follows it to demands, crossover asks and a verdict; the other enables no
 * provider.
 */
#include "Research/IdeaLab.h"

#include "DiscoveryFixtures.h"

#include "Services/LLMService.h"
#include "Services/tests/LLMTestFixture.h"
#include "Support/testing/SyncWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Velmora;
using namespace Velmora::Research;
using Testing::FakeHints;

namespace {

// The Idea Lab with the real language-model service, its hosted provider a fake server.
class IdeaLabHostedTest : public Services::Testing::LLMTestBase
{
protected:
    IdeaSources sources()
    {
        IdeaSources s;
        s.storefront = [] { return Model::Country::lookup(QStringLiteral("us")); };
        s.keywordSignals = [](QString) -> QCoro::Task<QHash<QString, Services::AppleAdsKeywordSignal>> { co_return {}; };
        s.hints = hints.lookup();
        // Supply for any term is 64, which is past the 50 apps where the verdict starts to call
        // the compound term occupied.
        s.rankedApps = [](QString, QString) -> QCoro::Task<Services::RankedPage> {
            co_return Services::RankedPage{64, {}, {}};
        };
        s.ideaParts = [](QString name, QString description) {
            return Services::LLMService::ideaParts(std::move(name), std::move(description));
        };
        // Only the "trivia night" market has enough earning apps (4) to count as paying; the other
        // has 1. Its request says "dungeon", a word of the other component, so it becomes the one
        // crossover ask.
        s.loadMarket = [](QString term, QString) -> QCoro::Task<std::optional<IdeaMarket>> {
            if (term == QStringLiteral("trivia night"))
                co_return IdeaMarket{8, 4, {Services::FeatureRequest{"wish it had a dungeon mode", "Trivia", 4, {}, false}}};
            co_return IdeaMarket{6, 1, {}};
        };
        return s;
    }

    // The lookup made in sources() points at this object, so it must stay alive until the analysis
    // ends.
    FakeHints hints;
};

} // namespace

TEST_F(IdeaLabHostedTest, ScriptedModelReplyGivesAFullReport)
{
    enableHosted();
    const QJsonObject reply{
        {"components", QJsonArray{QJsonObject{{"name", "Trivia"}, {"phrases", QJsonArray{"trivia night", "pub quiz"}}},
                                  QJsonObject{{"name", "Dungeon Crawlers"}, {"phrases", QJsonArray{"dungeon crawler"}}}}},
        {"compound_phrases", QJsonArray{"trivia rpg"}}};
    answerAnthropic(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
    // The "tr" answer lacks "trivia rpg", so that phrase is found only when "trivi" is asked. "pub
    // quiz" has no scripted answer and drops out of the report.
    hints.replies = {{"tr", FakeHints::tenWith("trivia night")},      // 100
                     {"du", FakeHints::tenWith("dungeon crawler", 4)}, // 84
                     {"trivi", FakeHints::tenWith("trivia rpg", 1)}};  // 61 after five characters

    QStringList progress;
    const IdeaReport report = Support::syncWait(analyzeIdea(sources(), QStringLiteral("Quiz RPG"), QStringLiteral("Trivia meets dungeons"),
                                                            [&](const QString &text) { progress.append(text); }));
    ASSERT_EQ(report.components.size(), 2);
    EXPECT_EQ(report.components[0].keywords.first().text, QStringLiteral("trivia night"));
    EXPECT_EQ(report.components[1].keywords.first().frequency, 84);
    ASSERT_EQ(report.crossoverPhrases.size(), 1);
    EXPECT_EQ(report.crossoverPhrases.first().demand, 61);
    EXPECT_EQ(report.intersectionSupply, 64);
    ASSERT_EQ(report.crossoverAsks.size(), 1);
    EXPECT_EQ(report.crossoverAsks.first().matchedWord, QStringLiteral("dungeon"));
    EXPECT_TRUE(report.componentsSearched());
    EXPECT_TRUE(report.componentsPay());
    EXPECT_EQ(report.evidenceLevel(), 2);
    EXPECT_TRUE(report.verdict().endsWith(QStringLiteral("64 apps already sit on the compound term, so move with an angle.")));
    EXPECT_EQ(report.trackableTerms(), (QStringList{"trivia rpg", "trivia night", "dungeon crawler"}));
    // One message for the split, two for each of the two components (validating, reading), one for
    // the intersection and one for the reviews: 1 + 4 + 1 + 1 = 7.
    EXPECT_EQ(progress.size(), 7);
}

TEST_F(IdeaLabHostedTest, WithoutAProviderTheReportHasNoComponents)
{
    const IdeaReport report = Support::syncWait(
        analyzeIdea(sources(), QStringLiteral("Quiz RPG"), QStringLiteral("Trivia meets dungeons"), [](const QString &) {}));
    EXPECT_TRUE(report.components.isEmpty());
    // The scripted supply is 64, so 0 shows that its answer never reached the report.
    EXPECT_EQ(report.intersectionSupply, 0);
    EXPECT_EQ(report.verdict().left(40), QStringLiteral("The component markets themselves show li"));
    EXPECT_TRUE(server.requests().isEmpty());
}
