/*
 * Drives the add-app sheet from text in the query field, through a search or an id lookup, to
 * result rows and a tracked app. The fixture gives the sheet scripted closures in place of the App
 * Store, and the workspace's clock, which a test advances by hand, so timing is exact. A test
 * scripts its answers and delays, calls present(), then types and advances the clock; typing
 * before present() would find no sheet. The parsing and row text tests call static functions and
 * need none of this.
 */
#include "ChromeTestEvents.h"
#include "ChromeTestWorkspace.h"

#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Views/Chrome/AddAppSheet.h"
#include "Views/Chrome/AppSearchResultRow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Velmora;
using namespace std::chrono_literals;
using Views::AddAppSheet;

namespace {

// Two shapes are accepted: "id" plus digits at the start of a word anywhere in the text, or a text
// that is nothing but digits once trimmed. Six digits pass and five do not. Leading zeros drop out
// of the value, so id000123456 gives 123456, and of two ids the first wins.
TEST(AddAppSheetParsing, TrackIdFromLinksAndBareNumbers)
{
    const struct
    {
        const char *text;
        std::optional<qint64> id;
    } cases[] = {
        {"https://apps.apple.com/us/app/some-app/id1234567890", 1234567890},
        {"https://apps.apple.com/gb/app/x/id1234567890?mt=8", 1234567890},
        {"id123456", 123456},
        {"/id000123456", 123456},
        {"see id1234567 and id7654321", 1234567},
        {"1234567890", 1234567890},
        {"  123456\n", 123456},
        {"id12345", std::nullopt},                // five digits
        {"12345", std::nullopt},                  // five digits
        {"ID1234567890", std::nullopt},           // the word is lower case only
        {"xid1234567", std::nullopt},             // not at the start of a word
        {"123 456", std::nullopt},
        {"12345a7", std::nullopt},
        {"99999999999999999999", std::nullopt},   // does not fit 64 bits
        {"id99999999999999999999", std::nullopt},
        {"id١٢٣٤٥٦٧", std::nullopt},              // digits of another script
        {"١٢٣٤٥٦٧", std::nullopt},
        {"", std::nullopt},
    };
    // The input is streamed into the message so that a failure names its case.
    for (const auto &c : cases)
        EXPECT_EQ(AddAppSheet::parseTrackId(QString::fromUtf8(c.text)), c.id) << c.text;
}

// The storefront is read independently of the app id: a path with no id at all still gives de, and
// id1, too short to count as a track id, still gives us. Host and code match in either case.
TEST(AddAppSheetParsing, StorefrontFromTheLinksPath)
{
    const struct
    {
        const char *text;
        const char *code; // empty: none
    } cases[] = {
        {"https://apps.apple.com/gb/app/x/id1234567890", "gb"},
        {"https://APPS.APPLE.COM/GB/app/x/id1234567890", "gb"},
        {"apps.apple.com/de/", "de"},
        {"https://apps.apple.com/us/app/x/id1", "us"},
        {"https://apps.apple.com/zz/app/x/id1234567890", ""},  // not in the table
        {"https://apps.apple.com/app/x/id1234567890", ""},     // no storefront segment
        {"https://apps.apple.com/usa/app/x", ""},              // three letters
        {"https://appsXappleXcom/gb/app", ""},                 // the dots are literal
        {"1234567890", ""},
    };
    for (const auto &c : cases) {
        const std::optional<Model::Country> country = AddAppSheet::parseStorefront(QString::fromUtf8(c.text));
        if (*c.code)
            EXPECT_EQ(country, Model::Country::lookup(QString::fromUtf8(c.code))) << c.text;
        else
            EXPECT_EQ(country, std::nullopt) << c.text;
    }
}

// Fills in just the fields these tests read; the rest keep their defaults, so a record has no
// artwork address unless a test sets one.
Model::AppStoreApp record(qint64 trackId, const QString &name)
{
    Model::AppStoreApp app;
    app.trackId = trackId;
    app.trackName = name;
    app.sellerName = QStringLiteral("Seller of ") + name;
    return app;
}

// Scripted App Store: answers after the scripted delay of the clock, records every call.
class AddAppSheetTest : public ::testing::Test
{
protected:
    AddAppSheet::Environment environment()
    {
        AddAppSheet::Environment env;
        // The workspace owns the clock, so the shared pointer gets a deleter that does nothing.
        // The default one would delete an object it does not own.
        env.clock = std::shared_ptr<Support::Clock>(&workspace.clock(), [](Support::Clock *) {});
        env.searchAppsMerged = [this](QString term, QString storefront, int limit)
            -> QCoro::Task<QList<Model::AppStoreApp>> {
            // Logged before the first suspension, so a search counts as sent even if it later
            // fails or is cancelled.
            searches.append(term + QLatin1Char('|') + storefront + QLatin1Char('|') + QString::number(limit));
            // The script is copied into locals when the search starts. Later changes to the
            // fixture do not affect a running search, and nothing is read through the closure
            // after the wait, when the sheet that held it may be gone.
            const std::chrono::milliseconds delay = delays.value(term, 0ms);
            Support::Clock *clock = &workspace.clock();
            const bool fail = failing;
            const QList<Model::AppStoreApp> answer = answers.value(term);
            // With no delay the coroutine does not suspend here, so the answer is ready within the
            // same clock step or key press that started the search.
            if (delay > 0ms)
                co_await clock->sleep(delay);
            // Thrown after the wait, so a delayed failure reaches the awaiting code as late as a
            // delayed answer would.
            if (fail)
                throw std::runtime_error("offline");
            co_return answer;
        };
        // Finds an app for whatever id is asked, named Linked so that a test can tell a lookup
        // from a search. Only the first id is logged and answered; an empty list would read as id
        // 0.
        env.lookupApps = [this](QList<qint64> ids, QString storefront) -> QCoro::Task<QList<Model::AppStoreApp>> {
            lookups.append(QString::number(ids.value(0)) + QLatin1Char('|') + storefront);
            co_return QList<Model::AppStoreApp>{record(ids.value(0), QStringLiteral("Linked"))};
        };
        return env;
    }
    // Builds a new sheet and shows it with open(), which returns at once, where exec() would block
    // the test in an event loop of its own.
    AddAppSheet &present()
    {
        sheet = std::make_unique<AddAppSheet>(workspace.workspace(), environment());
        sheet->open();
        return *sheet;
    }
    // Replaces the whole query in one change, so typing "fit" letter by letter takes three calls.
    void type(const QString &text) { sheet->queryField()->setText(text); }
    QStringList resultNames() const
    {
        QStringList names;
        for (const Model::AppStoreApp &app : sheet->results())
            names.append(app.trackName);
        return names;
    }

    // Declared before the sheet and so destroyed after it. The sheet uses the workspace and holds
    // a pointer to its clock that does not keep it alive.
    ChromeTestWorkspace workspace;
    std::unique_ptr<AddAppSheet> sheet;
    QStringList searches;
    QStringList lookups;
    // Keyed by the exact search term; a term with no entry gives an empty list.
    QHash<QString, QList<Model::AppStoreApp>> answers;
    QHash<QString, std::chrono::milliseconds> delays;
    // Read when a search starts, so setting it does not touch one already running.
    bool failing = false;
};

// A search waits for 300 ms without typing. The keystrokes come at 0, 100 and 200 ms, so nothing
// is sent at 499 ms and one search for the last text goes out at 500 ms. The log entry reads term,
// storefront, limit.
TEST_F(AddAppSheetTest, ThreeFastKeystrokesSendOneSearch)
{
    answers[QStringLiteral("fit")] = {record(1, QStringLiteral("Fitness"))};
    present();
    type(QStringLiteral("f"));
    workspace.clock().advance(100ms);
    type(QStringLiteral("fi"));
    workspace.clock().advance(100ms);
    type(QStringLiteral("fit"));
    workspace.clock().advance(299ms);
    EXPECT_TRUE(searches.isEmpty());
    workspace.clock().advance(1ms);
    EXPECT_EQ(searches, QStringList{QStringLiteral("fit|us|30")});
    EXPECT_EQ(resultNames(), QStringList{QStringLiteral("Fitness")});
    EXPECT_EQ(sheet->resultRows().size(), 1);
    EXPECT_FALSE(sheet->isSearching());
}

TEST_F(AddAppSheetTest, ShortAndBlankQueriesClearTheListWithoutSearching)
{
    answers[QStringLiteral("fit")] = {record(1, QStringLiteral("Fitness"))};
    present();
    EXPECT_EQ(sheet->emptyMessage(), QStringLiteral("Search for an app to track"));
    EXPECT_EQ(sheet->placeholderText(), QStringLiteral("Search the App Store (US) or paste an app link"));
    type(QStringLiteral("fit"));
    workspace.clock().advance(300ms);
    // The list has to hold something first, or the cases below could not show that a short query
    // clears it.
    ASSERT_EQ(sheet->results().size(), 1);

    const struct
    {
        const char *query;
        const char *message;
    } cases[] = {{"f", "No results"},
                 {"   ", "No results"},
                 {"\t f ", "No results"},
                 // One character each, though two UTF-16 units: an emoji, a letter with a combining accent.
                 {"\xF0\x9F\x8E\xAE", "No results"},
                 {"e\xCC\x81", "No results"},
                 {"", "Search for an app to track"}};
    // A whole second passes after each query, well beyond the 300 ms wait, so a search that was
    // merely late would show in the final count. Three spaces give "No results" and not the
    // opening prompt, although they trim to nothing.
    for (const auto &c : cases) {
        type(QString::fromUtf8(c.query));
        workspace.clock().advance(1s);
        EXPECT_TRUE(sheet->isShowingEmptyState()) << c.query;
        EXPECT_EQ(sheet->emptyMessage(), QString::fromUtf8(c.message)) << c.query;
    }
    // The one search is the "fit" that filled the list.
    EXPECT_EQ(searches.size(), 1);
}

// Return skips both the 300 ms wait and the minimum length that typed queries have. The clock is
// not advanced, so the search and its undelayed answer must both happen within the key press.
TEST_F(AddAppSheetTest, ReturnSearchesAtOnceEvenForOneCharacter)
{
    answers[QStringLiteral("x")] = {record(1, QStringLiteral("X"))};
    present();
    type(QStringLiteral("x"));
    ChromeTestEvents::key(sheet->queryField(), Qt::Key_Return);
    EXPECT_EQ(searches, QStringList{QStringLiteral("x|us|30")});
    EXPECT_EQ(resultNames(), QStringList{QStringLiteral("X")});
}

TEST_F(AddAppSheetTest, TabGoesFromTheFieldToTheFirstResultsAddButton)
{
    answers[QStringLiteral("calm")] = {record(1, QStringLiteral("Calm")), record(2, QStringLiteral("Calmer"))};
    present();
    // Focus lands on a widget only while its window is the active one, and the check below reads
    // the application's focus widget.
    QApplication::setActiveWindow(sheet.get());
    sheet->queryField()->setFocus(Qt::TabFocusReason);
    type(QStringLiteral("calm"));
    ChromeTestEvents::key(sheet->queryField(), Qt::Key_Return);
    ASSERT_EQ(resultNames().size(), 2);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(sheet->queryField(), &tab);
    EXPECT_EQ(QApplication::focusWidget(), sheet->resultRows().first()->addButton())
        << "no stop on the scroller between them";
}

// "slow" starts at 300 ms and would end at 800. "slowe" is typed while it runs, starts at 600 and
// fails at once, having no scripted delay. The extra second goes past 800, so the older search
// cannot bring the spinner or a list back either.
TEST_F(AddAppSheetTest, SearchingShowsWhileTheSearchRunsAndAFailureShowsNoResults)
{
    delays[QStringLiteral("slow")] = 500ms;
    present();
    type(QStringLiteral("slow"));
    workspace.clock().advance(300ms);
    EXPECT_TRUE(sheet->isSearching());
    EXPECT_EQ(sheet->emptyMessage(), QStringLiteral("Searching…"));
    // Set after "slow" has started, so it applies to "slowe" alone.
    failing = true;
    type(QStringLiteral("slowe"));
    workspace.clock().advance(300ms);
    workspace.clock().advance(1s);
    EXPECT_FALSE(sheet->isSearching());
    EXPECT_TRUE(sheet->isShowingEmptyState());
    EXPECT_EQ(sheet->emptyMessage(), QStringLiteral("No results"));
}

// The Return search for "ab" runs from 0 to 1000 ms, while the typed "abc" starts at 300 and ends
// at 400. Results are ranked by when their search began and not by when they arrive, so "Old",
// landing last, has to be dropped.
TEST_F(AddAppSheetTest, AnOlderSearchFinishingLateNeverReplacesNewerResults)
{
    answers[QStringLiteral("ab")] = {record(1, QStringLiteral("Old"))};
    answers[QStringLiteral("abc")] = {record(2, QStringLiteral("New"))};
    delays[QStringLiteral("ab")] = 1000ms;
    delays[QStringLiteral("abc")] = 100ms;
    present();
    type(QStringLiteral("ab"));
    ChromeTestEvents::key(sheet->queryField(), Qt::Key_Return); // not cancelled by later typing
    type(QStringLiteral("abc"));
    workspace.clock().advance(300ms); // the typed search starts
    workspace.clock().advance(100ms); // and finishes first
    EXPECT_EQ(resultNames(), QStringList{QStringLiteral("New")});
    EXPECT_FALSE(sheet->isSearching());
    workspace.clock().advance(1s); // the Return search ends late
    EXPECT_EQ(searches, (QStringList{QStringLiteral("ab|us|30"), QStringLiteral("abc|us|30")}));
    EXPECT_EQ(resultNames(), QStringList{QStringLiteral("New")});
    EXPECT_FALSE(sheet->isSearching());
}

// Here the older search ends first: "ab" runs from 0 to 500 ms and "abc" from 300 to 1300. The
// older list may show as long as no newer one has arrived, but the spinner belongs to the search
// still running.
TEST_F(AddAppSheetTest, AnOlderSearchEndingDoesNotHideTheSpinnerOfOneStillRunning)
{
    answers[QStringLiteral("ab")] = {record(1, QStringLiteral("Old"))};
    answers[QStringLiteral("abc")] = {record(2, QStringLiteral("New"))};
    delays[QStringLiteral("ab")] = 500ms;
    delays[QStringLiteral("abc")] = 1000ms;
    present();
    type(QStringLiteral("ab"));
    ChromeTestEvents::key(sheet->queryField(), Qt::Key_Return);
    type(QStringLiteral("abc"));
    workspace.clock().advance(300ms);
    workspace.clock().advance(200ms); // "ab" ends while "abc" runs: its list shows meanwhile
    EXPECT_EQ(resultNames(), QStringList{QStringLiteral("Old")});
    EXPECT_TRUE(sheet->isSearching());
    workspace.clock().advance(800ms);
    EXPECT_EQ(resultNames(), QStringList{QStringLiteral("New")});
    EXPECT_FALSE(sheet->isSearching());
}

// "abc" starts at 300 ms and would answer at 800. The single letter typed at 300 starts no search
// of its own, so a list seen at 1300 ms could come only from the cancelled one.
TEST_F(AddAppSheetTest, ACancelledTypedSearchWritesNothing)
{
    answers[QStringLiteral("abc")] = {record(1, QStringLiteral("Stale"))};
    delays[QStringLiteral("abc")] = 500ms;
    present();
    type(QStringLiteral("abc"));
    workspace.clock().advance(300ms); // running
    type(QStringLiteral("a"));        // cancels it and clears the list
    workspace.clock().advance(1s);
    EXPECT_TRUE(sheet->results().isEmpty());
    EXPECT_FALSE(sheet->isSearching());
}

// A link goes to the lookup and not to the term search, and the note stays away because the link
// names the storefront already selected.
TEST_F(AddAppSheetTest, ALinkOfTheSelectedStorefrontLooksUpOneAppWithoutANote)
{
    present();
    type(QStringLiteral("https://apps.apple.com/us/app/linked/id1234567890"));
    workspace.clock().advance(300ms);
    EXPECT_TRUE(searches.isEmpty());
    EXPECT_EQ(lookups, QStringList{QStringLiteral("1234567890|us")});
    EXPECT_EQ(resultNames(), QStringList{QStringLiteral("Linked")});
    EXPECT_FALSE(sheet->isShowingNote());

    lookups.clear();
    // A bare number names no storefront, so the selected one is used.
    type(QStringLiteral("1234567890"));
    workspace.clock().advance(300ms);
    EXPECT_EQ(lookups, QStringList{QStringLiteral("1234567890|us")});

    // Five digits are too few for an id, so the text is searched as an ordinary term.
    type(QStringLiteral("id12345"));
    workspace.clock().advance(300ms);
    EXPECT_EQ(searches, QStringList{QStringLiteral("id12345|us|30")});
}

// The link says GB while the selected storefront is us. The lookup goes to gb, the note tells the
// user, and adding the app stores gb as its own override, which the selected country then follows.
TEST_F(AddAppSheetTest, ALinkOfAnotherStorefrontTracksTheAppThere)
{
    present();
    type(QStringLiteral("https://apps.apple.com/GB/app/linked/id1234567890"));
    workspace.clock().advance(300ms);
    EXPECT_EQ(lookups, QStringList{QStringLiteral("1234567890|gb")});
    ASSERT_TRUE(sheet->isShowingNote());
    EXPECT_EQ(sheet->noteText(), QStringLiteral("This app will be tracked in 🇬🇧 United Kingdom, from the link. "
                                                "Everything else stays on your global storefront."));
    ASSERT_EQ(sheet->resultRows().size(), 1);
    sheet->resultRows().first()->addButton()->click();

    Model::TrackedApp *app = workspace.store().selectedApp();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->trackId(), 1234567890);
    EXPECT_EQ(app->countryOverride(), QStringLiteral("gb"));
    EXPECT_EQ(workspace.store().selectedCountry().code, QStringLiteral("gb"));
    EXPECT_FALSE(sheet->isVisible());
}

// The new link names the same storefront, so it is the edit itself that removes the note. The
// clock is not advanced: a note about the earlier link must not stay up during the 300 ms wait.
TEST_F(AddAppSheetTest, EditingTheQueryRemovesTheNoteBeforeTheNextSearch)
{
    present();
    type(QStringLiteral("https://apps.apple.com/gb/app/linked/id1234567890"));
    workspace.clock().advance(300ms);
    ASSERT_TRUE(sheet->isShowingNote());
    type(QStringLiteral("https://apps.apple.com/gb/app/linked/id123456789"));
    EXPECT_FALSE(sheet->isShowingNote());
}

// The match is by track id: the store's record has another name for 777, and the tracked app keeps
// its own. Starting from the default app, Alpha, makes the selection of Beta a visible change.
TEST_F(AddAppSheetTest, AnAppAlreadyTrackedIsSelectedInsteadOfAdded)
{
    workspace.addApp(555, QStringLiteral("Alpha"), 0);
    workspace.addApp(777, QStringLiteral("Beta"), 1);
    workspace.store().selectDefaultApp();
    answers[QStringLiteral("beta")] = {record(777, QStringLiteral("Beta on the Store"))};
    present();
    type(QStringLiteral("beta"));
    workspace.clock().advance(300ms);
    ASSERT_EQ(sheet->resultRows().size(), 1);
    sheet->resultRows().first()->addButton()->click();

    // Still two apps, so nothing was added, yet the sheet closes as accepted.
    EXPECT_EQ(workspace.context().appCount(), 2);
    ASSERT_NE(workspace.store().selectedApp(), nullptr);
    EXPECT_EQ(workspace.store().selectedApp()->name(), QStringLiteral("Beta"));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

// The sheet is destroyed at 300 ms with a 500 ms search under way, and the clock then runs past
// the search's end. The test is that the late answer touches nothing of the sheet; the count
// confirms that a search had really begun.
TEST_F(AddAppSheetTest, ASearchEndingAfterTheSheetClosedGoesNowhere)
{
    delays[QStringLiteral("late")] = 500ms;
    present();
    type(QStringLiteral("late"));
    workspace.clock().advance(300ms);
    sheet.reset();
    workspace.clock().advance(1s);
    EXPECT_EQ(searches.size(), 1);
}

// The script ignores the limit it is given and returns 60 apps, enough for the last row to lie
// outside the visible part of the list.
TEST_F(AddAppSheetTest, ArtworkIsRequestedOnlyForRowsThatComeIntoView)
{
    QList<Model::AppStoreApp> many;
    for (int i = 0; i < 60; ++i)
        many.append(record(i + 1, QStringLiteral("App %1").arg(i + 1)));
    answers[QStringLiteral("timer")] = many;
    present();
    type(QStringLiteral("timer"));
    workspace.clock().advance(300ms);
    ASSERT_EQ(sheet->resultRows().size(), 60);
    // The request may come after the clock step has returned, so the test waits for the first row
    // before checking that the last has asked for nothing.
    ASSERT_TRUE(ChromeTestEvents::waitFor([&] { return sheet->resultRows().first()->hasRequestedArtwork(); }));
    EXPECT_FALSE(sheet->resultRows().last()->hasRequestedArtwork());
}

// The rating is rounded to one decimal, 4.66 to 4.7, and the count is grouped by thousands. The
// large artwork wins when it has an address; unset or null, it gives way to the small one.
TEST(AppSearchResultRowText, RatingLineAndArtworkChoice)
{
    Model::AppStoreApp app = record(1, QStringLiteral("A"));
    app.averageUserRating = 4.66;
    app.userRatingCount = 12345;
    app.artworkUrl100 = QStringLiteral("http://127.0.0.1:9/small.png");
    EXPECT_EQ(Views::AppSearchResultRow::ratingText(app), QStringLiteral("4.7"));
    EXPECT_EQ(Views::AppSearchResultRow::ratingCountText(app), QStringLiteral("12,345 ratings"));
    EXPECT_EQ(Views::AppSearchResultRow::artworkUrl(app), app.artworkUrl100);
    app.artworkUrl512 = QString();
    EXPECT_EQ(Views::AppSearchResultRow::artworkUrl(app), app.artworkUrl100);
    app.artworkUrl512 = QStringLiteral("http://127.0.0.1:9/large.png");
    EXPECT_EQ(Views::AppSearchResultRow::artworkUrl(app), *app.artworkUrl512);
    EXPECT_EQ(Views::AppSearchResultRow::ratingCountText(Model::AppStoreApp{}), QStringLiteral("0 ratings"));
}

} // namespace
