// Compaction and the integrity check work on closed files.
#include "db/Catalog.h"
#include "db/Internal.h"

#include <QFile>
#include <QFileInfo>

namespace zv::db {

void CompactDatabase(const QString &source, const QString &destination)
{
    CheckPortfolioFile(source, false);
    const QFileInfo dst(destination);
    if (destination.isEmpty())
        RaiseDb(err::PathNotFound, QStringLiteral("Path not found: no destination given."));
    if (dst.exists() || dst.isSymLink())
        RaiseDb(err::Other, QStringLiteral("Database already exists: %1").arg(destination));
    const QFileInfo dir(dst.absolutePath());
    if (!dir.exists() || !dir.isDir())
        RaiseDb(err::PathNotFound, QStringLiteral("Path not found: %1").arg(dst.absolutePath()));
    if (!dir.isWritable())
        RaiseDb(err::FileAccess, QStringLiteral("Path/File access error: %1 cannot be written").arg(dst.absolutePath()));
    sqlite3 *db = OpenFile(source, true);
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray p = QFile::encodeName(destination);
        sqlite3_bind_text(st, 1, p.constData(), p.size(), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        try {
            RaiseSqlite(db, rc, Context::Open, source);
        } catch (...) {
            sqlite3_close(db);
            QFile::remove(destination);
            throw;
        }
    }
    sqlite3_close(db);
}

QString CheckIntegrity(const QString &path)
{
    CheckPortfolioFile(path, false);
    sqlite3 *db = OpenFile(path, true);
    sqlite3_stmt *st = nullptr;
    QString result;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    if (result.isEmpty())
        result = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

} // namespace zv::db
