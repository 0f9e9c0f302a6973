/*
 * Drives the small controls as a user would, sending clicks and hover events through the
 * KitTestEvents helpers and then reading back state, sizes and reported values. Callbacks count or
 * record what a control reports, which separates a control that changes its own state from one
 * that leaves this to the caller. Static functions cover the progress and sort-arrow rules without
 * a widget. The last test lets a callback delete the very widget that is running it.
 */
#include "KitTestEvents.h"

#include "Views/Kit/InfoDot.h"
#include "Views/Kit/InfoLabel.h"
#include "Views/Kit/SelectableKeywordRow.h"
#include "Views/Kit/TableLoadingBar.h"
#include "Views/Kit/TagChip.h"
#include "Views/Kit/WorkspaceMenuLabel.h"
#include "Views/Kit/WorkspaceSegmentedControl.h"

#include <gtest/gtest.h>

using namespace Velmora::Views;
using namespace KitTestEvents;

namespace {

// Each option pairs the value that is compared and reported with the label that is drawn.
QList<WorkspaceSegmentedControl::Option> threeOptions()
{
    return {{QString("day"), "Day"}, {QString("week"), "Week"}, {QString("month"), "Month"}};
}

} // namespace

TEST(ControlsTest, SegmentsShareWidthAndAClickAnywhereSelects)
{
    WorkspaceSegmentedControl control(threeOptions(), QString("day"), 240);
    EXPECT_EQ(control.size(), QSize(240, 34));
    // With 2 of padding at each end and two gaps of 2, the segments share 240 - 8 = 232, about
    // 77.33 each. The widths are fractional, so they are compared as doubles.
    const QRectF first = control.segmentRect(0), second = control.segmentRect(1), third = control.segmentRect(2);
    EXPECT_DOUBLE_EQ(first.width(), second.width());
    EXPECT_DOUBLE_EQ(second.width(), third.width());
    EXPECT_DOUBLE_EQ(first.left(), 2.0);
    EXPECT_DOUBLE_EQ(third.right(), 238.0);
    EXPECT_DOUBLE_EQ(second.left() - first.right(), 2.0);

    // Values are collected in order instead of kept as a last value, so a repeated report shows up
    // too.
    QList<QVariant> reported;
    QObject::connect(&control, &WorkspaceSegmentedControl::selectionChanged,
                     [&reported](const QVariant &v) { reported << v; });
    // A corner of the third segment, far from its label.
    click(&control, third.topRight() + QPointF(-1, 1));
    EXPECT_EQ(control.selection(), QVariant(QString("month")));
    EXPECT_TRUE(control.isSegmentSelected(2));
    EXPECT_FALSE(control.isSegmentSelected(0));
    // Clicking the selected segment reports the same value again.
    click(&control, third.center());
    // Listeners hear about each click on a segment, not each change, so they must cope with
    // receiving the same value twice.
    EXPECT_EQ(reported, (QList<QVariant>{QString("month"), QString("month")}));
    // The outer padding belongs to no segment.
    click(&control, QPointF(1, 1));
    // The point (1, 1) lies inside the 2 wide padding, so the count stays at two.
    EXPECT_EQ(reported.size(), 2);
}

TEST(ControlsTest, SegmentSelectionComparesValues)
{
    // A value that matches no option selects nothing. There is no fallback to the first segment.
    WorkspaceSegmentedControl none(threeOptions(), QString("year"), 240);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(none.isSegmentSelected(i));
    // The control remembers a value, not an index, so two options that both carry 1 count as
    // selected together.
    WorkspaceSegmentedControl twice({{1, "One"}, {1, "Also one"}, {2, "Two"}}, 1, 300);
    EXPECT_TRUE(twice.isSegmentSelected(0));
    EXPECT_TRUE(twice.isSegmentSelected(1));
    EXPECT_FALSE(twice.isSegmentSelected(2));
    // This 2 is the value of the third option. That its index is also 2 is a coincidence.
    twice.setSelection(2);
    EXPECT_TRUE(twice.isSegmentSelected(2));
    EXPECT_FALSE(twice.isSegmentSelected(0));
}

TEST(ControlsTest, LoadingBarShowsProgressOnlyForAPositiveTotal)
{
    // The arguments are done and total. A total of zero or less has no fraction; otherwise the
    // quotient is held between 0 and 1, so 3 of 12 gives 0.25, 15 of 12 gives 1 and -2 of 12 gives
    // 0.
    EXPECT_EQ(TableLoadingBar::progressFraction(0, 0), std::nullopt);
    EXPECT_EQ(TableLoadingBar::progressFraction(3, -1), std::nullopt);
    EXPECT_EQ(TableLoadingBar::progressFraction(3, 12), 0.25);
    EXPECT_EQ(TableLoadingBar::progressFraction(12, 12), 1.0);
    EXPECT_EQ(TableLoadingBar::progressFraction(15, 12), 1.0);
    EXPECT_EQ(TableLoadingBar::progressFraction(-2, 12), 0.0);
    TableLoadingBar bar("Refreshing…", 0, 0);
    EXPECT_FALSE(bar.showsProgressBar());
    const int withoutBar = bar.sizeHint().width();
    bar.setProgress("Refreshing…", 1, 4);
    EXPECT_TRUE(bar.showsProgressBar());
    // The text is the same as before, so the whole difference is the bar: a gap of 9 and a width
    // of 120.
    EXPECT_EQ(bar.sizeHint().width(), withoutBar + 9 + 120);
}

TEST(ControlsTest, MenuLabelKeepsItsHeight)
{
    WorkspaceMenuLabel label(QString(200, QChar('x')), "globe");
    EXPECT_EQ(label.height(), 30);
    // Far too narrow for 200 characters, yet the label must not wrap and grow taller.
    label.setFixedWidth(120);
    EXPECT_EQ(label.height(), 30);
}

TEST(ControlsTest, InfoLabelPartsFollowItsFields)
{
    InfoLabel plain("Keyword");
    // Without help text no dot is created, so callers must expect a null pointer here.
    EXPECT_EQ(plain.infoDot(), nullptr);
    EXPECT_EQ(InfoLabel::sortSymbol(InfoLabel::SortState::none), QString());
    EXPECT_EQ(InfoLabel::sortSymbol(InfoLabel::SortState::ascending), "chevron.up");
    EXPECT_EQ(InfoLabel::sortSymbol(InfoLabel::SortState::descending), "chevron.down");

    InfoLabel helpOnly("Pop", std::nullopt, QString("How often people search."));
    ASSERT_NE(helpOnly.infoDot(), nullptr);
    // With no separate title given, the dot's title falls back to the label's own text. The label
    // built next shows that a given title wins.
    EXPECT_EQ(helpOnly.infoDot()->title(), "Pop");
    EXPECT_EQ(helpOnly.infoDot()->text(), "How often people search.");
    InfoLabel both("Pop", QString("Popularity"), QString("How often."), InfoLabel::SortState::ascending);
    EXPECT_EQ(both.infoDot()->title(), "Popularity");
    // The sort arrow adds width after the dot; a long title is never squeezed.
    EXPECT_GT(both.sizeHint().width(), helpOnly.sizeHint().width());
    InfoLabel longTitle("A rather long column title");
    EXPECT_EQ(longTitle.minimumSizeHint(), longTitle.sizeHint());
}

TEST(ControlsTest, InfoDotOpensItsPopoverWhileHovered)
{
    InfoDot dot("Demand", "How many people search.");
    EXPECT_FALSE(dot.isShown());
    enter(&dot);
    EXPECT_TRUE(dot.isShown());
    ASSERT_NE(dot.popover(), nullptr);
    EXPECT_EQ(dot.popover()->width(), 250);
    leave(&dot);
    EXPECT_FALSE(dot.isShown());
    // The popover exists only while it is shown, so a pointer to it must not be kept past the
    // leave event.
    EXPECT_EQ(dot.popover(), nullptr);

    // A long help text makes the popover taller, never wider.
    std::unique_ptr<QWidget> shortTip(InfoDot::createTooltip("T", "Short."));
    // The caller owns a tip made this way, hence the unique_ptr.
    std::unique_ptr<QWidget> longTip(InfoDot::createTooltip("T", QString("Several sentences of help. ").repeated(8)));
    EXPECT_EQ(longTip->width(), 250);
    EXPECT_GT(longTip->height(), shortTip->height());
}

TEST(ControlsTest, KeywordRowTogglesFromAnywhereAndTracksHover)
{
    int toggles = 0;
    SelectableKeywordRow row("budget app", std::nullopt, QString("12"), std::nullopt, false, [&] { ++toggles; });
    row.resize(400, row.height());
    // A text line of 17 between paddings of 9 makes 35.
    EXPECT_EQ(row.height(), 9 + 17 + 9);
    click(&row, QPointF(3, 3));                    // the padding
    click(&row, QPointF(250, row.height() / 2.0)); // the empty middle
    click(&row, QPointF(60, row.height() / 2.0));  // the phrase
    EXPECT_EQ(toggles, 3);
    EXPECT_FALSE(row.isSelected()); // the caller owns the selection
    enter(&row);
    EXPECT_TRUE(row.isHovering());
    leave(&row);
    EXPECT_FALSE(row.isHovering());
}

TEST(ControlsTest, KeywordRowDetailTooltipRules)
{
    const auto tip = [](std::optional<QString> icon, std::optional<QString> detail, std::optional<QString> help) {
        // The row is a temporary that lives until the end of this statement, long enough to be
        // asked for its tooltip.
        return SelectableKeywordRow("x", icon, detail, help, false, {}).detailToolTip();
    };
    // No value and an empty string mean different things. Without a detail there is nothing to
    // carry a tooltip, even if help is given; a detail without help has a tooltip that is empty.
    EXPECT_EQ(tip(QString("star"), std::nullopt, QString("help")), std::nullopt);
    EXPECT_EQ(tip(std::nullopt, QString("12"), std::nullopt), QString());
    EXPECT_EQ(tip(std::nullopt, QString("12"), QString("Searches")), QString("Searches"));
}

TEST(ControlsTest, TagChipRemoveButtonRules)
{
    int removed = 0;
    TagChip fixed("core", PaletteRole::accent, false, [&] { ++removed; });
    EXPECT_FALSE(fixed.hasRemoveButton());
    // Three pixels from the right edge, towards the end where a removable chip has its button. A
    // fixed chip must not react there even though it was given an action.
    click(&fixed, QPointF(fixed.width() - 3, fixed.height() / 2.0));
    EXPECT_EQ(removed, 0);

    TagChip removable("core", PaletteRole::accent, true, [&] { ++removed; });
    EXPECT_TRUE(removable.hasRemoveButton());
    EXPECT_GT(removable.width(), fixed.width());
    click(&removable, QPointF(3, removable.height() / 2.0)); // the tag text is not the button
    EXPECT_EQ(removed, 0);
    // Asking the chip for the button's rectangle keeps the test free of layout numbers.
    click(&removable, removable.removeRect().center());
    EXPECT_EQ(removed, 1);

    // The removable flag alone decides whether the button is there, whether or not an action was
    // given.
    TagChip withoutAction("core", PaletteRole::poor, true);
    click(&withoutAction, withoutAction.removeRect().center()); // does nothing, and does not crash
    EXPECT_TRUE(withoutAction.hasRemoveButton());
}

TEST(ControlsTest, CallbacksMayDeleteTheWidgetThatRanThem)
{
    // A caller that rebuilds its list from the callback deletes the chip or row that ran it; the
    // callback's own captured state must stay alive until it returns.
    const QString tag = QStringLiteral("competitor");
    QString removedTag;
    TagChip *chip = nullptr;
    // The pointer is captured by reference because it is assigned only after the lambda has been
    // made. The tag is captured by value, so it lives inside the callback: reading it after the
    // delete works only if the chip keeps the callback alive until it returns.
    chip = new TagChip(tag, PaletteRole::accent, true, [&chip, &removedTag, tag] {
        delete chip;
        chip = nullptr;
        removedTag = tag;
    });
    // Read before the click, since the chip no longer exists afterwards.
    const QPointF button = chip->removeRect().center();
    click(chip, button);
    EXPECT_EQ(chip, nullptr);
    EXPECT_EQ(removedTag, tag);

    const QString phrase = QStringLiteral("budget app");
    QString toggled;
    SelectableKeywordRow *row = nullptr;
    // The same arrangement for a row: the phrase is a captured copy that is read after the row has
    // been deleted.
    row = new SelectableKeywordRow(phrase, std::nullopt, std::nullopt, std::nullopt, false, [&row, &toggled, phrase] {
        delete row;
        row = nullptr;
        toggled = phrase;
    });
    row->resize(300, row->height());
    click(row, QPointF(150, row->height() / 2.0));
    EXPECT_EQ(row, nullptr);
    EXPECT_EQ(toggled, phrase);
}
