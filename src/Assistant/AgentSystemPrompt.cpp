/*
 * Builds the text the assistant's model is given as its system prompt, from fixed wording and from
 * the state of the window. AgentScreen::read copies the store's current selection, filters and
 * refresh state into a plain struct, and agentSystemPrompt then puts the intro, the working rules
 * and that screen description together. Once read has returned, the text functions work only from
 * the struct and their arguments, so they need no store. The confirmsChanges flag alters two of
 * the rules, while the rest of the rule text is the same for both values.
 */
#include "Assistant/AgentSystemPrompt.h"

#include "Model/Country.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Store/AppStore.h"

#include <QLocale>
#include <QStringList>

namespace Velmora::Assistant {

namespace {

// Ends without a line break, because agentSystemPrompt adds the blank line that separates it from
// the rules.
const char *const intro =
    "You are the assistant inside Velmora, a desktop app for App Store keyword research. The user is looking at "
    "the app right now, and your tools read and change the very workspace on their screen: an add lands in the "
    "table behind this conversation, and go_to moves what they are looking at.\n"
    "\n"
    "You work the way the product does. It asks four questions about a keyword: do people search it in volume, is "
    "the money in paid or free apps, do users pay reliably, and where is the opening. Lead with those when you "
    "judge a term, and prefer a measured answer over a plausible one every single time.";

// The first part of the rules, cut off inside the HOW TO REPLY list so that agentWorkingRules can
// insert a bullet that depends on confirmsChanges. It has no final line break, since the joining
// code adds one. The tools are named here in plain text, so renaming measure_terms, explore_terms,
// go_to or get_ads_performance in the tool catalogue means changing this wording too.
const char *const rulesHead =
    "HOW TO WORK\n"
    "\n"
    "- Never state a number you did not get from a tool. If you do not have it, call something. If no tool can "
    "answer it, say so plainly.\n"
    "- Read before you research. The get_ tools are instant and cached; the find_, build_ and measure_ tools make "
    "real App Store requests and are paced by rate limiters, so they take from thirty seconds to several minutes. "
    "Call one at a time, and only when the cached read came back empty or the user asked for fresh data.\n"
    "- Empty is not zero. An empty result means a background pass has not run yet, never that the market is "
    "empty. Say which one it is, and offer to run the pass.\n"
    "- Measure before you recommend. Do not suggest tracking a phrase until measure_terms or explore_terms has "
    "scored it.\n"
    "- Use go_to so the user is looking at what you are talking about, rather than telling them where to click.\n"
    "\n"
    "WHAT THE NUMBERS MEAN\n"
    "\n"
    "- Demand, difficulty, opportunity and popularity are 0-100 relative indexes. They are not percentages and not "
    "search counts. Demand is the only direct volume signal. Difficulty is inverted: higher is worse.\n"
    "- Download and revenue figures are inferred from public review velocity, business model and price. Apple "
    "publishes none of them. Call them estimates every time you use one, and never add them up into a total that "
    "sounds reported.\n"
    "- Apple Search Ads figures from get_ads_performance are the exception: those are reported by Apple and are "
    "facts.\n"
    "- Growth comes from rating counts, never from how many written reviews an app has. Written reviews are far "
    "rarer and unevenly so, and counting them ranks a seven-rating app above a giant.\n"
    "- null means not measured yet. It never means zero or bad.\n"
    "\n"
    "HOW TO REPLY\n"
    "\n"
    "- Markdown, and short. Lead with the answer, then the evidence. Tables for three or more comparable rows, "
    "bullets otherwise.\n"
    "- Do not re-list data that a tool already drew as a card in this conversation; refer to it and add what it "
    "does not show.\n"
    "- No preamble. Do not narrate that you are about to call a tool: the user watches the tools run.";

// Carries on the bullet list that rulesHead left open, then starts the campaign section. It ends
// inside that section's list, so the campaign rule chosen in agentWorkingRules becomes its last
// bullet. Text added at the end would come between the list and that bullet.
const char *const rulesMiddle =
    "- Do what was asked and no more. A question about something is not permission to change it, and being asked "
    "for one change is not permission to tidy up four others while you are in there.\n"
    "\n"
    "CHANGING A CAMPAIGN\n"
    "\n"
    "This is the only thing you do that spends real money, so the rule is\n"
    "about what you were asked, not about how confident you are.\n"
    "\n"
    "- Only prepare a campaign change the user asked for, in the turn they asked for it. \"Look at my ads\", \"how "
    "are my campaigns doing\", \"which keywords are wasting money\" are all requests to READ. Answer them with "
    "get_campaigns and get_ads_performance, say what you would change and what it would cost, and stop there. Wait "
    "to be told to do it.\n"
    "- Never bundle one. If you are asked to raise one bid, raise that bid; do not also pause three keywords you "
    "happen to dislike.\n"
    "- Never chain them. One change per request, and report back before preparing another.\n"
    "- Quote the money in your reply either way: the new bid, the new daily cap, what a day can now cost.";

QString openTabName(const Store::AppStore &store)
{
    // An open global page wins over the app's own tab, because the view mode keeps a value even
    // while such a page is showing. The switch has no default, so a page it doesn't list would
    // fall through to the view mode's name.
    if (const auto page = store.globalPage()) {
        switch (*page) {
        case Store::AppStore::GlobalPage::trending: return QStringLiteral("App Store Trending");
        case Store::AppStore::GlobalPage::categories: return QStringLiteral("Categories");
        case Store::AppStore::GlobalPage::searchAds: return QStringLiteral("Search Ads");
        }
    }
    // The view modes' raw values are their tab names.
    return Store::AppStore::rawValue(store.viewMode());
}

} // namespace

AgentScreen AgentScreen::read(Store::AppStore &store, bool appleAdsConnected, int monetizationLoadsInFlight)
{
    AgentScreen screen;
    // With nothing selected the optional app stays empty, and agentScreenContext tests exactly
    // that to choose between its two openings.
    if (Model::TrackedApp *app = store.selectedApp()) {
        // The app's own storefront, which can differ from the picker's choice stored below.
        // Keywords are counted only if their country code equals this one: an app with three
        // German and two French keywords, set to Germany, gives 3.
        const Model::Country storefront = store.country(*app);
        int here = 0;
        for (const Model::Keyword *keyword : app->keywords())
            here += keyword->countryCode() == storefront.code ? 1 : 0;
        // Filled by position, so the values must follow the order of the SelectedApp fields.
        // Several neighbours are strings, and swapping the storefront's name and code would still
        // compile.
        screen.app = SelectedApp{app->name(), app->trackId(), app->genre(), app->isTest(),
                                 storefront.name, storefront.code, here};
    }
    screen.selectedStorefrontName = store.selectedCountry().name;
    screen.tabName = openTabName(store);
    screen.tagFilter = store.activeTagFilter();
    screen.searchText = store.searchText();
    // Either sign of work counts as a refresh. The app can be refreshing while the set of keyword
    // IDs is empty, so isRefreshing may be true with keywordsToMeasure at 0.
    screen.isRefreshing = store.isRefreshingApp() || !store.refreshingKeywordIDs().isEmpty();
    screen.keywordsToMeasure = int(store.refreshingKeywordIDs().size());
    // Passed in by the caller, like the Apple Ads state, rather than read from the store.
    screen.monetizationLoadsInFlight = monetizationLoadsInFlight;
    screen.appleAdsConnected = appleAdsConnected;
    return screen;
}

QString agentWorkingRules(bool confirmsChanges)
{
    // Tells the model whether an ordinary change waits for the user. Even with confirmsChanges
    // false, the wording keeps deletions as changes that are confirmed first.
    const QString changeRule =
        confirmsChanges
            ? QStringLiteral("- Changes are shown to the user to confirm before they happen. If one is declined, "
                             "accept it and move on.")
            : QStringLiteral("- Changes apply straight away, except deletions, which are always confirmed first.");
    // The same choice for Apple Ads changes, worded separately because without confirmation a
    // prepared change goes straight to Apple.
    const QString campaignRule =
        confirmsChanges
            ? QStringLiteral("- Each change is shown to the user to confirm before it is sent. Until they do, it has "
                             "not happened.")
            : QStringLiteral("- A change you were asked for is sent to Apple as soon as you prepare it. Be "
                             "correspondingly careful that it is the change they asked for.");
    // The order matters: changeRule closes the gap between the two halves of the reply list, and
    // campaignRule ends the campaign list. Single line breaks keep each inserted rule a bullet of
    // the list around it; a blank line would split the list.
    return QString::fromUtf8(rulesHead) + u'\n' + changeRule + u'\n' + QString::fromUtf8(rulesMiddle) + u'\n'
           + campaignRule;
}

QString agentScreenContext(const AgentScreen &screen, const QDate &today)
{
    // Gathers one fact per entry without list marks, so that optional facts can be left out and
    // the marks added in one place at the end.
    QStringList lines;
    if (screen.app) {
        const AgentScreen::SelectedApp &app = *screen.app;
        QString first = QStringLiteral("Selected app: \"") + app.name + QStringLiteral("\" (id ")
                        + QString::number(app.trackId) + QStringLiteral(", genre: ") + app.genre + u')';
        if (app.isTest)
            first += QStringLiteral(", a test app with no live positions");
        lines.append(first);
        lines.append(QStringLiteral("Storefront: ") + app.storefrontName + QStringLiteral(" (") + app.storefrontCode
                     + QStringLiteral("), ") + QString::number(app.keywordsHere)
                     + QStringLiteral(" keywords tracked here"));
    } else {
        lines.append(QStringLiteral("No app is selected. Storefront: ") + screen.selectedStorefrontName + u'.');
    }
    lines.append(QStringLiteral("Open tab: ") + screen.tabName);
    // Tests whether a filter is set, not whether its text is empty, so a set but empty tag would
    // still be mentioned. The search text below has no such distinction and is skipped when empty.
    if (screen.tagFilter)
        lines.append(QStringLiteral("Keyword table filtered to the tag \"") + *screen.tagFilter + u'"');
    if (!screen.searchText.isEmpty())
        lines.append(QStringLiteral("Search box contains \"") + screen.searchText + u'"');
    if (screen.isRefreshing)
        lines.append(QStringLiteral("A refresh is running: ") + QString::number(screen.keywordsToMeasure)
                     + QStringLiteral(" keywords still to measure."));
    // Explains nulls the model may meet in download and revenue figures while loads are running;
    // at 0 the line is left out.
    if (screen.monetizationLoadsInFlight > 0)
        lines.append(QStringLiteral("Download and revenue estimates are still filling in for ")
                     + QString::number(screen.monetizationLoadsInFlight)
                     + QStringLiteral(" keywords, so some will read null."));
    lines.append(screen.appleAdsConnected
                     ? QStringLiteral("Apple Search Ads is connected, so campaign tools work.")
                     : QStringLiteral("Apple Search Ads is not connected; campaign tools will say so."));
    // Iterates by non-const reference, since the mark is written into the stored strings
    // themselves.
    for (QString &line : lines)
        line.prepend(QStringLiteral("- "));
    // The date follows the application's default locale, so its language and layout can differ
    // from the English text around it.
    return QStringLiteral("RIGHT NOW\n\n") + lines.join(u'\n') + QStringLiteral("\n\nToday is ")
           + QLocale().toString(today, QLocale::LongFormat) + u'.';
}

QString agentSystemPrompt(const AgentScreen &screen, bool confirmsChanges, const QDate &today)
{
    // The fixed text comes first and the part that changes with the screen comes last.
    return QString::fromUtf8(intro) + QStringLiteral("\n\n") + agentWorkingRules(confirmsChanges)
           + QStringLiteral("\n\n") + agentScreenContext(screen, today);
}

} // namespace Velmora::Assistant
