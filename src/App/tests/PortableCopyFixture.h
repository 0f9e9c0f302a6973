#pragma once

#include "App/PortableInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Velmora::App::Testing {

inline bool writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray buildInfo(qint64 build, const QString &identifier = PortableInstall::identifier())
{
    return QStringLiteral("identifier=%1\nbuild=%2\n").arg(identifier).arg(build).toUtf8();
}

// A copy of Velmora laid out as `cmake --install` writes it, its program being `program`
// (the contents of the program file); portable copies carry the marker.
inline InstallLayout makeCopy(const QString &programPath, qint64 build, bool portable,
                              const QByteArray &program = "program")
{
    const InstallLayout layout = InstallLayout::forProgram(programPath);
    writeFile(layout.program, program);
    QFile::setPermissions(layout.program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(layout.helper, "helper build " + QByteArray::number(build));
    writeFile(layout.icon, "<svg/>");
    writeFile(layout.buildInfo, buildInfo(build));
    if (portable)
        writeFile(layout.marker, "portable\n");
    return layout;
}

} // namespace Velmora::App::Testing
