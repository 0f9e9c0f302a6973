/*
 * Checks where sheets, windows and popovers are placed, first as plain geometry and then on live
 * widgets. The first three tests run tables of rectangles through functions that need no window,
 * so a row can be worked out by hand. The last two show real widgets, where positions settle only
 * after events are processed or the layout is activated.
 */
#include "Views/Kit/Placement.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/Kit/Typography.h"
#include "Views/Kit/WrappingLabel.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

// The screen for the sheet and popover tables. The window table gives each row its own available
// area.
const QRect screen(0, 0, 1280, 800);

} // namespace

TEST(PlacementTest, SheetsAreCentredOverTheirWindowAndKeptOnItsScreen)
{
    struct Case {
        const char *name;
        QRect window;
        QSize sheet;
        QRect expected;
    };
    // A sheet is centred first, then pulled inside the screen. In the first row x is 100 + (1180 -
    // 480) / 2 = 450. The wizard would start at x 640 and end at 1320, so it moves back to 600.
    // When the sheet is larger than the screen the top left wins, which leaves the overflow at the
    // right and bottom.
    const Case cases[] = {
        {"centred over a window in the middle", {100, 50, 1180, 760}, {480, 300}, {450, 280, 480, 300}},
        {"centred over a window away from the origin", {600, 300, 560, 480}, {300, 200}, {730, 440, 300, 200}},
        // A 680-wide wizard over a 560-wide settings window near the right edge: pulled back on screen.
        {"larger than its window at the screen's edge", {700, 300, 560, 480}, {680, 560}, {600, 240, 680, 560}},
        {"window hanging off the top left", {-300, -200, 600, 400}, {400, 300}, {0, 0, 400, 300}},
        {"larger than the screen keeps its top left inside", {0, 0, 1280, 800}, {1400, 900}, {0, 0, 1400, 900}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sheetPlacement(c.window, c.sheet, screen), c.expected) << c.name;
}

TEST(PlacementTest, AWindowWithNoRememberedPlaceOpensWhollyOnItsScreen)
{
    struct Case {
        const char *name;
        // Both sizes, like the expected rectangle, are those of the window without its frame.
        QSize wanted, least;
        QRect available, expected;
        QMargins frame = {};
    };
    // The window manager's frame: a title bar of 20 and borders of 1, as openbox draws them.
    const QMargins titled(1, 20, 1, 1);
    // The size is cut to the available area less the frame, but never below the least size, even
    // if the window then overflows. With the titled frame an area of 1180 by 760 leaves 1178 by
    // 739, starting at 1, 20. On the screen 1366 wide, window and frame take 1182, so x is (1366 -
    // 1182) / 2 + 1 = 93.
    const Case cases[] = {
        {"centred on a large screen", {1180, 760}, {1180, 600}, {0, 0, 1920, 1080}, {370, 160, 1180, 760}},
        {"centred on a screen just larger", {1180, 760}, {1180, 600}, {0, 0, 1280, 800}, {50, 20, 1180, 760}},
        {"centred on a second screen with a panel", {1180, 760}, {1180, 600}, {1920, 32, 1920, 1048},
         {2290, 176, 1180, 760}},
        {"held to a short screen", {1180, 760}, {1180, 600}, {0, 0, 1366, 700}, {93, 0, 1180, 700}},
        {"never below its least size", {1180, 760}, {1180, 600}, {0, 0, 1024, 560}, {0, 0, 1180, 600}},
        {"its frame on screen too", {1180, 760}, {1000, 600}, {0, 0, 1180, 760}, {1, 20, 1178, 739}, titled},
        {"a laptop's screen under a panel", {1180, 760}, {1000, 600}, {0, 0, 1366, 736}, {93, 20, 1180, 715}, titled},
        {"room for it and its frame", {1180, 760}, {1000, 600}, {0, 0, 1920, 1080}, {370, 170, 1180, 760}, titled},
    };
    for (const Case &c : cases)
        EXPECT_EQ(windowPlacement(c.wanted, c.least, c.available, c.frame), c.expected) << c.name;
}

TEST(PlacementTest, PopoversOpenUnderTheirAnchorAndStayOnScreen)
{
    struct Case {
        const char *name;
        QRect anchor;
        QSize popover;
        QRect expected;
    };
    // The popover's middle is set on QRect::center, which for an anchor at 600 and 80 wide is 639,
    // not 640, hence x = 639 - 150 = 489. It opens 4 below the anchor: 100 + 24 + 4 = 128. Without
    // room there it goes 4 above, 700 - 4 - 200 = 496. If neither fits it is held to the screen's
    // bottom edge, 800 - 700 = 100.
    const Case cases[] = {
        {"centred under its anchor", {600, 100, 80, 24}, {300, 200}, {489, 128, 300, 200}},
        {"anchor at the right edge: pulled left", {1220, 100, 50, 24}, {360, 200}, {920, 128, 360, 200}},
        {"anchor at the left edge: pushed right", {0, 100, 40, 24}, {360, 200}, {0, 128, 360, 200}},
        {"no room below: above the anchor", {600, 700, 80, 24}, {300, 200}, {489, 496, 300, 200}},
        {"room neither below nor above: kept inside", {600, 300, 80, 24}, {300, 700}, {489, 100, 300, 700}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(popoverPlacement(c.anchor, c.popover, screen), c.expected) << c.name;
}

TEST(PlacementTest, AShownSheetFollowsItsWindowWhenTheWindowManagerPlacesIt)
{
    // Sizes that fit the offscreen platform's small screen.
    QWidget window;
    window.resize(500, 360);
    window.move(0, 0);
    window.show();
    auto *sheet = new QDialog(&window);
    sheet->setFixedSize(300, 200);
    makeSheet(sheet);
    sheet->show();
    // Pending show and move events have to be delivered before the geometry can be compared. The
    // same holds after each move below.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->geometry(), sheetPlacement(window.geometry(), sheet->size(), availableArea(&window)));
    // The window is placed (or moved) after the sheet came up: the sheet goes with it.
    window.move(120, 90);
    QCoreApplication::processEvents();
    // The centres match only while the sheet has room on the screen, since a sheet pulled back
    // from an edge is no longer centred.
    EXPECT_EQ(sheet->geometry().center(), window.geometry().center());
    // A sheet moved by something else is put back over its window.
    sheet->move(0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->geometry().center(), window.geometry().center());
    // Deleting the sheet also takes it off its parent's list of children, so the window does not
    // delete it a second time.
    delete sheet;
}

TEST(PlacementTest, AWrappedLabelPlacedWithAnAlignmentGetsTheHeightOfAllItsLines)
{
    // A centred message as the Search Ads screens build it: a 360-wide wrapped text in a wide column.
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    auto *label = new WrappingLabel(QStringLiteral("See exactly where your ad budget performs and where it is wasted, "
                                                   "keyword by keyword, once Apple Search Ads is connected."),
                                    &column);
    label->setFont(Typography::systemFont(12));
    label->setMaximumWidth(360);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The stretches above and below take the spare height, so the label is left with what it asks
    // for itself.
    layout->addStretch(1);
    // With an alignment the layout sizes the label by its own hint instead of filling the cell,
    // which is the case where a wrapped text can lose lines.
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Wider than the label's maximum, equal to it, and narrower, so that the column and not the
    // maximum sets the wrap.
    for (const int width : {900, 360, 240}) {
        column.resize(width, 400);
        column.show();
        layout->activate();
        EXPECT_LE(label->width(), 360) << width;
        // The qualified call asks QLabel itself for the height, so the label is not measured
        // against an override of its own.
        EXPECT_GE(label->height(), label->QLabel::heightForWidth(label->width())) << width;
        EXPECT_GT(label->height(), QFontMetrics(label->font()).height() * 1.5) << width; // more than one line
    }
    // A short text stays as wide as its one line and one line high.
    label->setText(QStringLiteral("Something went wrong"));
    // Applies the new size hint at once. The column is still 240 wide here, so a width under 200
    // shows that the label follows its text and not the column.
    layout->activate();
    EXPECT_LT(label->width(), 200);
    EXPECT_LT(label->height(), QFontMetrics(label->font()).height() * 1.5);
}
