/*
 * Decides where the bridge socket lives, checks that its folder is private to this user and packs
 * the path into a socket address. folder() and path() only compute names; prepareFolder() is the
 * one that touches the disk, and has to run before a socket can be bound in a folder that does not
 * exist yet.
 */
#include "MCP/MCPSocketPath.h"

#include "MCP/MCPSocketError.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::MCP::MCPSocketPath {

QString folder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QFile::decodeName(runtime) + QStringLiteral("/velmora");
    // User 1000 gets "/tmp/velmora-1000", so users sharing /tmp do not collide.
    return QStringLiteral("/tmp/velmora-%1").arg(::getuid());
}

QString path()
{
    return folder() + QStringLiteral("/mcp-" VELMORA_BRIDGE_ID ".sock");
}

void prepareFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    // An existing entry is no error here, whatever it is; the checks below decide whether it will
    // do.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        const int code = errno;
        throw MCPSocketError::folder(QStringLiteral("could not create the socket folder %1: %2")
                                         .arg(folder, QString::fromLocal8Bit(std::strerror(code))));
    }
    // lstat describes the entry itself; stat would follow a link and the symbolic link test could
    // never match.
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0) {
        const int code = errno;
        throw MCPSocketError::folder(QStringLiteral("could not read the socket folder %1: %2")
                                         .arg(folder, QString::fromLocal8Bit(std::strerror(code))));
    }
    if (S_ISLNK(info.st_mode))
        throw MCPSocketError::folder(QStringLiteral("socket folder is a symbolic link: ") + folder);
    if (!S_ISDIR(info.st_mode))
        throw MCPSocketError::folder(QStringLiteral("socket folder is not a directory: ") + folder);
    if (info.st_uid != ::geteuid())
        throw MCPSocketError::folder(QStringLiteral("socket folder belongs to another user: ") + folder);
    // The mask picks the group and other bits: mode 0750 leaves 050 and is refused as "750", while
    // 0700 leaves 0 and passes.
    if ((info.st_mode & 077) != 0)
        throw MCPSocketError::folder(QStringLiteral("socket folder is open to other users (mode %1): %2")
                                         .arg(QString::number(info.st_mode & 0777, 8), folder));
}

sockaddr_un address(const QString &path)
{
    const QByteArray bytes = path.toUtf8();
    // The limit counts UTF-8 bytes, not characters: with Linux's 108-byte sun_path, 107 bytes fit.
    if (bytes.size() > maxPathBytes)
        throw MCPSocketError::pathTooLong(path);
    sockaddr_un address;
    // Zeroing also terminates the path, since the limit leaves at least one byte after the copy.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return address;
}

} // namespace Velmora::MCP::MCPSocketPath
