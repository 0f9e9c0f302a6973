#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/RankSnapshot.h"
#include "Model/SaveObserver.h"
#include "Model/TrackedApp.h"

#include "WorkspaceFixture.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

using namespace Velmora::Model;

namespace {

// One value of a query over a separate connection.
QString queryValue(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *statement = nullptr;
    QString value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        value = text ? QString::fromUtf8(text) : QStringLiteral("NULL");
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

bool execute(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

Keyword *keywordNamed(ModelContext *context, const QString &text)
{
    for (Keyword *keyword : context->fetchAllKeywords()) {
        if (keyword->text() == text)
            return keyword;
    }
    return nullptr;
}

PersistentId addPoint(Keyword *keyword, const QDateTime &date, int position)
{
    RankSnapshot::Data data;
    data.date = date;
    data.position = position;
    return keyword->addSnapshot(data);
}

} // namespace

class KeywordHistoryTest : public WorkspaceFixture
{
protected:
    // A workspace written by the version before keywords kept their weekly change: two apps, four
    // keywords (journal: points 10 and 3 days back and today, ranked 9, 7, 4; diary: one point; mood:
    // ranked 25 a day back and 20 three days back, written in that order, and unranked today; tasks:
    // no history) and one rating.
    void copyEarlierWorkspace()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_TEST_DATA_DIR "/workspace-1.0.0.sqlite"), path()));
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

TEST_F(KeywordHistoryTest, AnEarlierWorkspaceIsBroughtUpToDateWithEveryRecordAndWeeklyChange)
{
    copyEarlierWorkspace();
    ModelContext *ctx = context();
    ASSERT_TRUE(ctx);
    EXPECT_EQ(queryValue(path(), "SELECT value FROM meta WHERE key = 'schemaVersion'"),
              QString::fromLatin1(ModelContainer::schemaVersion));
    EXPECT_EQ(ctx->appCount(), 2);
    EXPECT_EQ(ctx->fetchRatingSnapshots(111, QStringLiteral("us"), 1).size(), 1);

    struct Case
    {
        const char *text;
        std::optional<int> weeklyChange;
        int points;
    };
    const Case cases[] = {{"journal", 5, 3}, {"diary", std::nullopt, 1}, {"mood", -5, 3}, {"tasks", std::nullopt, 0}};
    for (const Case &c : cases) {
        Keyword *keyword = keywordNamed(ctx, QString::fromLatin1(c.text));
        ASSERT_TRUE(keyword) << c.text;
        // Worked out once while opening, and stored: the list needs no history for it.
        EXPECT_EQ(keyword->weeklyChange(), c.weeklyChange) << c.text;
        EXPECT_EQ(keyword->snapshots().size(), c.points) << c.text;
        EXPECT_EQ(keyword->weeklyChange(), c.weeklyChange) << c.text << " after its history was read";
    }
    EXPECT_EQ(queryValue(path(), "SELECT count(*) FROM keyword WHERE weekly_change_known = 1"), QStringLiteral("4"));
    EXPECT_EQ(keywordNamed(ctx, QStringLiteral("journal"))->app()->trackId(), 111);
    const QList<RankSnapshot> history = keywordNamed(ctx, QStringLiteral("mood"))->history();
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history[0].position(), 20);
    EXPECT_EQ(history[2].position(), 0);
}

TEST_F(KeywordHistoryTest, AWorkspaceOfAnOlderLayoutWithoutAWayForwardIsRefusedUntouched)
{
    copyEarlierWorkspace();
    ASSERT_TRUE(context());
    m_container.reset();
    ASSERT_TRUE(execute(path(), "UPDATE meta SET value = '0.9.0' WHERE key = 'schemaVersion'"));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    QString error;
    EXPECT_FALSE(ModelContainer::open(path(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("0.9.0"))) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(KeywordHistoryTest, HistoryReadOnDemandJoinsUnsavedPointsAndKeepsTheStoredChangeInStep)
{
    copyEarlierWorkspace();
    ModelContext *ctx = context();
    ASSERT_TRUE(ctx);
    Keyword *journal = keywordNamed(ctx, QStringLiteral("journal"));
    const QDateTime today = QDateTime(QDate(2026, 3, 20), QTime(8, 0), Qt::UTC);

    // A measurement before anything asked for the history: the new point joins the stored ones.
    const PersistentId fresh = addPoint(journal, today.addDays(1), 2);
    const QList<RankSnapshot> snapshots = journal->snapshots();
    ASSERT_EQ(snapshots.size(), 4);
    EXPECT_EQ(snapshots.last().persistentId(), fresh);
    EXPECT_EQ(snapshots.last().position(), 2);
    EXPECT_EQ(journal->weeklyChange(), std::optional<int>(7)); // 9 eleven days back -> 2
    // Read twice, the same points, each once, in id order.
    EXPECT_EQ(journal->snapshots(), snapshots);
    EXPECT_TRUE(std::is_sorted(snapshots.cbegin(), snapshots.cend(), [](const RankSnapshot &a, const RankSnapshot &b) {
        return a.persistentId() <= b.persistentId();
    }));

    // A point moved in position changes the figure at once, and is written at the next save.
    RankSnapshot::Data moved = snapshots.first().data();
    moved.position = 30;
    ASSERT_TRUE(journal->setSnapshotData(snapshots.first().persistentId(), moved));
    EXPECT_EQ(journal->weeklyChange(), std::optional<int>(28));
    ASSERT_TRUE(ctx->save());
    EXPECT_EQ(queryValue(path(), "SELECT weekly_change FROM keyword WHERE text = 'journal'"), QStringLiteral("28"));

    // Reopened, the stored figure answers before the history is read, and agrees with it after.
    ctx = reopen();
    journal = keywordNamed(ctx, QStringLiteral("journal"));
    EXPECT_EQ(journal->weeklyChange(), std::optional<int>(28));
    ASSERT_EQ(journal->history().size(), 4);
    EXPECT_EQ(journal->history().first().position(), 30);
    EXPECT_EQ(journal->history().last().persistentId(), fresh);
    EXPECT_EQ(journal->weeklyChange(), std::optional<int>(28));

    // Losing its only earlier ranked point leaves the keyword without a change, stored as such.
    Keyword *mood = keywordNamed(ctx, QStringLiteral("mood"));
    ASSERT_TRUE(mood->removeSnapshot(mood->history().first().persistentId()));
    EXPECT_EQ(mood->weeklyChange(), std::nullopt);
    ASSERT_TRUE(ctx->save());
    EXPECT_EQ(queryValue(path(), "SELECT weekly_change FROM keyword WHERE text = 'mood'"), QStringLiteral("NULL"));
}

TEST_F(KeywordHistoryTest, DeletingAKeywordOrAppWhoseHistoryWasNotReadTakesItsHistoryAlong)
{
    copyEarlierWorkspace();
    ModelContext *ctx = context();
    ASSERT_TRUE(ctx);
    // Every stored row goes by its id, so a save's removals name them all.
    QSet<PersistentId> points;
    for (const QString &id : queryValue(path(), "SELECT group_concat(id) FROM rank_snapshot").split(u','))
        points.insert(id.toLongLong());
    ASSERT_EQ(points.size(), 7);
    QSet<PersistentId> removed;
    SaveObserver::install({[&removed](const QList<PersistentId> &, const QList<PersistentId> &ids) {
                               removed.unite(QSet<PersistentId>(ids.cbegin(), ids.cend()));
                           },
                           {}});
    ctx->deleteObject(keywordNamed(ctx, QStringLiteral("journal")));
    ASSERT_TRUE(ctx->save());
    EXPECT_TRUE(removed.contains(QSet<PersistentId>{4, 5, 6}));
    EXPECT_EQ(rowCount("rank_snapshot"), 4);
    ctx->deleteObject(ctx->fetchApp(111));
    ASSERT_TRUE(ctx->save());
    SaveObserver::install({});
    EXPECT_TRUE(removed.contains(points));
    runDeferredDeletes();
    EXPECT_EQ(rowCount("rank_snapshot"), 0);
    EXPECT_EQ(rowCount("keyword"), 1);

    ctx = reopen();
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->fetchAllKeywords().size(), 1);
    EXPECT_TRUE(ctx->fetchAllKeywords().first()->snapshots().isEmpty());
}
