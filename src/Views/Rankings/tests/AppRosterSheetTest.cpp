/*
 * Checks a dialog that lists apps in numbered rows, using rosters built in the tests, with no
 * store or server behind them. Each test shows the sheet and runs pending events before it reads
 * the row list or closes the sheet.
 */
#include "Views/Rankings/AppRosterSheet.h"

#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/Motion.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

// isVisibleTo() asks whether a cell would show if its row did, so cells hidden for want of text
// drop out even when the row itself is not on screen.
QStringList shownTexts(QWidget *row)
{
    QStringList texts;
    for (const TextCell *cell : row->findChildren<TextCell *>())
        if (cell->isVisibleTo(row))
            texts.append(cell->text());
    return texts;
}

// The two entries with id 7 are identical, so the numbers 2 and 3 can only come from their places.
// Their blank fields must leave no cell showing.
TEST(AppRosterSheetTest, RowsAreNumberedByPlaceAndShowOnlyTheTextsGiven)
{
    Motion::setEnabled(false);
    const RosterEntry same{7, QStringLiteral("Habit Flow"), QString(), QString(), QString()};
    const QList<RosterEntry> apps{
        {1, QStringLiteral("Focus Planner"), QStringLiteral("Productivity"), QString(), QStringLiteral("$12K/mo")},
        same,
        same,
    };
    AppRosterSheet sheet(QStringLiteral("Your space"), QStringLiteral("The apps that do the same job."), apps);
    EXPECT_EQ(sheet.size(), QSize(560, 620));
    sheet.show();
    QApplication::processEvents();
    LazyRowList *list = sheet.list();
    ASSERT_EQ(list->rowCount(), 3) << "equal entries still give a row each";
    EXPECT_EQ(list->rowHeight(), 44);
    EXPECT_EQ(shownTexts(list->rowWidget(0)), (QStringList{"1", "Focus Planner", "Productivity", "$12K/mo"}));
    EXPECT_EQ(shownTexts(list->rowWidget(1)), (QStringList{"2", "Habit Flow"}));
    EXPECT_EQ(shownTexts(list->rowWidget(2)), (QStringList{"3", "Habit Flow"}));
}

TEST(AppRosterSheetTest, EscapeAndTheCloseButtonCloseItAndAnEmptyRosterShowsNoText)
{
    // Each way of closing gets a new sheet, so that one rejection is counted for each.
    for (const bool useEscape : {true, false}) {
        AppRosterSheet sheet(QStringLiteral("Top apps"), QStringLiteral("Games, by grossing."), {});
        sheet.show();
        QApplication::processEvents();
        EXPECT_EQ(sheet.list()->rowCount(), 0);
        QSignalSpy rejected(&sheet, &QDialog::rejected);
        if (useEscape)
            QTest::keyClick(&sheet, Qt::Key_Escape);
        else
            sheet.closeButton()->click();
        EXPECT_EQ(rejected.count(), 1) << (useEscape ? "Escape" : "close button");
        EXPECT_FALSE(sheet.isVisible());
    }
}

} // namespace
