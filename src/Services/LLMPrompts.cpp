/*
 * Supplies the fixed instructions for each model task and builds the user texts that go with them.
 * The system texts spell out the JSON shape of the reply, while the on-device instructions leave
 * it out, because generateOnDevice() passes a schema alongside them. Several tasks answer with
 * numbers, so the numbering in a user text is what ties a reply back to the caller's list. The
 * functions keep no state; a caller pairs an instruction text with the user text of the same task
 * and engine.
 */
#include "Services/LLMPrompts.h"

#include "Services/LLMText.h"

namespace Velmora::Services::LLMPrompts {

// Goes with relatedUserText() when there is a seed. The "provided autocomplete suggestions" it
// mentions are the block that function appends, so the two wordings have to stay in step. The key
// named in the closing JSON shape is what a reader of the reply must look for.
QString relatedSeedSystem()
{
    return QStringLiteral(
        "You are an App Store search expert. Given a seed search, list the OTHER searches people make when "
        "they have the SAME underlying need — but phrased with DIFFERENT WORDS. Imagine someone who wants "
        "exactly what the seed is for, but has never thought to type the seed phrase: what would THEY "
        "search? Include differently-worded phrasings, the category's common names, and the generic terms "
        "people use for the well-known apps in this space.\n"
        "\n"
        "CRITICAL RULES:\n"
        "- Do NOT restate the seed. Do NOT just add or remove a word from it or reorder it. Every phrase "
        "must use meaningfully different vocabulary from the seed.\n"
        "- SAME INTENT ONLY. Keep only searches a person with the seed's exact goal would also make; DROP "
        "anything that is a different need even in the same category.\n"
        "\n"
        "Example — seed \"what to watch\": GOOD (different words, same intent): \"movie recommendations\", "
        "\"find something to watch\", \"streaming guide\", \"what to stream\", \"tv show tracker\", "
        "\"watchlist app\", \"binge worthy shows\", \"new movies out\", \"letterboxd\", \"imdb\". BAD (just "
        "the seed reworded — never do this): \"what-to-watch\", \"watch it\", \"what to watch today\", "
        "\"things to watch\". BAD (different intent — drop): \"sports streaming\", \"live tv\", \"watch "
        "nfl\", \"news\".\n"
        "\n"
        "Merge your ideas with the relevant provided autocomplete suggestions (but still drop any that are "
        "just the seed reworded). Everyday vocabulary, lowercase, 1 to 4 words, 20 to 30 phrases, most "
        "popular first. Respond with JSON only: {\"phrases\":[\"...\",\"...\"]}");
}

// The category-mode counterpart of relatedSeedSystem(). It says nothing about autocomplete
// suggestions; when relatedUserText() adds some, the heading of that block tells the model how to
// treat them.
QString relatedCategorySystem()
{
    return QStringLiteral(
        "You are an App Store search expert. List the MOST POPULAR searches real users type to find apps in "
        "the given App Store category or categories. Cover the DISTINCT popular needs across the category — "
        "different jobs people come to the store for — not variations of one phrase. Include the generic "
        "terms people use for the well-known apps in the space. Everyday vocabulary, lowercase, 1 to 4 "
        "words, 25 to 35 phrases, most popular first. Respond with JSON only: {\"phrases\":[\"...\",\"...\"]}");
}

// Holds the standing rules only. The seed and the request to list searches come from
// relatedOnDevicePrompt().
QString relatedSeedInstructions()
{
    return QStringLiteral(
        "You list the OTHER App Store searches people make for the SAME need as a seed, phrased with "
        "DIFFERENT words. Never just reword the seed. Never include a different need in the same category.");
}

QString relatedCategoryInstructions()
{
    return QStringLiteral(
        "You list the MOST POPULAR App Store searches real users type to find apps in a category, covering "
        "the distinct popular needs, most popular first.");
}

// The name and description it refers to are the two labelled parts written by listingUserText().
QString listingSystem()
{
    return QStringLiteral(
        "You are an App Store search expert. Given an app's name and description, list the search phrases "
        "real users would type into the App Store when they have the problem this app solves. Everyday "
        "vocabulary, 1 to 3 words each, lowercase, no brand names except famous competitors' generic "
        "category words. 15 to 25 phrases. Respond with JSON only: {\"phrases\":[\"...\",\"...\"]}");
}

QString listingInstructions()
{
    return QStringLiteral(
        "You are an App Store search expert. You list the search phrases real users would type when they "
        "have the problem an app solves. Everyday vocabulary, 1 to 3 words, lowercase.");
}

// The reply nests phrases inside each component, whereas the on-device IdeaParts holds just
// component names and compound phrases in two flat lists. Changing what a component carries
// therefore means looking at both shapes.
QString ideaSystem()
{
    return QStringLiteral(
        "You analyze app ideas that combine existing interests into a new category. Split the idea into 2 to "
        "4 COMPONENT MARKETS: the already-proven App Store niches whose users this idea would draw from "
        "(e.g. \"streaming personality types\" draws from personality quizzes and streamer fan culture). For "
        "each component give 4 to 8 search phrases real users type in that niche today (lowercase, 1 to 3 "
        "words). Also give 4 to 8 COMPOUND PHRASES: what a person would type if this exact product existed "
        "(lowercase, 2 to 4 words, e.g. \"which streamer are you\"). Respond with JSON only: "
        "{\"components\":[{\"name\":\"...\",\"phrases\":[\"...\"]}],\"compound_phrases\":[\"...\"]}");
}

QString ideaInstructions()
{
    return QStringLiteral(
        "You analyze app ideas that combine existing interests into a new category: you name the proven App "
        "Store niches the idea draws from, and the compound searches people would make if the product "
        "existed.");
}

// Each theme lists the numbers of its entries, so the text given to themesUserText() must already
// be numbered, and the caller needs the same order to trace a theme back. With entries 1, 4 and 9
// in a theme, its size is 3. The on-device GeneratedThemes carries counts instead of entry
// numbers.
QString themesSystem()
{
    return QStringLiteral(
        "You cluster numbered App Store review requests/complaints into themes. Group entries that ask about "
        "the same underlying thing. Return 3 to 8 themes, most-requested first. A theme title is a short "
        "noun phrase (2 to 5 words). Only themes backed by at least 2 entries; every theme lists the NUMBERS "
        "of its entries. Also decide per theme: \"buildable\" is true when a BRAND-NEW competing app could "
        "win these users by shipping the thing (missing features, better organization, offline mode, "
        "controls). It is false for grievances a newcomer cannot fix: an incumbent's billing or subscription "
        "policies, ad load, pricing, content catalog, or bugs inside the incumbent's own service. Respond "
        "with JSON only: {\"themes\":[{\"title\":\"...\",\"requests\":[1,4,9],\"buildable\":true}]}");
}

QString themesInstructions()
{
    return QStringLiteral(
        "You cluster App Store review feature requests into themes: groups of requests asking for the same "
        "underlying thing. Titles are short noun phrases (2 to 5 words). Only themes backed by at least 2 "
        "requests. Most requested first. You also judge whether each theme is something a brand-new "
        "competing app could build, or just a grievance with an existing service (billing, ads, pricing, "
        "policies).");
}

// The numbers in the reply refer to the candidate lines written by rivalsUserText(), not to app
// identifiers, so they mean nothing without the list that was sent.
QString rivalsSystem()
{
    return QStringLiteral(
        "You decide which App Store apps are direct competitors of a given app: apps a user would genuinely "
        "consider INSTEAD of it because they do substantially the same job. Include apps solving the same "
        "core problem even with a different feature set or angle. EXCLUDE general-purpose apps that merely "
        "appear in the same searches, tools in a neighbouring category, and anything whose main purpose is "
        "different, however large or popular it is. Being a household name is not a reason to include or "
        "exclude anything. Respond with JSON only, listing the NUMBERS of the direct competitors: "
        "{\"rivals\":[1,4,9]}");
}

QString rivalsInstructions()
{
    return QStringLiteral(
        "You decide which apps are direct competitors of a given app: apps a user would consider instead of "
        "it because they do substantially the same job. Exclude general-purpose apps that only appear in the "
        "same searches, and anything whose main purpose is different, however popular. Answer with the "
        "candidate numbers only.");
}

// Goes with relevanceUserText(), whose numbered terms the reply picks from. It asks for the terms
// to keep, so a term the reply leaves out counts as rejected.
QString relevanceText()
{
    return QStringLiteral(
        "You judge whether App Store search terms are relevant to a specific app. Keep a term only if "
        "someone searching it could plausibly want THIS app. Reject generic words that merely appear in the "
        "description (\"storage\", \"advanced\", \"allows\", \"tool\"), and terms belonging to a different "
        "product category, even a neighbouring one. Being in the same App Store genre is NOT enough — judge "
        "by what the app actually does. Answer with the numbers of the terms to KEEP. JSON only: "
        "{\"keep\":[1,4,7]}");
}

// Relies on the layout made by verdictHostedUserText(): a score out of 100, the components, then
// numbered findings. The rule about anything "marked fail" works because findingsText() puts each
// verdict in brackets at the start of its line. An empty strengths list is a valid answer here.
QString verdictSystem()
{
    return QStringLiteral(
        "You advise an App Store developer on their app's visibility. You are given an already-computed "
        "score out of 100, its components, and a numbered list of findings that have already been measured. "
        "Your job is to sort and phrase them, never to measure anything yourself.\n"
        "\n"
        "Rules you must not break: use ONLY the findings given. Never invent a number, a rank, a rating "
        "count or a competitor. Never contradict a finding's verdict. If nothing is genuinely working, "
        "return an empty strengths list rather than praising something marked fail.\n"
        "\n"
        "Write for someone who ships the change today. Each line is one sentence, plain, specific, no "
        "preamble, no markdown, no em dashes. Fixes are ordered by how much they would move this app's "
        "score, and each names the actual change. Respond with JSON only: "
        "{\"summary\":\"...\",\"strengths\":[\"...\"],\"weaknesses\":[\"...\"],\"fixes\":[\"...\"]}");
}

// Leaves out the components, which verdictOnDeviceUserText() does not send either.
QString verdictInstructions()
{
    return QStringLiteral(
        "You advise App Store developers. You are given findings that have already been measured and you "
        "sort and phrase them. You never invent a number, a rank or a competitor, and you never contradict a "
        "finding's verdict.");
}

// Sets the manner of the phrases; how many to give and how long they may be is stated in
// conceptPrompt().
QString conceptInstructions()
{
    return QStringLiteral(
        "You translate app concepts into the short search phrases real people type into the App Store search "
        "bar. Use plain, everyday vocabulary. Include both problem wording (what the person struggles with) "
        "and solution wording (what kind of app fixes it). Never invent brand names.");
}

// Opens with a blank line because the system texts end without a newline, so it can be appended
// directly.
QString anthropicJSONSuffix()
{
    return QStringLiteral("\n\nReturn only the JSON object itself: no prose, no explanation, no markdown code fences.");
}

QString pingSystem()
{
    return QStringLiteral("Reply with exactly this JSON and nothing else: {\"ok\":true}");
}

QString pingUser()
{
    return QStringLiteral("ping");
}

// A seed of two spaces counts as no seed, just like an empty one. Both related-phrase builders
// decide through this test, and a caller choosing between the seed and category instructions
// should use it too, or the instructions could speak of a seed that the user text lacks.
bool isCategoryMode(const QString &seed)
{
    return LLMText::trimmedBlanksAndTabs(seed).isEmpty();
}

// For the seed "budget", the category "Finance" and no suggestions, this gives "Seed: budget The
// user is exploring within: Finance." The seed goes in as passed, since trimming serves only the
// mode test. In category mode the categories are the whole subject, so the caller should supply at
// least one.
QString relatedUserText(const QString &seed, const QStringList &categories, const QStringList &suggestions)
{
    // Stays empty without suggestions, so the heading never appears over an empty list. Its
    // leading blank line lets both modes append it unchanged.
    QString block;
    // Keeps the first 60 suggestions in the caller's order, which bounds the prompt: of 75, the
    // last 15 are dropped. The most useful ones should therefore come first.
    if (!suggestions.isEmpty())
        block = QStringLiteral("\n\nLive autocomplete suggestions to consider (keep only the relevant ones, drop the rest):\n")
              + suggestions.mid(0, 60).join(u'\n');
    if (isCategoryMode(seed))
        return QStringLiteral("Categories: ") + categories.join(QStringLiteral(", ")) + block;
    QString context;
    if (!categories.isEmpty())
        context = QStringLiteral(" The user is exploring within: ") + categories.join(QStringLiteral(", ")) + u'.';
    return QStringLiteral("Seed: ") + seed + context + block;
}

// Takes no suggestions, unlike relatedUserText(). The seed "budget" with "Finance" and "Business"
// gives "Seed: budget within Finance, Business. List the same-intent searches people make."
QString relatedOnDevicePrompt(const QString &seed, const QStringList &categories)
{
    if (isCategoryMode(seed))
        return QStringLiteral("Categories: ") + categories.join(QStringLiteral(", "))
             + QStringLiteral(". List the most popular searches people make there.");
    // Begins with a space and has no full stop, because the closing sentence supplies it. With no
    // categories it adds nothing and the stop follows the seed.
    QString within;
    if (!categories.isEmpty())
        within = QStringLiteral(" within ") + categories.join(QStringLiteral(", "));
    return QStringLiteral("Seed: ") + seed + within + QStringLiteral(". List the same-intent searches people make.");
}

// Passes the description at full length, unlike the rivals and relevance texts, so a caller that
// needs a limit must cut it first.
QString listingUserText(const QString &name, const QString &description)
{
    return QStringLiteral("App name: ") + name + QStringLiteral("\n\nDescription:\n") + description;
}

QString ideaUserText(const QString &idea, const QString &description)
{
    return QStringLiteral("Idea: ") + idea + QStringLiteral("\n\nDescription:\n") + description;
}

// Makes a description out of a name alone, since a component comes without one: "Personality
// quizzes" becomes "Apps in the Personality quizzes niche."
QString ideaComponentDescription(const QString &componentName)
{
    return QStringLiteral("Apps in the ") + componentName + QStringLiteral(" niche.");
}

// Expects lines that already carry their numbers; nothing is numbered or checked here.
QString themesUserText(const QString &numberedLines)
{
    return QStringLiteral("Entries:\n") + numberedLines;
}

// Says "requests" where the hosted text says "Entries", matching the wording of
// themesInstructions().
QString themesOnDevicePrompt(const QString &numberedLines)
{
    return QStringLiteral("Cluster these requests into themes:\n") + numberedLines;
}

// A candidate's number comes from its place in the list, so the caller must keep that list
// unchanged until the reply has been mapped back. Only the description is cut; the name and the
// candidates go in whole.
QString rivalsUserText(const QString &name, const QString &description, const QStringList &candidates)
{
    return QStringLiteral("The app:\n") + name + QStringLiteral(" \u2014 ") + LLMText::leadingCharacters(description, 1200)
         + QStringLiteral("\n\nCandidates:\n") + LLMText::numberedLines(candidates);
}

// Numbers the terms as rivalsUserText() does its candidates, so the same rule holds: the order
// sent is needed to turn the kept numbers back into terms.
QString relevanceUserText(const QString &name, const QString &description, const QStringList &terms)
{
    return QStringLiteral("App name: ") + name + QStringLiteral("\n\nDescription:\n")
         + LLMText::leadingCharacters(description, 2000) + QStringLiteral("\n\nCandidate terms:\n")
         + LLMText::numberedLines(terms);
}

namespace {

// Writes one line for each finding, numbered from 1. A first finding with verdict "fail", headline
// "Title is short" and detail "It uses 12 characters." becomes "1. [fail] Title is short. It uses
// 12 characters." The full stop after the headline is added here, so headlines should come without
// one. No findings give an empty string.
QString findingsText(const QList<VerdictFinding> &findings)
{
    QStringList lines;
    for (qsizetype i = 0; i < findings.size(); ++i) {
        const VerdictFinding &finding = findings.at(i);
        lines.append(QString::number(i + 1) + QStringLiteral(". [") + finding.verdict + QStringLiteral("] ")
                     + finding.headline + QStringLiteral(". ") + finding.detail);
    }
    return lines.join(u'\n');
}

// Puts the components on a single line, such as "Title 80/100, Ratings 45/100". Scores are written
// as given, without clamping, so they must already be on the 0 to 100 scale the text claims.
QString componentsText(const QList<VerdictComponent> &components)
{
    QStringList pieces;
    for (const VerdictComponent &component : components)
        pieces.append(component.name + u' ' + QString::number(component.score) + QStringLiteral("/100"));
    return pieces.join(QStringLiteral(", "));
}

} // namespace

// Lays out the facts verdictSystem() tells the model to rely on. A score of 72 with band "Good"
// reads "App Rating: 72/100, Good". The score and the band are separate arguments that are not
// compared, so the caller must make them agree.
QString verdictHostedUserText(const QString &name, const QString &place, qint64 score, const QString &band,
                              const QList<VerdictComponent> &components, const QList<VerdictFinding> &findings)
{
    return QStringLiteral("App: ") + name + QStringLiteral(" in ") + place + QStringLiteral("\nApp Rating: ")
         + QString::number(score) + QStringLiteral("/100, ") + band + QStringLiteral("\nComponents: ")
         + componentsText(components) + QStringLiteral("\n\nFindings:\n") + findingsText(findings);
}

// A shorter form of verdictHostedUserText() without the place and the components. The findings are
// built by the same helper, so their numbers and verdict marks look the same to both engines.
QString verdictOnDeviceUserText(const QString &name, qint64 score, const QString &band,
                                const QList<VerdictFinding> &findings)
{
    return QStringLiteral("App: ") + name + QStringLiteral("\nApp Rating: ") + QString::number(score)
         + QStringLiteral("/100, ") + band + QStringLiteral("\n\nFindings:\n") + findingsText(findings);
}

// Sets the concept between double quotes exactly as given, with no escaping or trimming. The limit
// of 6 phrases is a request to the model, so a caller that needs a firm limit has to apply it to
// the reply.
QString conceptPrompt(const QString &conceptText)
{
    return QStringLiteral("Someone is researching whether people want an app for this concept: \"") + conceptText
         + QStringLiteral("\". List up to 6 short search phrases (1-3 words, lowercase) a typical person would "
                          "actually type when looking for an app like this, using their own words rather than the "
                          "concept's wording.");
}

} // namespace Velmora::Services::LLMPrompts
