/*
 * Copies a portable build into a tree of bin and share folders and answers which build sits where.
 * forProgram() derives every path from the program's own, and the build-info file tells whether
 * such a tree belongs to this program. installCopy() runs in fixed stages: check the source, check
 * the destination, write each file beside its target, then rename them into place. The installing
 * functions return an error text, with an empty optional meaning success; those that read build
 * information use an empty optional for failure.
 */
#include "App/PortableInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <filesystem>
#include <system_error>
#include <vector>

#ifndef VELMORA_IDENTIFIER
#error "VELMORA_IDENTIFIER names the program in every build-info file"
#endif

namespace Velmora::App {

// Works on the text of the path, so nothing has to exist. For /home/u/.local/bin/velmora the
// prefix is /home/u/.local and the launcher lands in /home/u/.local/share/applications.
InstallLayout InstallLayout::forProgram(const QString &programPath)
{
    const QFileInfo program(programPath);
    const QString bin = program.absolutePath();
    const QString prefix = QFileInfo(bin).absolutePath();
    const QString share = prefix + QStringLiteral("/share");
    InstallLayout layout;
    layout.program = program.absoluteFilePath();
    layout.helper = bin + QStringLiteral("/velmora-mcp");
    layout.icon = share + QStringLiteral("/icons/hicolor/scalable/apps/velmora.svg");
    layout.launcher = share + QStringLiteral("/applications/velmora.desktop");
    layout.buildInfo = share + QStringLiteral("/velmora/build-info");
    layout.marker = bin + QStringLiteral("/velmora.portable");
    return layout;
}

namespace PortableInstall {

namespace {

// A folder's hidden sibling where a file is written before it is renamed into place.
QString stagingPath(const QString &path)
{
    // /a/bin/velmora is staged as /a/bin/.velmora.installing. Being in the same folder keeps both
    // on one file system, which the later rename needs.
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".installing");
}

bool existsAsAnything(const QString &path)
{
    // exists() follows links and is false for a dangling one, which would still be in the way.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// One argument of a launcher entry's Exec line: quoted, with the characters the quoting reserves
// escaped, then the whole escaped again as a desktop-entry string value (backslashes doubled) and
// with "%" doubled so no part of the path reads as a field code.
QString execArgument(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Must follow the quoting, so the backslashes added there are doubled too: a$b becomes "a\$b"
    // and then "a\\$b". A literal backslash ends up as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

struct Item
{
    QString destination;
    // A file to copy, or (when empty) `contents` to write.
    QString source;
    QByteArray contents;
    bool executable = false;
};

// Writes one item to its staging path and leaves the destination untouched.
std::optional<QString> stage(const Item &item)
{
    const QString staging = stagingPath(item.destination);
    if (!QDir().mkpath(QFileInfo(item.destination).absolutePath()))
        return QStringLiteral("The folder %1 could not be made.").arg(QFileInfo(item.destination).absolutePath());
    // QFile::copy() refuses to overwrite, so a leftover from an interrupted run has to go first.
    if (existsAsAnything(staging) && !QFile::remove(staging))
        return QStringLiteral("The unfinished earlier install at %1 could not be removed.").arg(staging);
    if (!item.source.isEmpty()) {
        QFile source(item.source);
        if (!source.copy(staging))
            return QStringLiteral("%1 could not be copied: %2").arg(item.source, source.errorString());
    } else {
        QFile file(staging);
        // The flush brings out write errors such as a full disk while they can still be reported;
        // the reason is read before close(), which can reset it.
        if (!file.open(QIODevice::WriteOnly) || file.write(item.contents) != item.contents.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            return QStringLiteral("%1 could not be written: %2").arg(staging, reason);
        }
        file.close();
    }
    // Set outright, since copy() carries over the source's permissions: 0644 for data, 0755 for
    // programs.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (item.executable)
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    if (!QFile::setPermissions(staging, permissions))
        return QStringLiteral("The permissions of %1 could not be set.").arg(staging);
    return std::nullopt;
}

} // namespace

QString identifier()
{
    return QStringLiteral(VELMORA_IDENTIFIER);
}

QString installedProgram(const QString &home)
{
    return QDir(home).filePath(QStringLiteral(".local/bin/velmora"));
}

std::optional<BuildInfo> readBuildInfo(const QString &path)
{
    QFile file(path);
    // The file holds two short lines; anything much longer is not one of ours.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
        return std::nullopt;
    std::optional<QString> identifier;
    std::optional<QString> build;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Skips lines without "=" and lines that begin with it. Unknown keys are ignored, and the
        // last of repeated keys counts.
        if (equals <= 0)
            continue;
        const QString key = text.left(equals).trimmed();
        const QString value = text.mid(equals + 1).trimmed();
        if (key == QStringLiteral("identifier"))
            identifier = value;
        else if (key == QStringLiteral("build"))
            build = value;
    }
    static const QRegularExpression whole(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!identifier || !build || !whole.match(*build).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern lets through numbers of any length, so this still fails beyond 64 bits, as with
    // 9223372036854775808.
    const qint64 number = build->toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return BuildInfo{*identifier, number};
}

bool isRunningFromDiskImage(const QString &programPath, const QString &installedProgram)
{
    if (!QFileInfo::exists(InstallLayout::forProgram(programPath).marker))
        return false;
    // Canonical paths resolve links, so two routes to one file compare equal. A path that does not
    // exist gives an empty string, which for the second one means nothing is installed.
    const QString running = QFileInfo(programPath).canonicalFilePath();
    const QString installed = QFileInfo(installedProgram).canonicalFilePath();
    return installed.isEmpty() || running != installed;
}

std::optional<qint64> installedBuildNumber(const QString &programPath)
{
    const std::optional<BuildInfo> info = readBuildInfo(InstallLayout::forProgram(programPath).buildInfo);
    // A readable file with another identifier counts as no build at all; installCopy() relies on
    // this to tell whose files it would replace.
    if (!info || info->identifier != identifier())
        return std::nullopt;
    return info->build;
}

qint64 currentBuildNumber(const QString &programPath)
{
    return installedBuildNumber(programPath).value_or(0);
}

QByteArray launcherEntry(const QString &programPath)
{
    QString entry = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Velmora\n"
                                   "GenericName=App Store Keyword Tracker\n"
                                   "Comment=Track App Store keywords and their rankings for your apps\n");
    entry += QStringLiteral("Exec=") + execArgument(programPath) + QLatin1Char('\n');
    entry += QStringLiteral("Icon=velmora\n"
                            "Terminal=false\n"
                            "Categories=Development;Office;\n");
    return entry.toUtf8();
}

std::optional<QString> installCopy(const QString &sourceProgram, const QString &destinationProgram)
{
    const InstallLayout source = InstallLayout::forProgram(sourceProgram);
    const InstallLayout destination = InstallLayout::forProgram(destinationProgram);
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    // execArgument() does not escape a line break, which would end the Exec line early.
    if (destination.program.contains(control))
        return QStringLiteral("The install folder's path holds a line break or another control character.");
    const std::optional<qint64> build = installedBuildNumber(sourceProgram);
    if (!build)
        return QStringLiteral("This copy has no build information (%1).").arg(source.buildInfo);
    for (const QString &required : {source.program, source.helper, source.icon}) {
        if (!QFileInfo(required).isFile())
            return QStringLiteral("%1 is missing from this copy.").arg(required);
    }

    // build-info comes last, so a fresh install gets a build number only after the other four
    // files are in place. The portable marker is not among the items, as isRunningFromDiskImage()
    // goes by it.
    const std::vector<Item> items{
        {destination.helper, source.helper, {}, true},
        {destination.icon, source.icon, {}, false},
        {destination.launcher, {}, launcherEntry(destination.program), false},
        {destination.program, source.program, {}, true},
        {destination.buildInfo, {},
         QStringLiteral("identifier=%1\nbuild=%2\n").arg(identifier()).arg(*build).toUtf8(), false},
    };

    // Only an installed Velmora is replaced; anything else in the way stays as it is.
    const bool ours = installedBuildNumber(destination.program).has_value();
    for (const Item &item : items) {
        if (!existsAsAnything(item.destination))
            continue;
        if (!ours)
            return QStringLiteral("%1 is already there and is not part of an installed Velmora; it was left as it is.")
                .arg(item.destination);
        // isFile() follows links, so a link to a file needs its own test.
        if (!QFileInfo(item.destination).isFile() || QFileInfo(item.destination).isSymLink())
            return QStringLiteral("%1 is not a plain file; it was left as it is.").arg(item.destination);
    }

    std::vector<QString> staged;
    const auto discardStaged = [&staged] {
        for (const QString &path : staged)
            QFile::remove(path);
    };
    // All items are staged before the first rename, so a failed copy leaves an existing install as
    // it was.
    for (const Item &item : items) {
        if (std::optional<QString> error = stage(item)) {
            discardStaged();
            return error;
        }
        staged.push_back(stagingPath(item.destination));
    }
    for (size_t i = 0; i < items.size(); ++i) {
        std::error_code error;
        // Replaces an existing file in one step, which QFile::rename() would refuse to do.
        std::filesystem::rename(QFile::encodeName(staged[i]).toStdString(),
                                QFile::encodeName(items[i].destination).toStdString(), error);
        if (error) {
            // The first i items have already moved and stay in place; with i = 2 the first two
            // paths are dropped and the remaining three staging files are deleted.
            staged.erase(staged.begin(), staged.begin() + static_cast<std::ptrdiff_t>(i));
            discardStaged();
            return QStringLiteral("%1 could not be put in place: %2")
                .arg(items[i].destination, QString::fromStdString(error.message()));
        }
    }
    return std::nullopt;
}

} // namespace PortableInstall

} // namespace Velmora::App
