#pragma once

#include <QPalette>
#include <QString>

namespace Velmora::Views {

class ColorSchemeSource;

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
    // The desktop's preference: its settings portal, then GTK's settings, then the palette seen at start-up.
    static bool systemPrefersDark();
    // Where "system" reads the desktop's preference, and whose changes it follows live while chosen;
    // null reads only GTK's settings and the platform. The source stays its owner's.
    static void followDesktop(ColorSchemeSource *source);

    // Installs Fusion and the system font, and follows the desktop's portal on the session bus;
    // call once after the QApplication exists.
    static void install();
};

} // namespace Velmora::Views
