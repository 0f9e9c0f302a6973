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

// Reads what the file holds without writing anything: whether it is empty,
// and which schema version it carries. False with *error for a file that is
// not a workspace this build can open.
bool inspect(sqlite3 *db, bool *isEmpty, QString *error)
{
    SqliteStatement tables(db, "SELECT count(*) FROM sqlite_master");
    if (!tables.next()) {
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
    const QVersionNumber storedVersion = QVersionNumber::fromString(stored);
    const QVersionNumber ownVersion = QVersionNumber::fromString(QString::fromLatin1(ModelContainer::schemaVersion));
    if (storedVersion.isNull() || storedVersion > ownVersion) {
        *error = QStringLiteral("The workspace was written by a newer version of Velmora (schema %1); this version "
                                "reads schema %2. Update Velmora to open it.")
                     .arg(stored, QString::fromLatin1(ModelContainer::schemaVersion));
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
        message = QStringLiteral("The folder %1 could not be created.").arg(folder);
        return nullptr;
    }

    sqlite3 *db = nullptr;
    const int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The container owns the handle from here on, also when opening failed.
    std::unique_ptr<ModelContainer> container(new ModelContainer(db, path));
    if (code != SQLITE_OK) {
        message = QStringLiteral("The workspace file %1 could not be opened: %2.")
                      .arg(path, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);

    // Nothing is written before the file has proved to be ours and not newer.
    bool isEmpty = false;
    if (!inspect(db, &isEmpty, &message))
        return nullptr;

    QString detail;
    if (!sqliteExec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON", &detail)) {
        message = QStringLiteral("The workspace could not be prepared: %1.").arg(detail);
        return nullptr;
    }
    if (isEmpty && !ModelStorage::createSchema(db, &detail)) {
        message = QStringLiteral("The workspace could not be created: %1.").arg(detail);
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
