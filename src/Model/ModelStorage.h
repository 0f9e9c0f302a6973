#pragma once

#include "Model/AppRatingSnapshot.h"
#include "Model/Keyword.h"
#include "Model/ModelObject.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"

#include <QList>
#include <QString>

struct sqlite3;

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
    };
    struct SnapshotRow
    {
        PersistentId id = 0;
        PersistentId keywordId = 0; // 0 = no keyword
        RankSnapshot::Data data;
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
        QList<SnapshotRow> snapshots;
        QList<RatingRow> ratings;
        PersistentId lastId = 0; // highest id ever handed out
    };

    explicit ModelStorage(sqlite3 *db);
    ModelStorage(const ModelStorage &) = delete;
    ModelStorage &operator=(const ModelStorage &) = delete;

    // Creates the tables and the meta row of a new, empty database.
    static bool createSchema(sqlite3 *db, QString *error);

    bool load(Contents *contents, QString *error) const;

    bool begin(QString *error);
    bool commit(QString *error);
    void rollback();

    // Writes one object's row; its relationship is written as the owner's id
    // when the owner is a live object of the same context, else as NULL.
    bool write(const ModelObject *object, bool insert, QString *error);
    bool remove(const ModelObject *object, QString *error);
    bool storeLastId(PersistentId lastId, QString *error);

private:
    sqlite3 *m_db = nullptr;
};

} // namespace Velmora::Model
