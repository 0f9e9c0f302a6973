#include "Model/AppSettings.h"
#include "Model/ModelContainer.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include <cstdio>

using namespace Velmora;

namespace {

// Start-up cannot go on without the workspace: say why, on the terminal and to the user, and stop.
// The database is left exactly as it was found.
[[noreturn]] void stopWithFatalError(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velmora"), message, QMessageBox::Ok);
    box.exec();
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));

    QString error;
    std::unique_ptr<Model::ModelContainer> container = Model::ModelContainer::open(Model::ModelContainer::defaultPath(), &error);
    if (!container)
        stopWithFatalError(QStringLiteral("Could not create ModelContainer: ") + error);

    Model::AppSettings settings;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    window.resize(1180, 760);
    window.show();
    return app.exec();
}
