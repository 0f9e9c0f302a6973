/*
 * Checks how optional revenue and download figures turn into the text and style of a cell, and how
 * a list of business models turns into the segments of a bar. contentFor takes the figures, which
 * may be absent altogether, and a flag saying whether they are still being computed. The two cells
 * treat that flag differently when figures exist but their own value is missing: revenue settles
 * on a zero or a dash, while downloads goes on showing the spinner.
 */
#include "Views/Kit/MoneyCell.h"
#include "Views/Kit/MonetizationMixBar.h"

#include <gtest/gtest.h>

using namespace Velmora::Views;
using Style = MoneyCellContent::Style;

namespace {

// Whole contents are compared with these two, so a spinner must also come without text and a dash
// in the tertiary style.
const MoneyCellContent spinner{true, {}, Style::tertiary, false};
const MoneyCellContent dash{false, "—", Style::tertiary, false};
const auto usd = Velmora::Model::Currency::ofStorefront("us");

} // namespace

TEST(MoneyCellsTest, RevenueCellStates)
{
    const MonetizationFigures estimate{12'300, std::nullopt, true, usd};
    const MonetizationFigures appsNoEstimate{std::nullopt, 40, true, usd};
    const MonetizationFigures noApps{std::nullopt, std::nullopt, false, {}};
    // Once figures exist, the flag must make no difference to the revenue cell, so each state is
    // checked with both values.
    for (bool computing : {false, true}) {
        EXPECT_EQ(RevenueCell::contentFor(estimate, computing),
                  (MoneyCellContent{false, "~$12.3K", Style::good, true}));
        // A loaded read without an estimate never shows the spinner.
        EXPECT_EQ(RevenueCell::contentFor(appsNoEstimate, computing),
                  (MoneyCellContent{false, "$0", Style::tertiary, false}));
        EXPECT_EQ(RevenueCell::contentFor(noApps, computing), dash);
    }
    // Only with no figures at all does the flag choose between spinner and dash.
    EXPECT_EQ(RevenueCell::contentFor(std::nullopt, true), spinner);
    EXPECT_EQ(RevenueCell::contentFor(std::nullopt, false), dash);
    // Below a thousand the amount is whole. From there it is scaled and keeps one decimal, so 1500
    // becomes 1.5K.
    for (const auto &[dollars, text] : std::vector<std::pair<double, QString>>{
             {999, "~$999"}, {1500, "~$1.5K"}, {2'500'000, "~$2.5M"}})
        EXPECT_EQ(RevenueCell::contentFor(MonetizationFigures{dollars, std::nullopt, true, usd}, false).text, text);
}

TEST(MoneyCellsTest, RevenueIsWrittenInTheRowsStorefrontCurrency)
{
    using Velmora::Model::Currency;
    // Two rows pin the rounding: 1'260'000 becomes 1.3M, and 999.6 is still under a thousand when
    // its unit is picked, so it reads 1000 and not 1.0K. A currency written in letters, CHF, is
    // set apart by a space, and a storefront with no known currency gets the bare number.
    const struct {
        const char *storefront;
        double revenue;
        QString text;
    } cases[] = {
        {"de", 1500, "~€1.5K"}, {"jp", 1'260'000, "~¥1.3M"}, {"hk", 999.6, "~HK$1000"},
        {"ch", 12'300, "~CHF 12.3K"}, {"xx", 1500, "~1.5K"},
    };
    for (const auto &c : cases) {
        const MonetizationFigures figures{c.revenue, std::nullopt, true, Currency::ofStorefront(c.storefront)};
        EXPECT_EQ(RevenueCell::contentFor(figures, false).text, c.text) << c.storefront;
    }
    // The zero shown for a missing estimate takes the row's currency as well, not a fixed dollar
    // sign.
    const MonetizationFigures euroNoEstimate{std::nullopt, 40, true, Currency::ofStorefront("fr")};
    EXPECT_EQ(RevenueCell::contentFor(euroNoEstimate, false).text, "€0");
}

TEST(MoneyCellsTest, DownloadsCellFallsBackToSpinnerWhileComputing)
{
    // Revenue is present here but downloads are not, and the downloads cell looks only at the
    // latter.
    const MonetizationFigures noEstimate{5000, std::nullopt, true, {}};
    EXPECT_EQ(DownloadsCell::contentFor(MonetizationFigures{std::nullopt, 950, true, {}}, false),
              (MoneyCellContent{false, "~950", Style::secondary, false}));
    EXPECT_EQ(DownloadsCell::contentFor(MonetizationFigures{std::nullopt, 12'345, true, {}}, true).text, "~12.3K");
    EXPECT_EQ(DownloadsCell::contentFor(noEstimate, true), spinner);
    EXPECT_EQ(DownloadsCell::contentFor(noEstimate, false), dash);
    EXPECT_EQ(DownloadsCell::contentFor(std::nullopt, true), spinner);
    EXPECT_EQ(DownloadsCell::contentFor(std::nullopt, false), dash);

    DownloadsCell cell(std::nullopt, true);
    EXPECT_TRUE(cell.content().spinner);
    // The flag stays true, yet a known download count replaces the spinner at once.
    cell.setState(MonetizationFigures{std::nullopt, 4200, true, {}}, true);
    EXPECT_EQ(cell.content().text, "~4.2K");
}

TEST(MoneyCellsTest, MixSegmentsInFixedOrderWithCounts)
{
    using B = BusinessModel;
    using S = MonetizationMixBar::Segment;
    // The input starts with free, but subscription comes out first: the order is fixed and does
    // not follow the input or the counts alone. Models that do not occur get no segment.
    EXPECT_EQ(MonetizationMixBar::segments({B::free, B::subscription, B::subscription}),
              (QList<S>{{B::subscription, 2, PaletteRole::accent, "2 subscription"},
                        {B::free, 1, PaletteRole::good, "1 free"}}));
    EXPECT_EQ(MonetizationMixBar::segments({B::paid, B::freemium}),
              (QList<S>{{B::freemium, 1, PaletteRole::fair, "1 one-time iap"},
                        {B::paid, 1, PaletteRole::attention, "1 paid upfront"}}));
    EXPECT_TRUE(MonetizationMixBar::segments({}).isEmpty());
}

TEST(MoneyCellsTest, MixSegmentWidthHasAMinimum)
{
    // The expected widths are the segment's share of the total less 2, and at least 8. Thus 2 of 3
    // in 300 is 200 - 2 = 198, while 1 of 100 in 400 would be 2 and is raised to 8. With a total
    // of zero the minimum is returned instead of a division by zero.
    EXPECT_DOUBLE_EQ(MonetizationMixBar::segmentWidth(1, 100, 400), 8.0);
    EXPECT_DOUBLE_EQ(MonetizationMixBar::segmentWidth(2, 3, 300), 198.0);
    EXPECT_DOUBLE_EQ(MonetizationMixBar::segmentWidth(3, 3, 300), 298.0);
    EXPECT_DOUBLE_EQ(MonetizationMixBar::segmentWidth(0, 0, 300), 8.0);
}
