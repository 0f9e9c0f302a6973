/*
 * Calls the tools that change tracked apps, keywords and the window by name with JSON arguments,
 * then checks the returned JSON, the detail line, the widget, the error and what the store holds
 * afterwards. Approval is covered by calling preview first and handing the target it made to run,
 * so that what the card showed can be compared with what was done. The tests start from seeded
 * data: Habit Loop (111) with three keywords and Sleep Well (222) with one. Steps within a test
 * build on the store left by the ones before them, so they cannot be reordered freely.
 */
#include "AgentToolKitFixture.h"

namespace Velmora::Assistant::Testing {
namespace {

using ActToolsTest = AgentToolKitFixture;

// Expected when something the card did resolve has since gone. A card that never resolved an app
// or a keyword yields the ordinary "Which app?" or "None of those terms" error instead.
const char *changedSince =
    "The app or keywords shown for approval have changed since, so nothing was done. Call the tool again.";

TEST_F(ActToolsTest, AddingTracksNewPhrasesAndNamesOnlyWhatIsNowTracked)
{
    // The first item splits at its comma into two phrases, " focus mode " repeats one of them once
    // trimmed, "x" is too short to count and "streak app" is tracked already. Two phrases are left
    // to add.
    const Outcome added = run(QStringLiteral("add_keywords"),
                              args(R"({"terms": ["Focus Mode, daily goals", " focus mode ", "x", "streak app"]})"));
    // An assertion that stops the test, because the lines below dereference the output.
    ASSERT_TRUE(added.output) << added.error.toStdString();
    EXPECT_EQ(added.output->json, json(R"({"added": ["focus mode", "daily goals"], "alreadyTracked": ["streak app"],
        "storefront": "us", "message": "Tracking now. Their live metrics are filling in behind this, so do not call refresh_keywords for them."})"));
    EXPECT_EQ(added.output->detail, QStringLiteral("Added 2 keywords to Habit Loop"));
    const auto &table = std::get<AgentKeywordTable>(*added.output->widget);
    EXPECT_EQ(table.title, QStringLiteral("Now tracking"));
    // Only the two new phrases are in the table. The app itself goes from three keywords to five.
    EXPECT_EQ(table.rows.size(), 2);
    EXPECT_EQ(habitLoop->keywords().size(), 5);

    // A phrase tracked in another storefront only is new here; one tracked here, given twice, is listed twice.
    const Outcome again = run(QStringLiteral("add_keywords"), args(R"({"app": "Sleep Well", "terms": "sleep sounds, Sleep Sounds"})"));
    // With nothing added, the answer has no storefront and its message no longer speaks of metrics
    // filling in.
    EXPECT_EQ(again.output->json, json(R"({"added": [], "alreadyTracked": ["sleep sounds", "sleep sounds"],
        "message": "Sleep Well already tracks all of those."})"));
    EXPECT_EQ(again.output->detail, QStringLiteral("Already tracked"));
    EXPECT_FALSE(again.output->widget);

    const QStringList before = snapshot();
    // Four ways to end up without a usable term: pieces that are blank or one letter long, an
    // object in place of a list, no argument at all, and null. They share one error.
    const char *bad[] = {R"({"terms": " , a"})", R"({"terms": {"a": "habit"}})", "{}", R"({"terms": null})"};
    for (const char *arguments : bad)
        EXPECT_EQ(run(QStringLiteral("add_keywords"), args(arguments)).error, QStringLiteral("No terms to add.")) << arguments;
    // One snapshot spans all four calls, so a trace left by any of them shows up here.
    EXPECT_EQ(snapshot(), before);
    // A successful add leaves metric look-ups running behind its answer, so they are settled
    // before the test ends.
    settle();
}

TEST_F(ActToolsTest, RemovingTaggingAndNotingActOnEveryStorefrontsMatches)
{
    // Taken before the refusals and compared after them, to show that a refused call changes
    // nothing.
    const QStringList before = snapshot();
    // An object passed as terms matches nothing and so reads like an unknown phrase. A missing tag
    // is reported even though the phrase is tracked. For notes, a missing value, null and a list
    // are all refused, because only a text, even an empty one, may clear a note.
    const struct
    {
        const char *tool;
        const char *arguments;
        const char *error;
    } refusals[] = {
        {"remove_keywords", R"({"terms": ["yoga"]})", "None of those terms are tracked for Habit Loop."},
        {"remove_keywords", R"({"terms": {"t": "habit tracker"}})", "None of those terms are tracked for Habit Loop."},
        {"tag_keywords", R"({"terms": ["habit tracker"]})", "A \"tag\" is required."},
        {"tag_keywords", R"({"terms": ["yoga"], "tag": "x"})", "None of those terms are tracked for Habit Loop."},
        {"note_keyword", R"({"term": "habit tracker"})", "A \"notes\" text is required. Pass an empty text to clear the note."},
        {"note_keyword", R"({"term": "habit tracker", "notes": ["a"]})", "A \"notes\" text is required. Pass an empty text to clear the note."},
        {"note_keyword", R"({"term": "habit tracker", "notes": null})", "A \"notes\" text is required. Pass an empty text to clear the note."},
        {"note_keyword", R"({"term": "yoga", "notes": "x"})", "Habit Loop does not track \"yoga\". Call list_keywords to see what it does track."},
        {"untrack_app", R"({"app": "Ghost"})", "No tracked app called \"Ghost\". Tracked apps: Habit Loop, Sleep Well"},
    };
    for (const auto &c : refusals)
        EXPECT_EQ(run(QString::fromLatin1(c.tool), args(c.arguments)).error, QString::fromUtf8(c.error)) << c.tool << c.arguments;
    EXPECT_EQ(snapshot(), before);

    // Matching ignores case and storefront: "HABIT TRACKER" finds the US and the GB keyword and
    // "streak app" one more, which makes three. The tag is trimmed to "core" before it is stored.
    const Outcome tagged = run(QStringLiteral("tag_keywords"), args(R"({"terms": "HABIT TRACKER, streak app", "tag": " core "})"));
    EXPECT_EQ(tagged.output->json, json(R"({"tag": "core", "removed": false, "keywords": ["habit tracker", "habit tracker", "streak app"]})"));
    EXPECT_EQ(tagged.output->detail, QStringLiteral("Tagged 3 keywords \u201Ccore\u201D"));
    EXPECT_EQ(streak->tags(), QStringList{QStringLiteral("core")}); // held already, not doubled
    EXPECT_EQ(habitGB->tags(), QStringList{QStringLiteral("core")});
    // The text "Yes" counts as true for a flag, so a model that sends a string in place of a
    // boolean still gets the removal.
    const Outcome untagged = run(QStringLiteral("tag_keywords"), args(R"({"terms": ["streak app"], "tag": "core", "remove": "Yes"})"));
    EXPECT_EQ(untagged.output->detail, QStringLiteral("Untagged 1 keyword \u201Ccore\u201D"));
    EXPECT_TRUE(streak->tags().isEmpty());

    // The phrase comes back as it is stored, in lower case, and the note loses its outer spaces.
    const Outcome noted = run(QStringLiteral("note_keyword"), args(R"({"term": "Streak App", "notes": "  our best  "})"));
    EXPECT_EQ(noted.output->json, json(R"({"term": "streak app", "notes": "our best"})"));
    EXPECT_EQ(noted.output->detail, QStringLiteral("Noted \u201Cstreak app\u201D"));
    // A text of spaces trims to an empty one and clears the note, whereas leaving the argument out
    // was refused above.
    const Outcome cleared = run(QStringLiteral("note_keyword"), args(R"({"term": "streak app", "notes": "   "})"));
    EXPECT_EQ(cleared.output->json, json(R"({"term": "streak app", "notes": ""})"));
    EXPECT_EQ(cleared.output->detail, QStringLiteral("Cleared the note on \u201Cstreak app\u201D"));
    EXPECT_TRUE(streak->notes().isEmpty());

    // One phrase removes both storefronts' keywords, so 3 - 2 leaves 1. This follows the tagging
    // checks because it deletes keywords they read.
    const Outcome removed = run(QStringLiteral("remove_keywords"), args(R"({"terms": [" Habit Tracker "]})"));
    EXPECT_EQ(removed.output->json, json(R"({"removed": ["habit tracker", "habit tracker"], "remaining": 1})"));
    EXPECT_EQ(removed.output->detail, QStringLiteral("Removed 2 keywords from Habit Loop"));

    // The one keyword counted as deleted is the app's seeded "sleep sounds".
    const Outcome untracked = run(QStringLiteral("untrack_app"), args(R"({"app": "Sleep Well"})"));
    EXPECT_EQ(untracked.output->json, json(R"({"removed": "Sleep Well", "keywordsDeleted": 1})"));
    EXPECT_EQ(untracked.output->detail, QStringLiteral("Stopped tracking Sleep Well"));
    EXPECT_FALSE(store->trackedApp(222));
}

TEST_F(ActToolsTest, TrackingLooksTheAppUpInTheSelectedStorefront)
{
    // Makes id 333 known to the look-up, while 999 below stays unknown.
    records.insert(333, appRecord(333, QStringLiteral("Deep Focus")));
    // "12abc" is not a whole number and 1e300 lies far outside the range of a 64-bit id, so both
    // are treated like a missing id. 999 is well formed and gets as far as the look-up, which
    // finds nothing.
    const struct
    {
        const char *arguments;
        const char *error;
    } refusals[] = {
        {"{}", "An \"appId\" is required. Use search_apps to find one."},
        {R"({"appId": "12abc"})", "An \"appId\" is required. Use search_apps to find one."},
        {R"({"appId": 1e300})", "An \"appId\" is required. Use search_apps to find one."},
        {R"({"appId": 999})", "No App Store app with id 999 in the US store."},
    };
    for (const auto &c : refusals)
        EXPECT_EQ(run(QStringLiteral("track_app"), args(c.arguments)).error, QString::fromUtf8(c.error)) << c.arguments;

    // Counted after the refusals, since the one for 999 may have sent a request of its own.
    const qsizetype lookups = server.requests().size();
    // The id may also arrive as a text: "111" finds the same app as the number would.
    const Outcome known = run(QStringLiteral("track_app"), args(R"({"appId": "111"})"));
    EXPECT_EQ(known.output->json, json(R"({"alreadyTracked": true, "name": "Habit Loop"})"));
    EXPECT_EQ(known.output->detail, QStringLiteral("Habit Loop is already tracked"));
    EXPECT_EQ(server.requests().size(), lookups); // no look-up for an app already tracked

    // The record for 333 exists by now, so only the failing look-up can cause this error. The user
    // reads the same message as for an id the store does not know.
    lookupFails = true;
    EXPECT_EQ(run(QStringLiteral("track_app"), args(R"({"appId": 333})")).error,
              QStringLiteral("No App Store app with id 333 in the US store."));
    lookupFails = false;
    const Outcome tracked = run(QStringLiteral("track_app"), args(R"({"appId": 333})"));
    ASSERT_TRUE(tracked.output) << tracked.error.toStdString();
    // Without withKeywords there is a single progress step; the seeded run below reports two.
    EXPECT_EQ(tracked.progress, QStringList{QStringLiteral("Looking up the app…")});
    EXPECT_EQ(tracked.output->json, json(R"({"appId": 333, "name": "Deep Focus", "keywordsSeeded": 0})"));
    EXPECT_EQ(tracked.output->detail, QStringLiteral("Now tracking Deep Focus"));
    const auto &table = std::get<AgentAppTable>(*tracked.output->widget);
    EXPECT_EQ(table.title, QStringLiteral("Added to your apps"));
    EXPECT_EQ(table.rows.at(0).subtitle, QStringLiteral("Maker 333"));
    EXPECT_EQ(table.rows.at(0).ratingCount, 420);
    ASSERT_TRUE(store->trackedApp(333));
    // Tracking an app also selects it, so later calls that name no app act on this one.
    EXPECT_EQ(store->selectedApp()->trackId(), 333);
    // Reads the latest request, so it has to come before the next track_app call sends another.
    EXPECT_EQ(server.requests().last().query().queryItemValue(QStringLiteral("country")), QStringLiteral("us"));

    records.insert(444, appRecord(444, QStringLiteral("Deep Sleep")));
    // The flag is given as the text "yes" again. The second progress step names the app, so it can
    // only be reported once the look-up has answered.
    const Outcome seeded = run(QStringLiteral("track_app"), args(R"({"appId": 444, "withKeywords": "yes"})"));
    ASSERT_TRUE(seeded.output) << seeded.error.toStdString();
    EXPECT_EQ(seeded.progress, (QStringList{QStringLiteral("Looking up the app…"),
                                            QStringLiteral("Adding Deep Sleep and mining its listing for keywords…")}));
    EXPECT_TRUE(store->trackedApp(444));
    // Finding no keywords is not a failure: the app is tracked and the count is simply 0.
    EXPECT_EQ(seeded.output->json[QStringLiteral("keywordsSeeded")], AgentJSON(0)); // nothing could be mined here
    settle();
}

TEST_F(ActToolsTest, GoToAppliesEachGivenArgumentInOrderAndStopsAtABadOne)
{
    // The rows run in sequence on one window, and each starts where the last one left it.
    // Selecting Sleep Well alone changes nothing only because an earlier row selected it already,
    // so moving rows can change what they should expect.
    const struct
    {
        const char *arguments;
        const char *moved; // empty: nothing to change
        // Set for refusals only. Such rows have a null moved text, which the loop must not
        // dereference, so it continues before reaching it.
        const char *error;
    } cases[] = {
        {R"({"page": "Ads"})", "opened ads", nullptr},
        {R"({"page": "trending", "view": "keywords"})", "opened trending, opened Keywords", nullptr},
        {R"({"view": "Your Space"})", "opened Your Space", nullptr},
        {R"({"sort": "a-z"})", "sorted by A-Z", nullptr},
        {R"({"search": "  habit "})", "searched \u201Chabit\u201D", nullptr},
        {R"({"search": ""})", "cleared the search box", nullptr},
        {R"({"tag": "core"})", "filtered to \u201Ccore\u201D", nullptr},
        {R"({"tag": ""})", "cleared the tag filter", nullptr},
        {R"({"app": "Sleep Well", "country": "GB"})", "selected Sleep Well, switched to the United Kingdom store", nullptr},
        {R"({"country": "xx"})", "switched to the XX store", nullptr},
        {R"({"app": "Sleep Well"})", "", nullptr},
        {R"({"sort": "alphabetical"})", nullptr,
         "Unknown sort \"alphabetical\". Use one of: Recently Added, Momentum, Opportunity, Demand, Popularity, Difficulty, Est. Downloads, Est. MRR, Position, A-Z"},
        {R"({"page": "Home"})", nullptr, "Unknown page \"home\". Use workspace, trending, categories or searchAds."},
        {R"({"view": "charts"})", nullptr, "Unknown view \"charts\". Use keywords, ranking, space, competitors or trending."},
        {R"({"country": "usa"})", nullptr, "Unknown storefront \"usa\". Use a two-letter code such as us or gb."},
        {R"({"country": "é1"})", nullptr, "Unknown storefront \"é1\". Use a two-letter code such as us or gb."},
    };
    for (const auto &c : cases) {
        const Outcome outcome = run(QStringLiteral("go_to"), args(c.arguments));
        if (c.error) {
            EXPECT_EQ(outcome.error, QString::fromUtf8(c.error)) << c.arguments;
            continue;
        }
        ASSERT_TRUE(outcome.output) << c.arguments << ": " << outcome.error.toStdString();
        // Looks at the first character: an empty text means the call succeeded but had nothing to
        // change.
        if (*c.moved) {
            EXPECT_EQ(outcome.output->json[QStringLiteral("moved")], AgentJSON(QString::fromUtf8(c.moved))) << c.arguments;
            // The detail line is the moved text with its first letter raised, so "opened ads"
            // becomes "Opened ads".
            QString detail = QString::fromUtf8(c.moved);
            detail[0] = detail.at(0).toUpper();
            EXPECT_EQ(outcome.output->detail, detail);
        } else {
            EXPECT_EQ(outcome.output->json, json(R"({"message": "Nothing to change: the window is already there."})"));
            EXPECT_EQ(outcome.output->detail, QStringLiteral("Already there"));
        }
    }
    // What the last successful row of each kind left behind. The refused rows come after them in
    // the table, so this also shows that a bad sort, view or storefront leaves the current one
    // alone.
    EXPECT_EQ(store->selectedApp(), sleepWell);
    EXPECT_EQ(store->keywordSort(), Store::AppStore::KeywordSort::alphabetical);
    EXPECT_EQ(store->viewMode(), Store::AppStore::ViewMode::aggregate);
    EXPECT_EQ(store->selectedCountry().code, QStringLiteral("xx"));
    // The sort order is also saved in the settings, under its visible title.
    EXPECT_EQ(defaults->value(Store::AppStore::keywordSortKey).toString(), QStringLiteral("A-Z"));

    // The steps before a bad one stay done.
    store->setGlobalPage(Store::AppStore::GlobalPage::trending);
    // The app is applied before the view is checked, so the call fails with Habit Loop already
    // selected. The page opened just above gives the last check something to prove, namely that
    // this call closed it.
    EXPECT_FALSE(run(QStringLiteral("go_to"), args(R"({"app": "Habit Loop", "view": "nope"})")).output);
    EXPECT_EQ(store->selectedApp(), habitLoop);
    EXPECT_FALSE(store->globalPage());
}

TEST_F(ActToolsTest, PreviewsDescribeTheChangeAndWhatItActsOn)
{
    // Flattens a card into one text: the summary, the details joined by bars, and "|!" at the end
    // if it is destructive. A card without details therefore ends in a bare bar, and a tool that
    // yields no card gives "none".
    const auto summaryOf = [this](const char *tool, const char *arguments) {
        const auto request = preview(QString::fromLatin1(tool), args(arguments));
        return request ? request->summary + u'|' + request->details.join(u'|') + (request->isDestructive ? QStringLiteral("|!") : QString())
                       : QStringLiteral("none");
    };
    // A card is made even for arguments the tool will refuse. With the unknown app Ghost the
    // summary falls back to "your app" and the phrases are listed as given, and a missing id shows
    // as 0. Where keywords do resolve, each is listed with its storefront, so "Habit Tracker"
    // becomes two lines.
    const struct
    {
        const char *tool;
        const char *arguments;
        const char *card;
    } cases[] = {
        {"add_keywords", R"({"terms": "ab, cd", "app": "Sleep Well"})", "Track 2 keywords for Sleep Well|ab|cd"},
        // The card lists what the tool tracks: items split, lower-cased, short ones dropped, each once.
        {"add_keywords", R"({"terms": ["Yoga, Pilates", "x", "yoga\nBarre "], "app": "Sleep Well"})",
         "Track 3 keywords for Sleep Well|yoga|pilates|barre"},
        {"add_keywords", R"({"terms": "a, b", "app": "Sleep Well"})", "none"},
        {"add_keywords", R"({"app": "Sleep Well"})", "none"},
        {"add_keywords", R"({"terms": ["xy"], "app": "Ghost"})", "Track 1 keyword for your app|xy"},
        {"remove_keywords", R"({"terms": ["Habit Tracker"]})",
         "Stop tracking 2 keywords for Habit Loop|habit tracker (US)|habit tracker (GB)|Recorded history for these is deleted with them.|!"},
        {"remove_keywords", R"({"terms": ["x"], "app": "Ghost"})",
         "Stop tracking 1 keyword for your app|x|Recorded history for these is deleted with them.|!"},
        {"tag_keywords", R"({"terms": ["a"], "tag": "core", "remove": "yes"})", "Remove the tag \u201Ccore\u201D from 1 keyword|a"},
        {"tag_keywords", R"({"tag": "core"})", "Add the tag \u201Ccore\u201D to 0 keywords|"},
        {"note_keyword", R"({"term": "x", "notes": "   "})", "Write a note on \u201Cx\u201D|(cleared)"},
        {"note_keyword", R"({"notes": "x"})", "none"},
        {"track_app", R"({"appId": "123", "withKeywords": true})", "Start tracking App Store id 123|Seeded with keywords mined from its listing."},
        {"track_app", "{}", "Start tracking App Store id 0|"},
        {"create_test_app", R"({"name": "Idea"})", "Create the test app \u201CIdea\u201D|No description"},
        {"export_keywords", "{}", "Copy keywords to the clipboard|This replaces the current clipboard contents."},
        {"untrack_app", R"({"app": "Sleep Well"})",
         "Stop tracking Sleep Well|1 keyword and all recorded history are deleted with it. This cannot be undone.|!"},
        {"untrack_app", R"({"app": "Ghost"})",
         "Stop tracking Ghost|0 keywords and all recorded history are deleted with it. This cannot be undone.|!"},
        {"go_to", R"({"page": "trending"})", "none"},
        {"propose_ad_change", R"({"target": "campaign"})", "none"},
        {"list_apps", "{}", "none"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(summaryOf(c.tool, c.arguments), QString::fromUtf8(c.card)) << c.tool << c.arguments;

    // And the tool does what the card says.
    const char *yoga = R"({"terms": ["Yoga, Pilates", "x", "yoga\nBarre "], "app": "Sleep Well"})";
    // Runs with the target taken from the card, as an approved call does, and must add the same
    // three phrases in the same order.
    const Outcome added = run(QStringLiteral("add_keywords"), args(yoga), preview(QStringLiteral("add_keywords"), args(yoga))->target);
    ASSERT_TRUE(added.output) << added.error.toStdString();
    EXPECT_EQ(added.output->json[QStringLiteral("added")].stringList(),
              (QStringList{QStringLiteral("yoga"), QStringLiteral("pilates"), QStringLiteral("barre")}));
    settle();

    // With no app named and none selected, the card can only say "this app".
    store->setSelectedApp(nullptr);
    EXPECT_EQ(summaryOf("untrack_app", "{}"), QStringLiteral("Stop tracking this app|0 keywords and all recorded history are "
                                                             "deleted with it. This cannot be undone.|!"));
    const auto request = preview(QStringLiteral("remove_keywords"), args(R"({"terms": ["x"]})"));
    // Both are optional, so both are checked before the target is read. The failure to find an app
    // travels inside the target, where a later run can report it.
    ASSERT_TRUE(request && request->target);
    EXPECT_EQ(request->target->appFailure, QStringLiteral("Which app? Tracked apps: Habit Loop, Sleep Well"));
}

TEST_F(ActToolsTest, WhatWasApprovedIsWhatIsDone)
{
    // Approved for the selected app, run after the window selected another: the app shown goes.
    const auto untrack = preview(QStringLiteral("untrack_app"), {});
    // The call names no app, so without the target it would now fall on Sleep Well.
    store->setSelectedApp(sleepWell);
    // Habit Loop is gone from here on, which is why the next error lists Sleep Well alone.
    const Outcome untracked = run(QStringLiteral("untrack_app"), {}, untrack->target);
    ASSERT_TRUE(untracked.output) << untracked.error.toStdString();
    EXPECT_EQ(untracked.output->json[QStringLiteral("removed")], AgentJSON("Habit Loop"));
    EXPECT_TRUE(store->trackedApp(222));
    EXPECT_FALSE(store->trackedApp(111));

    // No app resolved for the card: nothing is done, whatever is selected since.
    store->setSelectedApp(nullptr);
    const auto add = preview(QStringLiteral("add_keywords"), args(R"({"terms": ["new phrase"]})"));
    store->setSelectedApp(sleepWell);
    EXPECT_EQ(run(QStringLiteral("add_keywords"), args(R"({"terms": ["new phrase"]})"), add->target).error,
              QStringLiteral("Which app? Tracked apps: Sleep Well"));
    // Still just the seeded keyword: the phrase did not go to the app selected in the meantime.
    EXPECT_EQ(sleepWell->keywords().size(), 1);

    // A keyword shown on the card is deleted while it waits, or one is added after: refused, nothing changes.
    Model::Keyword *relax = addKeyword(sleepWell, QStringLiteral("relax"));
    const auto remove = preview(QStringLiteral("remove_keywords"), args(R"({"terms": ["relax", "sleep sounds"]})"));
    // Makes sure the card really covered both keywords, since otherwise the refusal below would
    // not be due to the deleted one.
    ASSERT_EQ(remove->target->keywordIds.size(), 2);
    ASSERT_TRUE(store->deleteKeywords({relax}));
    const QStringList before = snapshot();
    // The arguments name only "sleep sounds", which still exists, yet the call is refused because
    // the target also holds "relax". An approval is carried out whole or not at all.
    EXPECT_EQ(run(QStringLiteral("remove_keywords"), args(R"({"terms": ["sleep sounds"]})"), remove->target).error,
              QString::fromUtf8(changedSince));
    const auto note = preview(QStringLiteral("note_keyword"), args(R"({"term": "sleep sounds", "notes": "x"})"));
    ASSERT_TRUE(store->deleteKeywords({sounds}));
    EXPECT_EQ(run(QStringLiteral("note_keyword"), args(R"({"term": "sleep sounds", "notes": "x"})"), note->target).error,
              QString::fromUtf8(changedSince));
    // "calm" is not tracked when the card is made, so the target holds no keyword. The one added
    // afterwards is not picked up, although the phrase now matches.
    const auto tag = preview(QStringLiteral("tag_keywords"), args(R"({"terms": ["calm"], "tag": "t"})"));
    addKeyword(sleepWell, QStringLiteral("calm"));
    EXPECT_EQ(run(QStringLiteral("tag_keywords"), args(R"({"terms": ["calm"], "tag": "t"})"), tag->target).error,
              QStringLiteral("None of those terms are tracked for Sleep Well."));
    // Here the app itself vanishes after approval, which is refused in the same words as a
    // vanished keyword.
    const auto gone = preview(QStringLiteral("add_keywords"), args(R"({"terms": ["x y"]})"));
    ASSERT_TRUE(store->deleteApp(sleepWell));
    EXPECT_EQ(run(QStringLiteral("add_keywords"), args(R"({"terms": ["x y"]})"), gone->target).error, QString::fromUtf8(changedSince));
}

TEST_F(ActToolsTest, AFailedSaveIsReportedAsAFailureNotAsDone)
{
    // Lets the look-up for 333 succeed, so that track_app gets as far as saving.
    records.insert(333, appRecord(333, QStringLiteral("Deep Focus")));
    // From here on saving fails, until the returned object is deleted at the end of the test.
    Model::TrackedApp *clash = breakSaves(111);
    // Each row would succeed on the seeded data, so the save is the only thing left to go wrong.
    // Later rows also rely on earlier ones having left no change behind: "streak app" must still
    // be there for the last one.
    const struct
    {
        const char *tool;
        const char *arguments;
    } cases[] = {
        {"add_keywords", R"({"terms": ["fresh phrase"]})"},
        {"tag_keywords", R"({"terms": ["streak app"], "tag": "later"})"},
        {"tag_keywords", R"({"terms": ["streak app"], "tag": "core", "remove": true})"},
        {"note_keyword", R"({"term": "streak app", "notes": "x"})"},
        {"track_app", R"({"appId": 333})"},
        {"untrack_app", R"({"app": "Sleep Well"})"},
        {"remove_keywords", R"({"terms": ["streak app"]})"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = run(QString::fromLatin1(c.tool), args(c.arguments));
        EXPECT_FALSE(outcome.output) << c.tool;
        // Only the start and the end are compared, because the text between them is the reason for
        // the failed save.
        EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("The change could not be saved: "))) << c.tool << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.endsWith(QStringLiteral(". Tell the user rather than repeating it."))) << c.tool;
    }
    // The failed note must not linger on the keyword in memory either, where the window would show
    // it as if it were saved.
    EXPECT_TRUE(streak->notes().isEmpty());
    // Removes the object that blocks saving before the fixture is torn down.
    context().deleteObject(clash);
}

} // namespace
} // namespace Velmora::Assistant::Testing
