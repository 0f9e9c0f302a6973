/*
 * Tests the sheet that creates a test app, from its static rules to the finished record. The
 * fixture opens a sheet on a fresh workspace, and the tests type into its fields and finish with
 * Return, the Create button, Cancel or Escape. They then look at the dialog's result, the number
 * of apps in the model context and the app the store has selected. Input goes straight to the
 * widgets, so no test has to run a modal loop.
 */
#include "ChromeTestEvents.h"
#include "ChromeTestWorkspace.h"

#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Views/Chrome/CreateTestAppSheet.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Velmora;
using Views::CreateTestAppSheet;

namespace {

// Inner spaces stay, so "  Focus  Timer \t" becomes "Focus  Timer" with both middle spaces. A
// newline is not trimmed, and it also shields what lies behind it.
TEST(CreateTestAppSheetRules, NameTrimsOnlySpacesAndTabsAtBothEnds)
{
    const struct
    {
        const char *typed;
        const char *trimmed;
    } cases[] = {
        {"Focus Timer", "Focus Timer"},
        {"  Focus  Timer \t", "Focus  Timer"},
        {"\t\t", ""},
        {"   ", ""},
        {"", ""},
        {"\nFocus\n", "\nFocus\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CreateTestAppSheet::trimmedName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.trimmed)) << c.typed;
}

TEST(CreateTestAppSheetRules, OffersTheTwentyFourCategoriesInOrder)
{
    const QStringList &categories = CreateTestAppSheet::categories();
    ASSERT_EQ(categories.size(), 24);
    EXPECT_EQ(categories.first(), QStringLiteral("Books"));
    EXPECT_EQ(categories.last(), QStringLiteral("Weather"));
    // The index counts from zero, so this is the seventh category; it pins the order between the
    // two ends.
    EXPECT_EQ(categories.indexOf(QStringLiteral("Food & Drink")), 6);
}

class CreateTestAppSheetTest : public ::testing::Test
{
protected:
    // Each call replaces the sheet, which destroys the one before, so a reference from an earlier
    // call must not be used again. open() returns without waiting for the dialog to finish, which
    // lets the test drive it.
    CreateTestAppSheet &present()
    {
        sheet = std::make_unique<CreateTestAppSheet>(workspace.workspace());
        sheet->open();
        return *sheet;
    }

    // Declared first so that it outlives the sheet built on it.
    ChromeTestWorkspace workspace;
    std::unique_ptr<CreateTestAppSheet> sheet;
};

TEST_F(CreateTestAppSheetTest, StartsEmptyInEntertainmentEveryTime)
{
    // The second round would find "Left over" and Games if a cancelled sheet passed its input on
    // to the next one.
    for (int presentation = 0; presentation < 2; ++presentation) {
        CreateTestAppSheet &s = present();
        EXPECT_EQ(s.nameField()->text(), QString());
        EXPECT_EQ(s.categoryPicker()->currentText(), QStringLiteral("Entertainment"));
        EXPECT_EQ(s.descriptionEditor()->toPlainText(), QString());
        EXPECT_FALSE(s.createButton()->isEnabled());
        s.nameField()->setText(QStringLiteral("Left over"));
        s.categoryPicker()->setCurrentText(QStringLiteral("Games"));
        s.cancelButton()->click();
    }
    EXPECT_EQ(workspace.context().appCount(), 0);
}

TEST_F(CreateTestAppSheetTest, CreateFollowsTheNameAndReturnDoesNothingWhileItIsBlank)
{
    CreateTestAppSheet &s = present();
    s.nameField()->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(s.createButton()->isEnabled());
    // Return must not get round the disabled button: no app is inserted and the sheet stays open.
    ChromeTestEvents::key(s.nameField(), Qt::Key_Return);
    EXPECT_EQ(workspace.context().appCount(), 0);
    EXPECT_TRUE(s.isVisible());

    // Trimming leaves "x", so a single character that is neither space nor tab is enough.
    s.nameField()->setText(QStringLiteral(" x"));
    EXPECT_TRUE(s.createButton()->isEnabled());
    s.nameField()->setText(QString());
    EXPECT_FALSE(s.createButton()->isEnabled());
}

TEST_F(CreateTestAppSheetTest, CreatesASelectedTestAppWithTheTrimmedNameAndCloses)
{
    // Takes id -1, so the app created below has to get -2. Without an earlier test app the first
    // id is -1, as the next test shows.
    workspace.addApp(-1, QStringLiteral("Older test"), 0, true);
    CreateTestAppSheet &s = present();
    s.nameField()->setText(QStringLiteral("  Focus  Timer\t"));
    s.categoryPicker()->setCurrentText(QStringLiteral("Productivity"));
    s.descriptionEditor()->setPlainText(QStringLiteral("  Pomodoro sessions with streaks.  "));
    ChromeTestEvents::key(s.nameField(), Qt::Key_Return);

    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.result(), QDialog::Accepted);
    ASSERT_EQ(workspace.context().appCount(), 2);
    Model::TrackedApp *app = workspace.store().selectedApp();
    ASSERT_NE(app, nullptr);
    // The ends are trimmed but the two inner spaces remain, while the description further down
    // keeps its outer spaces too.
    EXPECT_EQ(app->name(), QStringLiteral("Focus  Timer"));
    EXPECT_TRUE(app->isTest());
    EXPECT_EQ(app->trackId(), -2);
    EXPECT_EQ(app->genre(), QStringLiteral("Productivity"));
    EXPECT_EQ(app->appDescription(), QStringLiteral("  Pomodoro sessions with streaks.  ")) << "passed as typed";
}

TEST_F(CreateTestAppSheetTest, DefaultsGiveEntertainmentAndAnEmptyDescription)
{
    CreateTestAppSheet &s = present();
    s.nameField()->setText(QStringLiteral("Watchlist"));
    // Goes through the button, where the test above used Return.
    s.createButton()->click();
    Model::TrackedApp *app = workspace.store().selectedApp();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->genre(), QStringLiteral("Entertainment"));
    EXPECT_EQ(app->appDescription(), QString());
    EXPECT_EQ(app->trackId(), -1);
}

TEST_F(CreateTestAppSheetTest, DescriptionPlaceholderShowsOnlyWhileNothingIsTyped)
{
    CreateTestAppSheet &s = present();
    EXPECT_TRUE(s.isShowingDescriptionPlaceholder());
    s.descriptionEditor()->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(s.isShowingDescriptionPlaceholder()) << "spaces count as typed";
    s.descriptionEditor()->setPlainText(QString());
    EXPECT_TRUE(s.isShowingDescriptionPlaceholder());
}

TEST_F(CreateTestAppSheetTest, EscapeClosesWithoutCreating)
{
    CreateTestAppSheet &s = present();
    s.nameField()->setText(QStringLiteral("Watchlist"));
    // Sent to the sheet itself, where QDialog turns Escape into a rejection even though a valid
    // name is typed.
    ChromeTestEvents::key(&s, Qt::Key_Escape);
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.result(), QDialog::Rejected);
    EXPECT_EQ(workspace.context().appCount(), 0);
}

} // namespace
