#include "App/CommandLine.h"
#include "App/QuitSignals.h"
#include "App/SaveReport.h"
#include "App/SingleInstance.h"
#include "App/VelmoraApp.h"
#include "App/WorkspaceParts.h"
#include "Support/Allocator.h"
#include "Support/CoreDumps.h"
#include "Views/Kit/Theme.h"

#include <QApplication>
#include <QIcon>
#include <QLocalSocket>
#include <QMessageBox>

#include <cstdio>

using namespace Velmora;

namespace {

// Start-up cannot go on without the workspace: say why, on the terminal and to the user, and stop.
// The database is left exactly as it was found. A SIGTERM or SIGINT (a logout, Ctrl-C) while the
// message is up closes it as its button does.
[[noreturn]] void stopWithFatalError(const QString &message, App::QuitSignals &quitSignals)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), message, QMessageBox::Ok);
    QObject::connect(&quitSignals, &App::QuitSignals::received, &box, &QMessageBox::reject);
    box.exec();
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    // First of all: no API key or private key the program reads (the environment holds some from
    // the start) is to end up in a core dump.
    if (!Support::keepSecretsOutOfCoreDumps())
        std::fprintf(stderr, "Velmora could not keep its secrets out of core dumps\n");
    // The command line comes first: --help and --version need no display and no network.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const App::CommandLine command = App::readCommandLine(arguments, QStringLiteral(VELMORA_VERSION));
    if (!command.run) {
        std::fputs(command.output.toLocal8Bit().constData(), stdout);
        std::fputs(command.errors.toLocal8Bit().constData(), stderr);
        return command.exitCode;
    }

    Support::keepLargeBuffersInHeap();
    App::SaveReport::installFromEnvironment();
    QApplication app(argc, argv);
    // A SIGTERM or SIGINT from now on waits for the event loop and then quits cleanly.
    App::QuitSignals quitSignals;
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/velmora/velmora.svg")));
    Views::Theme::install();

    // "--background": started by velmora-mcp for its bridge. A copy already running is left as it
    // is (not raised); otherwise the program starts as usual, its window minimised and unfocused.
    const bool background = command.background;
    if (background) {
        QLocalSocket probe;
        probe.connectToServer(App::SingleInstance::defaultSocketPath());
        if (probe.waitForConnected(1000))
            return 0;
    }

    // A second launch shows the running copy's window and ends here.
    App::SingleInstance guard(App::SingleInstance::defaultSocketPath());
    QString guardError;
    switch (guard.start(&guardError)) {
    case App::SingleInstance::Role::handedOver:
        return 0;
    case App::SingleInstance::Role::failed:
        std::fprintf(stderr, "Velmora could not watch for a second launch: %s\n", qPrintable(guardError));
        break;
    case App::SingleInstance::Role::primary:
        break;
    }

    // Closing the window is decided by the shell (keep running in the tray, or quit).
    QApplication::setQuitOnLastWindowClosed(false);
    App::VelmoraApp::Environment environment;
    environment.configureParts = &App::WorkspaceParts::configure;
    environment.configureAdsParts = &App::WorkspaceParts::configureAds;
    QString error;
    std::unique_ptr<App::VelmoraApp> velmora = App::VelmoraApp::create(std::move(environment), &error);
    if (!velmora)
        stopWithFatalError(error, quitSignals);

    velmora->acceptHandOvers(guard);
    QObject::connect(&quitSignals, &App::QuitSignals::received, velmora.get(), &App::VelmoraApp::quit);
    velmora->openWorkspaceWindow(background);
    App::SaveReport::line("opened");
    return app.exec();
}
