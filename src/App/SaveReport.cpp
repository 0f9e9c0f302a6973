/*
 * Reports saves as text lines on a descriptor named by the environment. installFromEnvironment
 * stores it in reportFd and hooks the save observer, whose callbacks go through line.
 */
#include "App/SaveReport.h"

#include "Model/SaveObserver.h"

#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace Velmora::App {

namespace {

int reportFd = -1;
std::mutex writeMutex;

// Each id gets a leading space, so '+' with 4 and 9 gives " +4 +9" and an empty list adds nothing
// to "begin".
QByteArray idList(char sign, const QList<Model::PersistentId> &ids)
{
    QByteArray text;
    for (const Model::PersistentId id : ids)
        text += ' ' + QByteArray(1, sign) + QByteArray::number(id);
    return text;
}

} // namespace

bool SaveReport::installFromEnvironment()
{
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("VELMORA_REPORT_FD", &ok);
    // F_GETFD fails for a number that is not an open descriptor.
    if (!ok || fd < 0 || ::fcntl(fd, F_GETFD) == -1)
        return false;
    reportFd = fd;
    Model::SaveObserver::install(
        {[](const QList<Model::PersistentId> &inserted, const QList<Model::PersistentId> &removed) {
             line("begin" + idList('+', inserted) + idList('-', removed));
         },
         [](bool committed) { line(committed ? "commit" : "failed"); }});
    return true;
}

bool SaveReport::isOn()
{
    return reportFd >= 0;
}

void SaveReport::line(const QByteArray &text)
{
    if (reportFd < 0)
        return;
    const QByteArray bytes = text + '\n';
    // Held across partial writes, so lines from two threads cannot mix.
    std::lock_guard lock(writeMutex);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(reportFd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += n;
    }
}

} // namespace Velmora::App
