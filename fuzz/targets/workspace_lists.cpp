// The list columns of the workspace (tags, icon addresses …), stored as JSON arrays of strings: a
// file edited or damaged by hand is read without failing, and what is read is written back and read
// again unchanged.
#include "Model/SqliteStatement.h"

#include "FuzzSupport.h"

#include <sqlite3.h>

#include <cstdlib>

using namespace Velmora;

namespace {

sqlite3 *database()
{
    static sqlite3 *db = [] {
        sqlite3 *opened = nullptr;
        if (sqlite3_open(":memory:", &opened) != SQLITE_OK
            || sqlite3_exec(opened, "CREATE TABLE lists (id INTEGER PRIMARY KEY, value)", nullptr, nullptr, nullptr)
                   != SQLITE_OK)
            std::abort();
        return opened;
    }();
    return db;
}

QStringList stored(int id)
{
    Model::SqliteStatement select(database(), "SELECT value FROM lists WHERE id = ?");
    select.bindInt(1, id);
    if (!select.next())
        std::abort();
    return select.readList(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    sqlite3 *db = database();
    sqlite3_exec(db, "DELETE FROM lists", nullptr, nullptr, nullptr);
    // The bytes as the column's text, and as a blob (a tool may store either).
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO lists (id, value) VALUES (1, ?), (2, ?)", -1, &insert, nullptr);
    sqlite3_bind_text(insert, 1, reinterpret_cast<const char *>(data), int(size), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 2, data, int(size), SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE)
        std::abort();
    sqlite3_finalize(insert);

    for (int id : {1, 2}) {
        const QStringList list = stored(id);
        Model::SqliteStatement update(db, "UPDATE lists SET value = ? WHERE id = ?");
        update.bindList(1, list);
        update.bindInt(2, id);
        if (!update.run() || stored(id) != list)
            std::abort();
    }
    return 0;
}
