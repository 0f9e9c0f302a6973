/*
 * Tests the tour's miniature screens and the small widgets they are made of, together with the
 * sample data and steps that feed them. Checks of structure, text and colour role read the
 * widgets' accessors directly, while those that depend on layout or pixels first pass the widget
 * through drawn. The tests on TutorialSteps compare titles, captions and tips word for word, so a
 * change to the tour's wording has to be made here too.
 */
#include "Views/Kit/Palette.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/HairlineDivider.h"
#include "Views/Tour/InlineMarkdown.h"
#include "Views/Tour/MockPrimitives.h"
#include "Views/Tour/MockScreens.h"
#include "Views/Tour/TourWidgets.h"
#include "Views/Tour/TutorialCanvas.h"
#include "Views/Tour/TutorialSteps.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// Lays the widget out at a width and returns it drawn.
QImage drawn(QWidget &widget, int width = 0)
{
    // Lets show run the real polishing and layout without a window appearing on the screen.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    // A width of 0 keeps the widget's own size; otherwise the height is its size hint from before
    // the resize.
    if (width > 0)
        widget.resize(width, widget.sizeHint().height());
    widget.show();
    // Layout requests are posted events, so they must be handled before geometry is read or the
    // widget is grabbed.
    QApplication::processEvents();
    return widget.grab().toImage();
}

// Matches the whole text at any depth, so the size of the result serves as a count of how often a
// text is shown.
QList<TintedLabel *> labelsWithText(const QWidget &root, const QString &text)
{
    QList<TintedLabel *> found;
    for (TintedLabel *label : root.findChildren<TintedLabel *>())
        if (label->text() == text)
            found << label;
    return found;
}

TEST(TourMocksTest, tintedLabelsFollowALiveSwitchOfAppearance)
{
    Theme::applyAppearance(QStringLiteral("light"));
    QWidget window;
    auto *title = new TintedLabel(QStringLiteral("title"), QFont(), PaletteRole::primary, &window);
    auto *faint = new TintedLabel(QStringLiteral("faint"), QFont(), PaletteRole::secondary, &window, 0.5);
    auto *fixed = new TintedLabel(QStringLiteral("fixed"), QFont(), QColor(1, 2, 3), &window);
    // Starts from light and alternates, so each round is a real change, and dark is reached both
    // first and after a return to light.
    for (const char *appearance : {"dark", "light", "dark"}) {
        SCOPED_TRACE(appearance);
        Theme::applyAppearance(QLatin1String(appearance));
        // Delivers whatever the change of palette has posted before the labels are read.
        QCoreApplication::processEvents();
        const QPalette expected = QString(appearance) == "dark" ? Theme::darkPalette() : Theme::lightPalette();
        EXPECT_EQ(title->palette().color(QPalette::WindowText), Palette::primary(expected));
        // A faint label is as faint as it may be while it still reads as a caption on the window.
        const QColor faintText = faint->palette().color(QPalette::WindowText);
        // The requested opacity of 0.5 is only a starting point, which readableText may adjust for
        // the given palette.
        EXPECT_EQ(faintText, Palette::readableText(Palette::withOpacity(Palette::secondary(expected), 0.5), expected));
        const QColor window = expected.color(QPalette::Window);
        // The text is translucent, so it is laid over the window colour first; contrast is
        // measured on the colour the eye sees.
        EXPECT_GE(Palette::contrastRatio(Palette::over(faintText, window), window), 3.0);
        // Raising the contrast must not go so far that the faint label looks like an ordinary
        // secondary one.
        EXPECT_LT(faintText.alphaF(), Palette::secondary(expected).alphaF());
        // A label given a plain colour instead of a role keeps it in both appearances.
        EXPECT_EQ(fixed->palette().color(QPalette::WindowText), QColor(1, 2, 3));
    }
    // The appearance belongs to the whole application, so it is put back for the tests that
    // follow.
    Theme::applyAppearance(QStringLiteral("light"));
}

TEST(TourMocksTest, ringArcStartsAtTheTopAndRunsClockwise)
{
    EXPECT_EQ(MockRing::arcSpan(0), 0);
    // QPainter counts arcs in sixteenths of a degree with negative spans running clockwise: 25% is
    // 90 degrees, hence -1440.
    EXPECT_EQ(MockRing::arcSpan(25), -90 * 16);
    EXPECT_EQ(MockRing::arcSpan(100), -360 * 16);

    // A quarter ring is coloured in the top-right quadrant only.
    MockRing ring(25, QColor(Qt::red));
    const QImage image = drawn(ring);
    const auto reddish = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        // Loose limits accept pixels softened by smoothing at the edge of the stroke.
        return c.red() > 150 && c.green() < 100;
    };
    const int s = image.width();
    // Sample points are fractions of the image side, so they hold at other sizes and pixel ratios.
    // On a side of 100 they are (85, 30), (15, 30) and (85, 70): upper right, upper left and lower
    // right.
    EXPECT_TRUE(reddish(s * 85 / 100, s * 30 / 100));
    EXPECT_FALSE(reddish(s * 15 / 100, s * 30 / 100));
    EXPECT_FALSE(reddish(s * 85 / 100, s * 70 / 100));
}

TEST(TourMocksTest, barFillIsTheFractionOfItsLength)
{
    EXPECT_EQ(MockBar(0, PaletteRole::good, 54).filledLength(), 0);
    EXPECT_EQ(MockBar(1, PaletteRole::good, 54).filledLength(), 54);
    // Dividing by 100.0 matters, as 92 / 100 in integers is 0. The expected length is 0.92 * 54 =
    // 49.68.
    EXPECT_NEAR(MockBar(92 / 100.0, PaletteRole::accent, 54).filledLength(), 49.68, 1e-9);
    // The corner radius is 0.24 of the side: 16 * 0.24 = 3.84, and 18 * 0.24 = 4.32 below.
    EXPECT_NEAR(MockIcon(Qt::blue, 16).cornerRadius(), 3.84, 1e-9);
    EXPECT_NEAR(MockIcon(Qt::blue, 18).cornerRadius(), 4.32, 1e-9);
}

TEST(TourMocksTest, columnHeaderSplitsTheWidthEquallyInUpperCase)
{
    for (const QStringList &titles : {QStringList{"App", "Overlap", "Keywords"},
                                      QStringList{"Category", "Demand", "Compared", "Top 100 Rev"}}) {
        MockColumnHeader header(titles);
        // The column starts depend on the width, so the header is laid out before they are read.
        drawn(header, 480);
        QStringList upper;
        for (const QString &title : titles)
            upper << title.toUpper();
        EXPECT_EQ(header.shownTitles(), upper);
        const QList<int> starts = header.columnStarts();
        ASSERT_EQ(starts.size(), titles.size());
        // At 480 pixels three titles start at 0, 160 and 320, and four at 0, 120, 240 and 360; one
        // pixel is allowed for rounding.
        for (int i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i], i * 480 / titles.size(), 1) << i;
    }
}

TEST(TourMocksTest, canvasShowsItsCaptionOnlyWhenGiven)
{
    TutorialCanvas bare(std::nullopt, new QWidget);
    drawn(bare, 400);
    EXPECT_EQ(bare.captionLabel(), nullptr);
    // Without a caption the frame takes the whole height, with no spacing left below it.
    EXPECT_EQ(bare.height(), bare.frame()->height());

    TutorialCanvas captioned(QStringLiteral("A caption long enough to wrap onto a second line in a narrow canvas"),
                             new QWidget);
    // Narrow on purpose, so that the caption has to wrap and the canvas must find height for it.
    drawn(captioned, 160);
    ASSERT_NE(captioned.captionLabel(), nullptr);
    EXPECT_TRUE(captioned.captionLabel()->wordWrap());
    EXPECT_TRUE(captioned.captionLabel()->alignment() & Qt::AlignHCenter);
    // More than the frame plus the gap, so the caption itself has been given room.
    EXPECT_GT(captioned.height(), captioned.frame()->height() + TutorialCanvas::captionSpacing);
    EXPECT_EQ(TutorialCanvas::dotOpacities(), (QList<qreal>{1.0, 0.7, 0.7}));
}

TEST(TourMocksTest, viewModeMenuMarksTheFirstOfTheSixRealModes)
{
    const QList<MockMode> modes = TutorialSteps::sampleModes();
    QStringList titles;
    for (const MockMode &mode : modes)
        titles << mode.title;
    EXPECT_EQ(titles, (QStringList{"Keywords", "Ranking For", "Your Space", "Competitors", "Trending", "App Rating"}));
    EXPECT_EQ(modes.last().symbol, QStringLiteral("star.circle"));
    EXPECT_EQ(modes.last().subtitle, QStringLiteral("How your listing scores in its category"));

    MockViewModeMenu menu(modes);
    // Dividers stand between rows, one fewer than the six modes.
    EXPECT_EQ(menu.dividerCount(), 5);
    ASSERT_EQ(menu.modeRows().size(), 6);
    for (int i = 0; i < 6; ++i) {
        FilledShape *row = menu.modeRows()[i];
        EXPECT_EQ(row->isFilled(), i == 0) << i;
        bool checked = false;
        // Looks through all the marks in a row, as a row may hold its mode's symbol besides the
        // tick.
        for (SymbolMark *mark : row->findChildren<SymbolMark *>())
            checked = checked || mark->symbol() == QStringLiteral("checkmark");
        // Fill and tick have to agree: the first row has both and the others have neither.
        EXPECT_EQ(checked, i == 0) << i;
    }
    EXPECT_TRUE(menu.toolbar()->viewMenuPill()->isOutlined());
}

// The emphasised pill differs in three ways at once: an outline, the accent as its fill and an
// opacity of 0.12 instead of 0.06.
TEST(TourMocksTest, toolbarEmphasisAndTrailingAddButton)
{
    for (const bool emphasized : {false, true}) {
        SCOPED_TRACE(emphasized);
        MockToolbar toolbar(emphasized);
        FilledShape *pill = toolbar.viewMenuPill();
        EXPECT_EQ(pill->isOutlined(), emphasized);
        EXPECT_EQ(pill->style().fill.isRole(PaletteRole::accent), emphasized);
        EXPECT_DOUBLE_EQ(pill->style().fillOpacity, emphasized ? 0.12 : 0.06);
        for (const int width : {440, 700}) {
            drawn(toolbar, width);
            // QRect::right is the last pixel inside, so a button flush with the edge of a 440
            // pixel toolbar ends at 439. The second width shows that it follows the edge.
            EXPECT_EQ(toolbar.addButton()->geometry().right(), width - 1);
        }
    }
}

TEST(TourMocksTest, keywordTableColoursChangesAndRingsByRole)
{
    MockKeywordTable table(TutorialSteps::sampleKeywords());
    EXPECT_EQ(table.table()->rowCount(), 3);
    for (const auto &[change, role] : {std::pair{"+7", PaletteRole::good}, std::pair{"+11", PaletteRole::good},
                                       std::pair{"-2", PaletteRole::poor}}) {
        const QList<TintedLabel *> found = labelsWithText(table, QString::fromUtf8(change));
        // Each change must occur once in the table; the assertion also guards the index on the
        // next line.
        ASSERT_EQ(found.size(), 1) << change;
        EXPECT_TRUE(found[0]->colour().isRole(role)) << change;
    }
    const QList<MockRing *> rings = table.findChildren<MockRing *>();
    // Three rows with two rings each. findChildren returns them in the order they were created, so
    // even indices are the first ring of a row and odd ones the second.
    ASSERT_EQ(rings.size(), 6);
    for (int i = 0; i < rings.size(); ++i)
        EXPECT_TRUE(rings[i]->colour().isRole(i % 2 == 0 ? PaletteRole::good : PaletteRole::fair)) << i;
    // Every row is followed by its divider, the last one included.
    EXPECT_EQ(table.findChildren<HairlineDivider *>().size(), 3);
}

// The sidebar is also expected to hold exactly one keyword table, filled from the keywords passed
// beside the apps.
TEST(TourMocksTest, sidebarHighlightsOnlyTheSelectedAppBesideTheKeywordTable)
{
    MockSidebar sidebar(TutorialSteps::sampleApps(), TutorialSteps::sampleKeywords());
    ASSERT_EQ(sidebar.appRows().size(), 3);
    EXPECT_TRUE(sidebar.appRows()[0]->isFilled());
    EXPECT_FALSE(sidebar.appRows()[1]->isFilled());
    EXPECT_FALSE(sidebar.appRows()[2]->isFilled());
    const auto tables = sidebar.findChildren<MockKeywordTable *>();
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0]->table()->rowCount(), 3);

    MockSettingsList settings(TutorialSteps::sampleTabs());
    ASSERT_EQ(settings.tabs().size(), 3);
    EXPECT_TRUE(settings.tabs()[0]->isFilled());
    EXPECT_FALSE(settings.tabs()[1]->isFilled());
}

TEST(TourMocksTest, emptyListsShowTheHeaderAloneOrNothing)
{
    // With no rows the competitor table still shows its header, whereas the trending list has none
    // and so shrinks to a height of zero.
    MockCompetitorTable competitors({});
    EXPECT_NE(competitors.table()->header(), nullptr);
    EXPECT_EQ(competitors.table()->rowCount(), 0);
    MockTrendingList trending({});
    EXPECT_EQ(trending.table()->header(), nullptr);
    EXPECT_EQ(trending.sizeHint().height(), 0);
}

TEST(TourMocksTest, detailRankingRowsCountFromOneWithFallingRatings)
{
    // The argument counts from zero while the ranks on screen count from one: index 0 gives 4.8
    // and index 1 gives 4.7.
    EXPECT_EQ(MockKeywordDetail::ratingText(0), QStringLiteral("★ 4.8"));
    EXPECT_EQ(MockKeywordDetail::ratingText(1), QStringLiteral("★ 4.7"));
    MockKeywordDetail detail;
    EXPECT_EQ(labelsWithText(detail, QStringLiteral("#1")).size(), 1);
    EXPECT_EQ(labelsWithText(detail, QStringLiteral("#2")).size(), 1);
}

TEST(TourMocksTest, inlineMarkdownBecomesBoldAndItalic)
{
    // Besides plain emphasis these cover markers that must stay as typed, such as a lone asterisk
    // between spaces or bold that is never closed, and text whose angle brackets and ampersands
    // must be escaped so it cannot act as markup.
    const QList<std::pair<QString, QString>> cases{
        {"**Add App** searches", "<b>Add App</b> searches"},
        {"picks *which app*.", "picks <i>which app</i>."},
        {"**Competitors**, **Trending**, and **App Rating**",
         "<b>Competitors</b>, <b>Trending</b>, and <b>App Rating</b>"},
        {"The **+** button", "The <b>+</b> button"},
        {"a * b", "a * b"},
        {"**open", "**open"},
        {"<b> & co", "&lt;b&gt; &amp; co"},
    };
    for (const auto &[markdown, html] : cases)
        EXPECT_EQ(inlineMarkdownToHtml(markdown), html) << markdown.toStdString();
}

TEST(TourMocksTest, stepsCarryTheirCaptionsAndTheRealViewModes)
{
    const QList<TutorialStep> &steps = TutorialSteps::steps();
    ASSERT_EQ(steps.size(), 9);
    // Comparing addresses shows that both calls return the same list, which callers holding a
    // reference to a step rely on.
    EXPECT_EQ(&steps, &TutorialSteps::steps());
    const QStringList captions{
        "Sidebar with tracked apps, next to that app's keyword table",
        "The keyword table for the selected app",
        "The view menu and the six workspaces it switches between",
        "Toolbar: refresh, view menu, storefront, sort, and Add Keywords",
        "Keyword detail with live ranking",
        "Competitors ranked by keyword overlap",
        "Trending terms in your niche",
        "Category comparison grid",
        "Settings: General, Intelligence, Apple Search Ads",
    };
    for (int i = 0; i < 9; ++i) {
        // A new parent for each step, which deletes the illustration built into it at the end of
        // the round.
        QWidget parent;
        // Null if a step's illustration is another kind of widget, which the assertion below
        // catches before it is used.
        auto *canvas = qobject_cast<TutorialCanvas *>(steps[i].visual(&parent));
        ASSERT_NE(canvas, nullptr) << i;
        ASSERT_NE(canvas->captionLabel(), nullptr) << i;
        EXPECT_EQ(canvas->captionLabel()->text(), captions[i]) << i;
    }
    // The steps hold raw Markdown; it is turned into HTML only when a page shows the tip.
    EXPECT_EQ(steps[2].tips[2], QStringLiteral("**Your Space** rolls your whole keyword set into one picture."));
    EXPECT_EQ(steps[2].tips[3], QStringLiteral("**Competitors**, **Trending**, and **App Rating** each reframe the "
                                               "same app from a different angle."));
    EXPECT_TRUE(steps[5].tint.isRole(PaletteRole::attention));
    EXPECT_TRUE(steps[8].tint.isRole(PaletteRole::secondary));
}

} // namespace
