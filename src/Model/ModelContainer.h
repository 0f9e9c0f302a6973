#pragma once

#include <QString>
#include <memory>

struct sqlite3;

namespace Velmora::Model {

class ModelContext;

// The workspace database (SQLite, WAL) and its main context. A file that
// cannot be opened, is not a workspace, or was written by a newer schema is
// refused and left as it is; one of an older schema is brought up to date.
class ModelContainer final
{
public:
    // Version of the stored layout; a file with a higher one is refused.
    static constexpr const char *schemaVersion = "1.1.0";

    ModelContainer(const ModelContainer &) = delete;
    ModelContainer &operator=(const ModelContainer &) = delete;
    ~ModelContainer();

    // "workspace.sqlite" in the application data folder.
    static QString defaultPath();
    // Opens or creates the database at path (and its folder). On failure
    // returns none and sets *error to a readable reason.
    static std::unique_ptr<ModelContainer> open(const QString &path, QString *error);

    QString path() const { return m_path; }
    // The context of the main thread; lives as long as the container.
    ModelContext *mainContext() const { return m_context.get(); }

private:
    ModelContainer(sqlite3 *db, const QString &path);

    sqlite3 *m_db = nullptr;
    QString m_path;
    std::unique_ptr<ModelContext> m_context;
};

} // namespace Velmora::Model
