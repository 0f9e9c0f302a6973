/*
 * Sets the application's palette from a chosen appearance and keeps it in step with the desktop.
 * The state lives in function-local statics: the palette seen at start-up, the last choice, and
 * the followed source with its connection. A choice enters through applyAppearance, which asks
 * systemPrefersDark unless light or dark was named. A signal from the source sends the remembered
 * choice down the same path. install has to come first, so that the start-up palette is the
 * platform's and not one set here.
 */
#include "Views/Kit/Theme.h"

#include "Views/Kit/DesktopAppearance.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>

namespace Velmora::Views {
namespace {

// Filled on the first call and not refreshed by later ones, so that call has to come before any
// setPalette.
QPalette &startupPalette()
{
    static QPalette palette = QGuiApplication::palette();
    return palette;
}

// What applyAppearance was last given: a change on the desktop matters only under "system".
QString &chosenAppearance()
{
    static QString appearance = QStringLiteral("system");
    return appearance;
}

// The source belongs to someone else: QPointer turns null when it is destroyed, so
// systemPrefersDark never passes on a dangling pointer.
struct DesktopFollow
{
    QPointer<ColorSchemeSource> source;
    QMetaObject::Connection changed;
};

DesktopFollow &desktopFollow()
{
    static DesktopFollow follow;
    return follow;
}

} // namespace

QPalette Theme::lightPalette()
{
    QPalette p;
    const QColor window(0xec, 0xec, 0xec), base(0xff, 0xff, 0xff), text(0x1d, 0x1d, 0x1f);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xf6, 0xf6, 0xf6));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(22, 115, 81));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group writes all groups, so the disabled colours have to come after the
    // plain ones or they would be overwritten. An alpha of 64 is about a quarter of full opacity.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 0, 64));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 0, 64));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 0, 64));
    // A field's hint reads as the tertiary texts do, which stay readable on the field's fill.
    p.setColor(QPalette::PlaceholderText, Palette::tertiary(p));
    return p;
}

QPalette Theme::darkPalette()
{
    QPalette p;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x28, 0x28, 0x28), text(0xf5, 0xf5, 0xf7);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x2f, 0x2f, 0x2f));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(50, 165, 118));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 64));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(255, 255, 255, 64));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 64));
    // tertiary is given the palette built so far, so this stays after the other roles.
    p.setColor(QPalette::PlaceholderText, Palette::tertiary(p));
    return p;
}

bool Theme::systemPrefersDark()
{
    // The last argument is the fallback guess: a start-up window colour below half lightness
    // counts as dark, as 0x1e grey would at about 0.12.
    return desktopPrefersDark(desktopFollow().source, QProcessEnvironment::systemEnvironment(),
                              startupPalette().color(QPalette::Window).lightnessF() < 0.5);
}

void Theme::followDesktop(ColorSchemeSource *source)
{
    DesktopFollow &follow = desktopFollow();
    // Without this, a replaced source that is still alive would go on switching the palette. On
    // the first call the connection is empty and disconnecting it does nothing.
    QObject::disconnect(follow.changed);
    follow.source = source;
    if (!source)
        return;
    // The same step as choosing an appearance in Settings, so every open window takes it at once.
    follow.changed = QObject::connect(source, &ColorSchemeSource::colorSchemeChanged, source, [] {
        if (chosenAppearance() != QLatin1String("light") && chosenAppearance() != QLatin1String("dark"))
            applyAppearance(chosenAppearance());
    });
}

void Theme::applyAppearance(const QString &appearance)
{
    // With no application object the choice is not even remembered.
    if (!qApp)
        return;
    // When the desktop's change leads here, the argument is this very string, and assigning it to
    // itself leaves it as it was.
    chosenAppearance() = appearance;
    bool dark = false;
    if (appearance == QLatin1String("dark"))
        dark = true;
    else if (appearance != QLatin1String("light"))
        dark = systemPrefersDark();
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
}

void Theme::install()
{
    startupPalette(); // remember the platform's own palette before it is replaced
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(Typography::systemFont(13));
    // The application owns the source. This only connects it: the light or dark palette is first
    // set when applyAppearance runs.
    followDesktop(new PortalColorScheme(QDBusConnection::sessionBus(), qApp));
}

} // namespace Velmora::Views
