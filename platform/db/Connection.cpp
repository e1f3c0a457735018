/*
 * Turns a connection text into an open SQLite handle and runs statements, nested transactions and
 * schema lookups on it. Opening goes from parsing the text through the provider and access checks
 * to OpenFile, which lets SQLite undo a crashed commit before the header is judged, and ends in a
 * shared ConnectionImpl. That object holds the handle, the prepared statements by text, the table
 * descriptions and the transaction depth. Descriptions are dropped when the schema version moves,
 * after a rollback or by SchemaChanged. Inside a transaction or held read the version is read once
 * and then trusted, so a statement that alters the schema must run with Context::Definition or be
 * followed by SchemaChanged.
 */
#include "db/Connection.h"
#include "db/Internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zv::db {

// ---- connection text ------------------------------------------------------------------------

static void ParsePairs(const QString &text, ConnectionText &out, bool firstIsProvider)
{
    // There is no quoting: a value that holds a semicolon is cut there. When a key comes twice,
    // the later one wins.
    const QStringList parts = text.split(QLatin1Char(';'));
    bool first = true;
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty()) {
            first = false;
            continue;
        }
        // Only the first equals sign divides key from value, so "Data Source=/a=b" gives the path
        // "/a=b".
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // A part without an equals sign counts only in first place. In a provider text "X;Data
            // Source=p" the X becomes the provider; a bare word further on is dropped.
            if (first && firstIsProvider)
                out.provider = part;
            else if (first && parts.size() == 1)
                out.dataSource = part;
            first = false;
            continue;
        }
        first = false;
        const QString key = part.left(eq).trimmed().toLower();
        const QString value = part.mid(eq + 1).trimmed();
        // Unknown keys are ignored. The mode ends as 1 only for "read" or "1"; any text containing
        // "write" and any other value give 3.
        if (key == QLatin1String("provider"))
            out.provider = value;
        else if (key == QLatin1String("data source"))
            out.dataSource = value;
        else if (key == QLatin1String("jet oledb:database password") || key == QLatin1String("password"))
            out.password = value;
        else if (key == QLatin1String("mode"))
            out.mode = value.toLower().contains(QLatin1String("write")) || value == QLatin1String("3")
                           ? 3
                           : (value.toLower() == QLatin1String("read") || value == QLatin1String("1") ? 1 : 3);
    }
}

ConnectionText ParseConnectionText(const QString &provider, const QString &connectionString, int mode)
{
    ConnectionText out;
    // The caller's mode is only the starting value: a Mode pair in the provider text replaces it,
    // and one in the connection string replaces both.
    out.mode = mode;
    ParsePairs(provider, out, true);
    const QString cs = connectionString.trimmed();
    if (!cs.contains(QLatin1Char('=')))
        out.dataSource = cs; // a bare path, as most callers pass it
    else
        ParsePairs(cs, out, false);
    return out;
}

void CheckProvider(const QString &provider)
{
    // An empty provider passes. The first accepted name is matched as a prefix, so text may follow
    // it; the second must match whole.
    const QString l = provider.trimmed().toLower();
    if (!l.isEmpty() && !l.startsWith(QLatin1String("microsoft.jet.oledb.4.0")) && l != QLatin1String("zorvane.sqlite"))
        RaiseDb(err::ProviderMissing,
                QStringLiteral("Provider cannot be found. It may not be properly installed: %1").arg(provider));
}

// ---- file checks ----------------------------------------------------------------------------

void CheckNewFile(const QString &path, const QString &noPathMessage)
{
    const QFileInfo fi(path);
    if (path.isEmpty())
        RaiseDb(err::PathNotFound, noPathMessage);
    // exists() follows links, so a link whose target is gone would look like a free path;
    // isSymLink catches it.
    if (fi.exists() || fi.isSymLink())
        RaiseDb(err::Other, QStringLiteral("Database already exists: %1").arg(path));
    // The folder must be there already; nothing here creates it.
    const QFileInfo dir(fi.absolutePath());
    if (!dir.exists() || !dir.isDir())
        RaiseDb(err::PathNotFound, QStringLiteral("Path not found: %1").arg(fi.absolutePath()));
    if (!dir.isWritable())
        RaiseDb(err::FileAccess, QStringLiteral("Path/File access error: %1 cannot be written").arg(fi.absolutePath()));
}

void CheckPortfolioAccess(const QString &path, bool forWrite)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        RaiseDb(err::PathNotFound, QStringLiteral("Path not found: %1").arg(path));
    if (fi.isDir())
        RaiseDb(err::FileAccess, QStringLiteral("Path/File access error: %1 is a folder").arg(path));
    // Opening the file is the real test of read access. The handle closes on return, before SQLite
    // opens its own.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        RaiseDb(err::FileAccess, QStringLiteral("Path/File access error: %1 cannot be read").arg(path));
    if (forWrite && !fi.isWritable())
        RaiseDb(err::FileAccess, QStringLiteral("Path/File access error: %1 cannot be written").arg(path));
}

void CheckPortfolioContent(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        RaiseDb(err::FileAccess, QStringLiteral("Path/File access error: %1 cannot be read").arg(path));
    const qint64 size = f.size();
    const QByteArray head = f.read(100);
    f.close();
    const QString notPortfolio = QStringLiteral("%1 is not a portfolio file: %2");
    if (size == 0)
        RaiseDb(err::Unspecified, notPortfolio.arg(path, QStringLiteral("the file is empty")));
    // The mark starts at byte 4 and is 15 long, hence the 19 bytes needed. It is looked for before
    // the SQLite signature so that such a file is told it needs converting, not that its format is
    // unknown.
    if (head.size() >= 19 && head.mid(4, 15) == QByteArray("Standard Jet DB"))
        RaiseDb(err::Unspecified,
                notPortfolio.arg(path, QString::fromLatin1(JetFileRefused) +
                                           QStringLiteral("; it must be converted before it can be opened")));
    // The signature includes its closing zero byte, so the length 16 is passed explicitly; without
    // it the text would end one byte short.
    if (head.size() < 16 || head.left(16) != QByteArray("SQLite format 3\0", 16))
        RaiseDb(err::Unspecified, notPortfolio.arg(path, QStringLiteral("unrecognised file format")));
    // Tested after the signature, so a cut-off SQLite file is reported as truncated and not as an
    // unknown format.
    if (head.size() < 100)
        RaiseDb(err::Unspecified, notPortfolio.arg(path, QStringLiteral("the file is truncated")));
    // Header numbers are big-endian: the bytes 0x10 0x00 give 4096. The cast to unsigned char
    // keeps bytes above 0x7F from being sign-extended into the higher bits.
    auto be = [&](int at, int n) {
        quint64 v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | static_cast<unsigned char>(head[at + i]);
        return v;
    };
    // 65536 does not fit the two-byte field, so the format stores it as 1.
    quint64 pageSize = be(16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    const quint64 pages = be(28, 4);
    // The page count is believed only when the change counter it was written for (byte 92) equals
    // the current one (byte 24). A writer that did not maintain the count leaves them different,
    // and the count is then left out of the size test.
    const bool countValid = be(92, 4) == be(24, 4) && pages > 0;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
    // 992 and is refused.
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        RaiseDb(err::Unspecified, notPortfolio.arg(path, QStringLiteral("the file header is damaged")));
    // Ten pages of 4096 need 40960 bytes, so a file of 36864 is refused. A file longer than its
    // count passes.
    if (static_cast<quint64>(size) < pageSize || (countValid && pages * pageSize > static_cast<quint64>(size)))
        RaiseDb(err::Unspecified, notPortfolio.arg(path, QStringLiteral("the file is truncated")));
}

void CheckPortfolioFile(const QString &path, bool forWrite)
{
    CheckPortfolioAccess(path, forWrite);
    CheckPortfolioContent(path);
}

// The first read of the schema: SQLite rolls back a hot journal left by a crash before it reads.
static int ReadSchema(sqlite3 *db, QString &message)
{
    char *errmsg = nullptr;
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &errmsg);
    // The text is copied before SQLite's buffer is freed below. When SQLite gave no text, the
    // general one for the code stands in.
    if (rc != SQLITE_OK)
        message = QString::fromUtf8(errmsg ? errmsg : sqlite3_errstr(rc));
    sqlite3_free(errmsg);
    return rc;
}

// SQLite's default page cache is 2 MB. A ledger of 200,000 lines is 43 MB with its indexes (20 MB of
// it the table and the date-order index a rebuild walks), in a file of 64 MB with 100,000 lots: with
// 128 MB the whole of such a portfolio stays in cache and a rebuild reads each page once (the
// 200,000-line rebuild from zero: 0.64 s against 0.77-0.86 s). Pages are taken only as they are read,
// so a small portfolio uses no more memory than before, and a huge one no more than 128 MB.
constexpr char kCacheSize[] = "PRAGMA cache_size = -131072";
// SQLite's default, for a read whose pages are let go once it is done.
constexpr char kPassingCacheSize[] = "PRAGMA cache_size = -2000";

static sqlite3 *OpenHandle(const QString &path, bool readOnly)
{
    sqlite3 *db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    // Without the create flag SQLite never makes a missing file. NOMUTEX leaves out SQLite's own
    // locking of the handle, so two threads must not use one connection at the same time.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when the open fails: its message is copied first,
        // then the handle is closed.
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close(db);
        RaiseDb((rc & 0xff) == SQLITE_CANTOPEN ? err::FileAccess : err::Unspecified,
                QStringLiteral("%1: %2").arg(path, msg));
    }
    // OpenFile compares against SQLITE_READONLY_ROLLBACK, which is reported only with extended
    // codes on. Elsewhere the low byte (& 0xff) gives the primary code.
    sqlite3_extended_result_codes(db, 1);
    // A lock held by another connection is waited for, up to two seconds, before the call fails as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    return db;
}

sqlite3 *OpenFile(const QString &path, bool readOnly)
{
    sqlite3 *db = OpenHandle(path, readOnly);
    QString msg;
    int rc = ReadSchema(db, msg);
    if (rc == SQLITE_READONLY_ROLLBACK && QFileInfo(path).isWritable()) {
        // A read-only handle cannot roll a crashed commit back; a short read-write one does, as any
        // later writer would, and the file is read from its last commit.
        sqlite3_close(db);
        db = OpenHandle(path, false);
        rc = ReadSchema(db, msg);
        sqlite3_close(db);
        // Reopened even when the rollback read failed, so that the error branch below has a handle
        // to close; msg then still tells of that failure.
        db = OpenHandle(path, true);
        if (rc == SQLITE_OK)
            rc = ReadSchema(db, msg);
    }
    // Judged only now that any crashed commit is undone: before that the header and size may be
    // those of the half-written commit.
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        // Its more exact reason, such as an empty or truncated file, is raised first. SQLite's own
        // message is used only when the header looks sound.
        CheckPortfolioContent(path);
        const int primary = rc & 0xff;
        RaiseDb(primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ? err::FileAccess : err::Unspecified,
                QStringLiteral("%1 is not a portfolio file: %2").arg(path, msg));
    }
    try {
        // A schema read that worked is not enough: SQLite takes an empty file for an empty
        // database, and a file cut short beyond the schema pages still reads.
        CheckPortfolioContent(path);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    // A misspelt "name" must stay an unknown name, never turn into a text.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_exec(db, kCacheSize, nullptr, nullptr, nullptr);
    RegisterFunctions(db);
    return db;
}

// ---- ConnectionImpl -------------------------------------------------------------------------

ConnectionImpl::~ConnectionImpl()
{
    Close();
}

void ConnectionImpl::FinalizeCache()
{
    // Every pointer that Cached gave out dies here. lastStmt points into the same cache, so it
    // must be cleared with it or the next Cached call would reset a finalized statement.
    for (sqlite3_stmt *st : std::as_const(stmtCache))
        sqlite3_finalize(st);
    stmtCache.clear();
    lastStmt = nullptr;
    lastStmtSql.clear();
}

void ConnectionImpl::ClearPlans()
{
    plans.clear();
    lastPlan.reset();
    lastPlanSql.clear();
}

void ConnectionImpl::Close()
{
    // Statements go before the handle they belong to.
    FinalizeCache();
    ClearPlans();
    tables.clear();
    if (db) {
        // Work that was not committed is undone, at whatever depth it stood.
        if (txLevel > 0 || readsHeld)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    // The fields go back to their closed state, so a second Close, such as the one from the
    // destructor, does nothing more.
    db = nullptr;
    txLevel = 0;
    schemaVersion = -1;
    schemaHeld = false;
    readsHeld = false;
    totalWatches.clear();
    quietDefined = false;
}

void ConnectionImpl::Check() const
{
    if (!db)
        RaiseDb(err::ConnectionClosed, QStringLiteral("Operation is not allowed when the connection is closed."));
}

// The cache owns the returned statement: callers reset it and never finalize it. Asking for the
// same text again returns the same statement and resets it, so one text cannot be stepped in two
// places at once.
sqlite3_stmt *ConnectionImpl::Cached(const QString &sql, Context context, bool clearBindings)
{
    Check();
    sqlite3_stmt *found = nullptr;
    // The last statement is kept aside so that a loop running one text skips the hash lookup.
    if (lastStmt && sql == lastStmtSql) {
        found = lastStmt;
    } else if (auto it = stmtCache.find(sql); it != stmtCache.end()) {
        found = *it;
        lastStmtSql = sql;
        lastStmt = found;
    }
    if (found) {
        sqlite3_reset(found);
        // Bindings survive a reset. A caller that passes false must bind every parameter, or
        // values from the previous use remain.
        if (clearBindings)
            sqlite3_clear_bindings(found);
        return found;
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db, u.constData(), u.size(), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK)
        RaiseSqlite(db, rc, context);
    // With 257 statements held the whole cache is emptied, not just the oldest entry. The new
    // statement is not in it yet and so survives; any obtained earlier is gone.
    if (stmtCache.size() > 256)
        FinalizeCache();
    stmtCache.insert(sql, st);
    return st;
}

long ConnectionImpl::Run(const QString &sql, const std::vector<Variant> &params, Context context)
{
    // Cleared before the statement runs, so the next table lookup reads the schema version again
    // even inside a transaction.
    if (context == Context::Definition)
        schemaHeld = false;
    // Every value is bound below, so the old ones need no clearing first.
    sqlite3_stmt *st = Cached(sql, context, false);
    // The count must match exactly in both directions. That is also what makes it sound to leave
    // the old bindings uncleared.
    const int count = sqlite3_bind_parameter_count(st);
    if (static_cast<int>(params.size()) < count)
        RaiseDb(err::UnknownParameter, QStringLiteral("No value given for one or more required parameters."));
    if (static_cast<int>(params.size()) > count)
        RaiseDb(err::Other,
                QStringLiteral("The statement takes %1 values, %2 were given.").arg(count).arg(params.size()));
    for (int i = 0; i < count; ++i)
        BindValue(st, i + 1, params[i]);
    int rc;
    // Any rows are stepped over and dropped; the statement has to run to its end to take full
    // effect.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // Reset before raising, so the failed statement does not stay open in the cache.
        sqlite3_reset(st);
        RaiseSqlite(db, rc, context);
    }
    sqlite3_reset(st);
    // SQLite counts the rows of the latest INSERT, UPDATE or DELETE. After any other statement
    // this is still the older figure.
    return static_cast<long>(sqlite3_changes(db));
}

void ConnectionImpl::RunPlain(const QString &sql, Context context)
{
    // Unlike Run, this takes several statements in one text, as RollbackTrans needs, but binds no
    // values and caches nothing.
    Check();
    if (context == Context::Definition)
        schemaHeld = false;
    char *errmsg = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &errmsg);
    sqlite3_free(errmsg);
    if (rc != SQLITE_OK)
        RaiseSqlite(db, rc, context);
}

void ConnectionImpl::SchemaChanged()
{
    // TableInfo pointers obtained earlier must not be used after this, since the map that holds
    // them is emptied.
    tables.clear();
    ClearPlans();
    schemaVersion = -1;
    schemaHeld = false;
}

QString ConnectionImpl::TableFileName(QStringView name)
{
    // Gives the name as the file spells it, whatever case was asked for; empty when there is no
    // such table.
    const TableInfo *t = Table(name);
    return t ? t->name : QString();
}

int TableInfo::Find(QStringView column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (QStringView(columns[i].name).compare(column, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

const IndexInfo *TableInfo::FindIndex(QStringView n) const
{
    for (const IndexInfo &i : indexes)
        if (QStringView(i.name).compare(n, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

// Column definitions as written in the stored CREATE TABLE text, by column name (lower case).
static QHash<QString, std::vector<Token>> ColumnDefinitions(const QString &createSql)
{
    QHash<QString, std::vector<Token>> out;
    const std::vector<Token> toks = Tokenize(createSql, true);
    size_t i = 0;
    // Everything up to the first bracket is the CREATE TABLE heading. Without a bracket the loops
    // below find nothing and the result is empty.
    while (i < toks.size() && !toks[i].IsOp("("))
        ++i;
    ++i;
    std::vector<Token> cur;
    // Commas split columns only outside inner brackets: in "a TEXT CHECK (a IN (1,2)), b LONG" the
    // comma between 1 and 2 belongs to a, and the one before b ends it.
    int depth = 0;
    auto flush = [&]() {
        if (!cur.empty() && (cur[0].type == Token::Ident || cur[0].type == Token::Word))
            out.insert(cur[0].text.toLower(), cur);
        cur.clear();
    };
    for (; i < toks.size() && toks[i].type != Token::End; ++i) {
        const Token &t = toks[i];
        if (t.IsOp("("))
            ++depth;
        if (t.IsOp(")")) {
            // This bracket closes the column list; table options after it are not read.
            if (depth == 0)
                break;
            --depth;
        }
        if (depth == 0 && t.IsOp(",")) {
            flush();
            continue;
        }
        cur.push_back(t);
    }
    flush();
    return out;
}

void ConnectionImpl::CheckSchema()
{
    Check();
    // Inside a transaction or held read the file's lock keeps other connections from changing the
    // schema, so one look at the version is enough. Outside, every call asks again.
    const bool held = txLevel > 0 || readsHeld;
    if (schemaHeld && held)
        return;
    sqlite3_stmt *sv = Cached(QStringLiteral("PRAGMA schema_version"), Context::Definition);
    int version = -1;
    if (sqlite3_step(sv) == SQLITE_ROW)
        version = sqlite3_column_int(sv, 0);
    sqlite3_reset(sv);
    if (version != schemaVersion) {
        tables.clear();
        ClearPlans();
        schemaVersion = version;
    }
    // A version that could not be read is never trusted, so the next call tries again.
    schemaHeld = held && version != -1;
}

void ConnectionImpl::EndReads()
{
    // BeginTrans calls this every time, so it must do nothing when no read is held.
    if (!readsHeld)
        return;
    readsHeld = false;
    schemaHeld = false;
    // A read left mid-step would keep its lock past the end.
    for (sqlite3_stmt *st : std::as_const(stmtCache))
        sqlite3_reset(st);
    RunPlain(QStringLiteral("COMMIT"), Context::Query);
}

const TableInfo *ConnectionImpl::Table(QStringView name)
{
    // Use this unless CheckSchema has just run; TableAsChecked alone may answer from descriptions
    // of an older schema.
    CheckSchema();
    return TableAsChecked(name);
}

const TableInfo *ConnectionImpl::TableAsChecked(QStringView name)
{
    const QString key = name.toString().toLower();
    auto it = tables.find(key);
    if (it != tables.end())
        return it->get();

    sqlite3_stmt *st =
        Cached(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"),
               Context::Definition);
    const QByteArray u = key.toUtf8();
    sqlite3_bind_text(st, 1, u.constData(), u.size(), SQLITE_TRANSIENT);
    // A missing table is not remembered, so each lookup of it asks the file again.
    if (sqlite3_step(st) != SQLITE_ROW) {
        sqlite3_reset(st);
        return nullptr;
    }
    TableInfo info;
    info.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    const QString createSql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
    sqlite3_reset(st);
    // SQLite's own tables are answered as if they did not exist.
    if (info.name.startsWith(QLatin1String("sqlite_")))
        return nullptr;

    const auto defs = ColumnDefinitions(createSql);
    {
        sqlite3_stmt *ti = nullptr;
        const QByteArray q = QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdent(info.name)).toUtf8();
        sqlite3_prepare_v2(db, q.constData(), -1, &ti, nullptr);
        while (ti && sqlite3_step(ti) == SQLITE_ROW) {
            ColumnInfo c;
            c.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(ti, 1)));
            c.decl = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(ti, 2)));
            c.notNull = sqlite3_column_int(ti, 3) != 0;
            // The default comes as SQL text, so a text default still has its quotes. A null here
            // means that no default was declared.
            if (sqlite3_column_type(ti, 4) != SQLITE_NULL)
                c.defaultSql = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(ti, 4)));
            c.primaryKey = sqlite3_column_int(ti, 5) != 0;
            c.kind = KindOfDecl(c.decl, &c.size, &c.fixed);
            c.type = TypeOfKind(c.kind, c.fixed);
            if (c.kind == Kind::Long && c.decl.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0 &&
                c.primaryKey)
                c.notNull = true;
            const auto d = defs.find(c.name.toLower());
            if (d != defs.end()) {
                const std::vector<Token> &ts = *d;
                for (size_t k = 0; k < ts.size(); ++k) {
                    if (ts[k].Is("AUTOINCREMENT"))
                        c.autoInc = true;
                    // A comparison with an empty string literal in the column's definition, as in
                    // CHECK (Name <> ''), is read as the rule that refuses zero-length text.
                    if (ts[k].IsOp("<>") && k + 1 < ts.size() && ts[k + 1].type == Token::String &&
                        ts[k + 1].text.isEmpty())
                        c.allowZeroLength = false;
                }
            }
            info.columns.push_back(c);
        }
        sqlite3_finalize(ti);
    }
    {
        // Uniqueness comes only from index_list, while the names are read from sqlite_master to
        // get them in the order of their rows. This map joins the two by name.
        QHash<QString, bool> unique;
        sqlite3_stmt *il = nullptr;
        const QByteArray q = QStringLiteral("PRAGMA index_list(%1)").arg(QuoteIdent(info.name)).toUtf8();
        sqlite3_prepare_v2(db, q.constData(), -1, &il, nullptr);
        while (il && sqlite3_step(il) == SQLITE_ROW)
            unique.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(il, 1))),
                          sqlite3_column_int(il, 2) != 0);
        sqlite3_finalize(il);

        sqlite3_stmt *ix = nullptr;
        sqlite3_prepare_v2(
            db, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? COLLATE NOCASE ORDER BY rowid", -1,
            &ix, nullptr);
        const QByteArray tn = info.name.toUtf8();
        sqlite3_bind_text(ix, 1, tn.constData(), tn.size(), SQLITE_TRANSIENT);
        // SQLite's index names are unique across the whole file, so the table's name is put in
        // front: "Lots__PrimaryKey" is index "PrimaryKey" of table "Lots". Indexes without the
        // prefix are left out.
        const QString prefix = info.name + QStringLiteral("__");
        while (ix && sqlite3_step(ix) == SQLITE_ROW) {
            IndexInfo idx;
            idx.sqlName = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(ix, 0)));
            if (!idx.sqlName.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            idx.name = idx.sqlName.mid(prefix.size());
            idx.unique = unique.value(idx.sqlName);
            idx.primary = idx.name.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0;
            sqlite3_stmt *xi = nullptr;
            const QByteArray q = QStringLiteral("PRAGMA index_xinfo(%1)").arg(QuoteIdent(idx.sqlName)).toUtf8();
            sqlite3_prepare_v2(db, q.constData(), -1, &xi, nullptr);
            while (xi && sqlite3_step(xi) == SQLITE_ROW) {
                if (sqlite3_column_int(xi, 5) == 0)
                    continue; // the row id that every index carries
                IndexColumn col;
                // An indexed expression has no column name and comes out with an empty one.
                col.Name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(xi, 2)));
                col.Order = sqlite3_column_int(xi, 3) ? adSortDescending : adSortAscending;
                idx.columns.push_back(col);
            }
            sqlite3_finalize(xi);
            info.indexes.push_back(idx);
        }
        sqlite3_finalize(ix);
    }
    // Stored through a shared pointer, so the returned address stays the same as more tables are
    // added.
    return tables.insert(key, std::make_shared<TableInfo>(std::move(info)))->get();
}

// ---- Connection -----------------------------------------------------------------------------

Connection::Connection() = default;

Connection::~Connection()
{
    // The implementation may be shared, so it is closed explicitly: other holders then find a null
    // handle instead of keeping the file open.
    if (impl_)
        impl_->Close();
}

void Connection::Open(const QString &connectionString)
{
    // An empty text reuses the one from the last call.
    if (!connectionString.isEmpty())
        connectionString_ = connectionString;
    if (IsOpen())
        RaiseDb(err::Other, QStringLiteral("Operation is not allowed when the object is open."));
    const ConnectionText ct = ParseConnectionText(provider_, connectionString_, mode_);
    CheckProvider(ct.provider);
    const bool readOnly = ct.mode == 1;
    // Checked before SQLite sees the path, so that a missing, unreadable or write-protected file
    // raises its own plain error.
    CheckPortfolioAccess(ct.dataSource, !readOnly);
    auto impl = std::make_shared<ConnectionImpl>();
    impl->db = OpenFile(ct.dataSource, readOnly);
    impl->path = QFileInfo(ct.dataSource).absoluteFilePath();
    impl->readOnly = readOnly;
    try {
        TrackKeptTotals(*impl);
    } catch (const zv::Error &) {
        impl->totalWatches.clear(); // untracked: the first rebuild of a total redoes it whole
    }
    // Assigned last: if any step above raises, this connection stays closed and the half-built
    // object closes its handle as it goes.
    impl_ = impl;
}

void Connection::Close()
{
    if (impl_)
        impl_->Close();
    impl_.reset();
}

bool Connection::IsOpen() const
{
    return impl_ && impl_->db;
}

QString Connection::Path() const
{
    return impl_ ? impl_->path : QString();
}

int Connection::TransactionLevel() const
{
    return impl_ ? impl_->txLevel : 0;
}

static ConnectionImpl &Need(const std::shared_ptr<ConnectionImpl> &impl)
{
    if (!impl || !impl->db)
        RaiseDb(err::ConnectionClosed, QStringLiteral("Operation is not allowed when the connection is closed."));
    return *impl;
}

int Connection::BeginTrans()
{
    ConnectionImpl &c = Need(impl_);
    // A held read is itself an SQLite transaction, and BEGIN inside one fails.
    c.EndReads();
    // The outermost level takes the write lock at once, so a busy file shows here and not halfway
    // through the work. Inner levels are savepoints: the second BeginTrans finds level 1, sets
    // zv_1 and returns 2.
    if (c.txLevel == 0)
        c.RunPlain(QStringLiteral("BEGIN IMMEDIATE"), Context::Query);
    else
        c.RunPlain(QStringLiteral("SAVEPOINT zv_%1").arg(c.txLevel), Context::Query);
    return ++c.txLevel;
}

void Connection::CommitTrans()
{
    ConnectionImpl &c = Need(impl_);
    if (c.txLevel == 0)
        RaiseDb(err::Other, QStringLiteral("No transaction is active."));
    // Only the outermost commit makes the work permanent. At level 2 zv_1 is released and its
    // changes join the outer transaction, which can still undo them.
    if (c.txLevel == 1)
        c.RunPlain(QStringLiteral("COMMIT"), Context::Query);
    else
        c.RunPlain(QStringLiteral("RELEASE zv_%1").arg(c.txLevel - 1), Context::Query);
    // Reached only when the statement worked; after a failed COMMIT the level still stands. At
    // level 0 other connections may change the schema again.
    if (--c.txLevel == 0)
        c.schemaHeld = false;
}

void Connection::RollbackTrans()
{
    ConnectionImpl &c = Need(impl_);
    if (c.txLevel == 0)
        RaiseDb(err::Other, QStringLiteral("No transaction is active."));
    // Statements left mid-step would keep the rollback from finishing.
    for (sqlite3_stmt *st : std::as_const(c.stmtCache))
        sqlite3_reset(st);
    if (c.txLevel == 1) {
        c.RunPlain(QStringLiteral("ROLLBACK"), Context::Query);
    } else {
        // ROLLBACK TO undoes the changes but leaves the savepoint in place, so RELEASE must
        // follow. At level 3 this is zv_2.
        const QString sp = QStringLiteral("zv_%1").arg(c.txLevel - 1);
        c.RunPlain(QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(sp), Context::Query);
    }
    --c.txLevel;
    // Tables or columns made inside the transaction may be gone, so the descriptions and plans are
    // dropped.
    c.SchemaChanged();
    // What the tracking recorded may have gone back with the rows, or not: trust none of it.
    for (auto &w : c.totalWatches)
        w.valid = false;
}

void Connection::BeginReads()
{
    ConnectionImpl &c = Need(impl_);
    // An open transaction already gives steady reads. Held reads are not counted: after two calls
    // here, one EndReads ends them.
    if (c.txLevel > 0 || c.readsHeld)
        return;
    // Deferred: the first read takes the file's shared lock, kept until EndReads.
    c.RunPlain(QStringLiteral("BEGIN"), Context::Query);
    c.readsHeld = true;
    c.schemaHeld = false;
}

void Connection::EndReads()
{
    if (impl_ && impl_->db)
        impl_->EndReads();
}

void Connection::ReleaseCache()
{
    if (impl_ && impl_->db)
        sqlite3_db_release_memory(impl_->db);
}

void Connection::SetPassingCache(bool passing)
{
    // A scan's pages taken one by one from the heap fault fresh memory in, and the heap hands it back
    // to the system once they are let go: a few reused pages cost neither.
    if (impl_ && impl_->db)
        sqlite3_exec(impl_->db, passing ? kPassingCacheSize : kCacheSize, nullptr, nullptr, nullptr);
}

QString Connection::IntegrityCheck()
{
    ConnectionImpl &c = Need(impl_);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(c.db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        RaiseSqlite(c.db, sqlite3_errcode(c.db), Context::Query);
    QString result;
    int rc = sqlite3_step(st);
    // Only the first row is taken: "ok", or the first problem. A failure while checking comes back
    // as text, while one in preparing raises.
    if (rc == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(rc));
    return result;
}

// ---- Transaction ------------------------------------------------------------------------------

Reads::~Reads()
{
    // Ending the reads runs a COMMIT, which can raise, and an exception must not leave a
    // destructor.
    try {
        connection_.EndReads();
    } catch (...) {
    }
}

PassingRead::~PassingRead()
{
    // The large cache is restored for later work, then the pages this read left behind are let go.
    connection_.SetPassingCache(false);
    connection_.ReleaseCache();
}

Transaction::Transaction(Connection &connection) : connection_(connection)
{
    // If this raises, the object was never made and its destructor does not run, so nothing is
    // rolled back that was not begun.
    connection_.BeginTrans();
    active_ = true;
}

Transaction::~Transaction()
{
    // Leaving the scope early, by return or exception, undoes the work. Errors are swallowed
    // because raising while another exception unwinds would end the program.
    if (active_) {
        try {
            connection_.RollbackTrans();
        } catch (...) {
        }
    }
}

void Transaction::Commit()
{
    // A Transaction finishes once: a second Commit, or one after Rollback, raises.
    if (!active_)
        RaiseDb(err::Other, QStringLiteral("No transaction is active."));
    active_ = false;
    connection_.CommitTrans();
}

void Transaction::Rollback()
{
    if (!active_)
        RaiseDb(err::Other, QStringLiteral("No transaction is active."));
    active_ = false;
    connection_.RollbackTrans();
}

} // namespace zv::db
