// velmora-fake-appstore: an invented App Store on 127.0.0.1 for demos and
// end-to-end screenshots. Prints its base URL on the first line of stdout;
// point VELMORA_ITUNES_URL, VELMORA_HINTS_URL and VELMORA_APPS_URL at it.

#include "FakeAppStoreServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// Exits with 2 for an unusable port and 1 when the server cannot listen; otherwise the event
// loop's result is the exit status.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-fake-appstore"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in App Store on 127.0.0.1 with invented apps."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("Port to listen on (0 or absent: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption quietOption(QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Do not log each request on stderr."));
    const QCommandLineOption movingOption(
        QStringLiteral("moving-ranks"),
        QStringLiteral("Move the demo app a little each time a term is searched again, so re-measured "
                       "keywords build a history."));
    parser.addOption(portOption);
    parser.addOption(movingOption);
    parser.addOption(quietOption);
    // Ends the process itself after --help or on an unknown option, so the code below sees only
    // options that parsed.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // Checked before the cast to quint16, where 65536 would wrap to 0 and quietly mean any free
    // port. Text such as "abc" or "-1" clears ok.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "velmora-fake-appstore: the port must be a number from 0 to 65535\n");
        return 2;
    }

    Velmora::Demo::FakeAppStoreServer server;
    QString error;
    if (!server.listen({quint16(port), parser.isSet(movingOption)}, &error)) {
        std::fprintf(stderr, "velmora-fake-appstore: cannot listen on 127.0.0.1:%u: %s\n", port, qPrintable(error));
        return 1;
    }
    // Request lines go to stderr so that stdout carries just the URL.
    if (!parser.isSet(quietOption)) {
        QObject::connect(&server, &Velmora::Demo::FakeAppStoreServer::answered, [](const QString &line) {
            std::fprintf(stderr, "%s\n", qPrintable(line));
        });
    }
    // Printed after listen(), because with port 0 the real port is not known earlier.
    std::printf("%s\n", qPrintable(server.baseUrl().toString()));
    // A piped stdout is buffered in full and exec() blocks, so without the flush a script waiting
    // for the URL would see nothing.
    std::fflush(stdout);
    return app.exec();
}
