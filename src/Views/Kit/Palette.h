#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QColor>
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
};

} // namespace Velmora::Views
