/*
 * Works out every colour from the QPalette it is handed, so nothing has to be refreshed when the
 * palette changes; the fixed colours are the only ones kept. The base colours come first: a role
 * goes through color() to its own function. The contrast half then corrects them: text() passes
 * the role's colour to readableText(), which measures it on each of textBackgrounds() and hands
 * what fails to readableOn(). Ratios are taken between opaque colours, so a translucent one has to
 * go through over() first.
 */
#include "Views/Kit/Palette.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Views {
namespace {

QColor rgb(qreal r, qreal g, qreal b)
{
    return QColor::fromRgbF(float(r), float(g), float(b), 1.0f);
}

// A colour moved to reach a ratio aims this much past it, so that it still reaches it once drawn
// in whole 8-bit channels.
constexpr double drawnMargin = 0.05;

// One step darker in lightness, the hue and saturation kept.
QColor darkened(const QColor &colour)
{
    // A grey comes back with hue -1, which fromHslF accepts again, so greys stay grey. The alpha
    // is read but dropped: the result is opaque.
    float h = 0, s = 0, l = 0, a = 0;
    colour.getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(h, s, std::max(l - 0.01f, 0.0f), 1.0f);
}

} // namespace

Appearance Palette::appearanceOf(const QPalette &palette)
{
    // Lightness here is the HSL one, halfway between the largest and smallest channel; exactly 0.5
    // counts as light.
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

QColor Palette::dynamicColor(Appearance appearance, const QColor &light, const QColor &dark)
{
    return appearance == Appearance::dark ? dark : light;
}

QColor Palette::accent(const QPalette &palette)
{
    static const QColor light = rgb(0.086, 0.451, 0.318);
    static const QColor dark = rgb(0.196, 0.647, 0.463);
    return dynamicColor(appearanceOf(palette), light, dark);
}

QColor Palette::attention() { static const QColor c = rgb(0.96, 0.62, 0.16); return c; }
QColor Palette::good() { static const QColor c = rgb(0.3, 0.78, 0.4); return c; }
QColor Palette::fair() { static const QColor c = rgb(0.96, 0.8, 0.25); return c; }
QColor Palette::poor() { static const QColor c = rgb(0.9, 0.36, 0.34); return c; }
QColor Palette::gold() { static const QColor c = rgb(0.95, 0.69, 0.13); return c; }
QColor Palette::silver() { static const QColor c = rgb(0.68, 0.71, 0.76); return c; }
QColor Palette::bronze() { static const QColor c = rgb(0.8, 0.5, 0.28); return c; }

// Tints of the text colour darken a light window and lighten a dark one, so one opacity serves
// both.
QColor Palette::track(const QPalette &palette) { return withOpacity(primary(palette), 0.08); }
QColor Palette::subtleFill(const QPalette &palette) { return withOpacity(primary(palette), 0.06); }
// The opacities multiply: 0.6 * 0.55 = 0.33 of the text colour on Light, 0.5 * 0.55 = 0.275 on
// Dark.
QColor Palette::mutedText(const QPalette &palette) { return withOpacity(secondary(palette), 0.55); }

QColor Palette::primary(const QPalette &palette)
{
    // Any alpha in the palette's own text colour is dropped, so that the levels below get exactly
    // the opacity they name.
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(1.0f);
    return c;
}

// The lower levels are as faint as they can be while a text in them still reads at 3:1 on the
// window, the base and the faint fills over them; Light's near-white window needs more ink.
QColor Palette::secondary(const QPalette &palette)
{
    return withOpacity(primary(palette), appearanceOf(palette) == Appearance::dark ? 0.5 : 0.6);
}

QColor Palette::tertiary(const QPalette &palette)
{
    return withOpacity(primary(palette), appearanceOf(palette) == Appearance::dark ? 0.42 : 0.52);
}

QColor Palette::quaternary(const QPalette &palette) { return withOpacity(primary(palette), 0.1); }

QColor Palette::color(PaletteRole role, const QPalette &palette)
{
    // There is no default case, so a compiler can warn of a role left out; a value outside the
    // list falls through to primary.
    switch (role) {
    case PaletteRole::accent: return accent(palette);
    case PaletteRole::attention: return attention();
    case PaletteRole::good: return good();
    case PaletteRole::fair: return fair();
    case PaletteRole::poor: return poor();
    case PaletteRole::track: return track(palette);
    case PaletteRole::subtleFill: return subtleFill(palette);
    case PaletteRole::mutedText: return mutedText(palette);
    case PaletteRole::gold: return gold();
    case PaletteRole::silver: return silver();
    case PaletteRole::bronze: return bronze();
    case PaletteRole::primary: return primary(palette);
    case PaletteRole::secondary: return secondary(palette);
    case PaletteRole::tertiary: return tertiary(palette);
    }
    return primary(palette);
}

QColor Palette::withOpacity(QColor colour, qreal opacity)
{
    // Scales the alpha the colour already has instead of replacing it, so calls can be chained.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QColor Palette::over(const QColor &top, const QColor &bottom)
{
    // The alpha of `bottom` is not read, and the result is opaque. Black at 0.06 over white gives
    // 0.94 in each channel.
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a), 1.0f);
}

double Palette::contrastRatio(const QColor &a, const QColor &b)
{
    // This is the WCAG formula: each channel is made linear before weighting. Alpha plays no part
    // in it.
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Palette::readableOn(const QColor &text, const QColor &background, double least)
{
    // The test is on the colour as it appears on the background, but a text that passes is
    // returned as given, alpha included. One that fails comes back opaque.
    QColor shown = over(text, background);
    if (contrastRatio(shown, background) >= least)
        return text;
    // The direction follows this background's lightness, not the palette's appearance.
    const bool darken = background.lightnessF() >= 0.5;
    float h = 0, s = 0, l = 0, a = 0;
    shown.getHslF(&h, &s, &l, &a);
    // A text at 4.52 was returned above, while one at 4.48 is moved on until it reaches 4.55. A
    // hundred steps of 0.01 span the whole lightness range, so the bound also ends the search
    // where the ratio cannot be reached.
    for (int step = 0; step < 100 && contrastRatio(shown, background) < least + drawnMargin; ++step) {
        l = std::clamp(l + (darken ? -0.01f : 0.01f), 0.0f, 1.0f);
        shown = QColor::fromHslF(h, s, l, 1.0f);
    }
    return shown;
}

QList<QColor> Palette::textBackgrounds(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    if (appearanceOf(palette) == Appearance::dark)
        return {window, palette.color(QPalette::Base)};
    return {window, palette.color(QPalette::Base), over(subtleFill(palette), window)};
}

QColor Palette::readableText(const QColor &colour, const QPalette &palette)
{
    const QList<QColor> backgrounds = textBackgrounds(palette);
    const auto leastOn = [&](const QColor &c) {
        // 21 is the highest ratio there is, so the first background always replaces it or equals
        // it.
        double least = 21;
        for (const QColor &background : backgrounds)
            least = std::min(least, contrastRatio(over(c, background), background));
        return least;
    };
    constexpr int captionPercent = 90; // below this opacity a text counts as a caption, at 3:1
    QColor shown = colour;
    if (shown.alphaF() * 100 < captionPercent) {
        // Opacity rises a percent at a time and stops at 89, so the result still counts as a
        // caption if it is passed in again.
        for (int percent = int(std::ceil(shown.alphaF() * 100));
             leastOn(shown) < 3.0 + drawnMargin && percent < captionPercent - 1;)
            shown.setAlphaF(float(++percent) / 100);
        // Tested without the margin, so a caption that ends between 3.0 and 3.05 is still
        // accepted. One that falls short even at 89 percent is made opaque and held to the 4.5
        // below.
        if (leastOn(shown) >= 3.0)
            return shown;
        shown.setAlphaF(1.0f);
    }
    // Each pass starts from the last result. Earlier backgrounds stay satisfied as long as all lie
    // on the same side of half lightness, since the colour then only moves further the same way.
    for (const QColor &background : backgrounds)
        shown = readableOn(shown, background);
    return shown;
}

QColor Palette::text(PaletteRole role, const QPalette &palette)
{
    return readableText(color(role, palette), palette);
}

QColor Palette::labelOn(const QColor &fill)
{
    const QColor white(Qt::white);
    if (contrastRatio(white, fill) >= 4.5)
        return white;
    // Starts at the fill itself, a ratio of 1. White failing means the fill's luminance is above
    // 1.05 / 4.5 - 0.05, about 0.183, so black would give at least 0.233 / 0.05, about 4.67:
    // darkening can reach 4.55.
    QColor label = fill;
    for (int step = 0; step < 100 && contrastRatio(label, fill) < 4.5 + drawnMargin; ++step)
        label = darkened(label);
    return label;
}

QColor Palette::fillForWhiteLabel(const QColor &colour)
{
    QColor fill = colour;
    // Light's accent gives white about 5.8 and stays as it is; Dark's gives about 3.1 and is
    // darkened.
    for (int step = 0; step < 100 && contrastRatio(Qt::white, fill) < 4.5 + drawnMargin; ++step)
        fill = darkened(fill);
    return fill;
}

QColor Palette::textOnTint(const QColor &hue, qreal fillOpacity, const QPalette &palette)
{
    const QColor tint = withOpacity(hue, fillOpacity);
    QList<QColor> fills;
    for (const QColor &background : textBackgrounds(palette)) {
        fills.append(over(tint, background));
        // The second layer stands for the chip on a row of the same tint. At an opacity of 0.12
        // the hue then covers 1 - 0.88 * 0.88, about 23 percent, which leaves the text less
        // contrast than one layer does.
        fills.append(over(tint, fills.last()));
    }
    QColor text = hue;
    for (const QColor &fill : fills)
        text = readableOn(text, fill);
    return text;
}

} // namespace Velmora::Views
