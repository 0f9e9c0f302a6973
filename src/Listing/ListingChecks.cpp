/*
 * Grades an app's store record and its context against fixed thresholds and words the findings.
 * makeListingChecks derives the name's terms and the missing category terms once, bundles them
 * with references to its arguments, and hands the bundle to small functions that build one finding
 * apiece; the launch finding gets just its day count. The functions do not change the bundle or
 * depend on one another's results. Several report unknown when their input is absent, so that the
 * score can leave them out, while a few are appended only under conditions the caller tests and
 * they do not test again.
 */
#include "Listing/ListingChecks.h"

#include "Listing/ListingText.h"

#include "Model/NumberLocale.h"
#include "Services/MetricRounding.h"
#include "Services/TermText.h"

namespace Velmora::Listing {

namespace {

using L = ListingLimits;

// Plain digits without separators, whatever the user's locale; used for small figures such as
// lengths and ranks. Counts that can grow large go through grouped instead.
QString number(qint64 value)
{
    return QString::number(value);
}

QString grouped(qint64 value)
{
    return Model::numberLocale().toString(value);
}

QString plural(qint64 count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// What the checks share: the app, its context, the name's terms and the category terms it lacks.
struct Inputs
{
    // The three references borrow makeListingChecks's arguments, so an Inputs must not outlive
    // that call; the two lists are its own. Member order matters because the object is filled by
    // position.
    const Model::AppStoreApp &app;
    const ListingContext &context;
    const QDateTime &now;
    QStringList nameTerms;
    QStringList missing;
};

ListingCheck check(const QString &id, CheckVerdict verdict, const QString &topic, const QString &headline,
                   const QString &detail)
{
    return ListingCheck{id, verdict, topic, headline, detail};
}

ListingCheck titleLength(const Inputs &in)
{
    const QString topic = QStringLiteral("How much of your name field you use");
    const int n = Services::termCharacterCount(in.app.trackName);
    const int unused = L::fieldLimit - n;
    // Nine or more free characters warn: a name of 21 leaves 30 - 21 = 9 and warns, one of 22
    // leaves 8 and passes. Both outcomes share the id, so the finding can be recognised whichever
    // way it goes.
    if (unused >= 9) {
        return check(QStringLiteral("title-length"), CheckVerdict::warn, topic,
                     QStringLiteral("Your name uses %1 of %2 characters, leaving %3 unused")
                         .arg(number(n), number(L::fieldLimit), number(unused)),
                     QStringLiteral("The name field is the heaviest ranking signal Apple gives you. %1 characters is "
                                    "room for one or two more indexed terms after your brand. The highest-value ones "
                                    "you are not already carrying: %2.")
                         .arg(number(unused), joinTermList(in.missing, 3, QStringLiteral("none, you cover the set"))));
    }
    return check(QStringLiteral("title-length"), CheckVerdict::pass, topic,
                 QStringLiteral("Your name fills %1 of %2 available characters").arg(number(n), number(L::fieldLimit)),
                 QStringLiteral("The name field is fully used. The remaining gains are in the subtitle and the keyword "
                                "field."));
}

ListingCheck nameDescriptor(const Inputs &in)
{
    const QString topic = QStringLiteral("Whether your name says what the app does");
    const QStringList segments = splitNameSegments(in.app.trackName);
    // The first segment is taken as the brand and skipped. The rest are joined with a space, so
    // words of neighbouring segments stay apart, and must yield at least one term: a second
    // segment that termSet reduces to nothing still counts as brand only.
    const bool descriptor = segments.size() >= 2 && !termSet(segments.mid(1).join(QLatin1Char(' '))).isEmpty();
    if (descriptor) {
        return check(QStringLiteral("name-descriptor"), CheckVerdict::pass, topic,
                     QStringLiteral("Your name carries a descriptor after the brand"),
                     QStringLiteral("Apple indexes every word of it, so the descriptor is doing ranking work as well as "
                                    "explaining the app. Check the words in it are the ones people search: %1.")
                         .arg(joinTermList(in.missing, 3, QStringLiteral("your category's terms are already covered"))));
    }
    return check(QStringLiteral("name-descriptor"), CheckVerdict::warn, topic,
                 QStringLiteral("Your name is brand only, with nothing describing what it does"),
                 QStringLiteral("A brand-only name ranks for the brand and nothing else, which only works if people "
                                "already know it. The convention is \u201CBrand: what it does\u201D, and the terms worth "
                                "putting there are %1.")
                     .arg(joinTermList(in.missing, 3, QStringLiteral("in your category's vocabulary"))));
}

// The first match decides: no subtitle at hand is unknown, a term shared with the name fails,
// unused space warns. A short subtitle that repeats a name term therefore fails instead of
// warning. Repeats are found by comparing two termSet results, so both sides have the same form.
ListingCheck subtitle(const Inputs &in)
{
    const QString id = QStringLiteral("subtitle");
    const QString topic = QStringLiteral("What your subtitle is doing for you");
    if (!in.context.subtitle) {
        return check(id, CheckVerdict::unknown, topic, QStringLiteral("Your subtitle has not been read yet"),
                     QStringLiteral("Refresh this app to read its live product page. The subtitle is indexed alongside "
                                    "the name and is the second heaviest field you control."));
    }
    const int unused = L::fieldLimit - Services::termCharacterCount(*in.context.subtitle);
    QStringList repeated;
    for (const QString &term : termSet(*in.context.subtitle)) {
        if (in.nameTerms.contains(term))
            repeated.append(term);
    }
    const qsizetype k = repeated.size();
    if (k >= 1) {
        return check(id, CheckVerdict::fail, topic,
                     QStringLiteral("Your subtitle repeats %1 term%2 already in your name").arg(number(k), plural(k)),
                     QStringLiteral("Apple indexes name and subtitle together, so a repeated term buys nothing twice. "
                                    "%1 %2 duplicated. Spend that space on %3 instead.")
                         .arg(joinTermList(repeated, 6, QString()), k == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                              joinTermList(in.missing, 3, QStringLiteral("other category terms"))));
    }
    const QString detail = QStringLiteral("Every character here is indexed. Terms worth spending it on: %1.")
                               .arg(joinTermList(in.missing, 4, QStringLiteral("you already cover the category set")));
    if (unused >= 9) {
        return check(id, CheckVerdict::warn, topic,
                     QStringLiteral("Your subtitle leaves %1 of %2 characters unused").arg(number(unused), number(L::fieldLimit)),
                     detail);
    }
    return check(id, CheckVerdict::pass, topic, QStringLiteral("Your subtitle is fully used and adds new terms"), detail);
}

ListingCheck keywordCoverage(const Inputs &in)
{
    const QString id = QStringLiteral("keyword-coverage");
    const QString topic = QStringLiteral("The category terms your indexed fields carry");
    const qsizetype t = in.context.categoryTerms.size();
    // An empty vocabulary must leave here: the count below would be 0, and with a subtitle at hand
    // the finding would fail for want of data, not for want of coverage.
    if (t == 0) {
        return check(id, CheckVerdict::unknown, topic, QStringLiteral("Your category vocabulary is still being built"),
                     QStringLiteral("Open the Categories tab for %1 to build it. The vocabulary is mined from the names "
                                    "of the category's charted leaders.")
                         .arg(in.app.primaryGenreName));
    }
    // Coverage is found by subtraction, which relies on the missing terms being drawn from the
    // same category terms: with 12 terms and 9 missing, 3 are carried. A missing list from another
    // vocabulary could push the count below zero.
    const qsizetype c = t - in.missing.size();
    const bool hasSubtitle = in.context.subtitle.has_value();
    CheckVerdict verdict = CheckVerdict::unknown;
    QString headline;
    if (hasSubtitle) {
        // The cut-offs are counts, not shares: 5 of 6 and 5 of 40 both pass, 2 to 4 warn, and 0 or
        // 1 fails. Grading happens only with a subtitle; without one the verdict stays unknown
        // though the numbers are still reported, because part of the indexed text was not looked
        // at.
        verdict = c >= 5 ? CheckVerdict::pass : c >= 2 ? CheckVerdict::warn : CheckVerdict::fail;
        headline = QStringLiteral("Your name and subtitle carry %1 of the %2 terms your category competes on");
    } else {
        headline = QStringLiteral("Your name carries %1 of the %2 terms your category competes on");
    }
    QString detail = QStringLiteral("Terms the leaders use that you do not: %1.")
                         .arg(joinTermList(in.missing, 8, QStringLiteral("none, you cover the full set")));
    detail += hasSubtitle
        ? QStringLiteral(" Your keyword field is not public, so terms you already target there are not counted here.")
        : QStringLiteral(" Your subtitle has not been read yet, so this counts the name alone.");
    detail += QStringLiteral(" Add the ones you can win to your keyword list and check their demand and difficulty "
                             "before spending a field on them.");
    return check(id, verdict, topic, headline.arg(number(c), number(t)), detail);
}

ListingCheck descriptionHook(const Inputs &in)
{
    const QString opening = Services::termPrefix(in.app.description, L::searchOpening);
    qsizetype h = 0;
    // Only category terms within the first 170 characters count, however many the rest of the
    // description holds. Two or more pass; one or none warns.
    for (const QString &term : termSet(opening)) {
        if (in.context.categoryTerms.contains(term))
            ++h;
    }
    // Emptiness is tested before the term count, because an empty description would otherwise warn
    // as if it had been judged. There is no failing outcome.
    const CheckVerdict verdict = in.app.description.isEmpty() ? CheckVerdict::unknown
                                 : h >= 2                     ? CheckVerdict::pass
                                                              : CheckVerdict::warn;
    return check(QStringLiteral("description-hook"), verdict, QStringLiteral("The opening lines Apple shows in search"),
                 h >= 2 ? QStringLiteral("Your opening lines lead with terms people search for")
                        : QStringLiteral("Your opening lines lead with copy, not with what people search for"),
                 QStringLiteral("Apple shows roughly the first %1 characters before \u201Cmore\u201D, and that is the "
                                "only part most visitors read. Yours surfaces %2 category term%3. Open with what the "
                                "app does in the words people type, then sell it.")
                     .arg(number(L::searchOpening), number(h), plural(h)));
}

ListingCheck screenshots(const Inputs &in)
{
    const qint64 n = in.app.screenshotCount;
    CheckVerdict verdict = CheckVerdict::pass;
    QString headline;
    // Up to 2 screenshots fail, 3 to 6 warn, 7 and more pass. With 4 shots the warning says that
    // 10 - 4 = 6 slots are empty. Only the failing text needs the plural suffix, because a count
    // of 1 can occur only there.
    if (n < 3) {
        verdict = CheckVerdict::fail;
        headline = QStringLiteral("Only %1 screenshot%2, so your search result renders half empty").arg(number(n), plural(n));
    } else if (n < 7) {
        verdict = CheckVerdict::warn;
        headline = QStringLiteral("%1 screenshots fills the search result but leaves %2 slots empty")
                       .arg(number(n), number(L::screenshotSlots - n));
    } else {
        headline = QStringLiteral("%1 of %2 slots used, enough for search and for the swipe through")
                       .arg(number(n), number(L::screenshotSlots));
    }
    return check(QStringLiteral("screenshots"), verdict, QStringLiteral("What your screenshots do in search and on the page"),
                 headline,
                 QStringLiteral("The first %1 show in search without anyone tapping through, so they do the persuading. "
                                "The rest are what a considering visitor swipes, and they convert the people already "
                                "interested; each empty slot is a question about the app left unanswered.")
                     .arg(number(L::screenshotsInSearch)));
}

ListingCheck ipadScreenshots(const Inputs &in)
{
    // A negative count is treated like zero. The worst verdict here is a warning, so an app
    // without iPad shots is not graded as a failure.
    const bool none = in.app.ipadScreenshotCount <= 0;
    return check(QStringLiteral("ipad-screenshots"), none ? CheckVerdict::warn : CheckVerdict::pass,
                 QStringLiteral("Whether iPad search sees you at all"),
                 none ? QStringLiteral("Your listing has no iPad screenshots")
                      : QStringLiteral("Your iPad listing has its own screenshots"),
                 QStringLiteral("iPad is a separate storefront surface with its own search results and far less "
                                "competition in most categories. Shipping iPad screenshots is usually the cheapest "
                                "visibility available."));
}

ListingCheck updateRecency(const Inputs &in)
{
    // No value means the release date gave no day count; then the initial unknown verdict and
    // headline stand. Otherwise there are two outcomes with no warning between them: 120 days
    // passes, 121 fails.
    const auto days = daysSince(in.app.currentVersionReleaseDate, in.now);
    CheckVerdict verdict = CheckVerdict::unknown;
    QString headline = QStringLiteral("Your last update date could not be read");
    if (days && *days >= 121) {
        verdict = CheckVerdict::fail;
        headline = QStringLiteral("Last updated %1 days ago, which reads as abandoned").arg(number(*days));
    } else if (days) {
        verdict = CheckVerdict::pass;
        headline = QStringLiteral("Last updated %1 days ago, which reads as actively maintained").arg(number(*days));
    }
    return check(QStringLiteral("update-recency"), verdict, QStringLiteral("How recently you last shipped an update"),
                 headline,
                 QStringLiteral("Update cadence moves conversion more than ranking, but a listing that has not moved in "
                                "months converts measurably worse at the same position. Shipping something small every "
                                "few weeks is enough."));
}

ListingCheck releaseNotes(const Inputs &in)
{
    // Surrounding blanks are trimmed first so that padding cannot lift short notes over the line.
    // The stock phrase quoted below has 38 characters and so would warn; 40 still warns and 41
    // passes. Length is the sole test, so a longer text passes whatever it says.
    const bool thin = Services::termCharacterCount(in.app.releaseNotes.trimmed()) < 41;
    return check(QStringLiteral("release-notes"), thin ? CheckVerdict::warn : CheckVerdict::pass,
                 QStringLiteral("What your release notes actually say"),
                 thin ? QStringLiteral("Your release notes say nothing a user would read")
                      : QStringLiteral("Your release notes say something specific"),
                 QStringLiteral("\u201CBug fixes and performance improvements\u201D is the most common line on the App "
                                "Store and the least persuasive one on your page. Name the thing you fixed or added."));
}

ListingCheck ratingsVolume(const Inputs &in)
{
    const qint64 c = in.app.userRatingCount;
    const auto mean = in.context.categoryMeanRatings;
    // The ratio exists only for a mean above zero, which keeps the division defined; a missing or
    // zero mean leaves it empty.
    const std::optional<double> ratio = mean && *mean > 0 ? std::optional<double>(double(c) / *mean) : std::nullopt;
    CheckVerdict verdict = CheckVerdict::pass;
    // Absolute counts come first, the category second: 40 ratings warn even where the category
    // mean is 50. From 50 up the ratio decides, so 300 against a mean of 2,000 is 0.15 and warns,
    // while 100 against it is 0.05 and fails. Without a ratio, 50 or more ratings pass.
    if (c < L::ratingFloor)
        verdict = CheckVerdict::fail;
    else if (c < 50)
        verdict = CheckVerdict::warn;
    else if (ratio)
        verdict = *ratio >= 0.5 ? CheckVerdict::pass : *ratio >= 0.1 ? CheckVerdict::warn : CheckVerdict::fail;
    QString headline;
    // The wording is coarser than the verdict: below 50 ratings it ignores the category, and one
    // "well below" text serves both the warning and the failure under a ratio of 0.5.
    if (c <= 49)
        headline = QStringLiteral("%1 rating%2 shows on your search result as untested").arg(grouped(c), plural(c));
    else if (!ratio)
        headline = QStringLiteral("You have %1 ratings").arg(grouped(c));
    else if (*ratio >= 0.5)
        headline = QStringLiteral("Your %1 ratings are on the scale of your category's leaders").arg(grouped(c));
    else
        headline = QStringLiteral("Your %1 ratings are well below your category's leaders").arg(grouped(c));
    QString detail = QStringLiteral("Apple prints the count beside the stars, so it is read before anyone opens the page. "
                                    "The fastest fix is an in-app rating prompt at the moment something goes right, not "
                                    "on launch.");
    // Added for small counts as well, where the headline makes no comparison. Both values go into
    // one arg call, so text such as %2 inside the genre name would not be replaced in turn.
    if (mean) {
        detail += QStringLiteral(" The charted leaders in %1 average %2 lifetime ratings, and that gap decides which "
                                 "keywords are realistically winnable.")
                      .arg(in.app.primaryGenreName, grouped(Services::roundHalfAwayFromZero(*mean)));
    }
    return check(QStringLiteral("ratings-volume"), verdict,
                 QStringLiteral("How many ratings you have, and how that compares"), headline, detail);
}

ListingCheck starRating(const Inputs &in)
{
    const QString id = QStringLiteral("star-rating");
    const QString topic = QStringLiteral("What your star average is costing you");
    const qint64 c = in.app.userRatingCount;
    // Shares the floor of ratingsVolume, where fewer than 10 ratings already fail; staying unknown
    // here keeps a thin count from lowering the score twice.
    if (c < L::ratingFloor) {
        return check(id, CheckVerdict::unknown, topic,
                     QStringLiteral("%1 rating%2 is too few to average meaningfully").arg(number(c), plural(c)),
                     QStringLiteral("Below %1 ratings the average swings on every new one, so it is not yet a number "
                                    "worth acting on. It is also not yet doing the job the star row does on a search "
                                    "result, which is the more urgent half.")
                         .arg(number(L::ratingFloor)));
    }
    const double a = in.app.averageUserRating;
    const CheckVerdict verdict = a >= 4.5 ? CheckVerdict::pass : a >= 4.0 ? CheckVerdict::warn : CheckVerdict::fail;
    return check(id, verdict, topic,
                 QStringLiteral("You average %1 stars across %2 ratings").arg(Model::numberLocale().toString(a, 'f', 1), grouped(c)),
                 QStringLiteral("Below 4.5 the star row itself starts costing conversions at the same search position. "
                                "Your Space groups what reviewers keep asking for, which is the fastest way to find what "
                                "is pulling the average down."));
}

ListingCheck chartPresence(const Inputs &in)
{
    const auto rank = in.context.bestChartRank;
    // Being charted is enough to pass, at number 1 or number 90 alike, and absence warns without
    // failing. The chart depth matters only in that second case, where it tells how far down the
    // charts reached.
    return check(QStringLiteral("chart-presence"), rank ? CheckVerdict::pass : CheckVerdict::warn,
                 QStringLiteral("Where you sit in your category's charts"),
                 rank ? QStringLiteral("You appear at number %1 in a %2 chart").arg(number(*rank), in.app.primaryGenreName)
                      : QStringLiteral("You do not appear in any top %1 %2 chart")
                            .arg(number(in.context.chartDepth), in.app.primaryGenreName),
                 QStringLiteral("Chart position and search position feed each other. Keyword wins that bring steady "
                                "installs are what move a chart, not the other way round."));
}

ListingCheck momentum(const Inputs &in)
{
    const QString id = QStringLiteral("momentum");
    const QString topic = QStringLiteral("How fast you are gaining ratings");
    const QString detail = QStringLiteral("Measured from rating counts rather than written reviews, which are rare enough "
                                          "that two arriving in a week can make a tiny app look like it is outgrowing "
                                          "Netflix. Ten a day is the top of the market, one a day is a healthy working app.");
    if (!in.context.perDay)
        return check(id, CheckVerdict::unknown, topic, QStringLiteral("Your growth rate needs a second reading to measure"), detail);
    const double r = *in.context.perDay;
    const CheckVerdict verdict = r >= 10 ? CheckVerdict::pass : r >= 1 ? CheckVerdict::warn : CheckVerdict::fail;
    // A rate under one keeps two decimals because whole-number rounding would show 0.25 as 0. From
    // one up it is rounded and grouped, so 3.4 reads as 3. The verdict above uses the unrounded
    // rate, and a negative one fails like a slow gain.
    const QString rate = r < 1 ? Model::numberLocale().toString(r, 'f', 2) : grouped(Services::roundHalfAwayFromZero(r));
    return check(id, verdict, topic, QStringLiteral("You are gaining roughly %1 ratings a day").arg(rate), detail);
}

ListingCheck localization(const Inputs &in)
{
    const qint64 n = in.app.languageCount;
    // Five or more languages pass, 2 to 4 warn, fewer fail. The plural suffix is needed just in
    // the lower wording, where the count can be 1.
    const CheckVerdict verdict = n >= 5 ? CheckVerdict::pass : n >= 2 ? CheckVerdict::warn : CheckVerdict::fail;
    return check(QStringLiteral("localization"), verdict, QStringLiteral("The storefronts your listing is indexed in"),
                 n >= 5 ? QStringLiteral("You are listed in %1 languages").arg(number(n))
                        : QStringLiteral("You are listed in %1 language%2").arg(number(n), plural(n)),
                 QStringLiteral("Each localization is a separate keyword index, and several storefronts index the "
                                "English fields too, so adding one can win terms in more than one market. Start with the "
                                "storefront your rivals are strongest in."));
}

// Takes the day count itself because the caller has already worked it out and checked it against
// the window. It passes whatever the count, so for a young app it adds a full pass to the score,
// not a neutral note.
ListingCheck newApp(qint64 days)
{
    return check(QStringLiteral("new-app"), CheckVerdict::pass, QStringLiteral("How long you have been on the store"),
                 QStringLiteral("You launched %1 days ago, so your numbers are still forming").arg(number(days)),
                 QStringLiteral("Rating counts and chart position both lag a launch by weeks. Until roughly %1 days in, "
                                "the listing fields are the part worth working on, because they are the only part that "
                                "responds immediately.")
                     .arg(number(L::newAppWindowDays)));
}

ListingCheck pricePositioning(const Inputs &in)
{
    const QString id = QStringLiteral("price-positioning");
    const QString topic = QStringLiteral("What your price does to the top of your funnel");
    // A paid app warns and does not fail. The decision reads the numeric price while the headline
    // prints the formatted one, so the two fields must describe the same price.
    if (in.app.price > 0) {
        return check(id, CheckVerdict::warn, topic,
                     QStringLiteral("You charge %1 up front, which narrows the top of your funnel").arg(in.app.formattedPrice),
                     QStringLiteral("A paid app is compared against free ones in the same search results, so the listing "
                                    "has to earn the price before the tap. Say what it does that the free options do not, "
                                    "in the first screenshot and the first line."));
    }
    return check(id, CheckVerdict::pass, topic,
                 QStringLiteral("You are free to download, so nothing stands between a search result and a try"),
                 QStringLiteral("Free removes the price objection and moves the whole decision onto the first screen. The "
                                "screenshots and the opening line are doing the work a price tag would otherwise force "
                                "you to justify."));
}

ListingCheck secondaryGenre(const Inputs &in)
{
    QStringList others;
    // Genres equal to the primary one are dropped by name, not by position, so the primary genre
    // may stand anywhere in the list. The headline has no fallback text for an empty result and
    // relies on the caller's test for at least two genres.
    for (const QString &genre : in.app.genres) {
        if (genre != in.app.primaryGenreName)
            others.append(genre);
    }
    return check(QStringLiteral("secondary-genre"), CheckVerdict::pass, QStringLiteral("The second category you are indexed in"),
                 QStringLiteral("You also appear under %1").arg(joinTermList(others, 2, QString())),
                 QStringLiteral("A secondary category is a second set of charts to place in, usually a less contested "
                                "one. Worth checking whether the quieter of the two is where you can realistically chart."));
}

ListingCheck descriptionLength(const Inputs &in)
{
    const int n = Services::termCharacterCount(in.app.description);
    // From 1,200 characters up passes, 500 to 1,199 warns, fewer fails. The 4,000 limit is only
    // quoted in the headline and takes no part in the verdict.
    const CheckVerdict verdict = n >= 1200 ? CheckVerdict::pass : n >= 500 ? CheckVerdict::warn : CheckVerdict::fail;
    return check(QStringLiteral("description-length"), verdict, QStringLiteral("How much of the description field you use"),
                 QStringLiteral("Your description is %1 characters of the %2 available")
                     .arg(grouped(n), grouped(L::descriptionLimit)),
                 QStringLiteral("The description is not indexed for search on the App Store, so length alone wins "
                                "nothing. It is read by people deciding, and by the language models that increasingly "
                                "summarise apps, and both do better with the specifics."));
}

} // namespace

QList<ListingCheck> makeListingChecks(const Model::AppStoreApp &app, const ListingContext &context, const QDateTime &now)
{
    // Filled by position. The term lists are worked out once here because several checks read
    // them, and both must exist before the first check runs.
    const Inputs in{app, context, now, termSet(app.trackName), missingCategoryTerms(app, context)};
    // These fourteen are present in each result, unknown ones included, so a gap in the data shows
    // up as a finding and not as an absence.
    QList<ListingCheck> checks{
        titleLength(in),   nameDescriptor(in), subtitle(in),      keywordCoverage(in), descriptionHook(in),
        screenshots(in),   ipadScreenshots(in), updateRecency(in), releaseNotes(in),    ratingsVolume(in),
        starRating(in),    chartPresence(in),  momentum(in),      localization(in),
    };
    // Day 90 is still inside the window, day 91 is not. Without a readable launch date the check
    // is left out instead of being reported as unknown.
    if (const auto launched = daysSince(app.releaseDate, now); launched && *launched <= L::newAppWindowDays)
        checks.append(newApp(*launched));
    // Appended on its own because it has to follow the optional launch check; it brings the
    // minimum to 14 + 1 = 15 entries.
    checks.append(pricePositioning(in));
    if (app.genres.size() >= 2)
        checks.append(secondaryGenre(in));
    // An empty description would count 0 characters and fail, so it is skipped here;
    // descriptionHook reports that case as unknown.
    if (!app.description.isEmpty())
        checks.append(descriptionLength(in));
    return checks;
}

} // namespace Velmora::Listing
