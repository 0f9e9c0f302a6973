/*
 * Deletes leftover temporary files of interrupted saves beside the given files and returns the
 * paths it removed. Candidates are found by name, then must pass an exact name check and an age
 * check before removal.
 */
#include "Store/StaleTemporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

namespace Velmora::Store {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

QStringList removeStaleSaveTemporaries(const QStringList &files, const QDateTime &now, std::chrono::seconds minimumAge)
{
    QStringList removed;
    for (const QString &file : files) {
        if (file.isEmpty())
            continue;
        const QFileInfo target(file);
        const QDir folder = target.absoluteDir();
        const QRegularExpression sibling(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(target.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
        // The wildcard only narrows the listing, since "?" takes any character: "list.json.old-12"
        // gets through here but fails the stricter pattern.
        const QFileInfoList candidates =
            folder.entryInfoList({target.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &candidate : candidates) {
            if (!sibling.match(candidate.fileName()).hasMatch() || candidate.isSymLink())
                continue;
            // A recent file may belong to a save still under way, so it stays. With a positive
            // minimum age, a modification time in the future also counts as too young.
            if (candidate.lastModified().secsTo(now) < minimumAge.count())
                continue;
            // A failed removal is logged and left out of the result, and the loop goes on.
            if (QFile::remove(candidate.absoluteFilePath()))
                removed.append(candidate.absoluteFilePath());
            else
                qCWarning(lcStore) << "Could not remove the unfinished save" << candidate.absoluteFilePath();
        }
    }
    return removed;
}

} // namespace Velmora::Store
