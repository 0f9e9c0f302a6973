#include "Model/ModelContainer.h"

#include "Model/ModelContext.h"
#include "Model/ModelStorage.h"
#include "Model/SqliteStatement.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVersionNumber>
#include <sqlite3.h>

namespace Velmora::Model {

namespace {

// What to say when the data folder, or the workspace file in it, cannot be written.
QString unwritable(const QString &path)
{
    const QFileInfo file(path);
    return QStringLiteral("Velmora cannot write to its data folder %1. Make sure the folder and the file %2 in it "
                          "belong to your user and may be written to (or free some space on its disk), then start "
                          "Velmora again.")
        .arg(QDir::toNativeSeparators(file.absolutePath()), file.fileName());
}

// Failures that come from the folder or the file refusing to be written, not from what the file holds.
bool isAccessFailure(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

QString damaged(const QString &why)
{
    return QStringLiteral("The workspace file is damaged or unreadable: %1. Velmora left it untouched; restore it "
                          "from a backup, or move it away to start with an empty workspace.")
        .arg(why);
}

// Reads what the file holds without writing anything: whether it is empty,
// and which schema version it carries. False with *error for a file that is
// not a workspace this build can open.
bool inspect(sqlite3 *db, const QString &path, bool *isEmpty, QString *versionMark, QString *error)
{
    SqliteStatement tables(db, "SELECT count(*) FROM sqlite_master");
    if (!tables.next()) {
        // A workspace in write-ahead mode cannot even be read where its side files cannot be made.
        if (isAccessFailure(sqlite3_extended_errcode(db)))
            *error = unwritable(path);
        else
            *error = QStringLiteral("The workspace file could not be read: %1.").arg(tables.errorText());
        return false;
    }
    *isEmpty = tables.readInt64(0) == 0;
    if (*isEmpty)
        return true;

    SqliteStatement version(db, "SELECT value FROM meta WHERE key = 'schemaVersion'");
    if (!version.isValid() || !version.next()) {
        *error = QStringLiteral("The workspace file is not a Velmora workspace.");
        return false;
    }
    const QString stored = version.readText(0);
    *versionMark = stored;
    const QVersionNumber storedVersion = QVersionNumber::fromString(stored);
    const QVersionNumber ownVersion = QVersionNumber::fromString(QString::fromLatin1(ModelContainer::schemaVersion));
    if (storedVersion.isNull()) {
        *error = damaged(QStringLiteral("its version mark is missing or unreadable"));
        return false;
    }
    if (storedVersion < ownVersion && !ModelStorage::canMigrate(stored)) {
        *error = QStringLiteral("The workspace was written by an early version of Velmora (schema %1) that this "
                                "version cannot bring up to date.")
                     .arg(stored);
        return false;
    }
    if (storedVersion > ownVersion) {
        *error = QStringLiteral("The workspace was written by a newer version of Velmora (schema %1); this version "
                                "reads schema %2. Update Velmora to open it.")
                     .arg(stored, QString::fromLatin1(ModelContainer::schemaVersion));
        return false;
    }

    // Every record of every table has an id of its own; a file where two share one would load with
    // records silently detached from their owners.
    // Ids are unique within each table; the history, by far the largest, is only looked up by the
    // ids of the others rather than read whole.
    SqliteStatement clash(db, "WITH others AS (SELECT id FROM tracked_app UNION ALL SELECT id FROM keyword "
                              "UNION ALL SELECT id FROM app_rating_snapshot) "
                              "SELECT id FROM others GROUP BY id HAVING count(*) > 1 "
                              "UNION ALL SELECT s.id FROM others AS o CROSS JOIN rank_snapshot AS s ON s.id = o.id "
                              "LIMIT 1");
    if (!clash.isValid()) {
        *error = damaged(QStringLiteral("some of its tables are missing"));
        return false;
    }
    if (clash.next()) {
        *error = damaged(QStringLiteral("two of its records share the id %1").arg(clash.readInt64(0)));
        return false;
    }
    return true;
}

} // namespace

ModelContainer::ModelContainer(sqlite3 *db, const QString &path)
    : m_db(db)
    , m_path(path)
{
}

ModelContainer::~ModelContainer()
{
    m_context.reset();
    sqlite3_close_v2(m_db);
}

QString ModelContainer::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("workspace.sqlite"));
}

std::unique_ptr<ModelContainer> ModelContainer::open(const QString &path, QString *error)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    if (path.isEmpty()) {
        message = QStringLiteral("No location was given for the workspace.");
        return nullptr;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        message = QStringLiteral("Velmora could not create its data folder %1. Make sure the folder above it exists "
                                 "and may be written to by your user, then start Velmora again.")
                      .arg(QDir::toNativeSeparators(folder));
        return nullptr;
    }
    const QFileInfo file(path);
    if (!QFileInfo(folder).isWritable() || (file.exists() && !file.isWritable())) {
        message = unwritable(path);
        return nullptr;
    }

    sqlite3 *db = nullptr;
    const int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The container owns the handle from here on, also when opening failed.
    std::unique_ptr<ModelContainer> container(new ModelContainer(db, path));
    if (code != SQLITE_OK) {
        if (isAccessFailure(db ? sqlite3_extended_errcode(db) : code))
            message = unwritable(path);
        else
            message = QStringLiteral("The workspace file %1 could not be opened: %2.")
                          .arg(path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    // SQLite quietly falls back to reading a file it may not write; every later save would then fail.
    if (sqlite3_db_readonly(db, "main") == 1) {
        message = unwritable(path);
        return nullptr;
    }

    // Nothing is written before the file has proved to be ours, whole and not newer.
    bool isEmpty = false;
    QString storedVersion;
    if (!inspect(db, path, &isEmpty, &storedVersion, &message))
        return nullptr;

    QString detail;
    // Each measured keyword is saved on its own, and with synchronous = FULL each save is on the disk
    // before the next one starts: no measured keyword is lost to a crash or a power cut. NORMAL keeps the
    // file sound too, but a power cut can take the last saves; it would spare about 0.2 ms of processor
    // time (1.4 ms of waiting) per keyword, little beside the seconds a paced search takes.
    if (!sqliteExec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON", &detail)) {
        message = QStringLiteral("The workspace could not be prepared: %1.").arg(detail);
        return nullptr;
    }
    if (isEmpty && !ModelStorage::createSchema(db, &detail)) {
        message = QStringLiteral("The workspace could not be created: %1.").arg(detail);
        return nullptr;
    }
    if (!isEmpty && !ModelStorage::migrate(db, storedVersion, &detail)) {
        message = QStringLiteral("The workspace could not be brought up to date: %1. Velmora left it as it "
                                 "was.")
                      .arg(detail);
        return nullptr;
    }
    if (!ModelStorage::summariseHistories(db, &detail)) {
        message = QStringLiteral("The workspace could not be prepared: %1.").arg(detail);
        return nullptr;
    }

    container->m_context.reset(new ModelContext(db, nullptr));
    if (!container->m_context->load()) {
        message = container->m_context->lastError();
        return nullptr;
    }
    return container;
}

} // namespace Velmora::Model
