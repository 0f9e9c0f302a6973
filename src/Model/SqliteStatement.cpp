/*
 * Wraps one SQLite prepared statement: values are bound, rows stepped, columns read. A caller
 * binds, then either calls run() when it needs no rows, or loops on next(), reads the current
 * row's columns and calls reset() before binding again. Stepping keeps SQLite's result code in
 * m_lastCode, while error texts come from the connection and so must be fetched before it is used
 * for something else.
 */
#include "Model/SqliteStatement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <sqlite3.h>

namespace Velmora::Model {

// Only the first statement in sql is compiled. On failure m_statement stays null, so next() and
// run() return false while m_lastCode keeps the prepare error.
SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql)
    : m_db(db)
{
    m_lastCode = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    if (m_lastCode != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

QString SqliteStatement::errorText() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

int SqliteStatement::extendedErrorCode() const
{
    return sqlite3_extended_errcode(m_db);
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
}

void SqliteStatement::bindText(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as utf8 is gone when this returns.
    sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindInt(int index, int value)
{
    sqlite3_bind_int(m_statement, index, value);
}

void SqliteStatement::bindInt64(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void SqliteStatement::bindDouble(int index, double value)
{
    sqlite3_bind_double(m_statement, index, value);
}

void SqliteStatement::bindBool(int index, bool value)
{
    sqlite3_bind_int(m_statement, index, value ? 1 : 0);
}

// An invalid date is stored as NULL, which readDate turns back into an invalid date.
void SqliteStatement::bindDate(int index, const QDateTime &value)
{
    if (value.isValid())
        sqlite3_bind_int64(m_statement, index, value.toMSecsSinceEpoch());
    else
        sqlite3_bind_null(m_statement, index);
}

void SqliteStatement::bindOptionalDate(int index, const std::optional<QDateTime> &value)
{
    if (value)
        bindDate(index, *value);
    else
        bindNull(index);
}

void SqliteStatement::bindOptionalText(int index, const std::optional<QString> &value)
{
    if (value)
        bindText(index, *value);
    else
        bindNull(index);
}

// A list of a and b is stored as ["a","b"], an empty list as [].
void SqliteStatement::bindList(int index, const QStringList &value)
{
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact);
    sqlite3_bind_text(m_statement, index, json.constData(), int(json.size()), SQLITE_TRANSIENT);
}

bool SqliteStatement::next()
{
    if (!m_statement)
        return false;
    m_lastCode = sqlite3_step(m_statement);
    return m_lastCode == SQLITE_ROW;
}

// Steps past any rows so the statement finishes, and takes the result before resetting. Bindings
// survive sqlite3_reset, so they are cleared too: a parameter left unbound next time is then NULL,
// not the old value.
bool SqliteStatement::run()
{
    if (!m_statement)
        return false;
    m_lastCode = sqlite3_step(m_statement);
    while (m_lastCode == SQLITE_ROW)
        m_lastCode = sqlite3_step(m_statement);
    const bool done = m_lastCode == SQLITE_DONE;
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    return done;
}

void SqliteStatement::reset()
{
    if (!m_statement)
        return;
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QString SqliteStatement::readText(int column) const
{
    // The text is fetched before its length, because fetching may convert the value to UTF-8 and
    // the byte count must be that of the converted form.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)) : QString();
}

int SqliteStatement::readInt(int column) const
{
    return sqlite3_column_int(m_statement, column);
}

// Points into SQLite's own buffer without copying; NULL gives an empty view.
QByteArrayView SqliteStatement::readBytes(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(text, text ? sqlite3_column_bytes(m_statement, column) : 0);
}

qint64 SqliteStatement::readInt64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::readDouble(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

bool SqliteStatement::readBool(int column) const
{
    return sqlite3_column_int(m_statement, column) != 0;
}

QDateTime SqliteStatement::readDate(int column) const
{
    // Without this test a NULL date would read as 0, which is 1 January 1970.
    if (isNull(column))
        return {};
    return QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(m_statement, column), Qt::UTC);
}

std::optional<QDateTime> SqliteStatement::readOptionalDate(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return readDate(column);
}

std::optional<QString> SqliteStatement::readOptionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return readText(column);
}

QStringList SqliteStatement::readList(int column) const
{
    // A damaged list reads as empty rather than failing the whole workspace.
    QStringList list;
    // NULL, broken JSON and a JSON object all give an empty array here. Elements that are not
    // strings are dropped below, so ["a",1,"b"] reads as a and b.
    const QJsonArray array = QJsonDocument::fromJson(readText(column).toUtf8()).array();
    for (const QJsonValue &value : array) {
        if (value.isString())
            list.append(value.toString());
    }
    return list;
}

// Stops at the first failing statement; those before it stay done unless the caller wrapped them
// in a transaction.
bool sqliteExec(sqlite3 *db, const char *sql, QString *error)
{
    char *message = nullptr;
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(message ? message : sqlite3_errstr(code));
        // SQLite allocated the message, so it has to be released with sqlite3_free, which accepts
        // null.
        sqlite3_free(message);
        return false;
    }
    return true;
}

} // namespace Velmora::Model
