/*
 * Runs removeStaleSaveTemporaries on real files in two temporary folders and checks that it
 * deletes old leftovers of interrupted saves and nothing else. The files form three groups:
 * leftovers an hour old, lookalikes just as old, and one leftover five seconds old. Both the
 * returned paths and what remains on disk are then compared with these groups.
 */
#include "Store/StaleTemporaries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmora;

namespace {

// A failed ASSERT here returns from this helper only: the test is marked as failed, but its body
// goes on.
void writeFile(const QString &path, const QDateTime &modified)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("partial");
    file.flush(); // a later flush would set the time anew
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

TEST(StaleTemporaries, RemovesOnlyOldUnfinishedSavesOfTheGivenFiles)
{
    QTemporaryDir data;
    QTemporaryDir config;
    const QString cache = data.filePath(QStringLiteral("derived-cache.json"));
    const QString settings = config.filePath(QStringLiteral("Velmora.conf"));
    // One `now` serves both the file dates and the call, so a slow run can't change the ages the
    // call works out.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime old = now.addSecs(-3600);

    writeFile(cache, old);
    const QStringList stale{data.filePath(QStringLiteral("derived-cache.json.aBcDeF")),
                            data.filePath(QStringLiteral("derived-cache.json.a1B2c3")),
                            config.filePath(QStringLiteral("Velmora.conf.Zz9Yy8"))};
    const QStringList kept{
        cache,
        data.filePath(QStringLiteral("derived-cache.json.a1b2")),        // not six characters
        data.filePath(QStringLiteral("derived-cache.json.a1B2c3.old")),  // something else
        data.filePath(QStringLiteral("derived-cache.json.a1-2c3")),      // not letters and digits
        data.filePath(QStringLiteral("workspace.sqlite.a1B2c3")),        // not a file asked about
        data.filePath(QStringLiteral("my-derived-cache.json.a1B2c3")),   // another name
    };
    for (const QString &path : stale + kept)
        writeFile(path, old);
    // A save under way right now is left to finish.
    const QString young = data.filePath(QStringLiteral("derived-cache.json.Q7w8e9"));
    writeFile(young, now.addSecs(-5));

    // Two folders are covered by one call, and the null path must add nothing.
    QStringList removed = Store::removeStaleSaveTemporaries({cache, settings, QString()}, now);
    // Sorting both lists keeps the order of deletion out of the comparison.
    removed.sort();
    QStringList expected = stale;
    for (QString &path : expected)
        path = QFileInfo(path).absoluteFilePath();
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString &path : stale)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString &path : kept + QStringList{young})
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}
