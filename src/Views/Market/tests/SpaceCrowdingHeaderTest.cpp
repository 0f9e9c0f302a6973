/*
 * Checks the header's tiles and explanation as plain values first, then a constructed header that
 * is given a second space. The spaces are built by hand from rating paces, so each expected count
 * can be worked out from the numbers beside it. Tiles are compared as whole lists of value,
 * caption, detail and colour role, so a changed order fails as well. The explanation test keeps
 * altering one space as it goes, so its later checks depend on the earlier steps.
 */
#include "Views/Market/SpaceCrowdingHeader.h"

#include "SpaceSamples.h"

#include "Views/Keywords/KeywordDetailStyle.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::spaceApp;
using Tile = SpaceCrowdingHeader::Tile;

namespace {

// Adds one rival per pace, in the order given. An empty optional gives a rival without momentum,
// and an empty list a space without apps.
Research::SpaceIntelligence withPaces(const QList<std::optional<double>> &paces)
{
    Research::SpaceIntelligence space;
    for (qsizetype index = 0; index < paces.size(); ++index)
        space.apps.append(spaceApp(100 + index, QStringLiteral("Rival %1").arg(index), paces.at(index)));
    return space;
}

TEST(SpaceCrowdingHeaderTest, TilesCountTheSpaceAndItsGrowth)
{
    struct Case
    {
        const char *what;
        Research::SpaceIntelligence space;
        QList<Tile> tiles;
    };
    // The unmeasured rival belongs to neither group: 12 makes one growing app, 0.5 one stalled
    // app, and the third is left out of both.
    Research::SpaceIntelligence matched = withPaces({12, 0.5, std::nullopt});
    // Zero is a set value here, not a missing one, so the first tile must show 0 although three
    // apps are listed.
    matched.matched = 0;
    matched.considered = 37;
    Research::SpaceIntelligence ranked = withPaces({30, 20, 4});
    // A pace of 8 comes after 30 and 20 but before 4, hence "#3". The own app is not added to the
    // three rivals counted in the first tile.
    ranked.ownApp = spaceApp(41, QStringLiteral("Own"), 8);
    // With nothing growing, the detail depends on whether there are apps: an empty space keeps the
    // plain threshold, one with apps says that none clear it. The colour turns from secondary to
    // poor once an app grows.
    const Case cases[] = {
        {"no apps at all", withPaces({}),
         {{"0", "do what you do", "found by discovery", PaletteRole::primary},
          {"0", "are growing", "10+ ratings a day", PaletteRole::secondary},
          {"0", "are stalled", "under 1 rating a day", PaletteRole::good}}},
        {"apps, none growing", withPaces({5, 0.2}),
         {{"2", "do what you do", "found by discovery", PaletteRole::primary},
          {"0", "are growing", "none clear 10 ratings a day", PaletteRole::secondary},
          {"1", "are stalled", "under 1 rating a day", PaletteRole::good}}},
        {"matched 0 wins over the apps; considered", matched,
         {{"0", "do what you do", "of 37 apps discovered", PaletteRole::primary},
          {"1", "are growing", "10+ ratings a day", PaletteRole::poor},
          {"1", "are stalled", "under 1 rating a day", PaletteRole::good}}},
        {"own momentum third", ranked,
         {{"3", "do what you do", "found by discovery", PaletteRole::primary},
          {"2", "are growing", "10+ ratings a day", PaletteRole::poor},
          {"0", "are stalled", "under 1 rating a day", PaletteRole::good},
          {"#3", "is where you sit", "by rating growth", PaletteRole::accent}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SpaceCrowdingHeader::tiles(c.space), c.tiles);
    }
    // The threshold itself counts as growing: 15, 11 and exactly 10 make three, and 2 does not.
    Research::SpaceIntelligence three = withPaces({15, 11, 10, 2});
    EXPECT_EQ(SpaceCrowdingHeader::tiles(three).at(1), (Tile{"3", "are growing", "10+ ratings a day", PaletteRole::poor}));
}

TEST(SpaceCrowdingHeaderTest, TheExplanationSaysHowTheAppsWereFound)
{
    // Letters beyond ASCII and an apostrophe, which must reach the text unchanged.
    const QString name = QStringLiteral("Zoë's \u65e5\u8a18");
    Research::SpaceIntelligence space = withPaces({5});
    const QString judged = QStringLiteral(
        "Discovered from your tracked keywords and from searches written off Zoë's \u65e5\u8a18's own listing, then "
        "narrowed to the apps doing substantially the same job. An app that merely ranks near you is not counted here. "
        "Momentum is how fast each app gains ratings, which is 20 to 50 times denser than written reviews and does not "
        "let a handful of reviews outrank an app with thousands.");
    // An unset flag reads the same as true; the other wording needs an explicit false.
    for (const std::optional<bool> flag : {std::optional<bool>{}, std::optional<bool>{true}}) {
        space.purposeJudged = flag;
        EXPECT_EQ(SpaceCrowdingHeader::explanation(space, name),
                  (SpaceCrowdingHeader::Explanation{judged, PaletteRole::secondary}));
    }
    // Without a language model only hosted providers could narrow the list: no on-device engine is offered.
    space.purposeJudged = false;
    EXPECT_EQ(SpaceCrowdingHeader::explanation(space, name),
              (SpaceCrowdingHeader::Explanation{
                  QStringLiteral("These are apps overlapping yours by keyword and listing, not yet narrowed to the ones "
                                 "doing the same job: that step needs a language model. Turn one on in Settings, "
                                 "Intelligence."),
                  PaletteRole::attention}));

    // The flag is still false from the step above and no own app is set, hence the attention
    // colour and three tiles.
    SpaceCrowdingHeader header(space, name);
    EXPECT_EQ(header.verdictLabel()->text(), space.verdict());
    EXPECT_TRUE(header.verdictLabel()->text().startsWith(QStringLiteral("1 apps overlap with yours")));
    EXPECT_EQ(header.explanationLabel()->color(), ThemeColor(PaletteRole::attention));
    EXPECT_EQ(header.shownTiles().size(), 3);
    space.purposeJudged = true;
    space.ownApp = spaceApp(41, QStringLiteral("Own"), 8);
    header.setSpace(space, name);
    EXPECT_EQ(header.shownTiles().size(), 4) << "a new analysis shows at once";
    EXPECT_EQ(header.explanationLabel()->text(), judged);
}

} // namespace
