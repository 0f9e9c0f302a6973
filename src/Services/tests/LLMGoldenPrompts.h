/*
 * Holds the expected wording that the LLMService tests compare with what was really sent to a
 * model. The texts ending in System go with the hosted engine, where the tests add a JSON-only
 * suffix before comparing; the texts ending in Instructions are compared unchanged with the
 * on-device calls. Since the comparison is exact, a changed space, dash or line break fails a test
 * until the service sends the same text. The constants are inline, so several test files can
 * include them without duplicate definitions.
 */
#pragma once

// The fixed texts the models receive, written out with real line breaks.

#include <QString>

namespace Velmora::Services::Testing::Golden {

// Sent when the seed is not blank. The raw literal keeps its quotes and blank lines as typed and
// ends at the first closing parenthesis followed by a double quote, so that pair must not occur
// inside the text. fromUtf8 is needed for the long dashes.
inline const QString relatedSeedSystem = QString::fromUtf8(R"(You are an App Store search expert. Given a seed search, list the OTHER searches people make when they have the SAME underlying need — but phrased with DIFFERENT WORDS. Imagine someone who wants exactly what the seed is for, but has never thought to type the seed phrase: what would THEY search? Include differently-worded phrasings, the category's common names, and the generic terms people use for the well-known apps in this space.

CRITICAL RULES:
- Do NOT restate the seed. Do NOT just add or remove a word from it or reorder it. Every phrase must use meaningfully different vocabulary from the seed.
- SAME INTENT ONLY. Keep only searches a person with the seed's exact goal would also make; DROP anything that is a different need even in the same category.

Example — seed "what to watch": GOOD (different words, same intent): "movie recommendations", "find something to watch", "streaming guide", "what to stream", "tv show tracker", "watchlist app", "binge worthy shows", "new movies out", "letterboxd", "imdb". BAD (just the seed reworded — never do this): "what-to-watch", "watch it", "what to watch today", "things to watch". BAD (different intent — drop): "sports streaming", "live tv", "watch nfl", "news".

Merge your ideas with the relevant provided autocomplete suggestions (but still drop any that are just the seed reworded). Everyday vocabulary, lowercase, 1 to 4 words, 20 to 30 phrases, most popular first. Respond with JSON only: {"phrases":["...","..."]})");

// Takes the place of the seed text when the seed is blank, for example a space, a tab and a space.
// It asks for the same "phrases" key, so both modes can be answered by the same reply shape.
inline const QString relatedCategorySystem = QString::fromUtf8(R"(You are an App Store search expert. List the MOST POPULAR searches real users type to find apps in the given App Store category or categories. Cover the DISTINCT popular needs across the category — different jobs people come to the store for — not variations of one phrase. Include the generic terms people use for the well-known apps in the space. Everyday vocabulary, lowercase, 1 to 4 words, 25 to 35 phrases, most popular first. Respond with JSON only: {"phrases":["...","..."]})");

// On-device counterpart of the seed text. It names no JSON keys, because the device call carries a
// schema that fixes the shape of the answer.
inline const QString relatedSeedInstructions = QString::fromUtf8(R"(You list the OTHER App Store searches people make for the SAME need as a seed, phrased with DIFFERENT words. Never just reword the seed. Never include a different need in the same category.)");

// On-device counterpart for a blank seed; the test reaches it after the hosted engine has returned
// an empty phrase list.
inline const QString relatedCategoryInstructions = QString::fromUtf8(R"(You list the MOST POPULAR App Store searches real users type to find apps in a category, covering the distinct popular needs, most popular first.)");

// The limit of three words asked for here is also enforced on the answer: a four-word phrase is
// dropped even if the model returns it.
inline const QString listingSystem = QString::fromUtf8(R"(You are an App Store search expert. Given an app's name and description, list the search phrases real users would type into the App Store when they have the problem this app solves. Everyday vocabulary, 1 to 3 words each, lowercase, no brand names except famous competitors' generic category words. 15 to 25 phrases. Respond with JSON only: {"phrases":["...","..."]})");

// Used for two jobs on the device: phrases for a real listing, and phrases for each component
// niche of an idea, where the niche name is passed as the app name.
inline const QString listingInstructions = QString::fromUtf8(R"(You are an App Store search expert. You list the search phrases real users would type when they have the problem an app solves. Everyday vocabulary, 1 to 3 words, lowercase.)");

// Asks for names and phrases in one reply. The 2 to 4 components are only a request: a hosted
// reply with seven keeps all seven. The key is "compound_phrases" here, while the device answer
// uses "compoundPhrases".
inline const QString ideaSystem = QString::fromUtf8(R"(You analyze app ideas that combine existing interests into a new category. Split the idea into 2 to 4 COMPONENT MARKETS: the already-proven App Store niches whose users this idea would draw from (e.g. "streaming personality types" draws from personality quizzes and streamer fan culture). For each component give 4 to 8 search phrases real users type in that niche today (lowercase, 1 to 3 words). Also give 4 to 8 COMPOUND PHRASES: what a person would type if this exact product existed (lowercase, 2 to 4 words, e.g. "which streamer are you"). Respond with JSON only: {"components":[{"name":"...","phrases":["..."]}],"compound_phrases":["..."]})");

// On the device this first call yields only component names and compound phrases; the phrases of
// each component come from later calls with the listing instructions.
inline const QString ideaInstructions = QString::fromUtf8(R"(You analyze app ideas that combine existing interests into a new category: you name the proven App Store niches the idea draws from, and the compound searches people would make if the product existed.)");

// Entries are referred to by their number in the prompt, starting at 1, so the service has to
// check the returned numbers against the list. The minimum of two entries is enforced on the reply
// as well, and a theme without "buildable" counts as buildable.
inline const QString themesSystem = QString::fromUtf8(R"(You cluster numbered App Store review requests/complaints into themes. Group entries that ask about the same underlying thing. Return 3 to 8 themes, most-requested first. A theme title is a short noun phrase (2 to 5 words). Only themes backed by at least 2 entries; every theme lists the NUMBERS of its entries. Also decide per theme: "buildable" is true when a BRAND-NEW competing app could win these users by shipping the thing (missing features, better organization, offline mode, controls). It is false for grievances a newcomer cannot fix: an incumbent's billing or subscription policies, ad load, pricing, content catalog, or bugs inside the incumbent's own service. Respond with JSON only: {"themes":[{"title":"...","requests":[1,4,9],"buildable":true}]})");

// The device answers with parallel lists of titles, counts and flags instead of entry numbers, so
// its themes carry a count but no list of requests.
inline const QString themesInstructions = QString::fromUtf8(R"(You cluster App Store review feature requests into themes: groups of requests asking for the same underlying thing. Titles are short noun phrases (2 to 5 words). Only themes backed by at least 2 requests. Most requested first. You also judge whether each theme is something a brand-new competing app could build, or just a grievance with an existing service (billing, ads, pricing, policies).)");

// The numbers in "rivals" are relative to the batch in the prompt, not to the whole candidate
// list. An empty list is a valid answer, but a missing key or numbers written as text make the
// reply unusable.
inline const QString rivalsSystem = QString::fromUtf8(R"(You decide which App Store apps are direct competitors of a given app: apps a user would genuinely consider INSTEAD of it because they do substantially the same job. Include apps solving the same core problem even with a different feature set or angle. EXCLUDE general-purpose apps that merely appear in the same searches, tools in a neighbouring category, and anything whose main purpose is different, however large or popular it is. Being a household name is not a reason to include or exclude anything. Respond with JSON only, listing the NUMBERS of the direct competitors: {"rivals":[1,4,9]})");

// Sent with every batch when the device judges the candidates, so the numbers it returns also
// start again at 1 in each batch.
inline const QString rivalsInstructions = QString::fromUtf8(R"(You decide which apps are direct competitors of a given app: apps a user would consider instead of it because they do substantially the same job. Exclude general-purpose apps that only appear in the same searches, and anything whose main purpose is different, however popular. Answer with the candidate numbers only.)");

// The one text here that both engines share: the hosted request adds the JSON-only suffix, the
// device gets it as it stands. The reply key is "keep", which the rivals parser does not accept in
// place of "rivals".
inline const QString relevanceText = QString::fromUtf8(R"(You judge whether App Store search terms are relevant to a specific app. Keep a term only if someone searching it could plausibly want THIS app. Reject generic words that merely appear in the description ("storage", "advanced", "allows", "tool"), and terms belonging to a different product category, even a neighbouring one. Being in the same App Store genre is NOT enough — judge by what the app actually does. Answer with the numbers of the terms to KEEP. JSON only: {"keep":[1,4,7]})");

// The blank lines between the paragraphs are part of the compared text. Of the four keys, a hosted
// reply cannot do without a summary that has visible text; missing lists are read as empty.
inline const QString verdictSystem = QString::fromUtf8(R"(You advise an App Store developer on their app's visibility. You are given an already-computed score out of 100, its components, and a numbered list of findings that have already been measured. Your job is to sort and phrase them, never to measure anything yourself.

Rules you must not break: use ONLY the findings given. Never invent a number, a rank, a rating count or a competitor. Never contradict a finding's verdict. If nothing is genuinely working, return an empty strengths list rather than praising something marked fail.

Write for someone who ships the change today. Each line is one sentence, plain, specific, no preamble, no markdown, no em dashes. Fixes are ordered by how much they would move this app's score, and each names the actual change. Respond with JSON only: {"summary":"...","strengths":["..."],"weaknesses":["..."],"fixes":["..."]})");

// Shorter form for the device, whose answer is accepted even with an empty summary.
inline const QString verdictInstructions = QString::fromUtf8(R"(You advise App Store developers. You are given findings that have already been measured and you sort and phrase them. You never invent a number, a rank or a competitor, and you never contradict a finding's verdict.)");

inline const QString conceptInstructions = QString::fromUtf8(R"(You translate app concepts into the short search phrases real people type into the App Store search bar. Use plain, everyday vocabulary. Include both problem wording (what the person struggles with) and solution wording (what kind of app fixes it). Never invent brand names.)");

} // namespace Velmora::Services::Testing::Golden
