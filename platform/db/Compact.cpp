// Compaction and the integrity check work on closed files.
#include "db/Catalog.h"
#include "db/Files.h"
#include "db/Internal.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <unistd.h>

namespace zv::db {

void CompactDatabase(const QString &source, const QString &destination)
{
    CheckPortfolioAccess(source, false);
    CheckNewFile(destination, QStringLiteral("Path not found: no destination given."));
    // Made empty with the source's mode first: the compacted copy is never more open than the file.
    ::close(CreateWithMode(destination, FileModeOf(source)));
    sqlite3 *db = nullptr;
    try {
        // From a read-only handle VACUUM INTO runs several times slower and packs the indexes less; the
        // read-write one writes nothing to the source, and a source that may not be written is still read.
        db = OpenFile(source, !QFileInfo(source).isWritable());
    } catch (...) {
        QFile::remove(destination);
        throw;
    }
    // The large page cache an open portfolio keeps makes VACUUM INTO three to four times slower: the copy
    // is written from SQLite's own small default.
    sqlite3_exec(db, "PRAGMA cache_size = -2000", nullptr, nullptr, nullptr);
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
    CheckPortfolioAccess(path, false);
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

QStringList StoredTriggersAndViews(const QString &path)
{
    CheckPortfolioAccess(path, false);
    sqlite3 *db = OpenFile(path, true);
    sqlite3_stmt *st = nullptr;
    QStringList found;
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY rowid",
                           -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            found << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) + QLatin1Char(' ') +
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    else
        found << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return found;
}

} // namespace zv::db
