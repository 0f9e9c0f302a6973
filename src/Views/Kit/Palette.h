#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QColor>
#include <QList>
#include <QPalette>

namespace Velmora::Views {

enum class Appearance { light, dark };

// The system's own colours. Fixed colours read on both appearances; the
// accent has two variants and the derived tints follow the palette's text colour.
class Palette final
{
public:
    Palette() = delete;

    // Dark when the palette's window is dark; anything else draws the light variant.
    static Appearance appearanceOf(const QPalette &palette);
    static QColor dynamicColor(Appearance appearance, const QColor &light, const QColor &dark);

    static QColor accent(const QPalette &palette);
    static QColor attention();
    static QColor good();
    static QColor fair();
    static QColor poor();
    static QColor gold();
    static QColor silver();
    static QColor bronze();
    static QColor track(const QPalette &palette);
    static QColor subtleFill(const QPalette &palette);
    static QColor mutedText(const QPalette &palette);

    // The platform's hierarchical foreground colours.
    static QColor primary(const QPalette &palette);
    static QColor secondary(const QPalette &palette);
    static QColor tertiary(const QPalette &palette);
    static QColor quaternary(const QPalette &palette);

    static QColor color(PaletteRole role, const QPalette &palette);
    static QColor withOpacity(QColor colour, qreal opacity);

    // The colour `top` shows when painted over the opaque `bottom`.
    static QColor over(const QColor &top, const QColor &bottom);
    // The ratio of the lighter colour's relative luminance to the darker one's (each plus 0.05):
    // 1 for the same colour, 21 for black on white.
    static double contrastRatio(const QColor &a, const QColor &b);
    // A text colour of the hue of `text` that reads on `background` with at least the ratio: as it
    // is where it does, else darkened (on a light background) or lightened (on a dark one) just
    // enough. For a role's text on a fill of its own tint, where the bright roles all but vanish.
    static QColor readableOn(const QColor &text, const QColor &background, double least = 4.5);
    // The text colour of a chip filled with its hue at the opacity: it reads on the tint over every
    // text background, and over a row tinted in the same hue (a chosen or pinned row).
    static QColor textOnTint(const QColor &hue, qreal fillOpacity, const QPalette &palette);

    // The backgrounds the appearance lays text on: the window and the base, and in Light the window
    // under a faint fill (a row's hover, a sheet's band), the darkest its text sits on.
    static QList<QColor> textBackgrounds(const QPalette &palette);
    // The colour a text in `colour` is drawn with: the colour itself where it reads on every one of
    // the appearance's text backgrounds, else the nearest that does. A translucent caption is made
    // less faint, to the 3:1 a caption needs; an opaque colour keeps its hue, darkened on Light and
    // lightened on Dark, to the 4.5:1 body text needs.
    static QColor readableText(const QColor &colour, const QPalette &palette);
    static QColor text(PaletteRole role, const QPalette &palette);
    // The label on a solid fill: white where white reads on it, else the fill's own hue darkened
    // until it does.
    static QColor labelOn(const QColor &fill);
    // The fill of a control whose label is white (a default button, a chosen segment): the fill
    // itself where white reads on it, else darkened until it does, as Dark's brighter accent is.
    static QColor fillForWhiteLabel(const QColor &fill);
};

} // namespace Velmora::Views
