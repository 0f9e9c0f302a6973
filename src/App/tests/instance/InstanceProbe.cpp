// One launch of the program as far as its single-instance guard, for the test of launches at the
// same moment: waits for a shared lock on the barrier file it is given (the test holds it
// exclusively until every probe waits, then lets all go at once), starts the guard at the socket
// path it is given and prints its role; the running copy then answers hand-overs until its standard
// input ends.
#include "App/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using Velmora::App::SingleInstance;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora-instance-probe <socket path> <barrier file>\n");
        return 2;
    }
    const int barrier = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    std::printf("waiting\n");
    std::fflush(stdout);
    if (barrier < 0 || ::flock(barrier, LOCK_SH) != 0)
        return 1;
    SingleInstance guard(QString::fromLocal8Bit(argv[1]));
    QString error;
    const SingleInstance::Role role = guard.start(&error);
    const char *name = role == SingleInstance::Role::primary      ? "primary"
                       : role == SingleInstance::Role::handedOver ? "handedOver"
                                                                  : "failed";
    std::printf("%s\n", name);
    std::fflush(stdout);
    if (role != SingleInstance::Role::primary)
        return 0;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
