/*
 * Reads and writes one binary column with SQLite's blob calls, picking rows by the value of a key
 * column. Both entry points build a statement through Prepare, bind the key, step once and
 * finalise before any step error is raised.
 */
#include "db/Bytes.h"

#include "db/Internal.h"

#include <sqlite3.h>

namespace zv::db {

namespace {

// A quote inside a name is doubled, so a"b becomes "a""b" and stays one identifier.
QString Quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The caller must finalise the statement returned; a failed prepare raises.
sqlite3_stmt *Prepare(ConnectionImpl &c, const QString &sql)
{
    c.Check();
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(c.db, text.constData(), int(text.size()), &st, nullptr);
    if (rc != SQLITE_OK)
        RaiseSqlite(c.db, rc, Context::Query, sql);
    return st;
}

} // namespace

QByteArray ReadBytes(Connection &connection, const QString &table, const QString &column, const QString &keyColumn,
                     const Variant &key)
{
    ConnectionImpl &c = *connection.Impl();
    sqlite3_stmt *st = Prepare(
        c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(Quoted(column), Quoted(table), Quoted(keyColumn)));
    BindValue(st, 1, key);
    QByteArray out;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const void *p = sqlite3_column_blob(st, 0);
        // The blob belongs to the statement, so it is copied before sqlite3_finalize frees it.
        out = QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        RaiseSqlite(c.db, rc, Context::Query);
    return out;
}

void WriteBytes(Connection &connection, const QString &table, const QString &column, const QString &keyColumn,
                const Variant &key, const QByteArray &bytes)
{
    ConnectionImpl &c = *connection.Impl();
    sqlite3_stmt *st = Prepare(
        c, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(Quoted(table), Quoted(column), Quoted(keyColumn)));
    // SQLITE_TRANSIENT makes SQLite take its own copy. An empty array is stored as a zero-length
    // blob, not as Null.
    sqlite3_bind_blob(st, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    BindValue(st, 2, key);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // An update that matches no row also ends in SQLITE_DONE, so it raises nothing.
    if (rc != SQLITE_DONE)
        RaiseSqlite(c.db, rc, Context::Query);
}

} // namespace zv::db
