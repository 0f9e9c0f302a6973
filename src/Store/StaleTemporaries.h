#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>

namespace Velmora::Store {

// A save writes "<name>.XXXXXX" (six letters or digits) beside its file and renames it over the file
// once complete; a kill in between leaves that sibling behind. Removes such siblings of each given
// file when they are older than `minimumAge` at `now` (a save under way is younger), and nothing
// else. Returns the removed paths.
QStringList removeStaleSaveTemporaries(const QStringList &files, const QDateTime &now,
                                       std::chrono::seconds minimumAge = std::chrono::seconds(60));

} // namespace Velmora::Store
