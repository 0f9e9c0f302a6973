/*
 * Checks the control that shows whether a term is tracked and tracks it on a click. The click
 * changes the look and calls onTrack at once, while the keyword reaches the store only after
 * addDelay, so the tests check the immediate state first and then run the event loop until the
 * store has changed. Two storefronts are in play: the selected one decides what an unclicked
 * control shows, and the app's own one receives the addition. Where keywords were added, the tests
 * also let the measurements this started finish.
 */
#include "RankingsTestSupport.h"

#include "Views/Rankings/TrackTermButton.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Velmora;
using Model::Keyword;
using Model::TrackedApp;
using Views::TrackTermButton;
using Style = Views::TrackTermButton::Style;

namespace {

// Starts each test with one app holding two keywords, one per storefront, so a test that adds a
// single term to this app ends with three.
class TrackTermButtonTest : public Views::Testing::RankingsFixture
{
protected:
    void SetUp() override
    {
        makeWorkspace();
        app = addApp(42);
        addKeyword(app, QStringLiteral("habit tracker"), QStringLiteral("us"));
        addKeyword(app, QStringLiteral("streak counter"), QStringLiteral("gb"));
        store->setSelectedApp(app);
        // Later expectations such as "sleep sounds@us" rest on this. A fatal failure in SetUp
        // keeps the test body from running.
        ASSERT_EQ(store->selectedCountry().code, QStringLiteral("us"));
    }

    // What the store holds for the app, every storefront, as "text@code".
    QStringList keywordsOf(const TrackedApp *of) const
    {
        QStringList texts;
        for (const Keyword *keyword : of->keywords())
            texts.append(keyword->text() + QLatin1Char('@') + keyword->countryCode());
        return texts;
    }

    TrackedApp *app = nullptr;
};

TEST_F(TrackTermButtonTest, ShowsTrackedForTheNormalisedTermInTheSelectedStorefrontOnly)
{
    struct Case
    {
        QString term;
        bool tracked;
    };
    // Case and outer white space are ignored, but inner spacing counts: "habit  tracker" with two
    // spaces is another term. A text with a comma is compared whole, so it is not tracked even
    // though both of its parts are keywords.
    const QList<Case> cases = {
        {QStringLiteral("habit tracker"), true},
        {QStringLiteral("  Habit Tracker\n"), true},
        {QStringLiteral("HABIT TRACKER\t"), true},
        {QStringLiteral("habit  tracker"), false},
        // Tracked, but in another storefront.
        {QStringLiteral("streak counter"), false},
        {QStringLiteral("habit tracker, streak counter"), false},
    };
    for (Style style : {Style::icon, Style::label, Style::prominent}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.term.toStdString());
            TrackTermButton button(*store, c.term, app, style);
            EXPECT_EQ(button.showsTracked(), c.tracked);
            // There is no button to click while the term is tracked, so callers must expect null
            // from button().
            EXPECT_EQ(button.button() == nullptr, c.tracked);
            const QString tip = style == Style::prominent ? QString()
                                : c.tracked                 ? QStringLiteral("Already tracked")
                                                            : QStringLiteral("Track this keyword");
            EXPECT_EQ(button.toolTip(), tip);
        }
    }

    // The selected storefront decides, also against the app's own storefront.
    app->setCountryOverride(QStringLiteral("gb"));
    // The app's own storefront is now gb, where "streak counter" is a keyword, yet the control
    // looks in the selected us and finds none. Selecting gb below then turns this same control
    // without a click.
    TrackTermButton other(*store, QStringLiteral("Streak Counter"), app, Style::icon);
    EXPECT_FALSE(other.showsTracked()) << "the selected storefront is still the United States";
    store->setSelectedCountry(Model::Country::lookup(QStringLiteral("gb")));
    EXPECT_TRUE(other.showsTracked());
}

TEST_F(TrackTermButtonTest, AClickShowsTrackedAtOnceCallsOnTrackFirstAndAddsWithTheMeasuredFigures)
{
    TrackTermButton button(*store, QStringLiteral(" Sleep Sounds "), app, Style::label);
    // Of these figures 55, 38, 120 and the icon must arrive in the new keyword. The 7 must not be
    // taken over as its position, which stays 0.
    Model::AppKeywordRank measured{QStringLiteral("sleep sounds"), 7, 55, 38, {QStringLiteral("https://x/1.png")}, 120};
    button.setMeasured(measured);
    QStringList seenAtTrack;
    int tracks = 0;
    // Takes a snapshot of the keywords inside the callback, since afterwards the order of callback
    // and addition could no longer be told.
    button.setOnTrack([&] {
        ++tracks;
        seenAtTrack = keywordsOf(app);
    });

    QAbstractButton *control = button.button();
    ASSERT_NE(control, nullptr);
    control->click();
    // No event loop turn lies between the click and these checks, so they see the state before the
    // deferred addition. Pumping events here would break the last of them.
    EXPECT_TRUE(button.showsTracked());
    EXPECT_TRUE(button.justTracked());
    EXPECT_EQ(tracks, 1);
    EXPECT_FALSE(seenAtTrack.contains(QStringLiteral("sleep sounds@us"))) << "onTrack runs before the addition";
    EXPECT_FALSE(keywordsOf(app).contains(QStringLiteral("sleep sounds@us"))) << "the addition waits a moment";

    ASSERT_TRUE(waitUntil([&] { return keywordsOf(app).contains(QStringLiteral("sleep sounds@us")); }));
    // The new keyword stands at the end of the list. Its figures are read before settleRefreshes,
    // because the refresh is what fills in the position.
    const Keyword *added = app->keywords().constLast();
    EXPECT_EQ(added->currentPopularity(), 55);
    EXPECT_EQ(added->currentDifficulty(), 38);
    EXPECT_EQ(added->rankedAppsTotal(), 120);
    EXPECT_EQ(added->rankedAppIcons(), QStringList{QStringLiteral("https://x/1.png")});
    EXPECT_EQ(added->currentPosition(), 0) << "the position is left for the refresh";
    EXPECT_TRUE(button.showsTracked());
    settleRefreshes();
}

TEST_F(TrackTermButtonTest, ATermWithACommaIsHandedToTheStoreWhole)
{
    TrackTermButton button(*store, QStringLiteral("White Noise, rain sounds"), app, Style::icon);
    button.button()->click();
    // Two keywords from SetUp plus the two the store makes from the text: it splits at the comma,
    // trims and lower-cases, and keeps the order.
    ASSERT_TRUE(waitUntil([&] { return app->keywords().size() == 4; }));
    EXPECT_EQ(keywordsOf(app), (QStringList{QStringLiteral("habit tracker@us"), QStringLiteral("streak counter@gb"),
                                            QStringLiteral("white noise@us"), QStringLiteral("rain sounds@us")}));
    EXPECT_TRUE(button.showsTracked()) << "no keyword has the whole text: the click keeps it tracked";
    settleRefreshes();
}

TEST_F(TrackTermButtonTest, TwoQuickClicksAddOnceAndCallOnTrackOnce)
{
    TrackTermButton button(*store, QStringLiteral("focus timer"), app, Style::icon);
    int tracks = 0;
    button.setOnTrack([&] { ++tracks; });
    // Held in a variable because button() is null for a tracked term. The second click goes to the
    // same object, so the control has to survive its first click.
    QAbstractButton *control = button.button();
    control->click();
    control->click();
    ASSERT_TRUE(waitUntil([&] { return keywordsOf(app).contains(QStringLiteral("focus timer@us")); }));
    // Gives a second addition three delays to turn up before the counts are checked.
    pumpEvents(3 * TrackTermButton::addDelay.count());
    EXPECT_EQ(tracks, 1);
    EXPECT_EQ(app->keywords().size(), 3);
    // The keyword count alone would not show a second addition, since the store does not add a
    // term twice; the recorded events do.
    EXPECT_EQ(std::count_if(events.cbegin(), events.cend(), [](const auto &e) { return e.first == QStringLiteral("keywords_added"); }),
              1);
    settleRefreshes();
}

TEST_F(TrackTermButtonTest, TheAdditionOutlivesTheControlAndTheSheetClosedInOnTrack)
{
    auto *sheet = new QDialog;
    auto *button = new TrackTermButton(*store, QStringLiteral("sleep sounds"), app, Style::prominent, sheet);
    QPointer<QDialog> watched(sheet);
    // Deletes the sheet, and the button as its child, while the click is still being handled.
    // Nothing after the callback may touch the button, and the addition must already be
    // independent of it.
    button->setOnTrack([sheet] { delete sheet; });
    button->button()->click();
    EXPECT_TRUE(watched.isNull()) << "the sheet closed in onTrack";
    ASSERT_TRUE(waitUntil([&] { return keywordsOf(app).contains(QStringLiteral("sleep sounds@us")); }));

    auto *row = new TrackTermButton(*store, QStringLiteral("white noise"), app, Style::icon);
    row->button()->click();
    // Here the control goes after its click has returned but before the delay has ended, as when a
    // list drops a row.
    delete row;
    ASSERT_TRUE(waitUntil([&] { return keywordsOf(app).contains(QStringLiteral("white noise@us")); }));
    settleRefreshes();
}

TEST_F(TrackTermButtonTest, AnAppDeletedBeforeTheDeferredAddTakesNothing)
{
    // The app goes either through the store, which saves the deletion, or as an unsaved deletion
    // in the context. The deferred addition has to notice both.
    for (bool saveDeletion : {false, true}) {
        SCOPED_TRACE(saveDeletion ? "deletion saved" : "deletion pending");
        TrackedApp *doomed = addApp(saveDeletion ? 77 : 78);
        // Read now, because the pointer must not be used once the app is deleted.
        const qint64 doomedId = doomed->trackId();
        TrackTermButton button(*store, QStringLiteral("sleep sounds"), doomed, Style::label);
        button.button()->click();
        if (saveDeletion)
            ASSERT_TRUE(store->deleteApp(doomed));
        else
            context().deleteObject(doomed);
        // Long enough for the addition to come due and find its app gone.
        pumpEvents(5 * TrackTermButton::addDelay.count());
        EXPECT_EQ(store->trackedApp(doomedId), nullptr);
        EXPECT_TRUE(button.showsTracked()) << "the click's look stays";
    }
    // Nothing was added anywhere.
    EXPECT_EQ(context().fetchAllKeywords().size(), 2);
}

TEST_F(TrackTermButtonTest, FollowsTheStoreBackToUntrackedUnlessClicked)
{
    // Both controls end up showing tracked, but for different reasons: this one because the store
    // has the keyword, the next one because it was clicked.
    TrackTermButton shown(*store, QStringLiteral("habit tracker"), app, Style::icon);
    TrackTermButton clicked(*store, QStringLiteral("pomodoro"), app, Style::icon);
    ASSERT_TRUE(shown.showsTracked());
    clicked.button()->click();
    ASSERT_TRUE(waitUntil([&] { return keywordsOf(app).contains(QStringLiteral("pomodoro@us")); }));
    settleRefreshes();

    // Deleting the keywords turns the store-tracked control back, never the clicked one.
    ASSERT_TRUE(store->deleteKeywords(app->keywords()));
    // The deletion took "pomodoro" as well, so only the click keeps the other control tracked.
    EXPECT_FALSE(shown.showsTracked());
    EXPECT_NE(shown.button(), nullptr);
    EXPECT_TRUE(clicked.showsTracked());

    // A keyword added elsewhere turns the control without a click.
    addKeyword(app, QStringLiteral("habit tracker"), QStringLiteral("us"));
    // The check follows with no event loop turn between, so the control must react to the change
    // during the save.
    store->save();
    EXPECT_TRUE(shown.showsTracked());
    // A row reused for another term starts from the store's data.
    clicked.setTerm(QStringLiteral("sleep sounds"), app, std::nullopt);
    EXPECT_FALSE(clicked.showsTracked());
}

TEST_F(TrackTermButtonTest, TheAdditionGoesToTheAppsOwnStorefront)
{
    // Own storefront gb and selected storefront us now differ, so the keyword lands where the
    // control does not look.
    app->setCountryOverride(QStringLiteral("gb"));
    TrackTermButton button(*store, QStringLiteral("rain sounds"), app, Style::icon);
    button.button()->click();
    ASSERT_TRUE(waitUntil([&] { return keywordsOf(app).contains(QStringLiteral("rain sounds@gb")); }));
    EXPECT_TRUE(button.showsTracked()) << "tracked by the click, though the selected storefront has no such keyword";
    settleRefreshes();
}

TEST_F(TrackTermButtonTest, ReturnPressesOnlyTheProminentLook)
{
    for (Style style : {Style::prominent, Style::label, Style::icon}) {
        // A term of its own for each look, so that an addition from one pass cannot make the next
        // control start as tracked.
        const QString term = QStringLiteral("term %1").arg(int(style));
        QDialog sheet;
        auto *layout = new QVBoxLayout(&sheet);
        auto *button = new TrackTermButton(*store, term, app, style, &sheet);
        layout->addWidget(button);
        // QDialog answers Return by clicking its default button only when that button is visible,
        // so the sheet is shown first.
        sheet.show();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Sent to the sheet, not to the button: the icon and label looks must stay unpressed even
        // as the only control in the sheet.
        QApplication::sendEvent(&sheet, &press);
        EXPECT_EQ(button->showsTracked(), style == Style::prominent) << int(style);
        // Tab reaches the control.
        EXPECT_TRUE(style == Style::prominent || button->button()->focusPolicy() & Qt::TabFocus);
    }
    // The number is int(Style::prominent), so reordering the Style values breaks this expectation
    // and the one for "term 1" below.
    ASSERT_TRUE(waitUntil([&] { return keywordsOf(app).contains(QStringLiteral("term 2@us")); }));
    pumpEvents(3 * TrackTermButton::addDelay.count());
    EXPECT_FALSE(keywordsOf(app).contains(QStringLiteral("term 1@us")));
    settleRefreshes();
}

TEST_F(TrackTermButtonTest, AFixedWidthHoldsForBothLooks)
{
    for (Style style : {Style::icon, Style::label, Style::prominent}) {
        TrackTermButton button(*store, QStringLiteral("calm"), app, style);
        button.setControlWidth(96);
        const QSize before = button.sizeHint();
        // All three passes use "calm" and none runs the event loop, so the term is still untracked
        // when the next control is built. With events pumped in between, button() could be null
        // here.
        button.button()->click();
        // The click swaps the button for the tracked look; an equal size hint means the layout
        // around it does not jump.
        EXPECT_EQ(button.sizeHint(), before) << int(style);
        EXPECT_EQ(before.width(), 96);
    }
    ASSERT_TRUE(waitUntil([&] { return keywordsOf(app).contains(QStringLiteral("calm@us")); }));
    settleRefreshes();
}

} // namespace
