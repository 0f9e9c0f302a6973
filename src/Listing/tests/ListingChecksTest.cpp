/*
 * Pins the texts, verdicts and edge values that the listing checks give for an app's store page.
 * The text helpers are tested on their own first. Then goldenApp and goldenContext build one fixed
 * listing with its market data, and the check tests pass them to makeListingChecks with a fixed
 * time, as they stand or with a few fields changed. Results are compared by position where order
 * counts and by id where a single check is at stake. The locale test changes the process-wide
 * default locale, so its order of steps matters to the tests that run after it.
 */
#include "Listing/ListingChecks.h"
#include "Listing/ListingScore.h"
#include "Listing/ListingText.h"

#include "Support/Json.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <functional>

using namespace Velmora;
using namespace Velmora::Listing;

namespace {

// A fixed clock, passed to the code under test so that ages in days don't depend on when the tests
// run. In UTC no day is shortened or lengthened by a clock change, so addDays(-60) is exactly 60 ×
// 86400 seconds back.
const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// `count` characters of filler words, none of them a category term.
QString filler(int count)
{
    // The text is plain ASCII, so its size in QChars is also the number of characters a reader
    // sees, which the length cases rely on.
    QString text;
    // Overshoots by whole 12-character phrases and leaves the exact length to the cut below: for
    // 171 it stops at 15 copies, 180 characters.
    while (text.size() < count)
        text += QStringLiteral("lorem ipsum ");
    // The cut may fall inside a word or right after a space. filler(1200) is exactly 100 copies
    // and ends in a space, so the case that expects 1,200 also shows that trailing space is
    // counted.
    return text.left(count);
}

// A listing that touches every check: 18 findings.
Model::AppStoreApp goldenApp()
{
    // Changing a value here shifts the expected texts, the score of 65 and the table cases that
    // start from this app, so a new edge case is better made by changing a copy.
    Model::AppStoreApp app;
    app.trackId = 42;
    // 19 characters, so 11 of the 30 stay unused. The part after the colon is the descriptor, and
    // its two words are both category terms of goldenContext.
    app.trackName = QStringLiteral("Calm: Habit Tracker");
    app.primaryGenreName = QStringLiteral("Health & Fitness");
    // The primary genre is listed again here, and the expected secondary-genre headline names only
    // the other one, Lifestyle.
    app.genres = {QStringLiteral("Health & Fitness"), QStringLiteral("Lifestyle")};
    // Large enough to need a thousands separator, which the locale test depends on.
    app.userRatingCount = 1234;
    // Shown with one decimal, as 4.6.
    app.averageUserRating = 4.62;
    // This number decides between paid and free: the "free" case sets it to 0, leaves
    // formattedPrice at "$2.99" and still expects the free headline.
    app.price = 2.99;
    app.formattedPrice = QStringLiteral("$2.99");
    // Holds four category terms (daily, routine, habit, goals) in its 40 characters, well inside
    // the opening that description-hook looks at.
    const QString opening = QStringLiteral("Build a daily routine with habit goals. ");
    // The filler makes up the rest, 1250 − 40 = 1210 characters, so the total stays 1250 if the
    // opening is reworded.
    app.description = opening + filler(1250 - int(opening.size()));
    // Recent enough for the new-app check, which is expected up to 90 days after launch and gone
    // at 91.
    app.releaseDate = now.addDays(-60);
    app.currentVersionReleaseDate = now.addDays(-30);
    // 10 characters, below the 41 that the release-notes check needs to pass.
    app.releaseNotes = QStringLiteral("Bug fixes.");
    app.screenshotCount = 5;
    app.ipadScreenshotCount = 0;
    app.languageCount = 1;
    return app;
}

// The market side of the golden listing. Its optional fields are all filled, so no golden check
// comes out as unknown; tests reset single fields to reach that verdict.
ListingContext goldenContext()
{
    ListingContext context;
    // Repeats "habit" from the name, which makes the subtitle check fail, and adds "daily", which
    // lifts the coverage to 3 of 6 terms: habit, tracker and daily.
    context.subtitle = QStringLiteral("Daily habit streaks");
    // The fraction shows that the mean is rounded for display, to 2,000. The app's 1234 ratings
    // are about 62% of it, above the half that passes.
    context.categoryMeanRatings = 2000.4;
    context.bestChartRank = 42;
    // Appears in the headline only when there is no chart rank, as in "any top 100".
    context.chartDepth = 100;
    context.perDay = 0.25;
    // The order matters: missing terms are expected in the order of this list, so goals, routine
    // and planner appear that way in several golden sentences.
    context.categoryTerms = {"habit", "tracker", "goals", "routine", "planner", "daily"};
    return context;
}

// Covers the helpers one by one, with inputs small enough to follow by hand, so that a failure
// here can be told apart from a wrong sentence in the checks.
TEST(ListingTextTest, TermsSegmentsAndLists)
{
    // FX is dropped for its two letters, as are the short words of the "To do" line below. "Pro"
    // has three, like the kept "123", so it goes as a stop word and not for its length.
    EXPECT_EQ(termSet(QStringLiteral("Photo-Editor: Pro Filters & FX")), (QStringList{"photo", "editor", "filters"}));
    // Despite the name, the result is a list that keeps repeats, here lowercased. The subtitle
    // case "habit, habit" counts two repeated terms in the same way.
    EXPECT_EQ(termSet(QStringLiteral("Habit habit, HABIT!")), (QStringList{"habit", "habit", "habit"}));
    // Accents written as a letter and a combining mark stay inside their word.
    EXPECT_EQ(termSet(QStringLiteral("Cafe\u0301 ☕ Timer")), (QStringList{QStringLiteral("cafe\u0301"), "timer"}));
    EXPECT_EQ(termSet(QStringLiteral("To do: 123 go")), (QStringList{"123"}));

    // Segments keep their surrounding spaces, so a caller that compares or shows one must trim it.
    EXPECT_EQ(splitNameSegments(QStringLiteral("Brand - Pro")), (QStringList{"Brand ", " Pro"}));
    // Colon, bar, en dash, em dash and hyphen all separate. The double hyphen between E and F
    // leaves no empty segment behind.
    EXPECT_EQ(splitNameSegments(QStringLiteral("A:B|C\u2013D\u2014E--F")), (QStringList{"A", "B", "C", "D", "E", "F"}));
    EXPECT_EQ(splitNameSegments(QStringLiteral("Plain")), (QStringList{"Plain"}));

    // The last argument is the text for an empty list, which keeps a sentence built around the
    // list readable.
    EXPECT_EQ(joinTermList({}, 3, QStringLiteral("none")), "none");
    EXPECT_EQ(joinTermList({"alpha"}, 3, QStringLiteral("none")), "alpha");
    EXPECT_EQ(joinTermList({"alpha", "beta"}, 3, QStringLiteral("none")), "alpha and beta");
    // The limit counts the terms shown. The fourth is dropped without any "and more", and "and"
    // moves to the last one kept.
    EXPECT_EQ(joinTermList({"alpha", "beta", "gamma", "delta"}, 3, QStringLiteral("none")), "alpha, beta and gamma");

    // One second short of two days, 172,799 seconds, counts as 1: days are whole elapsed ones,
    // rounded down and not to the nearest.
    EXPECT_EQ(daysSince(now.addSecs(-86400 * 2 + 1), now), 1);
    EXPECT_EQ(daysSince(std::nullopt, now), std::nullopt);

    Model::AppStoreApp app;
    app.trackName = QStringLiteral("Habit Coach");
    ListingContext context;
    context.categoryTerms = {"routine", "habit", "streak", "coach"};
    // With no subtitle only the name counts as covered: it holds habit and coach, and the rest
    // keep their order in the vocabulary.
    EXPECT_EQ(missingCategoryTerms(app, context), (QStringList{"routine", "streak"}));
    // Adds one covered term, routine. "Builder" is not in the vocabulary and changes nothing.
    context.subtitle = QStringLiteral("Routine builder");
    EXPECT_EQ(missingCategoryTerms(app, context), (QStringList{"streak"}));
}

// The vocabulary counts in how many names a term occurs, leaving out the brand before a separator.
// A term needs two names to stay; higher counts come first and equal counts are sorted
// alphabetically.
TEST(ListingTextTest, CategoryVocabularyKeepsSharedTermsByCount)
{
    const QStringList names{
        QStringLiteral("Zen: Sleep Sounds"),        // brand dropped: sleep, sounds
        QStringLiteral("Sleep - sleep tracker"),    // sleep once for this name, tracker
        QStringLiteral("Sounds Sleep Tracker"),     // no separator: the whole name
        QStringLiteral("Loner: Meditation"),        // meditation only once: dropped
        QStringLiteral("Zen Sounds"),               // zen counts here only: the other is a brand
        QStringLiteral("Tracker: Alarm Clock"),
        QStringLiteral("Clock - alarm"),            // clock is this name's brand
    };
    // sleep 3, sounds 3, tracker 2, alarm 2; zen, clock and meditation once each.
    EXPECT_EQ(categoryVocabulary(names), (QStringList{"sleep", "sounds", "alarm", "tracker"}));

    // Tests the cap with 30 candidate terms that all qualify, since each occurs in at least two
    // names.
    QStringList many;
    for (int i = 0; i < 30; ++i) {
        // Padded to two digits so that alphabetical order is also numeric order; unpadded, term10
        // would sort before term2.
        const QString word = QStringLiteral("term%1").arg(i, 2, 10, QLatin1Char('0'));
        // term29 gets a third copy. It is last alphabetically, so finding it first proves that the
        // count outranks the alphabet and that the cap is applied after sorting.
        for (int copies = 0; copies < 2 + (i == 29 ? 1 : 0); ++copies)
            many.append(word);
    }
    const QStringList capped = categoryVocabulary(many);
    // Fatal on purpose, as first, at and last below need a list that is long enough.
    ASSERT_EQ(capped.size(), 25);
    EXPECT_EQ(capped.first(), "term29");
    EXPECT_EQ(capped.at(1), "term00");
    // term29 takes one of the 25 places and term00 to term23 the other 24, so term24 to term28 are
    // cut although they occur twice.
    EXPECT_EQ(capped.last(), "term23");
}

// Compares the complete output for one listing, wording and order included. Any change to a
// sentence in the checks has to be repeated here, and a check added for this listing also moves
// the score below.
TEST(ListingChecksTest, GoldenListing)
{
    const QList<ListingCheck> checks = makeListingChecks(goldenApp(), goldenContext(), now);
    using V = CheckVerdict;
    // Each entry gives the id, verdict, topic, headline and detail in the order of ListingCheck's
    // fields, as the aggregate is filled by position.
    const QList<ListingCheck> expected{
        {"title-length", V::warn, "How much of your name field you use",
         "Your name uses 19 of 30 characters, leaving 11 unused",
         "The name field is the heaviest ranking signal Apple gives you. 11 characters is room for one or two more "
         "indexed terms after your brand. The highest-value ones you are not already carrying: goals, routine and "
         "planner."},
        {"name-descriptor", V::pass, "Whether your name says what the app does",
         "Your name carries a descriptor after the brand",
         "Apple indexes every word of it, so the descriptor is doing ranking work as well as explaining the app. Check "
         "the words in it are the ones people search: goals, routine and planner."},
        {"subtitle", V::fail, "What your subtitle is doing for you", "Your subtitle repeats 1 term already in your name",
         "Apple indexes name and subtitle together, so a repeated term buys nothing twice. habit is duplicated. Spend "
         "that space on goals, routine and planner instead."},
        {"keyword-coverage", V::warn, "The category terms your indexed fields carry",
         "Your name and subtitle carry 3 of the 6 terms your category competes on",
         "Terms the leaders use that you do not: goals, routine and planner. Your keyword field is not public, so terms "
         "you already target there are not counted here. Add the ones you can win to your keyword list and check their "
         "demand and difficulty before spending a field on them."},
        {"description-hook", V::pass, "The opening lines Apple shows in search",
         "Your opening lines lead with terms people search for",
         "Apple shows roughly the first 170 characters before \u201Cmore\u201D, and that is the only part most visitors "
         "read. Yours surfaces 4 category terms. Open with what the app does in the words people type, then sell it."},
        {"screenshots", V::warn, "What your screenshots do in search and on the page",
         "5 screenshots fills the search result but leaves 5 slots empty",
         "The first 3 show in search without anyone tapping through, so they do the persuading. The rest are what a "
         "considering visitor swipes, and they convert the people already interested; each empty slot is a question "
         "about the app left unanswered."},
        {"ipad-screenshots", V::warn, "Whether iPad search sees you at all", "Your listing has no iPad screenshots",
         "iPad is a separate storefront surface with its own search results and far less competition in most "
         "categories. Shipping iPad screenshots is usually the cheapest visibility available."},
        {"update-recency", V::pass, "How recently you last shipped an update",
         "Last updated 30 days ago, which reads as actively maintained",
         "Update cadence moves conversion more than ranking, but a listing that has not moved in months converts "
         "measurably worse at the same position. Shipping something small every few weeks is enough."},
        {"release-notes", V::warn, "What your release notes actually say", "Your release notes say nothing a user would read",
         "\u201CBug fixes and performance improvements\u201D is the most common line on the App Store and the least "
         "persuasive one on your page. Name the thing you fixed or added."},
        {"ratings-volume", V::pass, "How many ratings you have, and how that compares",
         "Your 1,234 ratings are on the scale of your category's leaders",
         "Apple prints the count beside the stars, so it is read before anyone opens the page. The fastest fix is an "
         "in-app rating prompt at the moment something goes right, not on launch. The charted leaders in Health & "
         "Fitness average 2,000 lifetime ratings, and that gap decides which keywords are realistically winnable."},
        {"star-rating", V::pass, "What your star average is costing you", "You average 4.6 stars across 1,234 ratings",
         "Below 4.5 the star row itself starts costing conversions at the same search position. Your Space groups what "
         "reviewers keep asking for, which is the fastest way to find what is pulling the average down."},
        {"chart-presence", V::pass, "Where you sit in your category's charts",
         "You appear at number 42 in a Health & Fitness chart",
         "Chart position and search position feed each other. Keyword wins that bring steady installs are what move a "
         "chart, not the other way round."},
        {"momentum", V::fail, "How fast you are gaining ratings", "You are gaining roughly 0.25 ratings a day",
         "Measured from rating counts rather than written reviews, which are rare enough that two arriving in a week can "
         "make a tiny app look like it is outgrowing Netflix. Ten a day is the top of the market, one a day is a healthy "
         "working app."},
        {"localization", V::fail, "The storefronts your listing is indexed in", "You are listed in 1 language",
         "Each localization is a separate keyword index, and several storefronts index the English fields too, so adding "
         "one can win terms in more than one market. Start with the storefront your rivals are strongest in."},
        {"new-app", V::pass, "How long you have been on the store",
         "You launched 60 days ago, so your numbers are still forming",
         "Rating counts and chart position both lag a launch by weeks. Until roughly 90 days in, the listing fields are "
         "the part worth working on, because they are the only part that responds immediately."},
        {"price-positioning", V::warn, "What your price does to the top of your funnel",
         "You charge $2.99 up front, which narrows the top of your funnel",
         "A paid app is compared against free ones in the same search results, so the listing has to earn the price "
         "before the tap. Say what it does that the free options do not, in the first screenshot and the first line."},
        {"secondary-genre", V::pass, "The second category you are indexed in", "You also appear under Lifestyle",
         "A secondary category is a second set of charts to place in, usually a less contested one. Worth checking "
         "whether the quieter of the two is where you can realistically chart."},
        {"description-length", V::pass, "How much of the description field you use",
         "Your description is 1,250 characters of the 4,000 available",
         "The description is not indexed for search on the App Store, so length alone wins nothing. It is read by people "
         "deciding, and by the language models that increasingly summarise apps, and both do better with the specifics."},
    };
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(checks.size(), expected.size());
    for (qsizetype i = 0; i < checks.size(); ++i) {
        // Reports the index, since the ids themselves differ when this fails; the later
        // comparisons name the expected id. Checking field by field shows which part of a check
        // changed.
        EXPECT_EQ(checks.at(i).id, expected.at(i).id) << i;
        EXPECT_EQ(checks.at(i).verdict, expected.at(i).verdict) << expected.at(i).id.toStdString();
        EXPECT_EQ(checks.at(i).topic, expected.at(i).topic) << expected.at(i).id.toStdString();
        EXPECT_EQ(checks.at(i).headline, expected.at(i).headline) << expected.at(i).id.toStdString();
        EXPECT_EQ(checks.at(i).detail, expected.at(i).detail) << expected.at(i).id.toStdString();
    }
    // 9 passes, 6 warnings, 3 failures: (900 + 270) / 18 = 65.
    EXPECT_EQ(listingScore(checks), 65);
}

// The checks' sentences hold the same figures under any locale: "1,234 ratings" and "4.6 stars", as
// beside the money and counts of every other screen.
TEST(ListingChecksTest, TextsAreTheSameUnderEveryLocale)
{
    // Computed before the default locale is touched, so it is the reference for the runs below.
    const QList<ListingCheck> english = makeListingChecks(goldenApp(), goldenContext(), now);
    Model::AppStoreApp busy = goldenApp();
    ListingContext fast = goldenContext();
    // The golden pace of 0.25 has no thousands, so this one brings a group separator into the
    // momentum sentence. The fraction .4 also checks rounding down, to 1,234.
    fast.perDay = 1234.4;
    // Rounds up to 4.3, while the golden 4.62 rounds down to 4.6, so both directions go through
    // the decimal formatting.
    busy.averageUserRating = 4.26;
    const QList<ListingCheck> englishBusy = makeListingChecks(busy, fast, now);
    // German would write 1.234 and 4,6, and French separates thousands with a space, so a sentence
    // formatted with the default locale would differ from the reference in at least one figure.
    for (const QLocale &locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        // Changes the default for the whole process, not just for this test. Both lists have to be
        // built while it is in effect.
        QLocale::setDefault(locale);
        const QList<ListingCheck> local = makeListingChecks(goldenApp(), goldenContext(), now);
        const QList<ListingCheck> localBusy = makeListingChecks(busy, fast, now);
        // Comes before the first assertion because a failed ASSERT returns from the test at once
        // and would leave German or French in place for whatever runs next.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_EQ(local.size(), english.size());
        ASSERT_EQ(localBusy.size(), englishBusy.size());
        for (qsizetype i = 0; i < english.size(); ++i) {
            EXPECT_EQ(local.at(i).headline, english.at(i).headline) << locale.name().toStdString();
            EXPECT_EQ(local.at(i).detail, english.at(i).detail) << locale.name().toStdString();
            EXPECT_EQ(localBusy.at(i).headline, englishBusy.at(i).headline) << locale.name().toStdString();
            EXPECT_EQ(localBusy.at(i).detail, englishBusy.at(i).detail) << locale.name().toStdString();
        }
    }
    // Looks up by id, so the two assertions below don't depend on the position of a check in the
    // list.
    const auto headline = [&](const char *id) {
        for (const ListingCheck &check : englishBusy)
            if (check.id == QLatin1String(id))
                return check.headline;
        return QString();
    };
    // The loop only shows that the locales agree with each other. These two literals also fix what
    // they agree on, in case the reference itself were formatted differently.
    EXPECT_EQ(headline("momentum"), QStringLiteral("You are gaining roughly 1,234 ratings a day"));
    EXPECT_EQ(headline("star-rating"), QStringLiteral("You average 4.3 stars across 1,234 ratings"));
}

// One row of the table below: a change to the golden listing and what one check must then say. The
// other checks may change too and are not looked at.
struct VerdictCase
{
    // Only used in failure messages, to tell which row went wrong.
    const char *name;
    // Edits the row's own copies of the app and context in place, so a row may change both sides
    // and can't affect the next one.
    std::function<void(Model::AppStoreApp &, ListingContext &)> change;
    // The check that must be present after the change; a missing one ends the test.
    const char *id;
    CheckVerdict verdict;
    QString headline;
};

// Rows mostly come in pairs on both sides of a limit, such as 120 and 121 days since an update or
// 500 and 499 description characters. When a limit moves, both rows of its pair have to move with
// it.
TEST(ListingChecksTest, VerdictEdgesWithTheirHeadlines)
{
    using V = CheckVerdict;
    using App = Model::AppStoreApp;
    using Ctx = ListingContext;
    // With the "!" added in the first row it has 34 characters, over the field's 30. That still
    // passes and prints "34 of 30", so the unused count must not be taken as zero or more.
    const QString longName = QStringLiteral("Calm Habit Tracker and Streaks Co"); // 33 characters
    // Some rows need care. The flag emoji is several code units but counts as one character,
    // giving 21. Verdicts use the unrounded value: 3.95 stars prints 4.0 yet fails, and 9.5 a day
    // prints 10 yet only warns. In "two terms just inside", 158 filler characters plus the 12 of "
    // habit goals" end exactly at character 170. "three genres" puts the primary genre second, so
    // it is left out by name and not by position, and Board is dropped beyond two.
    const VerdictCase cases[] = {
        {"a 34-character name", [&](App &a, Ctx &) { a.trackName = longName + QLatin1Char('!'); }, "title-length", V::pass,
         "Your name fills 34 of 30 available characters"},
        {"9 characters unused", [](App &a, Ctx &) { a.trackName = QStringLiteral("Calm: Habit Tracker 🇯🇵"); }, "title-length",
         V::warn, "Your name uses 21 of 30 characters, leaving 9 unused"},
        {"8 characters unused", [](App &a, Ctx &) { a.trackName = QStringLiteral("Calm: Habit Tracker 22"); }, "title-length",
         V::pass, "Your name fills 22 of 30 available characters"},
        {"brand with stop words only", [](App &a, Ctx &) { a.trackName = QStringLiteral("Brand - Pro"); }, "name-descriptor",
         V::warn, "Your name is brand only, with nothing describing what it does"},
        {"no separator", [](App &a, Ctx &) { a.trackName = QStringLiteral("Calm Habit Tracker"); }, "name-descriptor", V::warn,
         "Your name is brand only, with nothing describing what it does"},
        {"one name word twice", [](App &, Ctx &c) { c.subtitle = QStringLiteral("habit, habit"); }, "subtitle", V::fail,
         "Your subtitle repeats 2 terms already in your name"},
        {"no subtitle", [](App &, Ctx &c) { c.subtitle.reset(); }, "subtitle", V::unknown, "Your subtitle has not been read yet"},
        {"subtitle of 21", [](App &, Ctx &c) { c.subtitle = QStringLiteral("Goals for the routine"); }, "subtitle", V::warn,
         "Your subtitle leaves 9 of 30 characters unused"},
        {"subtitle of 22", [](App &, Ctx &c) { c.subtitle = QStringLiteral("Goals for the routines"); }, "subtitle", V::pass,
         "Your subtitle is fully used and adds new terms"},
        {"5 terms covered", [](App &, Ctx &c) { c.subtitle = QStringLiteral("Goals, daily routine"); }, "keyword-coverage",
         V::pass, "Your name and subtitle carry 5 of the 6 terms your category competes on"},
        {"4 terms covered", [](App &, Ctx &c) { c.subtitle = QStringLiteral("Goals and routine"); }, "keyword-coverage",
         V::warn, "Your name and subtitle carry 4 of the 6 terms your category competes on"},
        {"2 terms covered", [](App &, Ctx &c) { c.subtitle = QStringLiteral("Streaks"); }, "keyword-coverage", V::warn,
         "Your name and subtitle carry 2 of the 6 terms your category competes on"},
        {"1 term covered",
         [](App &a, Ctx &c) {
             // The golden name alone covers habit and tracker, which would still be a warning.
             // Dropping "Habit" leaves one term of six, which fails.
             a.trackName = QStringLiteral("Calm: Tracker");
             // Replaced as well, because the golden subtitle would add daily and habit to the
             // covered terms.
             c.subtitle = QStringLiteral("Streaks");
         },
         "keyword-coverage", V::fail, "Your name and subtitle carry 1 of the 6 terms your category competes on"},
        {"name alone", [](App &, Ctx &c) { c.subtitle.reset(); }, "keyword-coverage", V::unknown,
         "Your name carries 2 of the 6 terms your category competes on"},
        {"no vocabulary", [](App &, Ctx &c) { c.categoryTerms.clear(); }, "keyword-coverage", V::unknown,
         "Your category vocabulary is still being built"},
        {"terms past the opening",
         [](App &a, Ctx &) { a.description = filler(171) + QStringLiteral(" habit goals daily routine"); },
         "description-hook", V::warn, "Your opening lines lead with copy, not with what people search for"},
        {"two terms just inside",
         [](App &a, Ctx &) { a.description = filler(158) + QStringLiteral(" habit goals") + filler(40); },
         "description-hook", V::pass, "Your opening lines lead with terms people search for"},
        {"no description", [](App &a, Ctx &) { a.description.clear(); }, "description-hook", V::unknown,
         "Your opening lines lead with copy, not with what people search for"},
        {"1 screenshot", [](App &a, Ctx &) { a.screenshotCount = 1; }, "screenshots", V::fail,
         "Only 1 screenshot, so your search result renders half empty"},
        {"3 screenshots", [](App &a, Ctx &) { a.screenshotCount = 3; }, "screenshots", V::warn,
         "3 screenshots fills the search result but leaves 7 slots empty"},
        {"7 screenshots", [](App &a, Ctx &) { a.screenshotCount = 7; }, "screenshots", V::pass,
         "7 of 10 slots used, enough for search and for the swipe through"},
        {"iPad screenshots", [](App &a, Ctx &) { a.ipadScreenshotCount = 4; }, "ipad-screenshots", V::pass,
         "Your iPad listing has its own screenshots"},
        {"updated 120 days ago", [](App &a, Ctx &) { a.currentVersionReleaseDate = now.addDays(-120); }, "update-recency",
         V::pass, "Last updated 120 days ago, which reads as actively maintained"},
        {"updated 121 days ago", [](App &a, Ctx &) { a.currentVersionReleaseDate = now.addDays(-121); }, "update-recency",
         V::fail, "Last updated 121 days ago, which reads as abandoned"},
        {"no update date", [](App &a, Ctx &) { a.currentVersionReleaseDate.reset(); }, "update-recency", V::unknown,
         "Your last update date could not be read"},
        {"notes of 40 trimmed", [](App &a, Ctx &) { a.releaseNotes = QStringLiteral("\n  ") + QString(40, 'x') + "  \n"; },
         "release-notes", V::warn, "Your release notes say nothing a user would read"},
        {"notes of 41", [](App &a, Ctx &) { a.releaseNotes = QString(41, 'x'); }, "release-notes", V::pass,
         "Your release notes say something specific"},
        {"9 ratings", [](App &a, Ctx &) { a.userRatingCount = 9; }, "ratings-volume", V::fail,
         "9 ratings shows on your search result as untested"},
        {"1 rating", [](App &a, Ctx &) { a.userRatingCount = 1; }, "ratings-volume", V::fail,
         "1 rating shows on your search result as untested"},
        {"49 ratings", [](App &a, Ctx &) { a.userRatingCount = 49; }, "ratings-volume", V::warn,
         "49 ratings shows on your search result as untested"},
        {"50 at half the mean",
         [](App &a, Ctx &c) {
             // The lowest count that is judged against the category: 49 still gets the "untested"
             // headline whatever the mean is in that row.
             a.userRatingCount = 50;
             // Makes 50 exactly half of the mean, the lowest share that passes. Against the golden
             // 2000.4 it would be about 2.5%, below the tenth that separates a warning from a
             // failure: 1234 of 12340 warns, 1234 of 12341 fails.
             c.categoryMeanRatings = 100;
         },
         "ratings-volume", V::pass, "Your 50 ratings are on the scale of your category's leaders"},
        {"a tenth of the mean", [](App &, Ctx &c) { c.categoryMeanRatings = 12340; }, "ratings-volume", V::warn,
         "Your 1,234 ratings are well below your category's leaders"},
        {"under a tenth", [](App &, Ctx &c) { c.categoryMeanRatings = 12341; }, "ratings-volume", V::fail,
         "Your 1,234 ratings are well below your category's leaders"},
        {"no category mean", [](App &, Ctx &c) { c.categoryMeanRatings.reset(); }, "ratings-volume", V::pass,
         "You have 1,234 ratings"},
        {"9 ratings to average", [](App &a, Ctx &) { a.userRatingCount = 9; }, "star-rating", V::unknown,
         "9 ratings is too few to average meaningfully"},
        {"4.5 stars", [](App &a, Ctx &) { a.averageUserRating = 4.5; }, "star-rating", V::pass,
         "You average 4.5 stars across 1,234 ratings"},
        {"4.0 stars", [](App &a, Ctx &) { a.averageUserRating = 4.0; }, "star-rating", V::warn,
         "You average 4.0 stars across 1,234 ratings"},
        {"3.95 stars", [](App &a, Ctx &) { a.averageUserRating = 3.95; }, "star-rating", V::fail,
         "You average 4.0 stars across 1,234 ratings"},
        {"not charted", [](App &, Ctx &c) { c.bestChartRank.reset(); }, "chart-presence", V::warn,
         "You do not appear in any top 100 Health & Fitness chart"},
        {"not charted in 60", [](App &, Ctx &c) {
             // The rank has to go as well, since with the golden 42 the headline would give the
             // rank and not the depth.
             c.bestChartRank.reset();
             // Differs from the golden 100 to show that the number in the headline is taken from
             // the context.
             c.chartDepth = 60;
         }, "chart-presence", V::warn, "You do not appear in any top 60 Health & Fitness chart"},
        {"no pace", [](App &, Ctx &c) { c.perDay.reset(); }, "momentum", V::unknown,
         "Your growth rate needs a second reading to measure"},
        {"1 a day", [](App &, Ctx &c) { c.perDay = 1; }, "momentum", V::warn, "You are gaining roughly 1 ratings a day"},
        {"9.5 a day", [](App &, Ctx &c) { c.perDay = 9.5; }, "momentum", V::warn, "You are gaining roughly 10 ratings a day"},
        {"10 a day", [](App &, Ctx &c) { c.perDay = 10; }, "momentum", V::pass, "You are gaining roughly 10 ratings a day"},
        {"1,234.5 a day", [](App &, Ctx &c) { c.perDay = 1234.5; }, "momentum", V::pass,
         "You are gaining roughly 1,235 ratings a day"},
        {"5 languages", [](App &a, Ctx &) { a.languageCount = 5; }, "localization", V::pass, "You are listed in 5 languages"},
        {"4 languages", [](App &a, Ctx &) { a.languageCount = 4; }, "localization", V::warn, "You are listed in 4 languages"},
        {"2 languages", [](App &a, Ctx &) { a.languageCount = 2; }, "localization", V::warn, "You are listed in 2 languages"},
        {"free", [](App &a, Ctx &) { a.price = 0; }, "price-positioning", V::pass,
         "You are free to download, so nothing stands between a search result and a try"},
        {"1,200 characters", [](App &a, Ctx &) { a.description = filler(1200); }, "description-length", V::pass,
         "Your description is 1,200 characters of the 4,000 available"},
        {"1,199 characters", [](App &a, Ctx &) { a.description = filler(1199); }, "description-length", V::warn,
         "Your description is 1,199 characters of the 4,000 available"},
        {"500 characters", [](App &a, Ctx &) { a.description = filler(500); }, "description-length", V::warn,
         "Your description is 500 characters of the 4,000 available"},
        {"499 characters", [](App &a, Ctx &) { a.description = filler(499); }, "description-length", V::fail,
         "Your description is 499 characters of the 4,000 available"},
        {"three genres", [](App &a, Ctx &) { a.genres = {"Games", "Health & Fitness", "Puzzle", "Board"}; },
         "secondary-genre", V::pass, "You also appear under Games and Puzzle"},
    };
    for (const VerdictCase &c : cases) {
        // Built anew for each row, so changes don't add up and rows can be reordered or removed
        // freely.
        Model::AppStoreApp app = goldenApp();
        ListingContext context = goldenContext();
        c.change(app, context);
        const QList<ListingCheck> checks = makeListingChecks(app, context, now);
        // Found by id because a change may add or remove conditional checks and so shift
        // positions.
        const auto it = std::find_if(checks.cbegin(), checks.cend(), [&](const ListingCheck &k) { return k.id == c.id; });
        // Fatal because the lines below dereference the iterator. A wrong verdict or headline is
        // not fatal, so the remaining rows still run.
        ASSERT_NE(it, checks.cend()) << c.name;
        EXPECT_EQ(it->verdict, c.verdict) << c.name;
        EXPECT_EQ(it->headline, c.headline) << c.name;
    }
}

// Keeps the order of the checks, so the result serves both for membership and for comparing the
// full sequence.
QStringList idsOf(const QList<ListingCheck> &checks)
{
    QStringList ids;
    for (const ListingCheck &check : checks)
        ids.append(check.id);
    return ids;
}

// Covers which checks appear at all, and the sentences used when data is lacking. The app and
// context are changed step by step, so each part builds on what the lines before it left.
TEST(ListingChecksTest, ConditionalChecksAndMissingInputs)
{
    Model::AppStoreApp app = goldenApp();
    ListingContext context = goldenContext();
    // Day 90 is the last with the new-app check; the next assertion shows it gone at 91.
    app.releaseDate = now.addDays(-90);
    EXPECT_TRUE(idsOf(makeListingChecks(app, context, now)).contains("new-app"));
    app.releaseDate = now.addDays(-91);
    EXPECT_FALSE(idsOf(makeListingChecks(app, context, now)).contains("new-app"));

    // No release date, one genre, no description: the fifteen fixed checks only.
    app.releaseDate.reset();
    // Only the primary genre is left, so there is nothing for secondary-genre to name and the
    // check is omitted.
    app.genres = {QStringLiteral("Health & Fitness")};
    // Removes description-length, while description-hook stays in the list; the table above gives
    // its verdict for this case as unknown.
    app.description.clear();
    // Leaves the number of checks alone and only switches their term lists to the fallback texts.
    context.categoryTerms.clear();
    const QList<ListingCheck> fifteen = makeListingChecks(app, context, now);
    // Also secures the fixed indexes 0, 2, 3 and 9 used below: a check inserted into this order
    // means adjusting them too.
    EXPECT_EQ(idsOf(fifteen),
              (QStringList{"title-length", "name-descriptor", "subtitle", "keyword-coverage", "description-hook",
                           "screenshots", "ipad-screenshots", "update-recency", "release-notes", "ratings-volume",
                           "star-rating", "chart-presence", "momentum", "localization", "price-positioning"}));
    // Without a vocabulary every missing-term list shows its fallback.
    EXPECT_TRUE(fifteen.at(0).detail.endsWith("The highest-value ones you are not already carrying: none, you cover the set."));
    // The subtitle still repeats "habit" from the name, which needs no vocabulary to detect, so
    // the advice on freed space is still given.
    EXPECT_TRUE(fifteen.at(2).detail.endsWith("Spend that space on other category terms instead."));
    EXPECT_EQ(fifteen.at(3).detail, "Open the Categories tab for Health & Fitness to build it. The vocabulary is mined from "
                                    "the names of the category's charted leaders.");

    // Without a category mean the ratings detail has no comparison sentence.
    context.categoryMeanRatings.reset();
    // Index 9 is ratings-volume in the order asserted above; clearing the mean changes its text
    // but not its place.
    const QString ratings = makeListingChecks(app, context, now).at(9).detail;
    EXPECT_FALSE(ratings.contains("charted leaders"));
}

// Encodes to JSON and decodes again, comparing whole checks, then makes sure that damaged input is
// refused and not filled in with defaults.
TEST(ListingChecksTest, ChecksSurviveTheirCodedForm)
{
    const QList<ListingCheck> checks = makeListingChecks(goldenApp(), goldenContext(), now);
    QJsonArray coded;
    // Collects the written verdict words. A round trip alone would not notice if they were renamed
    // in both directions, which would make data saved under the old words unreadable.
    QSet<QString> verdicts;
    for (const ListingCheck &check : checks) {
        coded.append(check.toJson());
        verdicts.insert(check.toJson().value("verdict").toString());
    }
    // The golden listing gives three of the four verdicts, so the fourth is built by hand below.
    EXPECT_EQ(verdicts, (QSet<QString>{"pass", "warn", "fail"}));
    QList<ListingCheck> decoded;
    for (const QJsonValue &value : coded)
        decoded.append(ListingCheck::fromJson(value.toObject()));
    EXPECT_EQ(decoded, checks);

    const ListingCheck unknown{"subtitle", CheckVerdict::unknown, "t", "h", "d"};
    EXPECT_EQ(unknown.toJson().value("verdict").toString(), "unknown");
    EXPECT_EQ(ListingCheck::fromJson(unknown.toJson()), unknown);
    QJsonObject bad = unknown.toJson();
    // A word outside the four must throw and not fall back to unknown, which is a verdict of its
    // own.
    bad.insert("verdict", "maybe");
    EXPECT_THROW(ListingCheck::fromJson(bad), Support::JsonDecodeError);
    QJsonObject missing = unknown.toJson();
    // A missing field throws as well, so a decoded check has its detail as it was written.
    missing.remove("detail");
    EXPECT_THROW(ListingCheck::fromJson(missing), Support::JsonDecodeError);
}

} // namespace
