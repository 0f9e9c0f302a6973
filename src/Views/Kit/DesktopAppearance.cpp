/*
 * Works out whether the desktop wants dark colours, from the settings portal on D-Bus first and
 * from GTK's environment variable and ini files second. PortalColorScheme subscribes to changes,
 * reads the current value once, and sends both kinds of answer through schemeOf and take, which
 * keeps the latest and signals only a difference. desktopPrefersDark uses that kept answer without
 * touching the bus. When it states no preference, gtkPrefersDark looks at the variable and files
 * afresh on each call, and the caller's own flag decides if they are silent too.
 */
#include "Views/Kit/DesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace Velmora::Views {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// A portal that is there answers within milliseconds; one that hangs must not hold up the window.
constexpr int portalTimeoutMs = 1500;

std::optional<DesktopColorScheme> schemeOf(QVariant value)
{
    // The older Read wraps the value in one more variant than ReadOne.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint number = value.toUInt(&ok);
    // The cast below is reached only by a number the enum has: 2 becomes preferLight, while 3 or a
    // value that does not convert gives empty, which desktopPrefersDark treats like no preference.
    if (!ok || number > uint(DesktopColorScheme::preferLight))
        return std::nullopt;
    return DesktopColorScheme(number);
}

bool isDarkThemeName(const QString &name)
{
    // Only the ending counts, in any case: "Adwaita:dark" and "Yaru-Dark" are dark, "Darkly" is
    // not.
    return name.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive);
}

std::optional<bool> iniFlag(const QString &value)
{
    const QString v = value.toLower();
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no"))
        return false;
    // An unknown word counts as if the key were absent. As the last line for a key wins, it also
    // wipes out a valid value read earlier in the file.
    return std::nullopt;
}

// What one settings.ini says: dark when either key says so, light when a key is there and neither does.
std::optional<bool> settingsFilePrefersDark(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&file);
    bool inSettings = false;
    std::optional<bool> preferDark, darkTheme;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Keys count only under this exact header; any other header switches them off again,
            // and so does the start of the file.
            inSettings = line == QLatin1String("[Settings]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inSettings || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("gtk-application-prefer-dark-theme"))
            preferDark = iniFlag(value);
        else if (key == QLatin1String("gtk-theme-name"))
            darkTheme = isDarkThemeName(value);
    }
    // A preference of 0 does not outvote the theme name: 0 together with "Adwaita-dark" still
    // gives true.
    if (preferDark.value_or(false) || darkTheme.value_or(false))
        return true;
    if (preferDark || darkTheme)
        return false;
    // Empty sends gtkPrefersDark on to the next file, whereas false would end its search here.
    return std::nullopt;
}

} // namespace

PortalColorScheme::PortalColorScheme(const QDBusConnection &bus, QObject *parent)
    : ColorSchemeSource(parent)
    , m_bus(bus)
{
    // Without a bus the scheme stays empty, so the decision falls to GTK.
    if (!m_bus.isConnected())
        return;
    // Subscribing comes before reading, so a change made while the read is under way still arrives
    // as a signal instead of falling between the two.
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QDBusMessage)));
    readCurrent();
}

void PortalColorScheme::readCurrent()
{
    const auto ask = [this](const QString &method) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
        call << appearanceGroup << colorSchemeKey;
        return m_bus.call(call, QDBus::Block, portalTimeoutMs);
    };
    // A timeout carries a different error name from an unknown method, so a portal that hangs on
    // this call is not asked a second time.
    QDBusMessage reply = ask(QStringLiteral("ReadOne"));
    // Portals before version 2 have only Read.
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        reply = ask(QStringLiteral("Read"));
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        take(schemeOf(reply.arguments().constFirst()));
}

void PortalColorScheme::settingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The portal sends this signal for its other settings too, so group and key must both match
    // before the third argument is taken as the scheme.
    if (arguments.size() == 3 && arguments[0].toString() == appearanceGroup && arguments[1].toString() == colorSchemeKey)
        take(schemeOf(arguments[2]));
}

void PortalColorScheme::take(std::optional<DesktopColorScheme> scheme)
{
    // Empty takes part in the comparison: going from a value to empty is a change as well, so a
    // signal with an unusable value clears the old answer.
    if (scheme == m_scheme)
        return;
    // Stored before the signal goes out, because listeners read the new value back through
    // colorScheme().
    m_scheme = scheme;
    emit colorSchemeChanged();
}

std::optional<bool> gtkPrefersDark(const QProcessEnvironment &environment)
{
    const QString theme = environment.value(QStringLiteral("GTK_THEME"));
    // A theme named here settles the question even when it is light: the result is then false, not
    // empty, and no file is opened.
    if (!theme.isEmpty())
        return isDarkThemeName(theme);

    // Relative folders in these variables are to be ignored.
    QString configHome = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // An unset variable reads as an empty string, which is not an absolute path either, so it
    // takes this fallback too.
    if (!QDir::isAbsolutePath(configHome))
        configHome = environment.value(QStringLiteral("HOME")) + QStringLiteral("/.config");
    QStringList folders{configHome};
    QString configDirs = environment.value(QStringLiteral("XDG_CONFIG_DIRS"));
    if (configDirs.isEmpty())
        configDirs = QStringLiteral("/etc/xdg");
    for (const QString &folder : configDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders.append(folder);

    // The folder outranks the GTK version: both files of the user's folder come before either file
    // of a system folder. The first file that says anything wins, even if it says light.
    for (const QString &folder : std::as_const(folders))
        for (const char *gtk : {"gtk-4.0", "gtk-3.0"})
            if (const auto dark =
                    settingsFilePrefersDark(folder + QLatin1Char('/') + QLatin1String(gtk) + QStringLiteral("/settings.ini")))
                return dark;
    return std::nullopt;
}

bool desktopPrefersDark(const ColorSchemeSource *portal, const QProcessEnvironment &environment, bool platformDark)
{
    // The portal may be null. A null one, an empty answer and noPreference all fall through to GTK
    // below.
    if (portal) {
        const auto scheme = portal->colorScheme();
        if (scheme == DesktopColorScheme::preferDark)
            return true;
        if (scheme == DesktopColorScheme::preferLight)
            return false;
    }
    return gtkPrefersDark(environment).value_or(platformDark);
}

} // namespace Velmora::Views
