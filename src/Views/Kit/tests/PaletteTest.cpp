#include "Views/Kit/Palette.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/ThemeBinding.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

bool sameRgb(const QColor &c, double r, double g, double b)
{
    return std::abs(c.redF() - r) < 0.003 && std::abs(c.greenF() - g) < 0.003 && std::abs(c.blueF() - b) < 0.003
           && c.alphaF() == 1.0f;
}

} // namespace

TEST(PaletteTest, AccentFollowsTheAppearanceOfThePalette)
{
    EXPECT_TRUE(sameRgb(Palette::accent(Theme::lightPalette()), 0.086, 0.451, 0.318));
    EXPECT_TRUE(sameRgb(Palette::accent(Theme::darkPalette()), 0.196, 0.647, 0.463));
    EXPECT_EQ(Palette::appearanceOf(Theme::darkPalette()), Appearance::dark);
    EXPECT_EQ(Palette::appearanceOf(Theme::lightPalette()), Appearance::light);
    EXPECT_EQ(Palette::dynamicColor(Appearance::dark, Qt::white, Qt::black), QColor(Qt::black));
    EXPECT_EQ(Palette::dynamicColor(Appearance::light, Qt::white, Qt::black), QColor(Qt::white));
}

TEST(PaletteTest, FixedColoursAreTheSameOnBothAppearances)
{
    const QPalette light = Theme::lightPalette(), dark = Theme::darkPalette();
    for (PaletteRole role : {PaletteRole::good, PaletteRole::fair, PaletteRole::poor, PaletteRole::attention,
                             PaletteRole::gold, PaletteRole::silver, PaletteRole::bronze})
        EXPECT_EQ(Palette::color(role, light), Palette::color(role, dark)) << int(role);
    EXPECT_TRUE(sameRgb(Palette::good(), 0.3, 0.78, 0.4));
    EXPECT_TRUE(sameRgb(Palette::fair(), 0.96, 0.8, 0.25));
    EXPECT_TRUE(sameRgb(Palette::poor(), 0.9, 0.36, 0.34));
    EXPECT_TRUE(sameRgb(Palette::attention(), 0.96, 0.62, 0.16));
    EXPECT_TRUE(sameRgb(Palette::gold(), 0.95, 0.69, 0.13));
    EXPECT_TRUE(sameRgb(Palette::silver(), 0.68, 0.71, 0.76));
    EXPECT_TRUE(sameRgb(Palette::bronze(), 0.8, 0.5, 0.28));
}

TEST(PaletteTest, DerivedTintsComeFromThePrimaryColour)
{
    const QColor lightTrack = Palette::track(Theme::lightPalette());
    const QColor darkTrack = Palette::track(Theme::darkPalette());
    EXPECT_NEAR(lightTrack.alphaF(), 0.08, 0.005);
    EXPECT_LT(lightTrack.lightnessF(), 0.3); // a faint grey over a light window
    EXPECT_GT(darkTrack.lightnessF(), 0.7);  // a faint white over a dark window
    EXPECT_NEAR(Palette::subtleFill(Theme::lightPalette()).alphaF(), 0.06, 0.005);
    // Muted text is the secondary colour (half the primary) at 0.55.
    EXPECT_NEAR(Palette::mutedText(Theme::darkPalette()).alphaF(), 0.5 * 0.55, 0.005);
    EXPECT_EQ(ThemeColor(PaletteRole::accent).resolve(Theme::darkPalette()), Palette::accent(Theme::darkPalette()));
    EXPECT_EQ(ThemeColor(QColor(1, 2, 3)).resolve(Theme::darkPalette()), QColor(1, 2, 3));
}

TEST(PaletteTest, SecondaryAndTertiaryTextReadsOnEveryBackgroundOfBothAppearances)
{
    for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette()}) {
        const char *name = Palette::appearanceOf(palette) == Appearance::dark ? "dark" : "light";
        const QColor window = palette.color(QPalette::Window), base = palette.color(QPalette::Base);
        // Chips and rows lay faint fills of the text colour over the window or the base.
        const QColor backgrounds[] = {window,
                                      base,
                                      Palette::over(Palette::subtleFill(palette), window),
                                      Palette::over(Palette::quaternary(palette), window),
                                      Palette::over(Palette::quaternary(palette), base)};
        for (const QColor &background : backgrounds)
            for (const PaletteRole role : {PaletteRole::secondary, PaletteRole::tertiary}) {
                const QColor text = Palette::over(Palette::color(role, palette), background);
                EXPECT_GE(Palette::contrastRatio(text, background), 3.0)
                    << name << " role " << int(role) << " on " << background.name().toStdString();
            }
        // Still a hierarchy: each level fainter than the one above.
        EXPECT_GT(Palette::secondary(palette).alphaF(), Palette::tertiary(palette).alphaF()) << name;
        EXPECT_GT(Palette::tertiary(palette).alphaF(), Palette::quaternary(palette).alphaF()) << name;
    }
}

// Every role a view draws text in, on every background the appearance lays text on, in both
// appearances: a translucent caption reads at 3:1, an opaque text at 4.5:1, and a hue keeps its hue.
TEST(PaletteTest, EveryRoleAsTextReadsOnEveryTextBackgroundOfBothAppearances)
{
    const PaletteRole roles[] = {PaletteRole::primary, PaletteRole::secondary, PaletteRole::tertiary,
                                 PaletteRole::mutedText, PaletteRole::accent, PaletteRole::good,
                                 PaletteRole::fair, PaletteRole::poor, PaletteRole::attention};
    for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette()}) {
        const bool dark = Palette::appearanceOf(palette) == Appearance::dark;
        for (const PaletteRole role : roles) {
            const QColor own = Palette::color(role, palette), text = Palette::text(role, palette);
            const double least = text.alphaF() < 0.9f ? 3.0 : 4.5;
            for (const QColor &background : Palette::textBackgrounds(palette))
                EXPECT_GE(Palette::contrastRatio(Palette::over(text, background), background), least)
                    << (dark ? "dark" : "light") << " role " << int(role) << " on " << background.name().toStdString();
            if (own.hslSaturationF() > 0.2f) {
                EXPECT_NEAR(text.hslHueF(), own.hslHueF(), 0.01) << dark << " role " << int(role);
            }
            // A colour that reads as it is stays as it is.
            if (role == PaletteRole::primary || (role == PaletteRole::accent && dark)) {
                EXPECT_EQ(text, own) << dark << " role " << int(role);
            }
        }
        // A bound text colour takes the same rule, a fixed one is left as its caller chose it.
        EXPECT_EQ(ThemeColor(PaletteRole::good).resolveText(palette), Palette::text(PaletteRole::good, palette));
        EXPECT_EQ(ThemeColor(QColor(Qt::white)).resolveText(palette), QColor(Qt::white));
    }
}

// Solid fills under a label: the accent of both appearances and the page colours. A control whose
// label is white darkens its fill until white reads; a label on a colour it cannot darken takes
// that colour's own hue, darkened.
TEST(PaletteTest, ALabelOnASolidFillReads)
{
    struct Case {
        const char *name;
        QColor fill;
    };
    const Case cases[] = {{"light accent", Palette::accent(Theme::lightPalette())},
                          {"dark accent", Palette::accent(Theme::darkPalette())},
                          {"attention", Palette::attention()},
                          {"fair", Palette::fair()},
                          {"blue", QColor::fromRgbF(0.2f, 0.52f, 0.96f)}};
    for (const Case &c : cases) {
        const QColor fill = Palette::fillForWhiteLabel(c.fill);
        EXPECT_GE(Palette::contrastRatio(Qt::white, fill), 4.5) << c.name;
        EXPECT_NEAR(fill.hslHueF(), c.fill.hslHueF(), 0.01) << c.name;
        EXPECT_LE(fill.lightnessF(), c.fill.lightnessF()) << c.name;
        const QColor label = Palette::labelOn(c.fill);
        EXPECT_GE(Palette::contrastRatio(label, c.fill), 4.5) << c.name;
        if (label != QColor(Qt::white)) {
            EXPECT_NEAR(label.hslHueF(), c.fill.hslHueF(), 0.01) << c.name;
        }
    }
    // Light's accent already carries white and stays as it is.
    EXPECT_EQ(Palette::fillForWhiteLabel(Palette::accent(Theme::lightPalette())), Palette::accent(Theme::lightPalette()));
    EXPECT_EQ(Palette::labelOn(Palette::accent(Theme::lightPalette())), QColor(Qt::white));
    EXPECT_LT(Palette::contrastRatio(Qt::white, Palette::accent(Theme::darkPalette())), 3.2)
        << "Dark's accent as it is cannot carry a white label";
}

TEST(PaletteTest, ARoleOnItsOwnTintIsDarkenedOrLightenedUntilItReads)
{
    EXPECT_NEAR(Palette::contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(Palette::contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette()}) {
        const bool dark = Palette::appearanceOf(palette) == Appearance::dark;
        for (const PaletteRole role : {PaletteRole::fair, PaletteRole::good, PaletteRole::poor, PaletteRole::attention,
                                       PaletteRole::accent}) {
            const QColor hue = Palette::color(role, palette);
            const QColor fill = Palette::over(Palette::withOpacity(hue, 0.12), palette.color(QPalette::Window));
            const QColor text = Palette::readableOn(hue, fill);
            EXPECT_GE(Palette::contrastRatio(text, fill), 4.5) << dark << " role " << int(role);
            // A chip's text reads on its tint over every text background and on a row of the same tint.
            for (const qreal opacity : {0.12, 0.18}) {
                const QColor tint = Palette::withOpacity(hue, opacity);
                const QColor chipText = Palette::textOnTint(hue, opacity, palette);
                QList<QColor> fills;
                for (const QColor &background : Palette::textBackgrounds(palette))
                    fills.append(Palette::over(tint, background));
                fills.append(Palette::over(tint, Palette::over(tint, palette.color(QPalette::Base))));
                for (const QColor &chip : fills)
                    EXPECT_GE(Palette::contrastRatio(chipText, chip), 4.5)
                        << dark << " role " << int(role) << " at " << opacity << " on " << chip.name().toStdString();
            }
            EXPECT_NEAR(text.hslHueF(), hue.hslHueF(), 0.01) << dark << " role " << int(role);
            if (text != hue) {
                EXPECT_EQ(text.lightnessF() < hue.lightnessF(), !dark) << "darker on light, lighter on dark";
            }
        }
    }
    // A colour that already reads is left alone.
    EXPECT_EQ(Palette::readableOn(QColor(0x1d, 0x1d, 0x1f), Qt::white), QColor(0x1d, 0x1d, 0x1f));
    EXPECT_LT(Palette::contrastRatio(Palette::fair(), Palette::over(Palette::withOpacity(Palette::fair(), 0.12),
                                                                    Theme::lightPalette().color(QPalette::Window))),
              1.5)
        << "the fair colour as it is all but vanishes on its own tint";
}

TEST(PaletteTest, AppearanceSettingPicksTheApplicationPalette)
{
    Theme::applyAppearance("dark");
    EXPECT_EQ(Palette::appearanceOf(QApplication::palette()), Appearance::dark);
    QWidget widget;
    EXPECT_EQ(Palette::accent(widget.palette()), Palette::accent(Theme::darkPalette()));
    Theme::applyAppearance("light");
    QCoreApplication::processEvents();
    EXPECT_EQ(Palette::appearanceOf(QApplication::palette()), Appearance::light);
    // An existing widget resolves the other accent without being rebuilt.
    EXPECT_EQ(Palette::accent(widget.palette()), Palette::accent(Theme::lightPalette()));
    Theme::applyAppearance("system");
    EXPECT_EQ(Palette::appearanceOf(QApplication::palette()),
              Theme::systemPrefersDark() ? Appearance::dark : Appearance::light);
}

TEST(PaletteTest, BoundColoursFollowALiveSwitchInEveryWidgetAtOnce)
{
    Theme::applyAppearance("light");
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *group = new QWidget(&window);
    column->addWidget(group);
    auto *inner = new QVBoxLayout(group);
    auto *secondary = new QLabel(QStringLiteral("secondary"), group);
    auto *accent = new QLabel(QStringLiteral("accent"), group);
    auto *fixed = new QLabel(QStringLiteral("fixed"), group);
    inner->addWidget(secondary);
    inner->addWidget(accent);
    inner->addWidget(fixed);
    bindTextColour(secondary, PaletteRole::secondary);
    bindColour(accent, QPalette::WindowText, PaletteRole::accent);
    bindTextColour(fixed, QColor(1, 2, 3));
    // A colour handed over as read from the palette is known by its role.
    EXPECT_TRUE(themeColourOf(Palette::secondary(window.palette()), window.palette()).isRole(PaletteRole::secondary));
    EXPECT_TRUE(themeColourOf(Palette::primary(window.palette()), window.palette()).isRole(PaletteRole::primary));
    EXPECT_FALSE(themeColourOf(QColor(1, 2, 3), window.palette()).isRole(PaletteRole::primary));

    const auto expectAppearance = [&](const QPalette &appearance) {
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            EXPECT_EQ(secondary->palette().color(role), Palette::secondary(appearance)) << int(role);
        EXPECT_EQ(accent->palette().color(QPalette::WindowText), Palette::text(PaletteRole::accent, appearance));
        EXPECT_EQ(fixed->palette().color(QPalette::WindowText), QColor(1, 2, 3));
        // Only the bound roles are the widget's own: the rest still follows the appearance.
        EXPECT_EQ(secondary->palette().color(QPalette::Window), appearance.color(QPalette::Window));
    };
    expectAppearance(Theme::lightPalette());
    for (const char *appearance : {"dark", "light", "dark"}) {
        Theme::applyAppearance(appearance);
        QCoreApplication::processEvents(); // the switch reaches the widgets within this turn of events
        expectAppearance(QString(appearance) == "dark" ? Theme::darkPalette() : Theme::lightPalette());
    }
    // Binding a role again replaces its colour; moving to another parent resolves against it.
    bindTextColour(secondary, PaletteRole::tertiary);
    EXPECT_EQ(secondary->palette().color(QPalette::WindowText), Palette::tertiary(Theme::darkPalette()));
    QWidget lightHost;
    lightHost.setPalette(Theme::lightPalette());
    secondary->setParent(&lightHost);
    QCoreApplication::processEvents();
    EXPECT_EQ(secondary->palette().color(QPalette::WindowText), Palette::tertiary(Theme::lightPalette()));
    Theme::applyAppearance("light");
}
