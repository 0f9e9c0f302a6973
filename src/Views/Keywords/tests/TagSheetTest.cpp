/*
 * Checks the sheet that adds a tag to a set of keywords, and the flow of chips in which it offers
 * tags already in use. The tests build a sheet over the fixture's stores with a chosen list of
 * keywords, work it by typed name, key press, chip click or a direct apply, then read back the
 * keywords' tags and the dialog's result. Setup leaves one selected app with two keywords, so a
 * test that needs tags beforehand sets them before it builds the sheet.
 */
#include "KeywordDetailTestSupport.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"
#include "Views/Keywords/TagSheet.h"
#include "Views/Keywords/TagSheetFlowTags.h"

#include <QLineEdit>
#include <QScrollBar>

using namespace Velmora;
using Model::Keyword;
using Model::TrackedApp;
using Views::FlowTags;
using Views::NewTagSheet;

namespace {

class TagSheetTest : public Views::Testing::StoreWorkspaceFixture
{
protected:
    void SetUp() override
    {
        KeywordDetailTestSupport::stillMotion();
        app = addApp(42);
        first = addKeyword(app, QStringLiteral("focus timer"));
        second = addKeyword(app, QStringLiteral("sleep sounds"));
        makeStore().setSelectedApp(app);
    }

    TrackedApp *app = nullptr;
    Keyword *first = nullptr;
    Keyword *second = nullptr;
};

TEST_F(TagSheetTest, TheSubtitleCountsTheKeywordsWithTheRightNoun)
{
    const QList<std::pair<int, QString>> cases = {
        {0, QStringLiteral("Apply a tag to 0 keywords.")},
        {1, QStringLiteral("Apply a tag to 1 keyword.")},
        {3, QStringLiteral("Apply a tag to 3 keywords.")},
    };
    for (const auto &[count, text] : cases)
        EXPECT_EQ(NewTagSheet::subtitleText(count), text);
    // The count comes from the length of the list handed to the sheet, so one keyword must give
    // the singular noun.
    NewTagSheet sheet(stores(), {first});
    EXPECT_EQ(sheet.subtitleLabel()->text(), QStringLiteral("Apply a tag to 1 keyword."));
    EXPECT_EQ(sheet.size(), QSize(380, 300));
}

TEST_F(TagSheetTest, ABlankNameCannotBeAppliedNeitherByButtonNorByReturn)
{
    NewTagSheet sheet(stores(), {first});
    sheet.open();
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    sheet.setName(QStringLiteral(" \t "));
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    // The key goes straight to the name field, a way in that the disabled button does not cover,
    // so the sheet has to refuse the blank name here too.
    KeywordDetailTestSupport::pressKey(sheet.nameField(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(first->tags().isEmpty());
}

TEST_F(TagSheetTest, ReturnAppliesTheTrimmedNameOnceToEveryKeywordAndCloses)
{
    // The first keyword already has the tag and the second does not, so one apply covers both
    // cases: no duplicate on the first, a new tag on the second.
    first->setTags({QStringLiteral("urgent")});
    NewTagSheet sheet(stores(), {first, second});
    sheet.open();
    sheet.setName(QStringLiteral("  urgent\t"));
    ASSERT_TRUE(sheet.addButton()->isEnabled());
    KeywordDetailTestSupport::pressKey(sheet.nameField(), Qt::Key_Return, QStringLiteral("\r"));

    EXPECT_EQ(first->tags(), QStringList{QStringLiteral("urgent")});
    EXPECT_EQ(second->tags(), QStringList{QStringLiteral("urgent")});
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(TagSheetTest, TagsDifferingOnlyInCaseStaySeparate)
{
    first->setTags({QStringLiteral("Focus")});
    NewTagSheet sheet(stores(), {first});
    sheet.setName(QStringLiteral("focus"));
    // Applying works without opening the sheet. The new tag goes after the one already there.
    sheet.apply();
    EXPECT_EQ(first->tags(), (QStringList{QStringLiteral("Focus"), QStringLiteral("focus")}));
}

TEST_F(TagSheetTest, ExistingTagsShowOnlyWhenTheAppUsesSomeAndAClickAppliesThatTag)
{
    {
        // This sheet goes out of scope before any tag is set, so the second one starts from the
        // changed data.
        NewTagSheet sheet(stores(), {first});
        EXPECT_EQ(sheet.existingTags(), nullptr);
        EXPECT_FALSE(sheet.existingCaption()->isVisibleTo(&sheet));
    }
    first->setTags({QStringLiteral("zeta"), QStringLiteral("alpha")});
    store->save();

    // The sheet is for the keyword without tags, so the chips must come from the app's other
    // keyword, and sorted: zeta, alpha is shown as alpha, zeta.
    NewTagSheet sheet(stores(), {second});
    sheet.open();
    ASSERT_NE(sheet.existingTags(), nullptr);
    EXPECT_TRUE(sheet.existingCaption()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.existingTags()->tags(), (QStringList{QStringLiteral("alpha"), QStringLiteral("zeta")}));

    // The typed name plays no part in a pick.
    sheet.setName(QStringLiteral("typed"));
    KeywordDetailTestSupport::click(sheet.existingTags()->chips().at(1));
    EXPECT_EQ(second->tags(), QStringList{QStringLiteral("zeta")});
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(TagSheetTest, WithNoKeywordsApplyingChangesNothingAndCloses)
{
    NewTagSheet sheet(stores(), {});
    sheet.open();
    EXPECT_EQ(sheet.subtitleLabel()->text(), QStringLiteral("Apply a tag to 0 keywords."));
    sheet.setName(QStringLiteral("urgent"));
    sheet.apply();
    EXPECT_TRUE(first->tags().isEmpty());
    EXPECT_TRUE(second->tags().isEmpty());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(TagSheetTest, ChipsFillEqualColumnsAndScrollPastNinetyPoints)
{
    // Pairs of width and expected columns: 145 and 146 sit on either side of the step from one to
    // two, and 40 shows that a narrow width still gets one.
    const QList<std::pair<int, int>> columns = {{40, 1}, {145, 1}, {146, 2}, {344, 4}};
    for (const auto &[width, count] : columns)
        EXPECT_EQ(FlowTags::columnCount(width), count) << width;

    QStringList many;
    for (int i = 0; i < 30; ++i)
        many.append(QStringLiteral("tag %1").arg(i, 2, 10, QLatin1Char('0')));
    FlowTags flow(many, {});
    flow.resize(344, 200);
    flow.show();
    EXPECT_EQ(flow.height(), FlowTags::maximumHeight);
    EXPECT_GT(flow.widget()->height(), FlowTags::maximumHeight);
    // Left to right, then the next row.
    const auto chips = flow.chips();
    // Counts columns from the viewport, since a scroll bar can make it narrower than the 344 asked
    // for. The chip at index cols is then the first of the second row.
    const int cols = FlowTags::columnCount(flow.viewport()->width());
    EXPECT_EQ(chips[1]->y(), chips[0]->y());
    EXPECT_GT(chips[1]->x(), chips[0]->x());
    EXPECT_GT(chips[cols]->y(), chips[0]->y());
    EXPECT_EQ(chips[cols]->x(), chips[0]->x());

    FlowTags few({QStringLiteral("one")}, {});
    few.resize(344, 200);
    few.show();
    EXPECT_LT(few.height(), FlowTags::maximumHeight);
}

} // namespace
