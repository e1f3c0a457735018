#pragma once
// Shared between the layer's own files only.
#include "db/Catalog.h"
#include "db/Types.h"
#include "runtime/Error.h"
#include "runtime/Value.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace zv::db {

// What the layer knows of one stored column.
struct ColumnInfo {
    QString name;
    QString decl; // declared type as stored
    Kind kind = Kind::Other;
    DataType type = adEmpty;
    int size = 0;
    bool notNull = false;
    bool autoInc = false;
    bool primaryKey = false;
    bool allowZeroLength = true;
    bool fixed = false; // CHAR(n)
    QString defaultSql; // as stored, "" for none
};

struct IndexInfo {
    QString name; // without the "<table>__" prefix
    QString sqlName; // as stored
    std::vector<IndexColumn> columns;
    bool unique = false;
    bool primary = false;
};

struct TableInfo {
    QString name;
    std::vector<ColumnInfo> columns;
    std::vector<IndexInfo> indexes;
    int Find(QStringView column) const; // -1 when missing
    const IndexInfo *FindIndex(QStringView name) const;
};

// Error contexts: statements name unknown columns as parameters, definitions do not.
enum class Context { Query, Definition, Open };

[[noreturn]] void RaiseSqlite(sqlite3 *db, int rc, Context context, const QString &what = QString());
[[noreturn]] void RaiseDb(long number, const QString &description);
// -2147217900, or -2147217793 when the open file itself is gone or cut short.
[[noreturn]] void RaiseMissingTable(sqlite3 *db, const QString &name);
bool FileGone(sqlite3 *db);

// Tokens of the query dialect (and of SQLite's own schema text, where "x" is a name).
struct Token {
    enum Type { Word, Ident, String, Number, DateLit, Param, Op, End };
    Type type = End;
    QString text; // Ident/String/DateLit: the contents without quotes
    int pos = 0;
    bool Is(const char *word) const
    {
        return type == Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool IsOp(const char *op) const { return type == Op && text == QLatin1String(op); }
};
std::vector<Token> Tokenize(QStringView text, bool sqliteQuotes);

struct Plan;

struct ConnectionImpl {
    sqlite3 *db = nullptr;
    QString path;
    bool readOnly = false;
    int txLevel = 0;
    int savepointSeq = 0;
    QHash<QString, sqlite3_stmt *> stmtCache;
    QHash<QString, std::shared_ptr<TableInfo>> tables; // lower-case name; entries never move
    QHash<QString, std::shared_ptr<Plan>> plans;
    // The text last looked up in each cache and what it found: a bulk write gives the same text row after
    // row, and comparing it costs less than hashing it and probing again.
    QString lastPlanSql;
    std::shared_ptr<Plan> lastPlan;
    QString lastStmtSql;
    sqlite3_stmt *lastStmt = nullptr;
    int schemaVersion = -1;
    // schemaVersion was read inside the transaction (or the reads, see readsHeld) now open: until it ends
    // no other connection can change the schema, and this one's own changes clear it, so it need not be
    // read again.
    bool schemaHeld = false;
    bool readsHeld = false; // a deferred transaction of BeginReads is open
    void EndReads();
    // Running totals whose changes this connection tracks (see RunningTotal.h), by table and column.
    struct TotalWatch {
        int schemaVersion = -1;
        sqlite3_int64 dataVersion = -1;
        bool valid = false;
    };
    QHash<QString, TotalWatch> totalWatches;
    int quietTriggers = 0; // while set, the tracking triggers ignore the totals being written
    bool quietDefined = false;

    ~ConnectionImpl();
    void Close();
    void Check() const; // 3709 when closed
    // Prepared statement from the cache (reset, bindings cleared unless the caller binds every value).
    sqlite3_stmt *Cached(const QString &sql, Context context, bool clearBindings = true);
    void FinalizeCache();
    void ClearPlans();
    // Runs a statement that returns no rows; rows changed.
    long Run(const QString &sql, const std::vector<Variant> &params, Context context);
    void RunPlain(const QString &sql, Context context);
    // The catalogue, refreshed when the schema changed.
    const TableInfo *Table(QStringView name);
    // The same when the schema was checked just before (the pointer stays valid until it is checked again).
    const TableInfo *TableAsChecked(QStringView name);
    void CheckSchema(); // drops what the layer knows when the schema changed
    void SchemaChanged();
    QString TableFileName(QStringView name); // as stored, or empty
};

// Binding and reading values across the boundary.
void BindValue(sqlite3_stmt *st, int index, const Variant &value);
// A value as written into a column of this kind: the one date form, -1/0, 4 decimals ...
Variant NormaliseFor(Kind kind, const Variant &value, int size = 0);
QString DateText(const Date &d);
// The same text into `out`, ended by a nul; its length.
inline constexpr int DateCharsSize = 40;
int DateChars(const Date &d, char (&out)[DateCharsSize]);
Currency CurrencyOfStored(double value);
bool ParseDateText(const char *text, int len, double &serial);
Kind KindOfDecl(const QString &decl, int *size = nullptr, bool *fixed = nullptr);
DataType TypeOfKind(Kind kind, bool fixed);
void RegisterFunctions(sqlite3 *db);
// `expr` passed through the registered function that stores a value as a column of this kind reads it;
// `expr` itself for kinds that need none.
QString NormalisedSql(Kind kind, const QString &expr);

QString QuoteIdent(QStringView name);
QString QuoteText(QStringView text);

// Parsed connection text.
struct ConnectionText {
    QString provider;
    QString dataSource;
    QString password;
    int mode = 3;
};
ConnectionText ParseConnectionText(const QString &provider, const QString &connectionString, int mode);
// Raises 3706 for a provider the layer does not stand in for.
void CheckProvider(const QString &provider);
// A file's place and permissions (76/75), checked before SQLite sees it.
void CheckPortfolioAccess(const QString &path, bool forWrite);
// Whether the file's size and header are those of a portfolio (-2147467259); judged only once SQLite
// has rolled back any crashed commit.
void CheckPortfolioContent(const QString &path);
void CheckPortfolioFile(const QString &path, bool forWrite);
// Opens a file that passed CheckPortfolioAccess: SQLite recovers it, then its content is judged.
sqlite3 *OpenFile(const QString &path, bool readOnly);
// Checks the place of a file about to be made: named, not there yet, in a folder that takes files.
void CheckNewFile(const QString &path, const QString &noPathMessage);

// The dialect.
struct Plan {
    enum Type { Query, Statement, DropIndex, AddColumn, DropColumn, CopyRows };
    Type type = Statement;
    QString sql;
    QString table; // the one table of a query that can add and delete rows
    bool rowid = false; // the last result columns are the row ids of refTables
    QStringList refAliases, refTables;
    QHash<QString, Kind> kinds; // result column (lower case) -> kind, where SQLite cannot tell
    QString name; // index or column of a definition
    Column column; // ADD COLUMN
    QString sourcePath, targetPath, sourceTable, targetTable; // CopyRows
    // An INSERT's values stored through a normalising call: the statement without those calls, for
    // values that are bound already in their column's form (see InColumnsForm), and each `?`'s column
    // kind (Other where none is normalised).
    QString bareSql;
    std::vector<Kind> paramKinds;
};
// Whether the value, bound as BindValue binds it, is what a column of this kind stores unchanged.
bool InColumnsForm(Kind kind, const Variant &value);
Plan Translate(const QString &jet, ConnectionImpl &conn);
// A #date# literal read as the original reads it.
Date JetDate(const QString &literal);

// Catalogue helpers used by the dialect.
// `missing` is the number raised for a table or column that is not there.
void AddColumnTo(ConnectionImpl &conn, const QString &table, const Column &column, long missing = err::ItemNotFound);
void DropColumnFrom(ConnectionImpl &conn, const QString &table, const QString &column,
                    long missing = err::ItemNotFound);
// The running totals kept on every connection (KeepRunningTotal) tracked from its opening.
void TrackKeptTotals(ConnectionImpl &conn);
void DropIndexFrom(ConnectionImpl &conn, const QString &table, const QString &index, long missing = err::ItemNotFound);
std::shared_ptr<Plan> PlanOf(ConnectionImpl &conn, const QString &sql);
QString ColumnSql(const Column &column, bool primaryKey = false);
Variant DefaultValueOf(const ColumnInfo &column); // Empty when the column has none

} // namespace zv::db
