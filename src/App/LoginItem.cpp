/*
 * Switches starting at login on and off through a desktop entry in the autostart folder. The file
 * is the only record of the setting: it is read again for each query, written whole to enable and
 * removed to disable.
 */
#include "App/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Velmora::App {

namespace {

// Exec values quote the program path: inside double quotes `"`, `` ` ``, `$` and `\` are escaped,
// and a literal `%` is doubled so it is not read as a field code.
QString quotedExec(const QString &program)
{
    // A program path /opt/a$b% leaves the loop as /opt/a\$b%% and the doubling below as
    // /opt/a\\$b%%.
    QString escaped;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        if (c == u'%')
            escaped += u'%';
        escaped += c;
    }
    // The desktop-entry reader unescapes `\` once more in string values.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + escaped + u'"';
}

} // namespace

LoginItem::LoginItem(QString autostartDir, QString program) : m_dir(std::move(autostartDir)), m_program(std::move(program))
{
}

LoginItem LoginItem::standard()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The program path is available only once the application object exists.
    return LoginItem(QDir(config).filePath(QStringLiteral("autostart")), QCoreApplication::applicationFilePath());
}

QString LoginItem::entryPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("velmora.desktop"));
}

bool LoginItem::isEnabled() const
{
    // A missing or unreadable entry counts as off.
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        // Either line switches an existing entry off without deleting it.
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

QByteArray LoginItem::entryText() const
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Velmora\n");
    text += QStringLiteral("Exec=") + quotedExec(m_program) + u'\n';
    text += QStringLiteral("Icon=velmora\n");
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool LoginItem::setEnabled(bool enabled, QString *error)
{
    if (!enabled) {
        QFile file(entryPath());
        // exists() follows links and reports a dangling one as missing, so the second test lets
        // that link be removed too. Nothing to remove is a success.
        if (!file.exists() && !QFileInfo(entryPath()).isSymLink())
            return true;
        if (!file.remove()) {
            if (error)
                *error = file.errorString();
            return false;
        }
        return true;
    }
    if (!QDir().mkpath(m_dir)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1.").arg(m_dir);
        return false;
    }
    // Writes go to a temporary file that replaces the entry only on commit, so a failure keeps the
    // previous entry.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(entryText());
    // Also reports a failed write from the line before.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace Velmora::App
