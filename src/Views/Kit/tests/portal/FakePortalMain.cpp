// A stand-in for the desktop's settings portal on the session bus that DBUS_SESSION_BUS_ADDRESS names.
// It answers "org.freedesktop.appearance" "color-scheme" with the number given by --scheme (no
// --scheme: the portal has no such setting), and each number read from a line of standard input
// becomes the new value, announced with SettingChanged. --legacy answers only the older Read.
// It prints "ready" once it owns the portal's name, and ends with standard input.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// The paths and names served here must match the real portal's exactly, since a client under test
// looks for those and for no others.
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");

// As a virtual object it gets the calls for its path as raw messages, with no slots behind them,
// so handleMessage picks the method by hand and one flag can take ReadOne away.
class FakeSettingsPortal final : public QDBusVirtualObject
{
public:
    FakeSettingsPortal(std::optional<uint> scheme, bool legacy)
        : m_scheme(scheme)
        , m_legacy(legacy)
    {
    }

    // Stores the number before announcing it, so a client that reads again on the signal gets the
    // new value. If the portal started without a scheme, the setting exists from the first call
    // on.
    void setScheme(uint scheme)
    {
        m_scheme = scheme;
        QDBusMessage changed = QDBusMessage::createSignal(path, settings, QStringLiteral("SettingChanged"));
        // The number goes out inside a QDBusVariant to match the signal's third argument of type
        // "v"; a bare uint would have type "u".
        changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                << QVariant::fromValue(QDBusVariant(scheme));
        QDBusConnection::sessionBus().send(changed);
    }

    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\">"
                              "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                              "<arg type=\"v\" direction=\"out\"/></method>"
                              "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
                              "</interface>");
    }

    // Returns true even for refused calls, because an error reply has already been sent and false
    // would tell Qt that nobody handled the message.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const bool readOne = message.member() == QLatin1String("ReadOne") && !m_legacy;
        // Under --legacy, ReadOne ends here with the same error as a method that does not exist. A
        // call that names no interface is refused too.
        if (message.interface() != settings || (!readOne && message.member() != QLatin1String("Read"))) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                     QStringLiteral("No such method")));
            return true;
        }
        const QVariantList arguments = message.arguments();
        // The size is tested before the arguments are indexed, so a call with too few gets the
        // NotFound reply instead of reading past the list.
        if (!m_scheme || arguments.size() != 2 || arguments[0].toString() != QLatin1String("org.freedesktop.appearance")
            || arguments[1].toString() != QLatin1String("color-scheme")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        // ReadOne returns the number in one variant, Read in two. For scheme 1 that is variant(1)
        // against variant(variant(1)), so a client must unwrap Read once more.
        const QDBusVariant value(*m_scheme);
        connection.send(message.createReply(readOne ? QVariant::fromValue(value)
                                                    : QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)))));
        return true;
    }

private:
    std::optional<uint> m_scheme;
    bool m_legacy;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption schemeOption(QStringLiteral("scheme"), QStringLiteral("The first color-scheme."),
                                          QStringLiteral("number"));
    const QCommandLineOption legacyOption(QStringLiteral("legacy"), QStringLiteral("Answer only Read."));
    parser.addOptions({schemeOption, legacyOption});
    parser.process(app);

    std::optional<uint> scheme;
    // Without the option the value stays empty, which differs from 0. Text that is not a number
    // becomes 0.
    if (parser.isSet(schemeOption))
        scheme = parser.value(schemeOption).toUInt();
    FakeSettingsPortal portal(scheme, parser.isSet(legacyOption));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so a client that reacts to the name appearing
    // already finds something to answer it.
    if (!bus.registerVirtualObject(path, &portal) || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::puts("ready");
    // Output to a pipe is buffered, so without the flush a parent process waiting for the line
    // would not see it.
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero means the input was closed and a negative count means the read failed; both end the
        // event loop.
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, got);
        // One read may hold several lines or part of one. "1\n0\n2" announces 1, then 0, and
        // leaves "2" pending until its newline arrives.
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            bool ok = false;
            const uint next = pending.left(end).trimmed().toUInt(&ok);
            pending.remove(0, end + 1);
            // Blank lines and lines that are not a number are dropped without a signal.
            if (ok)
                portal.setScheme(next);
        }
    });
    return app.exec();
}
