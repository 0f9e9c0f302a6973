/*
 * Tests one row of a ranking: its price and rating cells, the status and menu it derives from the
 * store, and the actions that mine an app's listing for keywords. Tests build rows from a config,
 * start an action and then wait, because mining ends after the call has returned. Results are read
 * from the store, the recorded clipboard texts and the recorded events. Expected phrases come from
 * asking the suggestion store directly, and they depend on what the target tracks at that moment.
 */
#include "Views/Rankings/RankedAppRow.h"

#include "RankingsViewFixture.h"

#include "Research/SuggestionStore.h"
#include "Support/testing/SyncWait.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::RankingsViewFixture;
using Status = RankedAppRow::Status;
using MenuAction = RankedAppRow::MenuAction;

namespace {

Model::AppStoreApp listing(qint64 id, const QString &name = QStringLiteral("Focus Planner"))
{
    Model::AppStoreApp app;
    app.trackId = id;
    app.trackName = name;
    app.sellerName = QStringLiteral("Focus Labs");
    app.primaryGenreName = QStringLiteral("Productivity");
    // Points at the loopback host, so loading the artwork stays on the machine.
    app.artworkUrl100 = QStringLiteral("http://127.0.0.1:1/100.png");
    return app;
}

// Separators become "--", so one list comparison covers the entries, their order and their
// grouping.
QStringList titlesOf(const QList<RankedAppRow::MenuEntry> &entries)
{
    QStringList titles;
    for (const RankedAppRow::MenuEntry &entry : entries)
        titles.append(entry.action == MenuAction::separator ? QStringLiteral("--") : entry.title);
    return titles;
}

// Keeps the app's own order, so comparisons made with it are sensitive to order as well.
QStringList keywordTexts(const Model::TrackedApp &app)
{
    QStringList texts;
    for (const Model::Keyword *keyword : app.keywords())
        texts.append(keyword->text());
    return texts;
}

class RankedAppRowTest : public RankingsViewFixture
{
protected:
    std::unique_ptr<RankedAppRow> row(RankedAppRow::Config config)
    {
        return std::make_unique<RankedAppRow>(workspace(), clipboard, std::move(config));
    }
    // What mining the app gives for the target, straight from the store.
    QString minedFor(const Model::AppStoreApp &app, const Model::TrackedApp &target)
    {
        // Waits for the mining to end before returning. Phrases the target already tracks are left
        // out, so the same call gives a different answer before and after keywords are added.
        QStringList texts;
        for (const Research::KeywordSuggestion &suggestion :
             Support::syncWait(workspace().suggestions.suggestKeywordsFromApp(app, target)))
            texts.append(suggestion.text);
        return texts.join(QLatin1Char('\n'));
    }
};

TEST_F(RankedAppRowTest, PriceAndRatingTextsFollowThePriceAndCountAloneAndNeverTheLocale)
{
    struct Case
    {
        double price;
        QString formatted;
        QString text;
        bool attention;
    };
    // The text and the colour follow different rules. A price of zero reads "Free" whatever the
    // formatted string says. A price of 1.99 without a formatted string also reads "Free", yet the
    // cell takes the attention colour, which looks at the number alone.
    const Case cases[] = {
        {0, QStringLiteral("$0.99"), QStringLiteral("Free"), false},
        {1.99, QString(), QStringLiteral("Free"), true},
        {2.99, QStringLiteral("$2.99"), QStringLiteral("$2.99"), true},
    };
    for (const Case &c : cases) {
        Model::AppStoreApp app = listing(7);
        app.price = c.price;
        app.formattedPrice = c.formatted;
        EXPECT_EQ(RankedAppRow::priceText(app), c.text) << c.price;
        // The config is filled by position: number, listing, target app, own-app flag, wide flag,
        // and the function that opens the profile. The target may be null and the function empty.
        auto wide = row({1, app, nullptr, false, true, {}});
        ASSERT_NE(wide->priceCell(), nullptr);
        EXPECT_EQ(wide->priceCell()->text(), c.text);
        EXPECT_EQ(wide->priceCell()->color() == ThemeColor(PaletteRole::attention), c.attention) << c.price;
    }

    Model::AppStoreApp rated = listing(8);
    rated.averageUserRating = 4.56;
    rated.userRatingCount = 12345;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(RankedAppRow::ratingText(rated), QStringLiteral("4.6")) << "a point whatever the locale";
    // The tooltip's grouping comma is checked under US English, so the locale is put back before
    // it is read.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(RankedAppRow::ratingTooltip(rated), QStringLiteral("12,345 ratings"));
    auto compact = row({1, rated, nullptr, false, false, {}});
    ASSERT_NE(compact->ratingCell(), nullptr);
    EXPECT_EQ(compact->ratingCell()->text(), QStringLiteral("4.6"));
    EXPECT_EQ(compact->ratingElement()->toolTip(), QStringLiteral("12,345 ratings"));
}

TEST_F(RankedAppRowTest, AnAppWithoutRatingsShowsNothingCompactAndNoRatingsWide)
{
    const Model::AppStoreApp app = listing(9);
    // A compact row leaves the rating element out altogether, so callers must expect null. A wide
    // row keeps the element and fills it with a single text cell.
    EXPECT_EQ(row({1, app, nullptr, false, false, {}})->ratingElement(), nullptr);
    auto wide = row({1, app, nullptr, false, true, {}});
    ASSERT_NE(wide->ratingElement(), nullptr);
    const QList<TextCell *> cells = wide->ratingElement()->findChildren<TextCell *>();
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(cells.first()->text(), QStringLiteral("No ratings"));

    // The larger artwork wins as soon as it is set; until then the 100-pixel one is used.
    Model::AppStoreApp large = app;
    EXPECT_EQ(RankedAppRow::artworkUrl(large), app.artworkUrl100);
    large.artworkUrl512 = QStringLiteral("http://127.0.0.1:1/512.png");
    EXPECT_EQ(RankedAppRow::artworkUrl(large), *large.artworkUrl512);
}

TEST_F(RankedAppRowTest, StatusAndMenuFollowOwnTrackedAndTargetState)
{
    Model::TrackedApp *target = addApp(42);
    bool opened = false;
    auto onOpen = [&opened](const Model::AppStoreApp &) { opened = true; };

    // The user's own app: the capsule, no track or insert entries, adding and copying stay.
    auto own = row({1, listing(42), target, true, false, onOpen});
    // Listing and target are the same app here, and the config's flag marks the row as the user's
    // own.
    EXPECT_EQ(own->status(), Status::ownApp);
    EXPECT_EQ(titlesOf(own->menuEntries()),
              (QStringList{"See Keywords It Ranks For", "--", "Add Keywords to App 42", "Copy Keywords"}));
    EXPECT_EQ(own->nameCell()->textFont().weight(), QFont::Bold);

    // Another app, untracked: the plus button; then tracked elsewhere: the check and disabled entries.
    auto other = row({2, listing(77), target, false, false, onOpen});
    EXPECT_EQ(other->status(), Status::track);
    EXPECT_EQ(titlesOf(other->menuEntries()),
              (QStringList{"See Keywords It Ranks For", "--", "Add App + Its Keywords", "Add App Only", "--",
                           "Add Keywords to App 42", "Copy Keywords"}));
    // Takes effect before the call returns: the app is tracked and selected at once. The existing
    // row then reports its new status from the store without being rebuilt.
    other->insert();
    ASSERT_NE(store->trackedApp(77), nullptr);
    EXPECT_EQ(store->selectedApp(), store->trackedApp(77));
    EXPECT_EQ(other->status(), Status::tracked);
    // The row has not been shown yet, so plain visibility would be false for every child. Asking
    // relative to the row tells whether the button itself is hidden.
    EXPECT_FALSE(other->trackButton()->isVisibleTo(other.get()));
    const QList<RankedAppRow::MenuEntry> tracked = other->menuEntries();
    // Positions 2 and 3 follow the profile entry and its separator. Both entries stay in the menu
    // but are disabled, and only the first changes its title.
    EXPECT_EQ(tracked[2], (RankedAppRow::MenuEntry{MenuAction::track, "Already Tracked", false}));
    EXPECT_EQ(tracked[3], (RankedAppRow::MenuEntry{MenuAction::insert, "Add App Only", false}));
    // Untracked again: the plus comes back.
    ASSERT_TRUE(store->deleteApp(store->trackedApp(77)));
    EXPECT_EQ(other->status(), Status::track);
    EXPECT_TRUE(other->trackButton()->isVisibleTo(other.get()));

    // A click opens the profile only when there is an opener.
    other->show();
    QTest::mouseClick(other.get(), Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_TRUE(opened);
    // With neither target nor opener, the menu loses the profile entry and the one that adds to
    // the target, and the row takes no keyboard focus.
    auto bare = row({3, listing(78), nullptr, false, false, {}});
    EXPECT_EQ(titlesOf(bare->menuEntries()), (QStringList{"Add App + Its Keywords", "Add App Only", "--", "Copy Keywords"}));
    EXPECT_EQ(bare->focusPolicy(), Qt::NoFocus);
}

TEST_F(RankedAppRowTest, ThePlusButtonTracksTheAppWithItsMinedKeywords)
{
    auto ranked = row({4, listing(77), nullptr, false, false, {}});
    ranked->show();
    QTest::mouseClick(ranked->trackButton(), Qt::LeftButton);
    // Waits for the keywords too, since the app may be in the store before its mined phrases are.
    ASSERT_TRUE(waitUntil([&] {
        const Model::TrackedApp *added = store->trackedApp(77);
        return added && !added->keywords().isEmpty();
    }));
    EXPECT_EQ(store->selectedApp(), store->trackedApp(77));
    EXPECT_EQ(ranked->status(), Status::tracked);
}

TEST_F(RankedAppRowTest, AddingToTheTargetAndCopyingUseTheMinedPhrases)
{
    Model::TrackedApp *target = addApp(42);
    const Model::AppStoreApp rival = listing(77);
    // Taken before anything is added, because afterwards the target would track these phrases and
    // mining would leave them out.
    const QString expected = minedFor(rival, *target);
    ASSERT_FALSE(expected.isEmpty());

    auto ranked = row({2, rival, target, false, false, {}});
    ranked->addKeywordsToTarget();
    // The call returns while mining is still going on, and the row shows this as its status.
    EXPECT_EQ(ranked->status(), Status::working);
    ASSERT_TRUE(waitUntil([&] { return !ranked->isWorking(); }));
    EXPECT_EQ(keywordTexts(*target).join(QLatin1Char('\n')), expected);
    EXPECT_FALSE(store->trackedApp(77)) << "the ranked app itself is not tracked";

    // Copying mines for the target and puts the phrases on the clipboard (the target tracks them
    // all now, so nothing is left).
    ranked->copyKeywords();
    ASSERT_TRUE(waitUntil([&] { return !ranked->isWorking(); }));
    ASSERT_EQ(clipboard->texts.size(), 1);
    EXPECT_EQ(clipboard->texts.first(), minedFor(rival, *target));

    // Without a target the selected app is used; with neither nothing happens.
    auto untargeted = row({3, rival, nullptr, false, false, {}});
    store->setSelectedApp(nullptr);
    untargeted->copyKeywords();
    EXPECT_FALSE(untargeted->isWorking());
    // The count is checked again after settling, so that a late copy would be noticed as well.
    settle();
    EXPECT_EQ(clipboard->texts.size(), 1);
    // This app tracks nothing yet, so mining for it gives the same full list as the first target
    // got at the start.
    Model::TrackedApp *selected = addApp(43);
    store->setSelectedApp(selected);
    untargeted->copyKeywords();
    ASSERT_TRUE(waitUntil([&] { return !untargeted->isWorking(); }));
    ASSERT_EQ(clipboard->texts.size(), 2);
    EXPECT_EQ(clipboard->texts.last(), expected);
}

TEST_F(RankedAppRowTest, AnExtractionOutlivesItsRowAndSkipsATargetDeletedMeanwhile)
{
    // Slows the search so that the row or the target can be deleted while mining is still under
    // way.
    searchDelay = std::chrono::milliseconds(150);
    Model::TrackedApp *target = addApp(42);

    // The row goes away while the listing is mined: the keywords still arrive, the row hears nothing.
    auto closing = row({1, listing(77), target, false, false, {}});
    // Both actions are started before the row is destroyed, and each has to finish without it.
    closing->addKeywordsToTarget();
    closing->copyKeywords();
    closing.reset();
    // The row is gone and cannot be asked whether it is working, so the wait looks at the two
    // results instead.
    ASSERT_TRUE(waitUntil([&] { return !target->keywords().isEmpty() && !clipboard->texts.isEmpty(); }));

    // The target is deleted while the listing is mined: nothing is added anywhere.
    Model::TrackedApp *doomed = addApp(43);
    auto ranked = row({1, listing(78), doomed, false, false, {}});
    // Cleared so that an event from the first half cannot fail the check below.
    events.clear();
    ranked->addKeywordsToTarget();
    ASSERT_TRUE(store->deleteApp(doomed));
    ASSERT_TRUE(waitUntil([&] { return !ranked->isWorking(); }));
    for (const auto &[event, properties] : events)
        EXPECT_NE(event, QStringLiteral("keywords_added"));
    // The row forgets a deleted target instead of keeping a stale pointer, and its menu drops the
    // entry that would add to it.
    EXPECT_EQ(ranked->targetApp(), nullptr);
    EXPECT_EQ(titlesOf(ranked->menuEntries()), (QStringList{"Add App + Its Keywords", "Add App Only", "--", "Copy Keywords"}));
}

} // namespace
