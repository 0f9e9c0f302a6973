#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcessEnvironment>

#include <optional>

namespace Velmora::Views {

// What the desktop asks of applications' colours, as its settings portal numbers it.
enum class DesktopColorScheme { noPreference = 0, preferDark = 1, preferLight = 2 };

// The desktop's own colour-scheme setting, read once and then followed. Tests hand in a fake.
class ColorSchemeSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Empty while nothing has answered (no portal, or one without the setting).
    virtual std::optional<DesktopColorScheme> colorScheme() const = 0;

signals:
    void colorSchemeChanged();
};

// The XDG desktop portal's Settings interface ("org.freedesktop.appearance" "color-scheme") on a
// D-Bus connection, the session bus unless told otherwise. The first answer is read while this is
// built, so the first window opens in the desktop's colours; later changes arrive as signals.
class PortalColorScheme final : public ColorSchemeSource
{
    Q_OBJECT

public:
    explicit PortalColorScheme(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    std::optional<DesktopColorScheme> colorScheme() const override { return m_scheme; }

public slots: // D-Bus delivers signals only to public slots
    void settingChanged(const QDBusMessage &message);

private:
    void readCurrent();
    void take(std::optional<DesktopColorScheme> scheme);

    QDBusConnection m_bus;
    std::optional<DesktopColorScheme> m_scheme;
};

// GTK's own say: GTK_THEME, then gtk-4.0's and gtk-3.0's settings.ini in the user's configuration
// folder (XDG_CONFIG_HOME, else ~/.config) and then the system's (XDG_CONFIG_DIRS, else /etc/xdg).
// True for "gtk-application-prefer-dark-theme" set or a theme named "…-dark"; empty when no file says.
std::optional<bool> gtkPrefersDark(const QProcessEnvironment &environment);

// The portal's preference when it states one, else GTK's, else what the platform's palette showed.
bool desktopPrefersDark(const ColorSchemeSource *portal, const QProcessEnvironment &environment, bool platformDark);

} // namespace Velmora::Views
