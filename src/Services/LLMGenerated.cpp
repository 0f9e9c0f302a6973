/*
 * Describes the structured answers asked of a language model and converts them to and from JSON.
 * For each answer type, schema gives the names, types and instructions of its properties,
 * fromGenerated reads an object with those names, and toGenerated writes one back. The same key
 * strings therefore appear in all three methods and must change together. A read yields nothing
 * unless every property is accepted; the counts and word limits asked for in the instructions are
 * not checked here.
 */
#include "Services/LLMGenerated.h"

#include "Services/LLMJson.h"

#include <QJsonArray>

namespace Velmora::Services {

namespace {

QJsonArray toArray(const QList<qint64> &numbers)
{
    QJsonArray array;
    for (qint64 number : numbers)
        array.append(number);
    return array;
}

QJsonArray toArray(const QList<bool> &flags)
{
    QJsonArray array;
    for (bool flag : flags)
        array.append(flag);
    return array;
}

// The aggregate takes the description before the type, unlike the parameters here. Names must be
// plain Latin-1, while descriptions may hold any UTF-8 text.
GenerationProperty property(const char *name, GenerationType type, const char *description)
{
    return GenerationProperty{QString::fromLatin1(name), QString::fromUtf8(description), type};
}

} // namespace

// The wording is what sets this type apart from MappedPhrases and SearchPhrases, whose JSON has
// the same single `phrases` list. It asks for other words for the seed's need, so rewordings of
// the seed are ruled out.
GenerationSchema RelatedPhrases::schema()
{
    return {QStringLiteral("RelatedPhrases"),
            {property("phrases", GenerationType::stringList,
                      "20 to 30 App Store searches for the SAME need as the seed but phrased with DIFFERENT WORDS "
                      "(never the seed reworded), most popular first, lowercase, 1 to 4 words. Exclude different "
                      "needs even in the same category.")}};
}

std::optional<RelatedPhrases> RelatedPhrases::fromGenerated(const QJsonObject &content)
{
    const auto phrases = LLMJson::stringList(content.value(QStringLiteral("phrases")));
    if (!phrases)
        return std::nullopt;
    return RelatedPhrases{*phrases};
}

QJsonObject RelatedPhrases::toGenerated() const
{
    return {{QStringLiteral("phrases"), QJsonArray::fromStringList(phrases)}};
}

GenerationSchema MappedPhrases::schema()
{
    return {QStringLiteral("MappedPhrases"),
            {property("phrases", GenerationType::stringList,
                      "15 to 25 App Store search phrases of 1 to 3 words each, lowercase, everyday vocabulary a "
                      "person with this problem would type")}};
}

std::optional<MappedPhrases> MappedPhrases::fromGenerated(const QJsonObject &content)
{
    const auto phrases = LLMJson::stringList(content.value(QStringLiteral("phrases")));
    if (!phrases)
        return std::nullopt;
    return MappedPhrases{*phrases};
}

QJsonObject MappedPhrases::toGenerated() const
{
    return {{QStringLiteral("phrases"), QJsonArray::fromStringList(phrases)}};
}

// The phrases belong to the idea as a whole, not to the name at the same index. This differs from
// the reply decodeIdea reads, where each component carries its own phrases and the other key is
// `compound_phrases`.
GenerationSchema IdeaParts::schema()
{
    return {QStringLiteral("IdeaParts"),
            {property("componentNames", GenerationType::stringList,
                      "2 to 4 short names of the already-proven app niches this idea combines, e.g. personality "
                      "quizzes, streamer fan culture"),
             property("compoundPhrases", GenerationType::stringList,
                      "4 to 8 search phrases a person would type if this exact product category existed, "
                      "lowercase, 2 to 4 words each")}};
}

std::optional<IdeaParts> IdeaParts::fromGenerated(const QJsonObject &content)
{
    const auto names = LLMJson::stringList(content.value(QStringLiteral("componentNames")));
    const auto compound = LLMJson::stringList(content.value(QStringLiteral("compoundPhrases")));
    if (!names || !compound)
        return std::nullopt;
    return IdeaParts{*names, *compound};
}

QJsonObject IdeaParts::toGenerated() const
{
    return {{QStringLiteral("componentNames"), QJsonArray::fromStringList(componentNames)},
            {QStringLiteral("compoundPhrases"), QJsonArray::fromStringList(compoundPhrases)}};
}

// Three parallel lists tied by index: titles ["Offline mode", "Fewer ads"], counts [7, 3] and
// buildable [true, false] say that seven requests want the first, which a new app could build.
// Dropping or reordering entries in one list alone would break the pairing.
GenerationSchema GeneratedThemes::schema()
{
    return {QStringLiteral("GeneratedThemes"),
            {property("titles", GenerationType::stringList,
                      "3 to 8 short noun-phrase titles naming what users want, most requested first"),
             property("counts", GenerationType::integerList,
                      "For each title, how many of the numbered requests fall under it"),
             property("buildable", GenerationType::boolList,
                      "For each title, true when a brand-new competing app could win users by building it, false "
                      "when it is a grievance about an existing service's billing, ads, pricing or policies")}};
}

std::optional<GeneratedThemes> GeneratedThemes::fromGenerated(const QJsonObject &content)
{
    const auto titles = LLMJson::stringList(content.value(QStringLiteral("titles")));
    const auto counts = LLMJson::integerList(content.value(QStringLiteral("counts")));
    const auto buildable = LLMJson::boolList(content.value(QStringLiteral("buildable")));
    // Each list is judged by itself. Lists of different lengths pass, so pairing them by index
    // must stop at the shortest.
    if (!titles || !counts || !buildable)
        return std::nullopt;
    return GeneratedThemes{*titles, *counts, *buildable};
}

QJsonObject GeneratedThemes::toGenerated() const
{
    return {{QStringLiteral("titles"), QJsonArray::fromStringList(titles)},
            {QStringLiteral("counts"), toArray(counts)},
            {QStringLiteral("buildable"), toArray(buildable)}};
}

// The answer holds candidate numbers, not names, so it means something only beside the numbered
// list the model was shown. Keep that list and its order until the numbers are resolved.
GenerationSchema GeneratedRivals::schema()
{
    return {QStringLiteral("GeneratedRivals"),
            {property("rivals", GenerationType::integerList,
                      "The numbers of the candidates that do substantially the same job as the app, and that a "
                      "user would consider instead of it")}};
}

std::optional<GeneratedRivals> GeneratedRivals::fromGenerated(const QJsonObject &content)
{
    const auto rivals = LLMJson::integerList(content.value(QStringLiteral("rivals")));
    if (!rivals)
        return std::nullopt;
    return GeneratedRivals{*rivals};
}

QJsonObject GeneratedRivals::toGenerated() const
{
    return {{QStringLiteral("rivals"), toArray(rivals)}};
}

// Same shape as GeneratedRivals under the key `keep`; here the numbers point into the candidate
// terms.
GenerationSchema KeptTerms::schema()
{
    return {QStringLiteral("KeptTerms"),
            {property("keep", GenerationType::integerList,
                      "Numbers of the candidate terms that are plausibly about what this app does")}};
}

std::optional<KeptTerms> KeptTerms::fromGenerated(const QJsonObject &content)
{
    const auto keep = LLMJson::integerList(content.value(QStringLiteral("keep")));
    if (!keep)
        return std::nullopt;
    return KeptTerms{*keep};
}

QJsonObject KeptTerms::toGenerated() const
{
    return {{QStringLiteral("keep"), toArray(keep)}};
}

// Strengths may come only from findings marked pass, weaknesses only from fail or warn, so a
// prompt used with this schema has to carry findings with those marks.
GenerationSchema GeneratedVerdict::schema()
{
    return {QStringLiteral("GeneratedVerdict"),
            {property("summary", GenerationType::string,
                      "One plain sentence summarising how this app stands in its category"),
             property("strengths", GenerationType::stringList,
                      "What is genuinely working, one short sentence each, drawn only from findings marked pass. "
                      "Empty if none are."),
             property("weaknesses", GenerationType::stringList,
                      "What is costing this app, one short sentence each, drawn only from findings marked fail or "
                      "warn, worst first"),
             property("fixes", GenerationType::stringList,
                      "The changes worth making now, most valuable first, each naming the actual change to make")}};
}

// Stricter than decodeVerdict: there the three lists may be absent, here the verdict is refused
// unless all of them can be read.
std::optional<GeneratedVerdict> GeneratedVerdict::fromGenerated(const QJsonObject &content)
{
    const auto summary = LLMJson::string(content.value(QStringLiteral("summary")));
    const auto strengths = LLMJson::stringList(content.value(QStringLiteral("strengths")));
    const auto weaknesses = LLMJson::stringList(content.value(QStringLiteral("weaknesses")));
    const auto fixes = LLMJson::stringList(content.value(QStringLiteral("fixes")));
    if (!summary || !strengths || !weaknesses || !fixes)
        return std::nullopt;
    // Filled by position: the last three members are all string lists, so swapping weaknesses and
    // fixes would still compile. IdeaParts has the same trap with its two lists.
    return GeneratedVerdict{*summary, *strengths, *weaknesses, *fixes};
}

QJsonObject GeneratedVerdict::toGenerated() const
{
    return {{QStringLiteral("summary"), summary},
            {QStringLiteral("strengths"), QJsonArray::fromStringList(strengths)},
            {QStringLiteral("weaknesses"), QJsonArray::fromStringList(weaknesses)},
            {QStringLiteral("fixes"), QJsonArray::fromStringList(fixes)}};
}

// The loosest of the phrase schemas: it asks for no particular number of phrases and names neither
// a seed nor a problem.
GenerationSchema SearchPhrases::schema()
{
    return {QStringLiteral("SearchPhrases"),
            {property("phrases", GenerationType::stringList,
                      "Short App Store search phrases of 1 to 3 words each, lowercase, everyday vocabulary")}};
}

std::optional<SearchPhrases> SearchPhrases::fromGenerated(const QJsonObject &content)
{
    const auto phrases = LLMJson::stringList(content.value(QStringLiteral("phrases")));
    if (!phrases)
        return std::nullopt;
    return SearchPhrases{*phrases};
}

// An empty list is written as [] rather than left out, so the key is present whatever the phrases
// hold.
QJsonObject SearchPhrases::toGenerated() const
{
    return {{QStringLiteral("phrases"), QJsonArray::fromStringList(phrases)}};
}

} // namespace Velmora::Services
