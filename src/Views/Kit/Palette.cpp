#include "Views/Kit/Palette.h"

namespace Velmora::Views {
namespace {

QColor rgb(qreal r, qreal g, qreal b)
{
    return QColor::fromRgbF(float(r), float(g), float(b), 1.0f);
}

} // namespace

Appearance Palette::appearanceOf(const QPalette &palette)
{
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

QColor Palette::track(const QPalette &palette) { return withOpacity(primary(palette), 0.08); }
QColor Palette::subtleFill(const QPalette &palette) { return withOpacity(primary(palette), 0.06); }
QColor Palette::mutedText(const QPalette &palette) { return withOpacity(secondary(palette), 0.55); }

QColor Palette::primary(const QPalette &palette)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(1.0f);
    return c;
}

QColor Palette::secondary(const QPalette &palette) { return withOpacity(primary(palette), 0.5); }
QColor Palette::tertiary(const QPalette &palette) { return withOpacity(primary(palette), 0.26); }
QColor Palette::quaternary(const QPalette &palette) { return withOpacity(primary(palette), 0.1); }

QColor Palette::color(PaletteRole role, const QPalette &palette)
{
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
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

} // namespace Velmora::Views
