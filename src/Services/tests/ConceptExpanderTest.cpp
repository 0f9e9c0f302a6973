/*
 * Checks how a concept text becomes a ranked list of related searches. The fixture replaces the
 * hint source with a table that logs what it is asked, and steers the on-device model through the
 * test base. A call to `related` runs the whole path: seeds from the concept, extra phrases from
 * the model or the word embedding, hint lookups, optional blending with ads figures, then ranking.
 * Tests look both at the result and at the log, because the log shows which seeds were tried even
 * when they found nothing. Further tests call the phrase step and the JSON form directly.
 */
#include "LLMGoldenPrompts.h"
#include "LLMTestFixture.h"

#include "Services/ConceptExpander.h"
#include "Services/LLMGenerated.h"

#include <QJsonArray>

using namespace Velmora::Services;
using Velmora::Services::Testing::FakeWordEmbedding;
using Velmora::Services::Testing::LLMTestBase;
namespace Golden = Velmora::Services::Testing::Golden;

namespace {

// Shared by the fixture and the lookup closure. The three logs grow by one entry per request, so
// the same index in each describes the same request.
struct FakeHints
{
    QHash<QString, QStringList> lists;
    QStringList asked;
    QList<qint64> storefronts;
    QList<Velmora::Support::FetchPriority> priorities;
};

class ConceptExpanderTest : public LLMTestBase
{
protected:
    void SetUp() override
    {
        LLMTestBase::SetUp();
        hints = std::make_shared<FakeHints>();
        // A coroutine lambda reaches its captures through the closure object, so that object must
        // live until the coroutine has ended. The parameters are taken by value and so live in the
        // coroutine's own frame.
        hintsSource = [state = hints](QString text, qint64 storefront, Velmora::Support::FetchContext context)
            -> QCoro::Task<std::optional<QStringList>> {
            state->asked.append(text);
            state->storefronts.append(storefront);
            state->priorities.append(context.priority);
            // A text without a table entry gives nullopt, not an empty list, so tests need to fill
            // in just the hints that matter to them.
            if (!state->lists.contains(text))
                co_return std::nullopt;
            co_return state->lists.value(text);
        };
    }

    void modelPhrases(const QStringList &phrases)
    {
        // Both steps are needed: the model must count as available, and an answer must be
        // registered under the schema name that the expander asks for.
        onDevice->available = true;
        onDevice->answer(QStringLiteral("SearchPhrases"), SearchPhrases{phrases}.toGenerated());
    }

    QList<RelatedSearch> related(const QString &conceptText, QHash<QString, AppleAdsKeywordSignal> ads = {},
                                 Velmora::Support::FetchContext context = {})
    {
        // Blocks until the expansion has finished, so the logs in `hints` are complete when this
        // returns.
        return QCoro::waitFor(ConceptExpander::relatedSearches(hintsSource, conceptText, 143441, ads, context)).related;
    }

    // Sorted so that the tests pin which seeds are asked but not the order of the requests.
    QStringList askedSorted() const
    {
        QStringList asked = hints->asked;
        asked.sort();
        return asked;
    }

    std::shared_ptr<FakeHints> hints;
    ConceptExpander::HintsSource hintsSource;
};

TEST_F(ConceptExpanderTest, OneWordConceptWithModelPhrasesAndAdsBlend)
{
    // Two of the six phrases become seeds: "stretching" once, although it comes twice with
    // different case and spaces, and "pose guide". The concept itself, the two-letter "ab" and the
    // five-word phrase are not asked.
    modelPhrases({QStringLiteral("Stretching"), QStringLiteral("pose guide"), QStringLiteral("yoga"), QStringLiteral("ab"),
                  QStringLiteral("one two three four five"), QStringLiteral(" STRETCHING ")});
    // Four hints after four typed characters: demands 76, 68, 61, 53.
    hints->lists[QStringLiteral("yoga")] = {QStringLiteral("yoga"), QStringLiteral("Yoga for Beginners"),
                                            QStringLiteral("pilates"), QStringLiteral("yoga pose")};
    hints->lists[QStringLiteral("stretching")] = {QStringLiteral("stretching routine"), QStringLiteral("yoga pose")};

    const auto result = related(QStringLiteral("  Yoga\t"),
                                {{QStringLiteral("yoga for beginners"), AppleAdsKeywordSignal{5, 1, 0, 20}},
                                 {QStringLiteral("stretching routine"), AppleAdsKeywordSignal{0, 0, 0, 90}}});

    // "yoga pose" stands before "yoga for beginners" although its demand is lower, 53 against 54,
    // because it has more concept matches. It keeps the 53 from the "yoga" list, where it is
    // fourth. "stretching routine" stays at 16 despite an ads exposure of 90, since its signal has
    // no impressions. The concept "yoga" and the unrelated "pilates" are left out.
    EXPECT_EQ(result, (QList<RelatedSearch>{{QStringLiteral("yoga pose"), 53, 2, true},
                                            {QStringLiteral("yoga for beginners"), 54, 1, false}, // 0.7·68 + 0.3·20
                                            {QStringLiteral("stretching routine"), 16, 1, true}}));
    EXPECT_EQ(askedSorted(), (QStringList{QStringLiteral("pose guide"), QStringLiteral("stretching"), QStringLiteral("yoga")}));
    EXPECT_EQ(hints->storefronts.at(0), 143441);
    EXPECT_EQ(hints->priorities.at(0), Velmora::Support::FetchPriority::user);
    ASSERT_EQ(onDevice->calls.size(), 1);
    EXPECT_EQ(onDevice->calls[0].instructions, Golden::conceptInstructions);
    EXPECT_EQ(onDevice->calls[0].prompt,
              QStringLiteral("Someone is researching whether people want an app for this concept: \"yoga\". List up to 6 "
                             "short search phrases (1-3 words, lowercase) a typical person would actually type when "
                             "looking for an app like this, using their own words rather than the concept's wording."));
    EXPECT_EQ(onDevice->calls[0].schema, SearchPhrases::schema());
}

TEST_F(ConceptExpanderTest, TwoWordConceptWithEmbeddingVariants)
{
    auto embedding = std::make_shared<FakeWordEmbedding>();
    // Of these neighbours "slumber", "nap" and "snooze" are asked. "dreams" is not, though it is
    // the nearest at 0.1; it stands last in the table. "doze" at 0.99 is not asked either, while
    // "monitor" at 0.95 still is.
    embedding->table[QStringLiteral("sleep")] = {{QStringLiteral("Slumber"), 0.3}, {QStringLiteral("sleeping"), 0.2},
                                                 {QStringLiteral("nap"), 0.5},     {QStringLiteral("rest2"), 0.4},
                                                 {QStringLiteral("doze"), 0.99},   {QStringLiteral("snooze"), 0.6},
                                                 {QStringLiteral("dreams"), 0.1}};
    embedding->table[QStringLiteral("tracker")] = {{QStringLiteral("monitor"), 0.95}};
    WordEmbeddings::setEnglishProvider([embedding] { return embedding; });
    hints->lists[QStringLiteral("sleep tracker")] = {QStringLiteral("sleep tracker"), QStringLiteral("sleep tracker app"),
                                                     QStringLiteral("sleep sounds")};
    hints->lists[QStringLiteral("snooze tracker")] = {QStringLiteral("snooze tracker")};
    hints->lists[QStringLiteral("sleep monitor")] = {QStringLiteral("baby monitor")};

    const auto result = related(QStringLiteral("Sleep Tracker"), {}, Velmora::Support::FetchContext{}.background());

    // A hint equal to the concept is dropped, but "snooze tracker" stays although it equals its
    // own seed. "sleep tracker app" has 3 matches while a single hint list names it, so the count
    // is not simply the number of lists.
    EXPECT_EQ(result, (QList<RelatedSearch>{{QStringLiteral("sleep tracker app"), 16, 3, false},
                                            {QStringLiteral("snooze tracker"), 16, 2, true}}));
    // Three seeds come from the concept: the text itself, the text less its last character, and
    // its two words with the longer one first. The other four swap one word for a neighbour, which
    // makes the seven background requests counted below.
    EXPECT_EQ(askedSorted(), (QStringList{QStringLiteral("nap tracker"), QStringLiteral("sleep monitor"),
                                          QStringLiteral("sleep tracke"), QStringLiteral("sleep tracker"),
                                          QStringLiteral("slumber tracker"), QStringLiteral("snooze tracker"),
                                          QStringLiteral("tracker sleep")}));
    EXPECT_EQ(hints->priorities.count(Velmora::Support::FetchPriority::background), 7);
}

TEST_F(ConceptExpanderTest, KeepsTheTwelveBest)
{
    QStringList list;
    for (int i = 1; i <= 20; ++i)
        list.append(QStringLiteral("yoga %1").arg(i));
    hints->lists[QStringLiteral("yoga")] = list;

    const auto result = related(QStringLiteral("yoga"));

    ASSERT_EQ(result.size(), 12);
    // Compared as a set, and the order checked with "greater or equal", so terms of equal demand
    // may come in either order.
    QSet<QString> terms;
    for (qsizetype i = 0; i < result.size(); ++i) {
        terms.insert(result[i].term);
        if (i > 0) {
            EXPECT_GE(result[i - 1].demand, result[i].demand);
        }
    }
    QSet<QString> best;
    for (int i = 1; i <= 12; ++i)
        best.insert(QStringLiteral("yoga %1").arg(i));
    EXPECT_EQ(terms, best);
}

TEST_F(ConceptExpanderTest, SeedsFromTheConceptItself)
{
    struct Case
    {
        const char *conceptText;
        QStringList modelPhrases;
        QStringList expectedSeeds;
    };
    // Two letters are too few for a seed of their own, so "ab" relies on the model. "chat" is
    // asked whole; from five letters on, as with "chess", the text less its last character is
    // asked too.
    const QList<Case> cases{
        {"ab", {QStringLiteral("focus timer")}, {QStringLiteral("focus timer")}},
        {"chat", {}, {QStringLiteral("chat")}},
        {"chess", {}, {QStringLiteral("ches"), QStringLiteral("chess")}},
        // Five content words: only the first three count, the pair is the two longest of them.
        {"calm guided breathing meditation timer",
         {},
         {QStringLiteral("breathing guided"), QStringLiteral("calm guided breathing meditation time"),
          QStringLiteral("calm guided breathing meditation timer")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.conceptText);
        // The cases share one fixture, so the log and the registered answers of the previous case
        // must go first. The hint table stays empty, which is why the result of `related` is
        // ignored.
        hints->asked.clear();
        onDevice->answers.clear();
        onDevice->available = !c.modelPhrases.isEmpty();
        if (!c.modelPhrases.isEmpty())
            onDevice->answer(QStringLiteral("SearchPhrases"), SearchPhrases{c.modelPhrases}.toGenerated());
        related(QString::fromUtf8(c.conceptText));
        EXPECT_EQ(askedSorted(), c.expectedSeeds);
    }
}

TEST_F(ConceptExpanderTest, EmbeddingsOnlyWhenTheModelGaveNothing)
{
    auto embedding = std::make_shared<FakeWordEmbedding>();
    embedding->table[QStringLiteral("chess")] = {{QStringLiteral("checkers"), 0.2}};
    WordEmbeddings::setEnglishProvider([embedding] { return embedding; });

    // Phrases that all clean away still count as an answer of the model.
    modelPhrases({QStringLiteral("ab"), QStringLiteral("chess"), QStringLiteral("a b c d e")});
    EXPECT_TRUE(QCoro::waitFor(ConceptExpander::onDevicePhrases(QStringLiteral("chess"), {QStringLiteral("chess")})).isEmpty());
    EXPECT_TRUE(embedding->asked.isEmpty());

    // With the model unavailable the same call turns to the embedding, and without a provider it
    // ends in an empty list instead of an error.
    onDevice->available = false;
    EXPECT_EQ(QCoro::waitFor(ConceptExpander::onDevicePhrases(QStringLiteral("chess"), {QStringLiteral("chess")})),
              QStringList{QStringLiteral("checkers")});

    WordEmbeddings::setEnglishProvider({});
    EXPECT_TRUE(QCoro::waitFor(ConceptExpander::onDevicePhrases(QStringLiteral("chess"), {QStringLiteral("chess")})).isEmpty());
}

TEST_F(ConceptExpanderTest, AtMostSixPhrases)
{
    // All seven are usable, "one", "two" and "six" with just three letters, so it is the limit
    // that removes one.
    modelPhrases({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four"),
                  QStringLiteral("five"), QStringLiteral("six"), QStringLiteral("seven")});
    EXPECT_EQ(QCoro::waitFor(ConceptExpander::onDevicePhrases(QStringLiteral("x"), {})).size(), 6);
}

TEST(ConceptDemandJsonTest, ViaExpansionIsOptionalDemandIsNot)
{
    const ConceptDemand demand{{{QStringLiteral("yoga pose"), 53, 2, true}}};
    EXPECT_EQ(ConceptDemand::fromJson(demand.toJson()), demand);
    // A missing `viaExpansion` reads as false, whereas a missing `demand` fails the whole decode
    // and is named in the error text.
    EXPECT_EQ(RelatedSearch::fromJson({{QStringLiteral("term"), QStringLiteral("a")}, {QStringLiteral("demand"), 3},
                                       {QStringLiteral("conceptMatches"), 1}}),
              (RelatedSearch{QStringLiteral("a"), 3, 1, false}));
    QString error;
    EXPECT_FALSE(RelatedSearch::fromJson({{QStringLiteral("term"), QStringLiteral("a")}, {QStringLiteral("conceptMatches"), 1}},
                                         &error));
    EXPECT_TRUE(error.contains(QStringLiteral("demand")));
    EXPECT_FALSE(ConceptDemand::fromJson({}));
}

} // namespace
