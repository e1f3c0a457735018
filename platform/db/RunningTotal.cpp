// Running totals redone from the first row that can have changed. Triggers of each connection (temp
// objects, never stored in the file: a portfolio holding stored code is refused) note the place of every
// row added, changed or deleted in a table of the file, committed or rolled back with the change; the
// totals before the earliest such place are exact, so each group starts from the row before it.
#include "db/RunningTotal.h"
#include "db/Internal.h"

#include <mutex>
#include <optional>

namespace zv::db {

namespace {

struct Names {
    QString table, key, group, order, plus, minus, total, groups;
    QString touched, index, watch; // our own objects
};

// The notes table without its quotes, as the catalogue names it.
QString NotesName(const RunningTotal &columns)
{
    return QStringLiteral("zv_touched_") + columns.table + QLatin1Char('_') + columns.total;
}

Names NamesOf(const RunningTotal &columns)
{
    Names n{QuoteIdent(columns.table),
            QuoteIdent(columns.key),
            QuoteIdent(columns.group),
            QuoteIdent(columns.order),
            QuoteIdent(columns.plus),
            QuoteIdent(columns.minus),
            QuoteIdent(columns.total),
            QuoteIdent(columns.groups),
            {},
            {},
            {}};
    const QString tag = columns.table + QLatin1Char('_') + columns.total;
    n.touched = QuoteIdent(NotesName(columns));
    // Not named "<table>__...": the catalogue lists only the portfolio's own indexes.
    n.index = QuoteIdent(QStringLiteral("zv_order_") + tag);
    n.watch = tag.toLower();
    return n;
}

sqlite3_int64 Pragma(ConnectionImpl &c, const QString &sql)
{
    sqlite3_stmt *st = c.Cached(sql, Context::Query);
    sqlite3_int64 v = -1;
    if (sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return v;
}

// A stored amount as the layer reads it; nothing for Null.
std::optional<Currency> Stored(sqlite3_stmt *st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return Currency::FromScaled(sqlite3_column_int64(st, col) * 10000);
    case SQLITE_FLOAT: return CurrencyOfStored(sqlite3_column_double(st, col));
    default: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)),
                                               sqlite3_column_bytes(st, col));
        if (text.isEmpty())
            return std::nullopt;
        return CCur(Variant(text));
    }
    }
}

Currency Amount(sqlite3_stmt *st, int col)
{
    return Stored(st, col).value_or(Currency());
}

void QuietFlag(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int(ctx, *static_cast<int *>(sqlite3_user_data(ctx)));
}

// The temp table of touched places and the triggers that fill it.
void Track(ConnectionImpl &c, const Names &n)
{
    // Defined once: redefining a function would make SQLite prepare every cached statement again.
    if (!c.quietDefined) {
        sqlite3_create_function(c.db, "zv_quiet_totals", 0, SQLITE_UTF8, &c.quietTriggers, QuietFlag, nullptr, nullptr);
        c.quietDefined = true;
    }
    const QString &t = n.touched; // a trigger's statements name their tables unqualified
    auto trig = [&](const QString &suffix, const QString &event, const QString &body) {
        return QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2 BEGIN %3 END;")
            .arg(QuoteIdent(QStringLiteral("zv_track_") + n.watch + suffix), event, body);
    };
    auto note = [&](const char *row) {
        return QStringLiteral("INSERT INTO %1 VALUES (%2.%3, %2.%4, %2.%5);")
            .arg(t, QLatin1String(row), n.group, n.order, n.key);
    };
    const QString on = QStringLiteral(" ON main.") + n.table;
    QString sql;
    sql += trig(QStringLiteral("_ins"), QStringLiteral("INSERT") + on, note("NEW"));
    sql += trig(QStringLiteral("_del"), QStringLiteral("DELETE") + on, note("OLD"));
    sql += trig(QStringLiteral("_upd"),
                QStringLiteral("UPDATE OF %1, %2, %3, %4, %5%6").arg(n.group, n.order, n.key, n.plus, n.minus, on),
                note("OLD") + note("NEW"));
    // The totals are a change too when someone else writes them, not when we do.
    sql += trig(QStringLiteral("_tot"), QStringLiteral("UPDATE OF %1%2 WHEN zv_quiet_totals() = 0").arg(n.total, on),
                note("NEW"));
    // A group that becomes kept is redone from its first row (a Null place).
    sql += trig(QStringLiteral("_grp"), QStringLiteral("INSERT ON main.") + n.groups,
                QStringLiteral("INSERT INTO %1 VALUES (NEW.%2, NULL, NULL);").arg(t, n.group));
    sql += trig(QStringLiteral("_grpu"), QStringLiteral("UPDATE OF %1 ON main.%2").arg(n.group, n.groups),
                QStringLiteral("INSERT INTO %1 VALUES (NEW.%2, NULL, NULL);").arg(t, n.group));
    c.RunPlain(sql, Context::Definition);
}

sqlite3_int64 Count(ConnectionImpl &c, const QString &sql, const QString &bound)
{
    sqlite3_stmt *st = c.Cached(sql, Context::Query);
    const QByteArray text = bound.toUtf8();
    sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    sqlite3_int64 v = 0;
    if (sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return v;
}

bool HasTable(ConnectionImpl &c, const QString &name)
{
    return Count(c,
                 QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = ? "
                                "COLLATE NOCASE"),
                 name) > 0;
}

std::mutex &KeptLock()
{
    static std::mutex m;
    return m;
}

std::vector<RunningTotal> &Kept()
{
    static std::vector<RunningTotal> kept;
    return kept;
}

struct Start {
    bool whole = true; // from the group's first row
    sqlite3_value *ord = nullptr;
    sqlite3_int64 key = 0;
};

} // namespace

void KeepRunningTotal(const RunningTotal &columns)
{
    const std::lock_guard<std::mutex> lock(KeptLock());
    for (const RunningTotal &k : Kept())
        if (k.table == columns.table && k.total == columns.total)
            return;
    Kept().push_back(columns);
}

void TrackKeptTotals(ConnectionImpl &c)
{
    std::vector<RunningTotal> kept;
    {
        const std::lock_guard<std::mutex> lock(KeptLock());
        kept = Kept();
    }
    // Nothing this connection changed can have gone unnoted.
    if (kept.empty() || c.readOnly || sqlite3_total_changes64(c.db) != 0)
        return;
    for (const RunningTotal &columns : kept) {
        // A file whose notes a rebuild has not yet started is rebuilt whole the first time.
        if (!HasTable(c, NotesName(columns)) || !HasTable(c, columns.table) || !HasTable(c, columns.groups))
            continue;
        const Names n = NamesOf(columns);
        Track(c, n);
        ConnectionImpl::TotalWatch &watch = c.totalWatches[n.watch];
        watch.schemaVersion = int(Pragma(c, QStringLiteral("PRAGMA main.schema_version")));
        watch.dataVersion = Pragma(c, QStringLiteral("PRAGMA main.data_version"));
        watch.valid = true;
    }
}

long UpdateRunningTotals(Connection &connection, const RunningTotal &columns)
{
    const std::shared_ptr<ConnectionImpl> impl = connection.Impl();
    if (!impl || !impl->db)
        RaiseDb(err::ConnectionClosed, QStringLiteral("Operation is not allowed when the connection is closed."));
    ConnectionImpl &c = *impl;
    const Names n = NamesOf(columns);

    c.RunPlain(QStringLiteral("CREATE INDEX IF NOT EXISTS main.%1 ON %2 (%3, %4, %5);"
                              "CREATE TABLE IF NOT EXISTS main.%6 (grp, ord, k);")
                   .arg(n.index, n.table, n.group, n.order, n.key, n.touched),
               Context::Definition);
    const int schema = int(Pragma(c, QStringLiteral("PRAGMA main.schema_version")));
    const sqlite3_int64 data = Pragma(c, QStringLiteral("PRAGMA main.data_version"));
    ConnectionImpl::TotalWatch &watch = c.totalWatches[n.watch];
    const bool whole = !watch.valid || watch.schemaVersion != schema || watch.dataVersion != data;
    watch.valid = false; // until this pass has finished
    Track(c, n);

    // The groups kept, each with the place it is redone from.
    std::vector<std::pair<sqlite3_int64, Start>> groups;
    std::vector<sqlite3_value *> owned;
    struct Free {
        std::vector<sqlite3_value *> &v;
        ~Free()
        {
            for (sqlite3_value *x : v)
                sqlite3_value_free(x);
        }
    } freeOwned{owned};
    if (whole) {
        sqlite3_stmt *st = c.Cached(QStringLiteral("SELECT %1 FROM main.%2").arg(n.group, n.groups), Context::Query);
        while (sqlite3_step(st) == SQLITE_ROW)
            groups.push_back({sqlite3_column_int64(st, 0), Start()});
        sqlite3_reset(st);
    } else {
        // Earliest place first within each group, in the order the totals run (Null places first).
        sqlite3_stmt *st =
            c.Cached(QStringLiteral("SELECT grp, ord, k FROM main.%1 WHERE grp IN (SELECT %2 FROM main.%3) "
                                    "ORDER BY grp, ord, k")
                         .arg(n.touched, n.group, n.groups),
                     Context::Query);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const sqlite3_int64 g = sqlite3_column_int64(st, 0);
            if (!groups.empty() && groups.back().first == g)
                continue;
            Start s;
            if (sqlite3_column_type(st, 1) != SQLITE_NULL) {
                s.whole = false;
                s.ord = sqlite3_value_dup(sqlite3_column_value(st, 1));
                owned.push_back(s.ord);
                s.key = sqlite3_column_int64(st, 2);
            }
            groups.push_back({g, s});
        }
        sqlite3_reset(st);
    }

    const QString scan = QStringLiteral("SELECT %1, %2, %3, %4 FROM main.%5 WHERE %6 = ?")
                             .arg(n.key, n.plus, n.minus, n.total, n.table, n.group);
    const QString order = QStringLiteral(" ORDER BY %1, %2").arg(n.order, n.key);
    const QString scanAll = scan + order;
    const QString scanFrom = scan + QStringLiteral(" AND (%1, %2) >= (?, ?)").arg(n.order, n.key) + order;
    const QString before = QStringLiteral("SELECT %1 FROM main.%2 WHERE %3 = ? AND (%4, %5) < (?, ?) "
                                          "ORDER BY %4 DESC, %5 DESC LIMIT 1")
                               .arg(n.total, n.table, n.group, n.order, n.key);
    // Rows without a place in the order come first, where a place cannot be compared: such a group is
    // redone whole.
    const QString unplaced =
        QStringLiteral("SELECT 1 FROM main.%1 WHERE %2 = ? AND %3 IS NULL LIMIT 1").arg(n.table, n.group, n.order);
    const QString write = QStringLiteral("UPDATE main.%1 SET %2 = ? WHERE %3 = ?").arg(n.table, n.total, n.key);

    long written = 0;
    std::vector<std::pair<sqlite3_int64, Currency>> changes;
    for (auto &[group, start] : groups) {
        Currency running;
        if (!start.whole) {
            sqlite3_stmt *u = c.Cached(unplaced, Context::Query);
            sqlite3_bind_int64(u, 1, group);
            start.whole = sqlite3_step(u) == SQLITE_ROW;
            sqlite3_reset(u);
        }
        if (!start.whole) {
            sqlite3_stmt *b = c.Cached(before, Context::Query);
            sqlite3_bind_int64(b, 1, group);
            sqlite3_bind_value(b, 2, start.ord);
            sqlite3_bind_int64(b, 3, start.key);
            const int rc = sqlite3_step(b);
            if (rc == SQLITE_ROW) {
                const std::optional<Currency> t = Stored(b, 0);
                if (t)
                    running = *t;
                else
                    start.whole = true;
            } else if (rc != SQLITE_DONE) {
                sqlite3_reset(b);
                RaiseSqlite(c.db, rc, Context::Query);
            } else {
                start.whole = true; // nothing before it: the group's first row
            }
            sqlite3_reset(b);
        }
        if (start.whole)
            running = Currency();

        changes.clear();
        sqlite3_stmt *st = c.Cached(start.whole ? scanAll : scanFrom, Context::Query);
        sqlite3_bind_int64(st, 1, group);
        if (!start.whole) {
            sqlite3_bind_value(st, 2, start.ord);
            sqlite3_bind_int64(st, 3, start.key);
        }
        int rc;
        try {
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                running += Amount(st, 1) - Amount(st, 2);
                const std::optional<Currency> stored = Stored(st, 3);
                if (!stored || *stored != running)
                    changes.push_back({sqlite3_column_int64(st, 0), running});
            }
        } catch (...) {
            sqlite3_reset(st);
            throw;
        }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            RaiseSqlite(c.db, rc, Context::Query);

        ++c.quietTriggers;
        try {
            sqlite3_stmt *w = c.Cached(write, Context::Query);
            for (const auto &[key, total] : changes) {
                BindValue(w, 1, Variant(total));
                sqlite3_bind_int64(w, 2, key);
                rc = sqlite3_step(w);
                sqlite3_reset(w);
                if (rc != SQLITE_DONE)
                    RaiseSqlite(c.db, rc, Context::Query);
            }
        } catch (...) {
            --c.quietTriggers;
            throw;
        }
        --c.quietTriggers;
        written += long(changes.size());
    }

    c.RunPlain(QStringLiteral("DELETE FROM main.%1").arg(n.touched), Context::Query);
    watch.schemaVersion = schema;
    watch.dataVersion = data;
    watch.valid = true;
    return written;
}

} // namespace zv::db
