/*
 * Checks the storefront picker from its static filter up to clicks and keys on its cards. The
 * first two tests call the filter directly; the others build a grid with the United States chosen
 * and drive it through its query, its selection or events sent to a card. Reports are collected
 * from selectionChanged, which must fire when the user picks a card and stay silent when the
 * caller sets the selection. Filtering hides cards and keeps them in the grid, so the tests skip
 * hidden cells when they look for a match.
 */
#include "KitTestEvents.h"

#include "Views/Kit/StorefrontCell.h"
#include "Views/Kit/StorefrontGrid.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Velmora::Views;
using Velmora::Model::Country;

namespace {

// Keeps the order, so comparing code lists checks the sorting of the results too.
QStringList codes(const QList<Country> &countries)
{
    QStringList out;
    for (const Country &c : countries)
        out << c.code;
    return out;
}

} // namespace

TEST(StorefrontGridTest, FilterMatchesNamesAnywhereAndCodesAtTheStart)
{
    // The query is trimmed and its case ignored: "  DE " becomes "de", which is Germany's code,
    // stands inside "Sweden" and begins "Denmark".
    const std::vector<std::pair<QString, QStringList>> cases{
        {"  DE ", {"de", "se", "dk"}},
        {"us", {"us", "au", "at", "ru"}},
        {"united", {"us", "gb", "ae"}},
        {"UNITED k", {"gb"}},
        {"zz", {}},
        {"b", {"be", "ae", "sa", "br", "co"}}, // "gb" only contains b, so it stays out
        {"turkiye", {}}, // diacritics must match exactly
    };
    for (const auto &[query, expected] : cases)
        EXPECT_EQ(codes(StorefrontGrid::filteredStorefronts(query)), expected) << query.toStdString();
}

TEST(StorefrontGridTest, BlankQueryListsTheWholeTableInOrder)
{
    for (const QString &query : {QString(), QString("   "), QString("\n\t ")}) {
        const QList<Country> all = StorefrontGrid::filteredStorefronts(query);
        ASSERT_EQ(all.size(), 51);
        EXPECT_EQ(codes(all.mid(0, 4)), (QStringList{"us", "gb", "ca", "au"}));
    }
}

TEST(StorefrontGridTest, EmptyResultKeepsTheTypedQueryAndClearRestoresAll)
{
    StorefrontGrid grid(Country::lookup("us"), 300);
    EXPECT_FALSE(grid.isClearButtonShown());
    EXPECT_FALSE(grid.isShowingEmptyResult());
    // The trailing space plays no part in matching, but the message must quote the query as typed.
    grid.setQuery("zz ");
    EXPECT_TRUE(grid.isShowingEmptyResult());
    EXPECT_TRUE(grid.isClearButtonShown());
    EXPECT_EQ(grid.emptyResultText(), "No storefront matches “zz ”");
    // Shown first, as clearing is expected to put the focus in the search field.
    grid.show();
    grid.clearSearch();
    EXPECT_EQ(grid.query(), QString());
    EXPECT_FALSE(grid.isClearButtonShown());
    EXPECT_FALSE(grid.isShowingEmptyResult());
    EXPECT_EQ(grid.filteredStorefronts().size(), 51);
    // A test window may not be the active one, and then hasFocus() is false. The grid's own
    // focusWidget() still tells which child was last given the focus, so that counts too.
    EXPECT_TRUE(grid.searchField()->hasFocus() || QApplication::focusWidget() == grid.searchField()
                || grid.searchField() == grid.focusWidget());
}

TEST(StorefrontGridTest, ClickingACardWritesTheWholeStorefront)
{
    StorefrontGrid grid(Country::lookup("us"), 300);
    grid.resize(560, 360);
    QList<Country> picked;
    QObject::connect(&grid, &StorefrontGrid::selectionChanged, [&picked](const Country &c) { picked << c; });
    grid.setQuery("germ");
    StorefrontCell *germany = nullptr;
    int visible = 0;
    for (StorefrontCell *cell : grid.cells()) {
        // isHidden() and not isVisible(): this grid is not shown, so isVisible() would be false
        // for the matching card as well.
        if (cell->isHidden())
            continue;
        ++visible;
        germany = cell;
    }
    // Also guards the pointer, which is still null if no card matched.
    ASSERT_EQ(visible, 1);
    ASSERT_EQ(germany->country().code, "de");
    KitTestEvents::click(germany, QPointF(5, 5));
    EXPECT_EQ(grid.selection(), Country::lookup("de"));
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.first().storefrontId, Country::lookup("de").storefrontId);
    EXPECT_TRUE(germany->isSelected());
    // Exactly one card carries the selection.
    int selected = 0;
    for (StorefrontCell *cell : grid.cells())
        selected += cell->isSelected() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    // Clicking the chosen card again writes it again.
    KitTestEvents::click(germany, QPointF(5, 5));
    // A repeated choice is reported although the selection stays the same.
    EXPECT_EQ(picked.size(), 2);
}

TEST(StorefrontGridTest, CallersChangeMarksTheCardWithoutReportingBack)
{
    StorefrontGrid grid(Country::lookup("us"), 300);
    int reports = 0;
    QObject::connect(&grid, &StorefrontGrid::selectionChanged, [&reports] { ++reports; });
    // Set by the caller, who knows the value already; a report here could send a bound caller
    // round in a loop.
    grid.setSelection(Country::lookup("fr"));
    EXPECT_EQ(reports, 0);
    for (StorefrontCell *cell : grid.cells())
        EXPECT_EQ(cell->isSelected(), cell->country().code == "fr") << cell->country().code.toStdString();
    // A storefront outside the table marks no card.
    grid.setSelection(Country::lookup("zz"));
    for (StorefrontCell *cell : grid.cells())
        EXPECT_FALSE(cell->isSelected());
}

TEST(StorefrontGridTest, TabReachesTheCardsAndSpaceChoosesOne)
{
    StorefrontGrid grid(Country::lookup("us"), 300);
    grid.resize(560, 360);
    QList<Country> picked;
    QObject::connect(&grid, &StorefrontGrid::selectionChanged, [&picked](const Country &c) { picked << c; });
    StorefrontCell *canada = nullptr;
    for (StorefrontCell *cell : grid.cells()) {
        EXPECT_TRUE(cell->focusPolicy() & Qt::TabFocus) << cell->country().code.toStdString();
        if (cell->country().code == "ca")
            canada = cell;
    }
    ASSERT_NE(canada, nullptr);
    // Sent straight to the card, so the test does not depend on which widget has the focus.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(canada, &space);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0], Country::lookup("ca"));
    // Another key must leave the list of picks at one.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(canada, &other);
    EXPECT_EQ(picked.size(), 1);
}
