#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace Velmora::Model {

// A prepared statement of the workspace database. Parameters are 1-based,
// result columns 0-based, as in SQLite. Dates are stored as milliseconds since
// 1970 UTC, string lists as JSON arrays.
class SqliteStatement final
{
public:
    SqliteStatement(sqlite3 *db, const char *sql);
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    bool isValid() const { return m_statement != nullptr; }
    // SQLite's message for the last failure of this statement's connection.
    QString errorText() const;
    int errorCode() const { return m_lastCode; }
    int extendedErrorCode() const;

    void bindNull(int index);
    void bindText(int index, const QString &value);
    void bindInt(int index, int value);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindBool(int index, bool value);
    void bindDate(int index, const QDateTime &value);
    void bindOptionalDate(int index, const std::optional<QDateTime> &value);
    void bindOptionalText(int index, const std::optional<QString> &value);
    void bindList(int index, const QStringList &value);

    // True while a result row is available; false at the end or on error
    // (then errorCode() is not SQLITE_DONE).
    bool next();
    // Runs the statement to its end and resets it for the next use.
    bool run();
    void reset();

    bool isNull(int column) const;
    QString readText(int column) const;
    // The column's text as stored (UTF-8), valid until the next step or reset.
    QByteArrayView readBytes(int column) const;
    int readInt(int column) const;
    qint64 readInt64(int column) const;
    double readDouble(int column) const;
    bool readBool(int column) const;
    QDateTime readDate(int column) const;
    std::optional<QDateTime> readOptionalDate(int column) const;
    std::optional<QString> readOptionalText(int column) const;
    QStringList readList(int column) const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    int m_lastCode = 0;
};

// Runs one or more statements without results; false with *error set on failure.
bool sqliteExec(sqlite3 *db, const char *sql, QString *error);

} // namespace Velmora::Model
