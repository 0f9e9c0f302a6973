/*
 * Checks how the desktop's wish for light or dark is found and followed. The answer comes from a
 * colour-scheme source first, then from GTK's settings, then from the platform, and the tests take
 * these apart using temporary settings files, made-up environments and a source they control.
 * Another test switches that source under an open window, and the last one runs a private message
 * bus with a portal process on it. Theme keeps its source and appearance for the whole process, so
 * the test that attaches a source detaches it again.
 */
#include "Views/Kit/DesktopAppearance.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Theme.h"

#include "Support/testing/WaitUntil.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// Creates the folders on the way, since QFile does not, and replaces any earlier content. The file
// closes on return, so the text is on disk when the caller goes on. A failed ASSERT ends this
// helper alone, not the test that called it.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
}

// A colour-scheme source that answers whatever the test last stored. Calling set() announces the
// change, while writing the field directly changes the answer silently.
class FakeColorScheme final : public ColorSchemeSource
{
public:
    std::optional<DesktopColorScheme> colorScheme() const override { return scheme; }
    void set(std::optional<DesktopColorScheme> next)
    {
        // Stored before the signal goes out, so a slot that asks for the scheme already gets the
        // new one.
        scheme = next;
        emit colorSchemeChanged();
    }
    std::optional<DesktopColorScheme> scheme;
};

const char *const darkSettings = "[Settings]\ngtk-application-prefer-dark-theme=1\n";
// Says light outright: the theme name has no dark suffix and the flag is 0. That should read as
// false, which differs from finding nothing.
const char *const lightSettings = "[Settings]\ngtk-theme-name=Adwaita\ngtk-application-prefer-dark-theme=0\n";

} // namespace

TEST(DesktopAppearanceTest, GtkSettingsAreReadWhereTheDesktopKeepsThem)
{
    struct Case
    {
        const char *name;
        QList<std::pair<const char *, const char *>> files; // under the temporary folder
        QList<std::pair<const char *, const char *>> environment; // "~" stands for the temporary folder
        // No value means that neither the variables nor the files said anything; false means that
        // light was stated.
        std::optional<bool> dark;
    };
    // Together the cases fix the order: GTK_THEME, then the user's folder with gtk-4.0 before
    // gtk-3.0, then the system's folders. The first file that has either key under [Settings]
    // decides, even when a later one disagrees.
    const QList<Case> cases = {
        {"nothing anywhere", {}, {{"HOME", "~/home"}}, std::nullopt},
        {"gtk-4.0 asks for dark", {{"home/.config/gtk-4.0/settings.ini", darkSettings}}, {{"HOME", "~/home"}}, true},
        {"a theme named -dark",
         {{"home/.config/gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name = Adwaita-dark\n"}},
         {{"HOME", "~/home"}},
         true},
        {"a light theme said", {{"home/.config/gtk-3.0/settings.ini", lightSettings}}, {{"HOME", "~/home"}}, false},
        {"gtk-4.0 is read before gtk-3.0",
         {{"home/.config/gtk-4.0/settings.ini", lightSettings}, {"home/.config/gtk-3.0/settings.ini", darkSettings}},
         {{"HOME", "~/home"}},
         false},
        {"a file without either key passes to the next",
         {{"home/.config/gtk-4.0/settings.ini", "[Settings]\ngtk-font-name=Inter 11\n"},
          {"home/.config/gtk-3.0/settings.ini", darkSettings}},
         {{"HOME", "~/home"}},
         true},
        {"keys outside [Settings] do not count",
         {{"home/.config/gtk-3.0/settings.ini", "[Other]\ngtk-application-prefer-dark-theme=true\n"}},
         {{"HOME", "~/home"}},
         std::nullopt},
        {"XDG_CONFIG_HOME replaces ~/.config",
         {{"home/.config/gtk-3.0/settings.ini", lightSettings}, {"config/gtk-3.0/settings.ini", darkSettings}},
         {{"HOME", "~/home"}, {"XDG_CONFIG_HOME", "~/config"}},
         true},
        {"a relative XDG_CONFIG_HOME is ignored",
         {{"home/.config/gtk-3.0/settings.ini", darkSettings}},
         {{"HOME", "~/home"}, {"XDG_CONFIG_HOME", "config"}},
         true},
        {"the system's folders come after the user's",
         {{"etc/gtk-3.0/settings.ini", darkSettings}},
         {{"HOME", "~/home"}, {"XDG_CONFIG_DIRS", "~/none:~/etc"}},
         true},
        {"GTK_THEME wins over the files",
         {{"home/.config/gtk-4.0/settings.ini", lightSettings}},
         {{"HOME", "~/home"}, {"GTK_THEME", "Adwaita:dark"}},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        for (const auto &[file, text] : c.files)
            writeFile(root.filePath(QLatin1String(file)), text);
        // Starts empty instead of copying the process environment, so the variables set on the
        // developer's desktop cannot affect a case.
        QProcessEnvironment environment;
        // Points the system search at a folder that is never created. A case with its own
        // XDG_CONFIG_DIRS overrides this because its entries are inserted afterwards.
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), root.filePath(QStringLiteral("no-system")));
        // Each tilde in a value is replaced, so "~/none:~/etc" becomes two folders below the
        // temporary one.
        for (const auto &[name, value] : c.environment)
            environment.insert(QLatin1String(name), QString::fromLatin1(value).replace(QLatin1Char('~'), root.path()));
        EXPECT_EQ(gtkPrefersDark(environment), c.dark);
    }
}

TEST(DesktopAppearanceTest, SystemAppearanceReadsGtkUnderTheConfigurationFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The two folders disagree on purpose. Light lies under the home folder and dark under
    // XDG_CONFIG_HOME, so a dark answer shows which one was read.
    writeFile(root.filePath(QStringLiteral("home/.config/gtk-3.0/settings.ini")), lightSettings);
    writeFile(root.filePath(QStringLiteral("config/gtk-3.0/settings.ini")), darkSettings);
    const QByteArray home = qgetenv("HOME"), configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", root.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
    // This variable would win over both files.
    qunsetenv("GTK_THEME");
    // With no source attached, the answer has to come from the GTK files.
    Theme::followDesktop(nullptr);
    // Taken while the changed variables are in force, but checked only after they have been put
    // back.
    const bool dark = Theme::systemPrefersDark();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", configHome);
    EXPECT_TRUE(dark);
}

TEST(DesktopAppearanceTest, PortalStatesWinOverGtkAndNoPreferencePassesOn)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeFile(root.filePath(QStringLiteral("dark/gtk-3.0/settings.ini")), darkSettings);
    // Builds an environment whose user folder is either "dark", which holds a settings file, or
    // "none", which does not exist. The system folder is absent in both, so GTK has an opinion
    // only in the first.
    const auto gtk = [&](const char *folder) {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QLatin1String(folder)));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), root.filePath(QStringLiteral("none")));
        return environment;
    };
    struct Case
    {
        std::optional<DesktopColorScheme> portal;
        const char *gtkFolder;
        bool platformDark;
        bool dark;
    };
    // A stated portal preference beats everything, even when GTK and the platform both say dark.
    // No preference passes to GTK, and only when GTK is silent does the platform's value count, as
    // in the fourth case. An absent answer passes on in the same way.
    const QList<Case> cases = {
        {DesktopColorScheme::preferLight, "dark", true, false},
        {DesktopColorScheme::preferDark, "none", false, true},
        {DesktopColorScheme::noPreference, "dark", false, true},
        {DesktopColorScheme::noPreference, "none", true, true},
        {std::nullopt, "none", false, false},
    };
    FakeColorScheme portal;
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.portal.value_or(DesktopColorScheme(-1))));
        SCOPED_TRACE(c.gtkFolder);
        // Written directly, without a signal, because the function under test asks the source on
        // each call.
        portal.scheme = c.portal;
        EXPECT_EQ(desktopPrefersDark(&portal, gtk(c.gtkFolder), c.platformDark), c.dark);
    }
    // A null source is allowed and counts as no answer.
    EXPECT_FALSE(desktopPrefersDark(nullptr, gtk("none"), false));
}

TEST(DesktopAppearanceTest, ADesktopSwitchRethemesOpenWindowsOnlyUnderSystem)
{
    FakeColorScheme portal;
    portal.scheme = DesktopColorScheme::preferLight;
    Theme::followDesktop(&portal);
    Theme::applyAppearance(QStringLiteral("system"));
    QWidget window;
    EXPECT_EQ(Palette::appearanceOf(window.palette()), Appearance::light);

    portal.set(DesktopColorScheme::preferDark);
    // Lets the events caused by the switch be delivered before the palettes are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::palette(), Theme::darkPalette()); // as choosing Dark in Settings does
    EXPECT_EQ(Palette::appearanceOf(window.palette()), Appearance::dark);
    portal.set(DesktopColorScheme::preferLight);
    QCoreApplication::processEvents();
    EXPECT_EQ(Palette::appearanceOf(window.palette()), Appearance::light);

    // A chosen appearance stays whatever the desktop does.
    Theme::applyAppearance(QStringLiteral("light"));
    portal.set(DesktopColorScheme::preferDark);
    QCoreApplication::processEvents();
    EXPECT_EQ(Palette::appearanceOf(window.palette()), Appearance::light);
    Theme::applyAppearance(QStringLiteral("system"));
    // The desktop turned dark while light was chosen. Returning to "system" must pick up the
    // current scheme, not the last one that was applied.
    EXPECT_EQ(Palette::appearanceOf(QApplication::palette()), Appearance::dark);

    // The source is a local object, so it is detached before it is destroyed. A fixed appearance
    // then leaves later tests independent of its last answer.
    Theme::followDesktop(nullptr);
    Theme::applyAppearance(QStringLiteral("light"));
}

namespace {

// A private session bus with a fake settings portal on it, as processes of their own.
class PortalBus
{
public:
    // Writes the bus configuration, starts the daemon and reads the address it prints. If the
    // daemon is missing or does not answer in time, the address stays empty, and that is what
    // callers have to check.
    PortalBus()
    {
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        // The socket is created in the temporary folder, away from the user's own session bus. The
        // policy lets any client own names and exchange messages, which the fake portal needs to
        // register itself.
        writeFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>unix:dir="
                              + m_folder.path().toUtf8()
                              + "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
                                "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        // Without forking, the daemon stays a direct child that terminate() can reach. The address
        // goes to descriptor 1, its standard output, which is read below.
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        if (!Support::waitUntil([&] { return m_daemon.canReadLine(); }))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }

    // The portal goes first, while its bus is still running. Waiting for the daemon makes sure it
    // has ended before the process object and the folder are destroyed.
    ~PortalBus()
    {
        stopPortal();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished();
        }
    }

    QString address() const { return m_address; }

    // Starts the fake portal and waits until it owns the portal's name.
    bool startPortal(const QStringList &arguments)
    {
        // The address is added to the child's copy of the environment, so the test process itself
        // keeps its own session bus setting.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_portal.setProcessEnvironment(environment);
        // Errors go straight to the test's output, which leaves standard output to carry the
        // "ready" line alone.
        m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_portal.start(QStringLiteral(VELMORA_FAKE_PORTAL_BIN), arguments);
        // True only when a line arrives in time and it reads "ready". Silence or other text both
        // give false.
        return Support::waitUntil([&] { return m_portal.canReadLine(); })
               && m_portal.readLine().trimmed() == "ready";
    }

    // The portal takes one decimal number per line. QProcess may hold the bytes until events are
    // processed, so callers have to wait for the effect.
    void setScheme(int scheme) { m_portal.write(QByteArray::number(scheme) + '\n'); }

    // Closing its input is how the portal is asked to quit, and it is killed only if it has not
    // ended within the default wait. A second call returns at once, so a test may stop the portal
    // itself before the destructor does.
    void stopPortal()
    {
        if (m_portal.state() == QProcess::NotRunning)
            return;
        m_portal.closeWriteChannel();
        if (!m_portal.waitForFinished())
            m_portal.kill();
    }

private:
    // Declared first and therefore destroyed last, so the folder with the socket outlives both
    // processes.
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QProcess m_portal;
    QString m_address;
};

} // namespace

TEST(DesktopAppearanceTest, PortalIsReadAndFollowedOverDBus)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        std::optional<DesktopColorScheme> first;
    };
    // The cases differ in what the portal offers: a scheme through the newer call, one through the
    // older call alone, and no scheme at all. The numbers follow the portal's setting, where 1 is
    // dark and 2 is light.
    const QList<Case> cases = {
        {"ReadOne", {QStringLiteral("--scheme"), QStringLiteral("1")}, DesktopColorScheme::preferDark},
        {"only Read", {QStringLiteral("--scheme"), QStringLiteral("2"), QStringLiteral("--legacy")},
         DesktopColorScheme::preferLight},
        {"no such setting", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PortalBus bus;
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        // Qt keeps bus connections in a table by name, so each case uses a name of its own.
        const QString connectionName = QStringLiteral("portal-test-") + QLatin1String(c.name);
        {
            // The connection and the portal readers live in an inner block. Qt expects such
            // objects to be gone before the connection is closed by name after it.
            QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), connectionName);
            ASSERT_TRUE(connection.isConnected());
            // No portal on the bus: nothing is known, and nothing waits for one.
            EXPECT_EQ(PortalColorScheme(connection).colorScheme(), std::nullopt);

            ASSERT_TRUE(bus.startPortal(c.arguments));
            // A fresh reader, made once the portal owns its name, must know the first scheme
            // without waiting for a change.
            PortalColorScheme portal(connection);
            EXPECT_EQ(portal.colorScheme(), c.first);
            int changes = 0;
            QObject::connect(&portal, &ColorSchemeSource::colorSchemeChanged, [&] { ++changes; });
            // Each value differs from the one before it, and the first differs from every starting
            // state: dark, light and unknown. Each step is therefore a real change.
            for (const auto next : {DesktopColorScheme::noPreference, DesktopColorScheme::preferDark,
                                    DesktopColorScheme::preferLight}) {
                const int before = changes;
                bus.setScheme(int(next));
                // The change crosses two process boundaries, so it is awaited instead of read at
                // once.
                EXPECT_TRUE(Support::waitUntil([&] { return portal.colorScheme() == next; })) << int(next);
                // Exactly one more signal per change, neither missed nor sent twice.
                EXPECT_EQ(changes, before + 1);
            }
            bus.stopPortal();
        }
        // Reached once the reader and the local connection object are gone. Removing the name
        // closes the connection before the bus itself is shut down at the end of the loop body.
        QDBusConnection::disconnectFromBus(connectionName);
    }
}
