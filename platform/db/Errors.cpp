// SQLite's conditions mapped onto the error numbers the portfolio code reacts to.
#include "db/Internal.h"

#include <QFile>
#include <QFileInfo>

namespace zv::db {

// Throws and so does not return, which the switch in RaiseSqlite relies on: its cases carry no
// break.
void RaiseDb(long number, const QString &description)
{
    throw zv::Error(number, description, QStringLiteral("zvdb"));
}

// A statement that fails because the open file was removed, cut short or made unreadable.
bool FileGone(sqlite3 *db)
{
    const char *name = sqlite3_db_filename(db, "main");
    // SQLite gives a null or empty name for a database in memory or in a temporary file, so there
    // is no path to check.
    if (!name || !*name)
        return false;
    try {
        // The check reports a refusal by throwing; the catch turns that into an answer, so the
        // caller can raise its own error.
        CheckPortfolioFile(QFile::decodeName(name), false);
    } catch (const zv::Error &) {
        return true;
    }
    return false;
}

void RaiseMissingTable(sqlite3 *db, const QString &name)
{
    // A vanished file is looked for first, as the missing table may be just a symptom of it.
    if (db && FileGone(db))
        RaiseDb(err::FileVanished, QStringLiteral("The portfolio file is no longer readable."));
    RaiseDb(err::StatementRefused, QStringLiteral("The table '%1' does not exist.").arg(name));
}

void RaiseSqlite(sqlite3 *db, int rc, Context context, const QString &what)
{
    // Extended codes keep the basic code in the low byte: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff gives 10, SQLITE_IOERR.
    const int primary = rc & 0xff;
    QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (message.isEmpty())
        message = QString::fromUtf8(sqlite3_errstr(rc));
    if (!what.isEmpty())
        message = what + QStringLiteral(": ") + message;

    // Our own SQL functions report "#<number>#<text>".
    const int hash = message.indexOf(QLatin1Char('#'));
    // The markers are searched for, not expected at the start, because `what` may stand in front.
    // "insert: #1234#Text" has them at 8 and 13, so 1234 is raised with "Text". Without a second
    // marker or a valid number, `ok` stays false and the ordinary mapping goes on.
    if (primary == SQLITE_ERROR && hash >= 0) {
        const int end = message.indexOf(QLatin1Char('#'), hash + 1);
        bool ok = false;
        const long n = end > hash ? message.mid(hash + 1, end - hash - 1).toLong(&ok) : 0;
        if (ok)
            RaiseDb(n, message.mid(end + 1));
    }

    // A full disk may also come as a plain I/O error, which only the system's errno tells apart.
    // This must precede the tests below, which would report that I/O error as a vanished file.
    if (primary == SQLITE_FULL || (primary == SQLITE_IOERR && db && MeansDiskFull(sqlite3_system_errno(db)))) {
        const char *name = db ? sqlite3_db_filename(db, "main") : nullptr;
        RaiseDb(err::DiskFull, QStringLiteral("Disk full: ") +
                                   (name && *name ? QFile::decodeName(name) + QStringLiteral(": ") : QString()) +
                                   message);
    }
    // A constraint failure is about the data, so the file is not checked for it. While opening,
    // the switch below picks the error instead.
    if (db && context != Context::Open && primary != SQLITE_CONSTRAINT && FileGone(db))
        RaiseDb(err::FileVanished, QStringLiteral("The portfolio file is no longer readable: ") + message);
    const QString lower = message.toLower();
    switch (primary) {
    case SQLITE_CONSTRAINT: RaiseDb(err::RuleRefused, message);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_BUSY:
    case SQLITE_LOCKED: RaiseDb(err::Unspecified, message);
    case SQLITE_READONLY:
    case SQLITE_PERM: RaiseDb(err::FileAccess, message);
    case SQLITE_IOERR:
    // The same code means a file that cannot be reached while opening, but one that was lost once
    // it had been open.
    case SQLITE_CANTOPEN: RaiseDb(context == Context::Open ? err::FileAccess : err::FileVanished, message);
    case SQLITE_ERROR:
        // In a query, a name that matches no column is taken for a parameter without a value.
        if (lower.contains(QLatin1String("no such column")))
            RaiseDb(context == Context::Query ? err::UnknownParameter : err::StatementRefused, message);
        if (lower.contains(QLatin1String("duplicate column")))
            RaiseDb(err::ColumnExists, message);
        if (lower.contains(QLatin1String("index")) && lower.contains(QLatin1String("already exists")))
            RaiseDb(err::IndexExists, message);
        if (lower.contains(QLatin1String("table")) && lower.contains(QLatin1String("already exists")))
            RaiseDb(err::TableExists, message);
        if (lower.contains(QLatin1String("not null constraint")))
            RaiseDb(err::RuleRefused, message);
        RaiseDb(err::StatementRefused, message);
    default: RaiseDb(err::Other, message);
    }
}

} // namespace zv::db
