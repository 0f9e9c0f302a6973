#pragma once

#include <QPalette>
#include <QString>

namespace Velmora::Views {

// Application-wide look: the Fusion style with explicit light and dark
// palettes, since this Qt has no colour-scheme API of its own.
class Theme final
{
public:
    Theme() = delete;

    static QPalette lightPalette();
    static QPalette darkPalette();

    // "light", "dark" or "system" (anything else counts as "system").
    static void applyAppearance(const QString &appearance);
    // Best guess at the desktop's preference: GTK settings, then the palette seen at start-up.
    static bool systemPrefersDark();

    // Installs Fusion and the system font; call once after the QApplication exists.
    static void install();
};

} // namespace Velmora::Views
