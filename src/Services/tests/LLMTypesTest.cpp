/*
 * Checks how strictly model answers and stored values are read from JSON. The envelope tests feed
 * literal text to the decoders, the value tests write a value with toJson and read it back, and
 * the generated-content tests do the same through toGenerated and fromGenerated. A refused input
 * gives an empty result, so EXPECT_FALSE here means that the input was turned down as a whole, not
 * that a bad part was dropped. The tests share no state and can run in any order.
 */
#include "Services/ComplaintTheme.h"
#include "Services/LLMEnvelopes.h"
#include "Services/LLMGenerated.h"
#include "Services/LLMTypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Velmora::Services;
namespace Envelopes = Velmora::Services::LLMEnvelopes;

namespace {

TEST(LLMEnvelopesTest, PhrasesAndNumberEnvelopes)
{
    // An unknown key is ignored, and an empty list counts as an answer, unlike the null in the
    // next case.
    EXPECT_EQ(Envelopes::decodePhrases(R"({"phrases":[],"extra":1})")->phrases, QStringList{});
    EXPECT_FALSE(Envelopes::decodePhrases(R"({"phrases":null})"));
    // One element of the wrong type refuses the whole list; "a" is not kept on its own.
    EXPECT_FALSE(Envelopes::decodePhrases(R"({"phrases":["a",2]})"));
    EXPECT_FALSE(Envelopes::decodePhrases(R"(["a"])"));
    // Text after the first complete object is refused too, so two answers in a row do not yield
    // the first.
    EXPECT_FALSE(Envelopes::decodePhrases(R"({"phrases":["a"]} {"phrases":["b"]})"));

    // Numbers are judged by value, not by spelling: 4.0 is whole and reads as 4, while 1.5 and the
    // text "1" are refused below.
    EXPECT_EQ(Envelopes::decodeRivals(R"({"rivals":[1,4.0,9]})"), (QList<qint64>{1, 4, 9}));
    EXPECT_FALSE(Envelopes::decodeRivals(R"({"rivals":["1"]})"));
    EXPECT_FALSE(Envelopes::decodeRivals(R"({"rivals":[1.5]})"));
    EXPECT_FALSE(Envelopes::decodeKeep(R"({"keep":["2"]})"));
    // An empty list is a decoded value here, distinct from the empty result of a refused input.
    EXPECT_EQ(Envelopes::decodeKeep(R"({"keep":[]})"), QList<qint64>{});
    EXPECT_EQ(Envelopes::decodePong(R"({"ok":true})"), true);
    EXPECT_FALSE(Envelopes::decodePong(R"({"ok":"true"})"));
}

TEST(LLMEnvelopesTest, IdeaEnvelopeNeedsBothKeysAndWholeComponents)
{
    const auto idea = Envelopes::decodeIdea(
        R"({"components":[{"name":"Quizzes","phrases":["quiz"]}],"compound_phrases":["which streamer are you"]})");
    ASSERT_TRUE(idea);
    EXPECT_EQ(idea->components, (QList<IdeaComponentProposal>{{QStringLiteral("Quizzes"), {QStringLiteral("quiz")}}}));
    EXPECT_EQ(idea->compoundPhrases, QStringList{QStringLiteral("which streamer are you")});

    // The JSON key is compound_phrases although the member is compoundPhrases, so the camel-case
    // spelling counts as a missing key.
    EXPECT_FALSE(Envelopes::decodeIdea(R"({"components":[{"name":"Q","phrases":[]}],"compoundPhrases":[]})"));
    // Component R lacks its phrases, and that refuses the whole idea, the first component
    // included.
    EXPECT_FALSE(Envelopes::decodeIdea(
        R"({"components":[{"name":"Q","phrases":[]},{"name":"R"}],"compound_phrases":[]})"));
}

TEST(LLMEnvelopesTest, ProposalsEntriesHaveOptionalRequestsAndBuildable)
{
    const auto proposals = Envelopes::decodeProposals(
        R"({"themes":[{"title":"Sync"},{"title":"Ads","requests":[1,2],"buildable":false,"other":"x"},{"title":"N","requests":null}]})");
    ASSERT_TRUE(proposals);
    ASSERT_EQ(proposals->themes.size(), 3);
    // A missing key (Sync) and an explicit null (N, below) both read as "not given" instead of as
    // an empty list.
    EXPECT_EQ(proposals->themes[0].requests, std::nullopt);
    EXPECT_EQ(proposals->themes[0].buildable, std::nullopt);
    EXPECT_EQ(proposals->themes[1].requests, (QList<qint64>{1, 2}));
    EXPECT_EQ(proposals->themes[1].buildable, false);
    EXPECT_EQ(proposals->themes[2].requests, std::nullopt);

    // Being optional covers absence only: a value of the wrong type still refuses the envelope.
    // The title has no such leniency and must be there.
    EXPECT_FALSE(Envelopes::decodeProposals(R"({"themes":[{"title":"Sync","requests":"1,2"}]})"));
    EXPECT_FALSE(Envelopes::decodeProposals(R"({"themes":[{"requests":[1,2]}]})"));
    EXPECT_FALSE(Envelopes::decodeProposals(R"({"themes":[{"title":"S","buildable":"yes"}]})"));
}

TEST(LLMEnvelopesTest, VerdictEnvelopeNeedsOnlyTheSummary)
{
    const auto onlySummary = Envelopes::decodeVerdict(R"({"summary":"Fine."})");
    ASSERT_TRUE(onlySummary);
    EXPECT_EQ(onlySummary->strengths, std::nullopt);
    // Three well-formed lists do not make up for a missing summary.
    EXPECT_FALSE(Envelopes::decodeVerdict(R"({"strengths":["a"],"weaknesses":["b"],"fixes":["c"]})"));
    EXPECT_FALSE(Envelopes::decodeVerdict(R"({"summary":"x","fixes":"do it"})"));
    EXPECT_FALSE(Envelopes::decodeVerdict(R"({"summary":3})"));
}

TEST(LLMValueJsonTest, ListingVerdictRoundTripAndStrictRead)
{
    const ListingVerdict verdict{{QStringLiteral("Good ratings.")}, {QStringLiteral("Few reviews.")},
                                 {QStringLiteral("Ask for reviews.")}, QStringLiteral("Doing well."), true};
    const QJsonObject json = verdict.toJson();
    // QJsonObject returns its keys sorted, so this list is alphabetical and not in member order. A
    // newly stored key fails here until it is added.
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("fixes"), QStringLiteral("fromEngine"), QStringLiteral("strengths"),
                                        QStringLiteral("summary"), QStringLiteral("weaknesses")}));
    EXPECT_EQ(ListingVerdict::fromJson(json), verdict);

    // Each refusal starts from a copy of the JSON that was just read back, so the single change is
    // what causes it.
    QJsonObject missing = json;
    missing.remove(QStringLiteral("fromEngine"));
    QString error;
    EXPECT_FALSE(ListingVerdict::fromJson(missing, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("fromEngine")));
    QJsonObject mistyped = json;
    mistyped.insert(QStringLiteral("fixes"), QStringLiteral("one"));
    EXPECT_FALSE(ListingVerdict::fromJson(mistyped));
}

TEST(LLMValueJsonTest, ComplaintThemeRoundTrip)
{
    // The time carries 250 ms, so a date cut to whole seconds on its way through JSON would break
    // the comparison below.
    const ComplaintTheme theme{QStringLiteral("Offline mode"), 7, 3, true,
                               {FeatureRequest{QStringLiteral("Please add offline mode"), QStringLiteral("Notes+"), 2,
                                               QDateTime(QDate(2026, 3, 1), QTime(12, 30, 15, 250), QTimeZone::utc()),
                                               true}}};
    // The detour through text proves that the numbers survive being printed and parsed, which
    // handing over the QJsonObject directly would not.
    const auto back = ComplaintTheme::fromJson(
        QJsonDocument::fromJson(QJsonDocument(theme.toJson()).toJson()).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, theme);

    QJsonObject badExample = theme.toJson();
    // An example with nothing but its text is incomplete, and one such example refuses the theme
    // around it.
    badExample.insert(QStringLiteral("examples"), QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("x")}}});
    EXPECT_FALSE(ComplaintTheme::fromJson(badExample));
    QJsonObject noCount = theme.toJson();
    noCount.remove(QStringLiteral("appCount"));
    EXPECT_FALSE(ComplaintTheme::fromJson(noCount));
}


TEST(LLMValueJsonTest, FeatureRequestDateOutsideAnyCalendarIsRefused)
{
    const FeatureRequest request{QStringLiteral("Add a widget"), QStringLiteral("Notes+"), 4,
                                 QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc()), false};
    // 1e16 seconds would still fit a 64-bit integer, but it is 1e19 milliseconds, above the limit
    // of about 9.22e18 for the millisecond count of a QDateTime. The range has to be checked
    // before any conversion to an integer.
    for (const double seconds : {1e300, -1e300, 1e16}) {
        SCOPED_TRACE(seconds);
        QJsonObject stored = request.toJson();
        stored.insert(QStringLiteral("date"), seconds);
        EXPECT_FALSE(FeatureRequest::fromJson(stored));
    }
    QJsonObject asText = request.toJson();
    asText.insert(QStringLiteral("date"), QStringLiteral("2026-03-01"));
    EXPECT_FALSE(FeatureRequest::fromJson(asText));
}
TEST(LLMGeneratedTest, SchemasListPropertiesInFieldOrder)
{
    auto names = [](const GenerationSchema &schema) {
        QStringList list;
        for (const GenerationProperty &property : schema.properties)
            list.append(property.name);
        return list;
    };
    EXPECT_EQ(names(GeneratedVerdict::schema()), (QStringList{QStringLiteral("summary"), QStringLiteral("strengths"),
                                                              QStringLiteral("weaknesses"), QStringLiteral("fixes")}));
    EXPECT_EQ(names(GeneratedThemes::schema()),
              (QStringList{QStringLiteral("titles"), QStringLiteral("counts"), QStringLiteral("buildable")}));
    // counts is the second name in the list above, hence index 1.
    EXPECT_EQ(GeneratedThemes::schema().properties[1].type, GenerationType::integerList);
    EXPECT_EQ(names(IdeaParts::schema()), (QStringList{QStringLiteral("componentNames"), QStringLiteral("compoundPhrases")}));
    EXPECT_EQ(SearchPhrases::schema().properties[0].description,
              QStringLiteral("Short App Store search phrases of 1 to 3 words each, lowercase, everyday vocabulary"));
}

TEST(LLMGeneratedTest, GeneratedContentRoundTripAndStrictRead)
{
    const GeneratedThemes themes{{QStringLiteral("Sync")}, {4}, {false}};
    EXPECT_EQ(GeneratedThemes::fromGenerated(themes.toGenerated()), themes);
    // The empty strengths and fixes must come back as empty lists: a reader that took them for
    // missing would refuse the verdict.
    const GeneratedVerdict verdict{QStringLiteral("Fine."), {}, {QStringLiteral("Weak.")}, {}};
    EXPECT_EQ(GeneratedVerdict::fromGenerated(verdict.toGenerated()), verdict);

    // The buildable list is left out, and themes without it are refused even though titles and
    // counts match in length.
    EXPECT_FALSE(GeneratedThemes::fromGenerated({{QStringLiteral("titles"), QJsonArray{QStringLiteral("a")}},
                                                 {QStringLiteral("counts"), QJsonArray{1}}}));
    EXPECT_FALSE(GeneratedRivals::fromGenerated({{QStringLiteral("rivals"), QJsonArray{QStringLiteral("1")}}}));
    EXPECT_FALSE(SearchPhrases::fromGenerated({}));
}

} // namespace
