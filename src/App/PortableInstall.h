#pragma once

#include <QString>

#include <optional>

namespace Velmora::App {

// Where one copy of the program keeps its files: the program and velmora-mcp in `<prefix>/bin`,
// the icon, the launcher entry and the build-info file under `<prefix>/share`.
struct InstallLayout
{
    QString program;
    QString helper;
    QString icon;
    QString launcher;
    QString buildInfo;
    // Beside the program of a portable copy only.
    QString marker;

    // The layout of the copy whose program is at `programPath` (its prefix is the folder above
    // the program's folder).
    static InstallLayout forProgram(const QString &programPath);
};

// What a build-info file says about the copy it belongs to.
struct BuildInfo
{
    QString identifier;
    qint64 build = 0;
};

// The file operations behind installing a portable copy for the current user: reading what is
// installed, and putting this copy in its place. Nothing here runs a program or a shell.
namespace PortableInstall {

// Velmora's identifier, as every install writes it into build-info.
QString identifier();
// Where the copy for the current user lives: ~/.local/bin/velmora.
QString installedProgram(const QString &home);

// The build-info file at `path`: "identifier=…" and "build=…" lines; none when it cannot be read
// or the build is not a whole decimal number (an optional sign, then digits).
std::optional<BuildInfo> readBuildInfo(const QString &path);

// This program came from a portable install: the portable marker lies beside it and it is not
// the copy installed for the user. (The name is the one the start-up code has always used.)
bool isRunningFromDiskImage(const QString &programPath, const QString &installedProgram);
// The build of the Velmora copy whose program is at `programPath`, from its build-info; none when
// there is none, it cannot be read or it belongs to something else. The program is never run.
std::optional<qint64> installedBuildNumber(const QString &programPath);
// The running copy's own build; 0 when its build-info is missing or unreadable.
qint64 currentBuildNumber(const QString &programPath);

// The launcher entry that starts the program at `programPath`.
QByteArray launcherEntry(const QString &programPath);

// Installs the copy whose program is at `sourceProgram` so that its program lands at
// `destinationProgram`: the program, velmora-mcp, the icon, a launcher entry naming the installed
// program and the build-info file (never the portable marker). Each file is first written as a
// hidden sibling of its place and renamed in only when all are written. Items already at the
// destination are replaced only when they belong to an installed Velmora. Returns why it failed, or
// none; on failure the installed copy is left as it was.
std::optional<QString> installCopy(const QString &sourceProgram, const QString &destinationProgram);

} // namespace PortableInstall

} // namespace Velmora::App
