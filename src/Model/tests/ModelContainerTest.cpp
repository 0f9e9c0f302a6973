/*
 * Checks how workspace files are created, refused and recovered after a crash. Helpers open the
 * same files through plain SQLite, beside the model, to damage them or to read what was really
 * stored. The crash test starts this very executable again as a writer, kills it, and compares the
 * commits it reported with what a reopened workspace holds.
 */
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"

#include "WorkspaceFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <unistd.h>

using namespace Velmora::Model;

namespace {

// An unreadable file gives an empty digest, so callers must rule that out before comparing two
// digests.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Gives the first column of the first row as text, or a null string when there is no row or the
// statement fails. Without the create flag, a wrong path does not leave a new file behind.
QString pragma(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *statement = nullptr;
    QString value;
    // The text belongs to the statement and is gone once that is finalized, so it is copied into
    // the QString first.
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    // The statement goes before the connection, because sqlite3_close() refuses to close while one
    // is still open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

bool execute(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    // Here the file may be created, as some cases build their database from nothing.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// A new, empty workspace at `file`, for a test to damage once it is closed.
std::unique_ptr<ModelContainer> freshWorkspace(const QString &file)
{
    QString error;
    auto container = ModelContainer::open(file, &error);
    EXPECT_TRUE(container) << error.toStdString();
    return container;
}

// Writer and checker share these two counts, so the check expects exactly what one transaction
// wrote.
constexpr int keywordsPerApp = 10;
constexpr int snapshotsPerKeyword = 10;
const char *childEnvironment = "VELMORA_MODEL_WRITER_DB";

} // namespace

class ModelContainerTest : public WorkspaceFixture
{
};

TEST_F(ModelContainerTest, CreatesFolderAndAWorkspaceInWalModeWithItsSchemaVersion)
{
    ASSERT_TRUE(context());
    EXPECT_TRUE(QFile::exists(path()));
    // WAL mode is recorded in the file itself, so this separate connection sees it too.
    EXPECT_EQ(pragma(path(), "PRAGMA journal_mode"), QStringLiteral("wal"));
    EXPECT_EQ(pragma(path(), "SELECT value FROM meta WHERE key = 'schemaVersion'"), QString::fromLatin1(ModelContainer::schemaVersion));
    EXPECT_EQ(context()->appCount(), 0);
    EXPECT_TRUE(ModelContainer::defaultPath().endsWith(QStringLiteral("/workspace.sqlite")));
}

TEST_F(ModelContainerTest, RefusesFilesItCannotOwnAndLeavesThemUntouched)
{
    struct Case
    {
        const char *name;
        // Returns void because the ASSERT macros inside leave the function with a plain return.
        std::function<void(const QString &)> make;
        QString errorPart;
    };
    const QList<Case> cases{
        {"newer schema",
         [this](const QString &file) {
             {
                 // The container lives in its own block, so the workspace is closed before its
                 // version is raised from outside.
                 QString error;
                 auto container = ModelContainer::open(file, &error);
                 ASSERT_TRUE(container) << error.toStdString();
                 container->mainContext()->insert(std::make_unique<TrackedApp>(7, QStringLiteral("Kept")));
                 ASSERT_TRUE(container->mainContext()->save());
             }
             ASSERT_TRUE(execute(file, "UPDATE meta SET value = '2.0.0' WHERE key = 'schemaVersion'"));
         },
         QStringLiteral("newer version")},
        {"unreadable schema version",
         [](const QString &file) {
             // The meta table alone is enough to be taken for a workspace, so the complaint is
             // about the version. The last case has no such table and is refused as foreign.
             ASSERT_TRUE(execute(file, "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                                       "INSERT INTO meta VALUES ('schemaVersion', 'banana')"));
         },
         QStringLiteral("damaged or unreadable: its version mark is missing or unreadable")},
        {"empty schema version",
         [](const QString &file) {
             // The container is a temporary that dies with this statement, so the file is closed
             // again before it is altered.
             ASSERT_TRUE(freshWorkspace(file));
             ASSERT_TRUE(execute(file, "UPDATE meta SET value = '' WHERE key = 'schemaVersion'"));
         },
         QStringLiteral("damaged or unreadable: its version mark is missing or unreadable")},
        {"an app and a keyword sharing an id",
         [](const QString &file) {
             {
                 auto container = freshWorkspace(file);
                 ASSERT_TRUE(container);
                 auto *app = container->mainContext()->insert(std::make_unique<TrackedApp>(7, QStringLiteral("Kept")));
                 auto *keyword = container->mainContext()->insert(
                     std::make_unique<Keyword>(QStringLiteral("calm"), QStringLiteral("us"), QDateTime()));
                 keyword->setApp(app);
                 ASSERT_TRUE(container->mainContext()->save());
             }
             // There is one row in each table, so the subselect yields a single id. SQLite accepts
             // the same id in two tables; only a check across both can notice it.
             ASSERT_TRUE(execute(file, "UPDATE keyword SET id = (SELECT id FROM tracked_app)"));
         },
         QStringLiteral("damaged or unreadable: two of its records share the id")},
        {"not a database",
         [](const QString &file) {
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             // Plain filler without an SQLite header.
             out.write(QByteArray(8192, 'x'));
         },
         QStringLiteral("could not be read")},
        {"a keyword table without its notes",
         [](const QString &file) {
             ASSERT_TRUE(freshWorkspace(file));
             // The version mark stays valid, so the refusal has to come from looking at the
             // columns.
             ASSERT_TRUE(execute(file, "ALTER TABLE keyword DROP COLUMN notes"));
         },
         QStringLiteral("damaged or unreadable: it has no column \u201Cnotes\u201D, which this version of Velmora "
                        "reads. Velmora left it untouched; restore it from a backup")},
        {"another program's database",
         [](const QString &file) { ASSERT_TRUE(execute(file, "CREATE TABLE notes (body TEXT)")); },
         QStringLiteral("not a Velmora workspace")},
    };
    int index = 0;
    for (const Case &c : cases) {
        // Files are numbered in row order. The newer-schema case must stay first, because the
        // checks after the loop read case0.sqlite.
        const QString file = m_dir.filePath(QStringLiteral("case%1.sqlite").arg(index++));
        c.make(file);
        // Taken after the case has closed its file, so any later difference comes from the attempt
        // to open it.
        const QByteArray before = fileDigest(file);
        ASSERT_FALSE(before.isEmpty()) << c.name;

        QString error;
        EXPECT_FALSE(ModelContainer::open(file, &error)) << c.name;
        EXPECT_TRUE(error.contains(c.errorPart)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(fileDigest(file), before) << c.name;
    }
    // The refused newer file still holds its data and its version.
    const QString newer = m_dir.filePath(QStringLiteral("case0.sqlite"));
    // Equal digests show that nothing changed; this also shows that the app and the raised version
    // are readable in the refused file.
    EXPECT_EQ(pragma(newer, "SELECT value FROM meta WHERE key = 'schemaVersion'"), QStringLiteral("2.0.0"));
    EXPECT_EQ(pragma(newer, "SELECT name FROM tracked_app"), QStringLiteral("Kept"));
}

TEST_F(ModelContainerTest, RefusesAPathWhoseFolderCannotBeMade)
{
    // A plain file stands where the folder would have to be, so creating the folder fails whatever
    // the user's rights.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(ModelContainer::open(m_dir.filePath(QStringLiteral("blocker/workspace.sqlite")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ModelContainer::open(QString(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ModelContainerTest, AFolderItCannotWriteToIsNamedWithWhatToDo)
{
    // Not even the superuser may create files in these, so the test holds whoever runs it.
    const struct
    {
        QString path;
        QString errorPart;
    } cases[] = {
        {QStringLiteral("/proc/self/workspace.sqlite"),
         QStringLiteral("Velmora cannot write to its data folder /proc/self. Make sure the folder and the file "
                        "workspace.sqlite in it belong to your user and may be written to")},
        {QStringLiteral("/proc/self/velmora/workspace.sqlite"),
         QStringLiteral("Velmora could not create its data folder /proc/self/velmora. Make sure the folder above it "
                        "exists and may be written to by your user, then start Velmora again.")},
    };
    for (const auto &row : cases) {
        QString error;
        EXPECT_FALSE(ModelContainer::open(row.path, &error));
        EXPECT_TRUE(error.startsWith(row.errorPart)) << error.toStdString();
    }

    // A workspace in a folder that was made read-only after it was written.
    if (geteuid() == 0)
        return; // the superuser writes through file modes
    // Opening the workspace creates this folder, which is then locked once the container is
    // closed.
    const QString folder = m_dir.filePath(QStringLiteral("locked"));
    const QString file = folder + QStringLiteral("/workspace.sqlite");
    {
        QString error;
        ASSERT_TRUE(ModelContainer::open(file, &error)) << error.toStdString();
    }
    // Reading and entering stay allowed, so the file can still be found; only creating files
    // beside it, as WAL mode needs, is barred.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString error;
    EXPECT_FALSE(ModelContainer::open(file, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Velmora cannot write to its data folder ") + folder)) << error.toStdString();
    // Write access is given back so that the temporary folder can be emptied and removed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Run as a separate process by the test below: writes one app with its
// keywords and history per transaction and reports each commit on stdout.
TEST(ModelContainerWriter, WritesAndCommitsUntilKilled)
{
    // The variable is both the switch and the path: an ordinary test run does not set it and skips
    // the writer.
    const QByteArray target = qgetenv(childEnvironment);
    if (target.isEmpty())
        GTEST_SKIP() << "runs only as the writer process of KilledWriterLosesNoCommittedRow";
    QString error;
    auto container = ModelContainer::open(QString::fromUtf8(target), &error);
    ASSERT_TRUE(container) << error.toStdString();
    ModelContext *ctx = container->mainContext();
    // The limit only stops a writer that nobody kills. Each round is one transaction of 1 app, 10
    // keywords and 100 snapshots, 111 records in all.
    for (int trackId = 1; trackId <= 20000; ++trackId) {
        auto *app = ctx->insert(std::make_unique<TrackedApp>(trackId, QStringLiteral("App %1").arg(trackId)));
        for (int k = 0; k < keywordsPerApp; ++k) {
            auto *keyword = ctx->insert(std::make_unique<Keyword>(QStringLiteral("term %1").arg(k), QStringLiteral("us")));
            keyword->setApp(app);
            for (int s = 0; s < snapshotsPerKeyword; ++s) {
                RankSnapshot::Data data;
                data.date = QDateTime::currentDateTimeUtc();
                data.position = s + 1;
                keyword->addSnapshot(data);
            }
        }
        ASSERT_TRUE(ctx->save()) << ctx->lastError().toStdString();
        // Printed only after save() has succeeded, so a reported number always stands for a
        // finished commit.
        std::printf("committed %d\n", trackId);
        // Output to a pipe is buffered in blocks; without the flush, the parent would learn of
        // commits late or, after the kill, not at all.
        std::fflush(stdout);
    }
}

TEST_F(ModelContainerTest, KilledWriterLosesNoCommittedRow)
{
    ASSERT_TRUE(context());
    // Closes this process's own connection, so the writer has the workspace to itself.
    m_container.reset();

    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits the whole environment, plus the path that turns the writer on.
    environment.insert(QString::fromLatin1(childEnvironment), path());
    writer.setProcessEnvironment(environment);
    // Error output stays apart, so it cannot break into the commit lines and can be shown if the
    // writer fails.
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ModelContainerWriter.WritesAndCommitsUntilKilled")});
    ASSERT_TRUE(writer.waitForStarted(30000));

    QList<int> reported;
    QByteArray pending;
    // A read may end in the middle of a line, so the rest waits in pending. If "committed 4"
    // arrives before "1" and its line break, the result is 41 and not 4. Other lines, such as the
    // test runner's own, are dropped.
    auto collect = [&] {
        pending += writer.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            // The prefix is 10 characters long with its space, so the number starts at index 10.
            if (line.startsWith("committed "))
                reported.append(line.mid(10).toInt());
        }
    };
    // Forty commits are enough to kill the writer in the middle of its work. Each wait is bounded,
    // so a stuck writer ends the loop and fails the check below.
    while (reported.size() < 40 && writer.state() == QProcess::Running) {
        if (writer.waitForReadyRead(60000))
            collect();
        else
            break;
    }
    ASSERT_GE(reported.size(), 40) << writer.readAllStandardError().toStdString();
    writer.kill(); // SIGKILL: no chance to finish the transaction in flight
    ASSERT_TRUE(writer.waitForFinished(30000));
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
    // Lines still in the pipe at the kill were printed after their commits, so they count as
    // promises as well.
    collect();

    // Plain SQLite opens the file first and recovers the log the killed writer left, before the
    // model loads anything.
    EXPECT_EQ(pragma(path(), "PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(pragma(path(), "PRAGMA foreign_key_check"), QString());
    ModelContext *ctx = reopen();
    ASSERT_TRUE(ctx);
    // More apps than reported may exist, since the writer can die between a commit and its report;
    // a reported one may not be absent.
    for (int trackId : std::as_const(reported)) {
        TrackedApp *app = ctx->fetchApp(trackId);
        ASSERT_TRUE(app) << "committed app " << trackId << " is missing";
        ASSERT_EQ(app->keywords().size(), keywordsPerApp) << trackId;
        for (const Keyword *keyword : app->keywords())
            ASSERT_EQ(keyword->snapshots().size(), snapshotsPerKeyword) << trackId;
    }
    // Whatever else is there came whole: a transaction is all or nothing.
    for (const TrackedApp *app : ctx->fetchAllApps())
        EXPECT_EQ(app->keywords().size(), keywordsPerApp) << app->trackId();

    // And the workspace keeps working after the crash.
    ctx->insert(std::make_unique<TrackedApp>(-1, QStringLiteral("After")));
    // The new app's track id, -1, lies outside the writer's range of 1 to 20000, so it cannot
    // clash with a recovered app.
    EXPECT_TRUE(ctx->save()) << ctx->lastError().toStdString();
}
