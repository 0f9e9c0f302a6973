#pragma once

#include "Model/AppRatingSnapshot.h"
#include "Model/Keyword.h"
#include "Model/ModelObject.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>

struct sqlite3;

namespace Velmora::Model {
class SqliteStatement;
}

namespace Velmora::Model {

// The SQL side of the workspace: the table layout and the reading and writing
// of model rows. Used by ModelContainer and ModelContext only.
class ModelStorage final
{
public:
    struct AppRow
    {
        PersistentId id = 0;
        TrackedApp::Data data;
    };
    struct KeywordRow
    {
        PersistentId id = 0;
        PersistentId appId = 0; // 0 = no app
        Keyword::Data data;
        std::optional<int> weeklyChange; // as stored with the keyword
    };
    struct RatingRow
    {
        PersistentId id = 0;
        AppRatingSnapshot::Data data;
    };
    struct Contents
    {
        QList<AppRow> apps;
        QList<KeywordRow> keywords;
        QList<RatingRow> ratings;
        PersistentId lastId = 0; // highest id ever handed out
    };

    explicit ModelStorage(sqlite3 *db);
    ModelStorage(const ModelStorage &) = delete;
    ModelStorage &operator=(const ModelStorage &) = delete;
    ~ModelStorage();

    // Creates the tables and the meta row of a new, empty database.
    static bool createSchema(sqlite3 *db, QString *error);
    // Brings a workspace of an older layout (`version`) up to the current one, step by step, each
    // step in its own transaction.
    static bool migrate(sqlite3 *db, const QString &version, QString *error);
    // True when migrate knows the way from `version` to the current layout.
    static bool canMigrate(const QString &version);
    // Stores the weekly change of every keyword that has none stored yet (a workspace written before
    // keywords kept it), read once from their history.
    static bool summariseHistories(sqlite3 *db, QString *error);

    // Reads the apps, keywords and ratings; a keyword's snapshots are read by loadSnapshots.
    bool load(Contents *contents, QString *error) const;
    // The snapshots of one keyword, in id order.
    bool loadSnapshots(PersistentId keywordId, QList<RankSnapshot> *points, QString *error);

    // With `deferLinks`, links are checked at commit, so rows can be written in any order.
    bool begin(bool deferLinks, QString *error);
    bool commit(QString *error);
    // With `each`, a commit returns once the disk has it; without, once the log file has it: then a
    // commit survives the program being killed but not a power cut until syncLog.
    void setSyncEachCommit(bool each);
    // Has the disk take every commit in the log file.
    bool syncLog(QString *error);
    void rollback();

    // Writes one object's row; its relationship is written as the owner's id
    // when the owner is a live object of the same context, else as NULL.
    bool write(const ModelObject *object, bool insert, QString *error);
    bool remove(const ModelObject *object, QString *error);
    // A history point's row, linked to its keyword (0: none).
    bool writeSnapshot(const RankSnapshot &point, PersistentId keywordId, bool insert, QString *error);
    bool removeSnapshot(PersistentId id, QString *error);
    bool storeLastId(PersistentId lastId, QString *error);
    bool storeWeeklyChange(PersistentId keywordId, std::optional<int> weeklyChange, QString *error);

private:
    // The statement for this text, prepared on first use and kept for the next.
    SqliteStatement &prepared(const char *sql);

    sqlite3 *m_db = nullptr;
    std::unordered_map<const char *, std::unique_ptr<SqliteStatement>> m_statements;
    QList<RankSnapshot> m_readPoints; // the history being read, kept for the next
};

} // namespace Velmora::Model
