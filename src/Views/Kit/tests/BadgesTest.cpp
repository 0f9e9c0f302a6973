/*
 * Pins down the wording, colours and sizes of the rating, confidence, position and ranking badges.
 * Static functions are called with plain values, out-of-range ones included, to fix the rules
 * without a widget. Where layout or state matters a widget is built and its tooltip, size, child
 * widgets or drawn pixels are read back. The ranking row is tested twice for width, first told its
 * width directly and then following its parent.
 */
#include "Views/Kit/AppRatingBadge.h"
#include "Views/Kit/AppRatingButton.h"
#include "Views/Kit/ConfidenceDot.h"
#include "Views/Kit/PositionBadge.h"
#include "Views/Kit/RankingIconsRow.h"
#include "Views/Kit/Theme.h"

#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Velmora::Views;

TEST(BadgesTest, EveryBandHasOnePhraseAndColour)
{
    // Five bands share three colours, so the phrase is what tells leading from strong and emerging
    // from invisible.
    const std::vector<std::tuple<RatingBand, QString, PaletteRole>> cases{
        {RatingBand::leading, "Leading its category", PaletteRole::good},
        {RatingBand::strong, "Strong position", PaletteRole::good},
        {RatingBand::established, "Established, with room to climb", PaletteRole::fair},
        {RatingBand::emerging, "Emerging", PaletteRole::poor},
        {RatingBand::invisible, "Hard to find", PaletteRole::poor},
    };
    for (const auto &[band, phrase, colour] : cases) {
        EXPECT_EQ(ratingTierPhrase(band), phrase);
        EXPECT_EQ(ratingBandColor(band), colour);
    }
}

TEST(BadgesTest, RatingArcShowsADotForZeroAndClosesAtHundred)
{
    // The fraction is the score over 100, but a measured score never drops below 0.02: a score of
    // 1 would give 0.01 and is lifted, while 57 gives 0.57. Without a score the fraction is 0, so
    // unmeasured and zero stay distinct.
    EXPECT_DOUBLE_EQ(AppRatingBadge::arcFraction(AppRatingScore{0, RatingBand::invisible}), 0.02);
    EXPECT_DOUBLE_EQ(AppRatingBadge::arcFraction(AppRatingScore{1, RatingBand::invisible}), 0.02);
    EXPECT_DOUBLE_EQ(AppRatingBadge::arcFraction(AppRatingScore{57, RatingBand::strong}), 0.57);
    EXPECT_DOUBLE_EQ(AppRatingBadge::arcFraction(AppRatingScore{100, RatingBand::leading}), 1.0);
    EXPECT_DOUBLE_EQ(AppRatingBadge::arcFraction(std::nullopt), 0.0);
}

TEST(BadgesTest, RatingTextsPerStateAndTheResultWinsOverBuilding)
{
    const AppRatingScore score{62, RatingBand::strong};
    // Once there is a score, the building flag must not change a word. It matters only while the
    // score is absent, as the checks after the loop show.
    for (bool building : {false, true}) {
        EXPECT_EQ(AppRatingBadge::helpText(score, building), "App Rating 62 out of 100. Strong position.");
        EXPECT_EQ(AppRatingBadge::accessibilityText(score), "App Rating 62 out of 100, Strong position");
        EXPECT_EQ(AppRatingButton::helpText(score, building),
                  "App Rating 62 of 100, Strong position. How strong this app is in its own category. "
                  "Click for the breakdown.");
        EXPECT_EQ(AppRatingButton::statusText(score, building), "Strong position");
    }
    EXPECT_EQ(AppRatingBadge::helpText(std::nullopt, true), "Working out this app's App Rating");
    EXPECT_EQ(AppRatingBadge::helpText(std::nullopt, false), "App Rating not measured yet");
    // This text takes no building flag, so an absent score reads the same whether or not a
    // measurement is running.
    EXPECT_EQ(AppRatingBadge::accessibilityText(std::nullopt), "App Rating not measured");
    EXPECT_EQ(AppRatingButton::helpText(std::nullopt, true), "Working out this app's App Rating");
    EXPECT_EQ(AppRatingButton::helpText(std::nullopt, false), "App Rating not measured yet. Click to measure it.");
    EXPECT_EQ(AppRatingButton::statusText(std::nullopt, true), "Measuring…");
    EXPECT_EQ(AppRatingButton::statusText(std::nullopt, false), "Not measured yet");
}

TEST(BadgesTest, RatingButtonRunsItsActionAndCarriesItsHelp)
{
    int clicks = 0;
    AppRatingButton button(std::nullopt, false, [&clicks] { ++clicks; });
    // click() runs the action before it returns, so the counter can be read on the next line.
    button.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.toolTip(), "App Rating not measured yet. Click to measure it.");
    // The new state must rewrite the tooltip set by the constructor. Building is true here, yet
    // the score decides the text.
    button.setState(AppRatingScore{9, RatingBand::invisible}, true);
    EXPECT_EQ(button.toolTip(), "App Rating 9 of 100, Hard to find. How strong this app is in its own category. "
                                "Click for the breakdown.");
}

TEST(BadgesTest, ASqueezedRatingButtonShowsItsDiscWithoutCutWords)
{
    AppRatingButton button(AppRatingScore{72, RatingBand::established}, false, [] {});
    // A fixed palette keeps the pixel comparison below independent of the desktop's colours.
    button.setPalette(Theme::lightPalette());
    // Ink right of the disc (29 wide after 6 of padding), in a picture of the button at the width.
    const auto inkBesideTheDisc = [&button](int width) {
        button.resize(width, button.sizeHint().height());
        const QImage picture = button.grab().toImage();
        // The top right corner serves as the background colour, and a pixel that differs from it
        // counts as ink.
        const QRgb background = picture.pixel(picture.width() - 1, 0);
        int ink = 0;
        // Columns start at 6 + 29 + 2 = 37, two pixels past the disc's edge at 35, so the edge
        // itself is not counted as words.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 6 + 29 + 2; x < picture.width(); ++x)
                ink += picture.pixel(x, y) != background;
        return ink;
    };
    EXPECT_GT(inkBesideTheDisc(button.sizeHint().width()), 0) << "with room, the words";
    // Twenty pixels short, part of the text would still fit. The count must be zero because the
    // words are dropped whole, not clipped.
    EXPECT_EQ(inkBesideTheDisc(button.sizeHint().width() - 20), 0) << "short of room, none of them";
    EXPECT_EQ(inkBesideTheDisc(button.minimumSizeHint().width() + 30), 0);
}

TEST(BadgesTest, ConfidenceLevelsAndTheUnmeasuredDot)
{
    EXPECT_EQ(ConfidenceDot::levelColor(2), PaletteRole::good);
    EXPECT_EQ(ConfidenceDot::levelColor(1), PaletteRole::fair);
    EXPECT_EQ(ConfidenceDot::levelColor(0), PaletteRole::poor);
    EXPECT_EQ(ConfidenceDot::helpText(2),
              "High confidence. Strong live signals or exact Apple Ads data back this estimate.");
    EXPECT_EQ(ConfidenceDot::helpText(1),
              "Medium confidence. Some signals are available, so treat the estimates as a guide.");
    EXPECT_EQ(ConfidenceDot::helpText(0),
              "Low confidence. There is little live search or ranking evidence, so treat this as directional.");
    // Levels run from 0 to 2. Anything outside, above or below, has no colour and shares the
    // unmeasured text.
    for (int level : {3, -1, 99}) {
        EXPECT_FALSE(ConfidenceDot::levelColor(level).has_value()) << level;
        EXPECT_EQ(ConfidenceDot::helpText(level), "Confidence not measured yet. Refresh this keyword.");
    }
    ConfidenceDot dot(1, 8);
    EXPECT_EQ(dot.size(), QSize(8, 8));
    EXPECT_EQ(dot.toolTip(), ConfidenceDot::helpText(1));
}

TEST(BadgesTest, MedalsOnlyForTopThreeWithinThreshold)
{
    using M = PositionBadge::Medal;
    // A medal needs a position from 1 to 3 that is also no greater than the threshold. Position 2
    // with threshold 1 gets none although it would be silver, and 4 with threshold 10 gets none
    // because there is no fourth medal. Zero and negative positions are not ranks.
    const std::vector<std::tuple<int, int, std::optional<M>>> cases{
        {1, 3, M{"trophy.fill", PaletteRole::gold}},
        {2, 3, M{"medal.fill", PaletteRole::silver}},
        {3, 3, M{"rosette", PaletteRole::bronze}},
        {2, 1, std::nullopt},
        {1, 1, M{"trophy.fill", PaletteRole::gold}},
        {4, 3, std::nullopt},
        {4, 10, std::nullopt},
        {1, 0, std::nullopt},
        {0, 3, std::nullopt},
        {-2, 3, std::nullopt},
    };
    for (const auto &[position, threshold, medal] : cases)
        EXPECT_EQ(PositionBadge::medal(position, threshold), medal) << position << "/" << threshold;
}

TEST(BadgesTest, PositionTextsAndOverflowPill)
{
    EXPECT_EQ(PositionBadge::numberText(4), "4");
    // Positions below 1 show a dash instead of a number.
    EXPECT_EQ(PositionBadge::numberText(0), "—");
    EXPECT_EQ(PositionBadge::numberText(-3), "—");
    // The arguments are the icons shown and the total: 42 - 5 gives "+37". When the total is no
    // larger than the number shown there is no text at all, rather than "+0".
    EXPECT_EQ(RankingIconsRow::overflowText(5, 42), QString("+37"));
    EXPECT_EQ(RankingIconsRow::overflowText(5, 6), QString("+1"));
    EXPECT_EQ(RankingIconsRow::overflowText(5, 5), std::nullopt);
    EXPECT_EQ(RankingIconsRow::overflowText(5, 2), std::nullopt);
    EXPECT_EQ(RankingIconsRow::overflowText(0, 12), QString("+12"));

    // Icons at iconSize, 6 apart, then the pill; with nothing to add no pill at all.
    RankingIconsRow noPill({"", "", ""}, 3, 20);
    // Three icons have two gaps between them, so the width is 60 + 12 = 72.
    EXPECT_EQ(noPill.width(), 3 * 20 + 2 * 6);
    // Without icons the pill alone sets the width, while the height still follows the icon size.
    RankingIconsRow onlyPill({}, 12, 20);
    EXPECT_GT(onlyPill.width(), 16);
    EXPECT_EQ(onlyPill.height(), 20);
}

TEST(BadgesTest, ANarrowColumnShowsFewerRankingIconsAndCountsTheRest)
{
    // Five icons of 22 and "+96" need more than the keyword table's least last column (132).
    RankingIconsRow row({"", "", "", "", ""}, 101, 22);
    const int full = row.width();
    // If the whole row already fitted in 132, the narrow case below would prove nothing.
    ASSERT_GT(full, 132);
    struct Case {
        int available;
        qsizetype shown;
    };
    // At 132, four icons take 4 * 22 + 3 * 6 = 106 and a further gap makes 112, leaving 20, too
    // little for the pill, so three are shown. At 10 one icon stays although it does not fit. The
    // last case returns to the full width to show that hidden icons come back.
    for (const Case c : {Case{full, 5}, Case{full + 40, 5}, Case{132, 3}, Case{10, 1}, Case{full, 5}}) {
        row.fitWidth(c.available);
        EXPECT_EQ(row.shownIcons(), c.shown) << c.available;
        // The width limit cannot hold for a single icon, which at 22 is already wider than the 10
        // on offer.
        if (c.shown > 1) {
            EXPECT_LE(row.width(), c.available) << c.available;
        }
        const auto visible = std::count_if(row.children().cbegin(), row.children().cend(), [](QObject *child) {
            auto *widget = qobject_cast<QWidget *>(child);
            // The row is never shown here, so isVisible() would be false for its children.
            // isHidden() reports each child's own state instead.
            return widget && !widget->isHidden();
        });
        EXPECT_EQ(visible, c.shown) << c.available;
    }

    // Following its cell, the row fits the cell's width whenever the cell is resized.
    QWidget cell;
    cell.resize(400, 30);
    // The cell is the parent and deletes the row, so the test does not.
    auto *following = new RankingIconsRow({"", "", "", "", ""}, 101, 22, &cell);
    following->followParentWidth();
    cell.show();
    EXPECT_EQ(following->shownIcons(), 5);
    // A shown widget gets its resize event during this call, so the row can be checked without
    // running the event loop.
    cell.resize(132, 30);
    EXPECT_EQ(following->shownIcons(), 3);
    EXPECT_LE(following->width(), 132);
}
