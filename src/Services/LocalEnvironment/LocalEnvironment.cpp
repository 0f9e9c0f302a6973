/*
 * Looks a setting up by name, first in the process environment, then in a table parsed from one
 * file. The first lookup the environment cannot answer fills the table under a mutex, and it stays
 * until the test hook clears it, so later edits to the file go unseen. A file that cannot be
 * opened gives an empty table, which is kept just the same.
 */
#include "Services/LocalEnvironment/LocalEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace Velmora::Services {

namespace {

struct FileTable
{
    QMutex mutex;
    QString overridePath;
    std::optional<QHash<QString, QString>> values; // parsed on first use
};

FileTable &fileTable()
{
    static FileTable table;
    return table;
}

QHash<QString, QString> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return LocalEnvironment::parse(file.readAll());
}

bool isKey(QStringView key)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(key.toString()).hasMatch();
}

} // namespace

std::optional<QString> LocalEnvironment::value(const QString &key)
{
    const QString fromProcess = qEnvironmentVariable(key.toLocal8Bit().constData());
    // An empty variable counts as unset, so it does not hide a value in the file.
    if (!fromProcess.isEmpty())
        return fromProcess;

    FileTable &table = fileTable();
    // Held while the file is read, so threads arriving together parse it once and never see a
    // half-set table.
    QMutexLocker lock(&table.mutex);
    if (!table.values)
        table.values = readFile(table.overridePath.isEmpty() ? defaultFilePath() : table.overridePath);
    const QString fromFile = table.values->value(key);
    if (!fromFile.isEmpty())
        return fromFile;
    return std::nullopt;
}

QString LocalEnvironment::defaultFilePath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    if (configHome.isEmpty() || !QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return QDir(configHome).filePath(QStringLiteral("velmora/.env"));
}

QHash<QString, QString> LocalEnvironment::parse(const QByteArray &text)
{
    QHash<QString, QString> values;
    const QString content = QString::fromUtf8(text);
    for (QStringView line : QStringView(content).split(u'\n')) {
        // Also drops the carriage return left by CRLF line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // White space must follow the word, so a key such as exported stays whole; mid(7) skips
        // the six letters and that one character.
        if (line.startsWith(u"export") && line.size() > 6 && line.at(6).isSpace())
            line = line.mid(7).trimmed();
        // The first equals sign splits the line, so A=b=c gives the value b=c. Index 0 would mean
        // an empty key.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        if (!isKey(key))
            continue;
        QStringView value = line.mid(equals + 1).trimmed();
        // The length test leaves a value of one lone quote alone, as its first and last characters
        // are the same one.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // A repeated key replaces the earlier value, so the last line wins.
        values.insert(key.toString(), value.toString());
    }
    return values;
}

void LocalEnvironment::setFilePathForTesting(const QString &path)
{
    FileTable &table = fileTable();
    QMutexLocker lock(&table.mutex);
    table.overridePath = path;
    table.values.reset();
}

} // namespace Velmora::Services
