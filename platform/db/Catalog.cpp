/*
 * Turns table, column and index definitions into SQLite DDL, and reads the stored schema back into
 * the same definitions. Writing goes through ColumnSql and IndexSql; reading goes from the
 * connection's TableInfo through ColumnOf and IndexOf. The two directions must stay in step, as
 * ForeignDefinitions regenerates a definition and compares it with the stored text. Where ALTER
 * TABLE cannot make a change, Rebuild copies the rows into a new table. Steps that must succeed
 * together run under a Savepoint, and SchemaChanged has to follow a change before the schema is
 * looked up again.
 */
#include "db/Catalog.h"
#include "db/Internal.h"

#include <QDir>
#include <QFile>

namespace zv::db {

// ---- definitions ------------------------------------------------------------------------------

Kind Column::ColumnKind() const
{
    // A type outside this list becomes Kind::Other, and ColumnSql refuses to write such a column.
    switch (Type) {
    case adInteger: return Kind::Long;
    case adWChar:
    case adVarWChar: return Kind::Text;
    case adLongVarWChar: return Kind::Memo;
    case adCurrency: return Kind::Currency;
    case adDouble: return Kind::Double;
    case adDate: return Kind::Date;
    case adBoolean: return Kind::YesNo;
    default: return Kind::Other;
    }
}

// A primary index is made unique even when the caller passes unique as false, and it is the one
// kind that refuses Null keys.
Index::Index(const QString &name, const QString &column, bool primary, bool unique, SortOrder order)
    : Name(name), PrimaryKey(primary), Unique(unique || primary),
      Nulls(primary ? adIndexNullsDisallow : adIndexNullsAllow)
{
    Columns.push_back(IndexColumn{column, order});
}

Column &Table::AppendColumn(const QString &name, DataType type, int size)
{
    Columns.emplace_back(name, type, size);
    return Columns.back();
}

// Names match without regard to case. The pointer leads into Columns, and is null when no column
// has the name.
const Column *Table::FindColumn(const QString &name) const
{
    for (const Column &c : Columns)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const Index *Table::FindIndex(const QString &name) const
{
    for (const Index &i : Indexes)
        if (i.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

// Writes a value as an SQL literal for a DEFAULT clause. True is -1, in line with the -1 and 0
// that a yes/no column accepts. A double gets 17 significant digits, enough to read back the same
// number: 0.1 is written as 0.10000000000000001.
static QString Literal(const Variant &v)
{
    switch (v.Type()) {
    case VarType::Boolean: return v.AsBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case VarType::Integer:
    case VarType::Long: return QString::number(v.AsLong());
    case VarType::Double: return QString::number(v.AsDouble(), 'g', 17);
    case VarType::Currency: return v.AsCurrency().ToString();
    case VarType::Date: return QuoteText(DateText(v.AsDate()));
    case VarType::String: return QuoteText(v.AsString());
    default: return QStringLiteral("NULL");
    }
}

// Builds one column's definition for CREATE TABLE or ADD COLUMN. A required text column Name of
// size 50 with zero length allowed gives, apart from quoting, Name VARCHAR(50) NOT NULL COLLATE
// NOCASE CHECK(length(Name) <= 50). The key flag adds PRIMARY KEY to a Long alone; for text, memo,
// currency, double and date it adds just NOT NULL, and uniqueness comes from the index that
// IndexSql writes.
QString ColumnSql(const Column &c, bool primaryKey)
{
    if (c.Name.trimmed().isEmpty())
        RaiseDb(err::Other, QStringLiteral("A column needs a name."));
    const QString name = QuoteIdent(c.Name);
    const QString notNull = (!c.Nullable || primaryKey) ? QStringLiteral(" NOT NULL") : QString();
    QString sql = name + QLatin1Char(' ');
    if (c.AutoIncrement && c.Type != adInteger)
        RaiseDb(err::Other, QStringLiteral("Only a Long column can be an AutoNumber: %1").arg(c.Name));
    switch (c.Type) {
    case adInteger:
        // INTEGER PRIMARY KEY makes the column the row id itself, which Rebuild relies on. The
        // plain key below is declared INT, which is no row id alias, and SQLite lets Null into
        // such a key unless NOT NULL is written out.
        if (c.AutoIncrement)
            return sql + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        sql += QStringLiteral("INT") + notNull + (primaryKey ? QStringLiteral(" PRIMARY KEY") : QString());
        break;
    case adWChar:
    case adVarWChar: {
        // A size of 0 or less means 255. SQLite does not enforce the length in VARCHAR(n), so the
        // CHECK does; a Null passes it, as its length is Null.
        const int n = c.DefinedSize > 0 ? c.DefinedSize : 255;
        sql += (c.Type == adWChar ? QStringLiteral("CHAR(%1)") : QStringLiteral("VARCHAR(%1)")).arg(n) + notNull +
               QStringLiteral(" COLLATE NOCASE CHECK(length(%1) <= %2)").arg(name, QString::number(n));
        if (!c.AllowZeroLength)
            sql += QStringLiteral(" CHECK(%1 <> '')").arg(name);
        break;
    }
    case adLongVarWChar:
        sql += QStringLiteral("TEXT") + notNull + QStringLiteral(" COLLATE NOCASE");
        if (!c.AllowZeroLength)
            sql += QStringLiteral(" CHECK(%1 <> '')").arg(name);
        break;
    case adCurrency: sql += QStringLiteral("CURRENCY") + notNull; break;
    case adDouble: sql += QStringLiteral("DOUBLE") + notNull; break;
    case adDate: sql += QStringLiteral("DATETEXT") + notNull; break;
    // Returns before the DEFAULT step, so a yes/no column is required and starts at 0 whatever
    // Nullable and Default say.
    case adBoolean: return sql + QStringLiteral("BOOLEAN NOT NULL DEFAULT 0 CHECK(%1 IN (-1,0))").arg(name);
    default:
        RaiseDb(err::Other, QStringLiteral("The data type %1 of column %2 is not supported.")
                                .arg(QString::number(int(c.Type)), c.Name));
    }
    // The default is first brought to the column's own kind, so the literal has the form that kind
    // uses. An empty or Null default writes no clause.
    if (!c.Default.IsEmpty() && !c.Default.IsNull())
        sql += QStringLiteral(" DEFAULT ") + Literal(NormaliseFor(c.ColumnKind(), c.Default));
    return sql;
}

// Reads the DEFAULT text back into a value, the reverse of Literal: 'O''Brien' gives O'Brien, 5
// gives a whole number, 1.5 a double, and anything else stays as its text. A yes/no column gives
// an empty value, since ColumnSql writes its default by itself.
Variant DefaultValueOf(const ColumnInfo &c)
{
    if (c.defaultSql.isEmpty() || c.kind == Kind::YesNo)
        return Variant();
    const QString d = c.defaultSql.trimmed();
    if (d.startsWith(QLatin1Char('\'')))
        return Variant(d.mid(1, d.size() - 2).replace(QLatin1String("''"), QLatin1String("'")));
    bool ok = false;
    const qlonglong i = d.toLongLong(&ok);
    if (ok)
        return Variant(static_cast<long long>(i));
    const double x = d.toDouble(&ok);
    return ok ? Variant(x) : Variant(d);
}

static Column ColumnOf(const ColumnInfo &c)
{
    // Only text keeps its stored size; a yes/no column reports 2 and the other kinds 0.
    Column out(c.name, c.type, c.kind == Kind::Text ? c.size : (c.kind == Kind::YesNo ? 2 : 0));
    out.AutoIncrement = c.autoInc;
    out.Nullable = !c.notNull && c.kind != Kind::YesNo;
    out.AllowZeroLength = (c.kind == Kind::Text || c.kind == Kind::Memo) && c.allowZeroLength;
    out.Default = DefaultValueOf(c);
    return out;
}

// The SQL name is not carried over, because IndexSql makes it again from the table and the index
// name.
static Index IndexOf(const IndexInfo &i)
{
    Index out;
    out.Name = i.name;
    out.Columns = i.columns;
    out.PrimaryKey = i.primary;
    out.Unique = i.unique;
    out.Nulls = i.primary ? adIndexNullsDisallow : adIndexNullsAllow;
    return out;
}

// ---- changes --------------------------------------------------------------------------------

namespace {

// Each catalogue change is all or nothing.
struct Savepoint {
    ConnectionImpl &c;
    // Set once the savepoint is released; while it is false the destructor undoes the work.
    bool done = false;
    explicit Savepoint(ConnectionImpl &conn) : c(conn)
    {
        // Savepoints of one name may nest: SQLite matches RELEASE and ROLLBACK TO with the
        // innermost. AppendIndex depends on this when it calls Rebuild inside its own savepoint.
        c.RunPlain(QStringLiteral("SAVEPOINT zv_ddl"), Context::Definition);
    }
    // Call this as the last step. The flag is set after RELEASE has run, so an error raised by
    // RELEASE still leads to the rollback.
    void Release()
    {
        c.RunPlain(QStringLiteral("RELEASE zv_ddl"), Context::Definition);
        done = true;
        c.SchemaChanged();
    }
    ~Savepoint()
    {
        if (!done) {
            // No cached statement may be left part way through its rows while the schema is put
            // back under it.
            for (sqlite3_stmt *st : std::as_const(c.stmtCache))
                sqlite3_reset(st);
            // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE has to follow.
            // The result is ignored, because the destructor may be running while an error unwinds,
            // where a second throw would end the program.
            sqlite3_exec(c.db, "ROLLBACK TO zv_ddl; RELEASE zv_ddl", nullptr, nullptr, nullptr);
            c.SchemaChanged();
        }
    }
};

// Looks a table up or raises the error number given in `missing`, which lets callers report the
// same gap under different numbers. The result refers to the connection's own record, so code that
// needs it across a schema change takes a copy first, as RetypeColumn does.
const TableInfo &NeedTable(ConnectionImpl &c, const QString &name, long missing)
{
    const TableInfo *t = c.Table(name);
    if (!t)
        RaiseDb(missing, QStringLiteral("Item cannot be found in the collection: table '%1'.").arg(name));
    return *t;
}

// Index names are shared by the whole database in SQLite, so the table's name goes in front and
// two tables can each have a PrimaryKey. An index ByDate on Orders, with Day descending, gives
// CREATE INDEX Orders__ByDate ON Orders (Day DESC), apart from quoting.
QString IndexSql(const QString &table, const Index &index)
{
    QStringList cols;
    for (const IndexColumn &ic : index.Columns)
        cols << QuoteIdent(ic.Name) + (ic.Order == adSortDescending ? QStringLiteral(" DESC") : QString());
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.Unique || index.PrimaryKey ? QStringLiteral("UNIQUE ") : QString(),
             QuoteIdent(table + QStringLiteral("__") + index.Name), QuoteIdent(table), cols.join(QStringLiteral(", ")));
}

// Reads the highest AutoNumber given out so far. SQLite creates sqlite_sequence with the first
// AUTOINCREMENT table, so a failed prepare is taken to mean there is no sequence. `has` tells a
// missing entry from a stored 0.
sqlite3_int64 Sequence(ConnectionImpl &c, const QString &table, bool &has)
{
    has = false;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(c.db, "SELECT seq FROM sqlite_sequence WHERE name=?", -1, &st, nullptr) != SQLITE_OK)
        return 0;
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
    sqlite3_int64 v = 0;
    if (sqlite3_step(st) == SQLITE_ROW) {
        v = sqlite3_column_int64(st, 0);
        has = true;
    }
    sqlite3_finalize(st);
    return v;
}

// Rebuilds a table with new column definitions; `exprs` gives each new column's value from the old
// row. Row ids, indexes and the AutoNumber's next value are kept.
void Rebuild(ConnectionImpl &c, const TableInfo &old, const std::vector<Column> &columns, const QString &primaryColumn,
             const QStringList &exprs)
{
    const QString table = old.name;
    std::vector<IndexInfo> indexes = old.indexes;
    bool hasSeq = false;
    // Read before the drop, because DROP TABLE also removes the table's row from sqlite_sequence.
    const sqlite3_int64 seq = Sequence(c, table, hasSeq);
    Savepoint sp(c);
    QStringList defs, names;
    bool alias = false;
    for (const Column &col : columns) {
        defs << ColumnSql(col, col.Name.compare(primaryColumn, Qt::CaseInsensitive) == 0);
        names << QuoteIdent(col.Name);
        alias = alias || col.AutoIncrement;
    }
    const QString tmp = QStringLiteral("zv_rebuild");
    c.RunPlain(QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdent(tmp), defs.join(QStringLiteral(", "))),
               Context::Definition);
    // An AutoNumber column is the row id, so copying that column keeps the ids. Without one, rowid
    // is copied by name; otherwise the rows would be numbered afresh.
    const QString rowid = alias ? QString() : QStringLiteral("rowid, ");
    // For columns A and B without an AutoNumber this is INSERT INTO zv_rebuild (rowid, A, B)
    // SELECT rowid, A, B FROM the old table. names and exprs must have the same length and order.
    // A row that breaks a new rule fails the whole copy, and the savepoint brings the old table
    // back.
    c.RunPlain(QStringLiteral("INSERT INTO %1 (%2%3) SELECT %2%4 FROM %5")
                   .arg(QuoteIdent(tmp), rowid, names.join(QStringLiteral(", ")), exprs.join(QStringLiteral(", ")),
                        QuoteIdent(table)),
               Context::Definition);
    c.RunPlain(QStringLiteral("DROP TABLE %1").arg(QuoteIdent(table)), Context::Definition);
    c.RunPlain(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QuoteIdent(tmp), QuoteIdent(table)),
               Context::Definition);
    // The old indexes went with the dropped table. They could not be made earlier, since their
    // names were in use until then.
    for (const IndexInfo &i : indexes)
        c.RunPlain(IndexSql(table, IndexOf(i)), Context::Definition);
    if (hasSeq) {
        sqlite3_stmt *st = nullptr;
        // Copying the rows sets the sequence to the highest id still present, which may be below
        // the highest ever given. If 10 was given but 7 is the highest row left, max(7, 10)
        // restores 10, and the next row gets 11 instead of reusing 8.
        sqlite3_prepare_v2(c.db, "UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?", -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, seq);
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(st, 2, t.constData(), t.size(), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sp.Release();
}

// The table's columns as they are, each carrying its old values over a rebuild.
void KeepColumns(const TableInfo &old, std::vector<Column> &cols, QStringList &exprs)
{
    // Both lists grow together, so that exprs[i] fills cols[i] in Rebuild.
    for (const ColumnInfo &ci : old.columns) {
        cols.push_back(ColumnOf(ci));
        exprs << QuoteIdent(ci.name);
    }
}

// The column whose key ColumnSql must be told to declare, or an empty name when there is none. An
// AutoNumber is passed over, as its own definition already carries the key.
QString PrimaryColumnOf(const TableInfo &t)
{
    for (const ColumnInfo &c : t.columns)
        if (c.primaryKey && !c.autoInc)
            return c.name;
    return QString();
}

} // namespace

// Adds the column with a plain ALTER TABLE where SQLite allows it. A required column without a
// default, going into a table that has rows, needs Rebuild if it is a number and is refused
// otherwise.
void AddColumnTo(ConnectionImpl &c, const QString &table, const Column &column, long missing)
{
    const TableInfo &t = NeedTable(c, table, missing);
    if (t.Find(column.Name) >= 0)
        RaiseDb(err::ColumnExists,
                QStringLiteral("Column '%1' already exists in table '%2'.").arg(column.Name, t.name));
    if (column.AutoIncrement)
        RaiseDb(err::Other, QStringLiteral("An AutoNumber column cannot be added to an existing table."));
    // Built before anything changes, so an unsupported type or a missing name raises with the
    // table untouched.
    const QString sql = ColumnSql(column);
    // A yes/no column does not count as required here, since its definition brings DEFAULT 0 for
    // the existing rows.
    const bool required =
        !column.Nullable && column.Type != adBoolean && (column.Default.IsEmpty() || column.Default.IsNull());
    bool hasRows = false;
    if (required) {
        sqlite3_stmt *st = nullptr;
        const QByteArray q = QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QuoteIdent(t.name)).toUtf8();
        sqlite3_prepare_v2(c.db, q.constData(), -1, &st, nullptr);
        hasRows = st && sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
    }
    // hasRows stays false when the column is not required, so this branch also serves full tables.
    // SQLite accepts NOT NULL without a default as long as there is no row that would hold Null.
    if (!hasRows) {
        c.RunPlain(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(QuoteIdent(t.name), sql), Context::Definition);
        c.SchemaChanged();
        return;
    }
    // A required number added to a table with rows: the rows hold 0, as no row may hold Null.
    const Kind k = column.ColumnKind();
    if (k != Kind::Long && k != Kind::Double && k != Kind::Currency)
        RaiseDb(err::RuleRefused,
                QStringLiteral("The required column '%1' cannot be added to a table that has rows.").arg(column.Name));
    // A copy, because Rebuild drops the table that the connection's record describes.
    const TableInfo old = t;
    std::vector<Column> cols;
    QStringList exprs;
    KeepColumns(old, cols, exprs);
    cols.push_back(column);
    // The value for the new column in each old row. With old columns A and B the select list
    // becomes A, B, 0.
    exprs << QStringLiteral("0");
    Rebuild(c, old, cols, PrimaryColumnOf(old), exprs);
}

void DropColumnFrom(ConnectionImpl &c, const QString &table, const QString &column, long missing)
{
    const TableInfo &t = NeedTable(c, table, missing);
    const int i = t.Find(column);
    if (i < 0)
        RaiseDb(missing,
                QStringLiteral("Item cannot be found in the collection: column '%1' of '%2'.").arg(column, t.name));
    // The layer's own lookup indexes would refuse the drop; they are made again when next needed.
    QStringList lookups;
    {
        sqlite3_stmt *st =
            c.Cached(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                    "AND substr(name, 1, 3) = 'zv_'"),
                     Context::Definition);
        const QByteArray tn = t.name.toUtf8();
        sqlite3_bind_text(st, 1, tn.constData(), tn.size(), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            lookups << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // The connection's cache owns this statement, so it is reset for its next use and not
        // finalised.
        sqlite3_reset(st);
    }
    // The names were gathered first because SQLite refuses DROP INDEX while a SELECT is still
    // stepping on the same connection.
    for (const QString &name : std::as_const(lookups))
        c.RunPlain(QStringLiteral("DROP INDEX %1").arg(QuoteIdent(name)), Context::Definition);
    const QString sql =
        QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QuoteIdent(t.name), QuoteIdent(t.columns[i].name));
    // SQLite refuses to drop a column that is a key or that an index still uses. An index made
    // through AppendIndex therefore has to be deleted before its column.
    c.RunPlain(sql, Context::Definition);
    c.SchemaChanged();
}

void DropIndexFrom(ConnectionImpl &c, const QString &table, const QString &index, long missing)
{
    const TableInfo &t = NeedTable(c, table, missing);
    const IndexInfo *i = t.FindIndex(index);
    if (!i)
        RaiseDb(missing,
                QStringLiteral("Item cannot be found in the collection: index '%1' of '%2'.").arg(index, t.name));
    // The drop needs the name SQLite holds, such as Orders__ByDate, while callers pass the short
    // name ByDate.
    c.RunPlain(QStringLiteral("DROP INDEX %1").arg(QuoteIdent(i->sqlName)), Context::Definition);
    c.SchemaChanged();
}

// ---- Catalog --------------------------------------------------------------------------------

Connection &Catalog::Need() const
{
    if (!connection_ || !connection_->IsOpen())
        RaiseDb(err::ConnectionClosed, QStringLiteral("The catalogue has no open connection."));
    return *connection_;
}

// Makes a new database file through a bare SQLite handle, closes it, and opens it again as a
// Connection that the catalogue owns. Any failure on the bare handle is raised as a file access
// error with SQLite's message.
void Catalog::Create(const QString &connectionText)
{
    const ConnectionText ct = ParseConnectionText(QString(), connectionText, 3);
    CheckProvider(ct.provider);
    const QString path = ct.dataSource;
    CheckNewFile(path, QStringLiteral("Path not found: no file name given."));
    sqlite3 *db = nullptr;
    const QByteArray p = QFile::encodeName(path);
    int rc = sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE,
                             nullptr);
    // Setting the id also writes the first page, so the file already holds a database when it is
    // opened again.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA application_id = 1515608132", nullptr, nullptr, nullptr); // "ZVdD"
    if (rc != SQLITE_OK) {
        // The text is copied before the close, because sqlite3_errmsg points into the handle. The
        // handle can be null if SQLite had no memory for it, hence the second source;
        // sqlite3_close accepts null.
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        QFile::remove(path);
        RaiseDb(err::FileAccess, QStringLiteral("%1: %2").arg(path, msg));
    }
    sqlite3_close(db);
    own_ = std::make_unique<Connection>();
    own_->Open(path);
    connection_ = own_.get();
}

void Catalog::Close()
{
    // Only a connection made by Create is closed here; one that came from elsewhere stays open and
    // in use. The pointer is cleared first so that it does not outlive the object.
    if (own_ && connection_ == own_.get())
        connection_ = nullptr;
    own_.reset();
}

std::vector<Table> Catalog::Tables() const
{
    ConnectionImpl &c = *Need().Impl();
    QStringList names;
    sqlite3_stmt *st = nullptr;
    // The underscore is escaped because LIKE reads it as any one character; unescaped, zv_% would
    // also hide a table named zvabc.
    sqlite3_prepare_v2(c.db,
                       "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                       "AND name NOT LIKE 'zv\\_%' ESCAPE '\\'",
                       -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // SQLite promises no order for this query, so the names are sorted here, without regard to
    // case.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    std::vector<Table> out;
    for (const QString &n : std::as_const(names))
        out.push_back(GetTable(n));
    return out;
}

// Builds a separate copy of the definition; changing the result does not change the database.
Table Catalog::GetTable(const QString &name) const
{
    const TableInfo &t = NeedTable(*Need().Impl(), name, err::ItemNotFound);
    Table out(t.name);
    for (const ColumnInfo &ci : t.columns)
        out.Columns.push_back(ColumnOf(ci));
    for (const IndexInfo &ii : t.indexes)
        out.Indexes.push_back(IndexOf(ii));
    return out;
}

// Raises when no connection is open, so false means that the table is missing.
bool Catalog::HasTable(const QString &name) const
{
    return Need().Impl()->Table(name) != nullptr;
}

// Checks the definition, then creates the table and its indexes under one savepoint. An index that
// AppendIndex refuses, for instance over a column the table lacks, raises through here and takes
// the new table away again.
void Catalog::AppendTable(const Table &table)
{
    ConnectionImpl &c = *Need().Impl();
    if (table.Name.trimmed().isEmpty() || table.Name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        RaiseDb(err::Other, QStringLiteral("A table needs a name."));
    if (c.Table(table.Name))
        RaiseDb(err::TableExists, QStringLiteral("Table '%1' already exists.").arg(table.Name));
    if (table.Columns.empty())
        RaiseDb(err::Other, QStringLiteral("Table '%1' has no columns.").arg(table.Name));
    // A key over one column is declared in that column's definition. A key over several leaves
    // this empty and is written as a unique index alone.
    QString primary;
    for (const Index &i : table.Indexes)
        if (i.PrimaryKey && i.Columns.size() == 1)
            primary = i.Columns[0].Name;
    QStringList defs;
    for (size_t i = 0; i < table.Columns.size(); ++i) {
        for (size_t j = 0; j < i; ++j)
            if (table.Columns[j].Name.compare(table.Columns[i].Name, Qt::CaseInsensitive) == 0)
                RaiseDb(err::ColumnExists, QStringLiteral("Column '%1' appears twice.").arg(table.Columns[i].Name));
        const Column &col = table.Columns[i];
        defs << ColumnSql(col, !col.AutoIncrement && col.Name.compare(primary, Qt::CaseInsensitive) == 0);
    }
    Savepoint sp(c);
    c.RunPlain(QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdent(table.Name), defs.join(QStringLiteral(", "))),
               Context::Definition);
    // AppendIndex looks the table up by name, so the new table must be visible before the loop
    // starts.
    c.SchemaChanged();
    for (const Index &i : table.Indexes)
        AppendIndex(table.Name, i);
    sp.Release();
}

namespace {

// Words and identifiers are lowered, so VARCHAR and varchar compare equal. Strings keep their
// case, since 'A' and 'a' are different values in a CHECK.
QString TokenText(const Token &t)
{
    switch (t.type) {
    case Token::Word:
    case Token::Ident: return t.text.toLower();
    case Token::String: return QuoteText(t.text);
    default: return t.text;
    }
}

// The definition's constraint clauses at its own level, each as normalised text; DEFAULT is left out, as
// the value given to a row that names no value cannot refuse a write.
QStringList ConstraintClauses(const std::vector<Token> &toks, size_t from)
{
    // The words that open a clause. Tokens before the first of them, such as the type and its
    // size, are skipped, so the type itself is not compared.
    static const char *const starts[] = {"CONSTRAINT", "PRIMARY", "NOT",        "NULL",      "UNIQUE", "CHECK",
                                         "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS"};
    auto starting = [](const Token &t) {
        return std::any_of(std::begin(starts), std::end(starts), [&](const char *w) { return t.Is(w); });
    };
    QStringList clauses;
    QStringList current;
    int depth = 0;
    bool seen = false;
    for (size_t k = from; k < toks.size() && toks[k].type != Token::End; ++k) {
        const Token &t = toks[k];
        // NULL after NOT and AS after ALWAYS belong to the clause already begun, so NOT NULL stays
        // in one piece.
        const bool joins =
            k > from && ((t.Is("NULL") && toks[k - 1].Is("NOT")) || (t.Is("AS") && toks[k - 1].Is("ALWAYS")));
        // Clause words count at the outer level alone: CHECK(a IS NOT NULL) stays one clause,
        // although NOT could open another. The test comes before the parenthesis is counted, so
        // CHECK itself is seen at depth 0.
        if (depth == 0 && starting(t) && !joins) {
            if (seen)
                clauses << current.join(QLatin1Char(' '));
            current.clear();
            seen = true;
        }
        if (t.IsOp("("))
            ++depth;
        if (t.IsOp(")"))
            --depth;
        if (seen)
            current << TokenText(t);
    }
    if (seen)
        clauses << current.join(QLatin1Char(' '));
    clauses.removeIf([](const QString &c) { return c.startsWith(QLatin1String("default ")); });
    // Sorted, so the order in which the clauses were written does not show in the result.
    clauses.sort();
    return clauses;
}

// The parts of a CREATE text at the level of its first parenthesis, and whether anything follows it.
std::vector<std::vector<Token>> DefinitionParts(const QString &sql, bool &trailing)
{
    // For CREATE TABLE t (a INT, b CHAR(5)) WITHOUT ROWID the parts are a INT and b CHAR(5), and
    // trailing is true. The comma test looks at depth 0, so commas inside a CHECK or a size do not
    // split a part. An empty list still gives one empty part.
    const std::vector<Token> toks = Tokenize(sql, true);
    std::vector<std::vector<Token>> parts(1);
    size_t i = 0;
    while (i < toks.size() && !toks[i].IsOp("("))
        ++i;
    int depth = 0;
    trailing = false;
    for (++i; i < toks.size() && toks[i].type != Token::End; ++i) {
        const Token &t = toks[i];
        if (t.IsOp("(")) {
            ++depth;
        } else if (t.IsOp(")")) {
            // At depth 0 this parenthesis closes the one the list opened with, so the definitions
            // end here.
            if (depth == 0) {
                trailing = i + 1 < toks.size() && toks[i + 1].type != Token::End;
                break;
            }
            --depth;
        } else if (depth == 0 && t.IsOp(",")) {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(t);
    }
    return parts;
}

QString Normalised(const QString &sql)
{
    QStringList out;
    for (const Token &t : Tokenize(sql, true))
        if (t.type != Token::End)
            out << TokenText(t);
    return out.join(QLatin1Char(' '));
}

} // namespace

// Lists, as readable text, what the stored schema holds beyond what this catalogue would write,
// and is empty when there is nothing. Each index or column definition is regenerated from the
// schema record and compared with the stored SQL after normalising. Tables and indexes are
// examined; views and triggers are not read.
QStringList ForeignDefinitions(Connection &connection)
{
    const std::shared_ptr<ConnectionImpl> impl = connection.Impl();
    if (!impl || !impl->db)
        RaiseDb(err::ConnectionClosed, QStringLiteral("Operation is not allowed when the connection is closed."));
    ConnectionImpl &c = *impl;
    struct Stored {
        QString type, name, table, sql;
    };
    std::vector<Stored> objects;
    {
        sqlite3_stmt *st = nullptr;
        // Names beginning with sqlite_ are left out, which covers the indexes SQLite makes by
        // itself for keys and UNIQUE.
        sqlite3_prepare_v2(c.db,
                           "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('table', 'index') "
                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                           -1, &st, nullptr);
        auto text = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        };
        while (st && sqlite3_step(st) == SQLITE_ROW)
            objects.push_back({text(0), text(1), text(2), text(3)});
        sqlite3_finalize(st);
    }
    QStringList found;
    for (const Stored &o : objects) {
        if (o.type == QLatin1String("index")) {
            const TableInfo *t = c.Table(o.table);
            const IndexInfo *index = nullptr;
            if (t)
                for (const IndexInfo &i : t->indexes)
                    if (i.sqlName.compare(o.name, Qt::CaseInsensitive) == 0)
                        index = &i;
            // The catalogue's own indexes are named after their table and read back whole; the running
            // totals' ordering index is plain columns too.
            const bool own = index && Normalised(o.sql) == Normalised(IndexSql(t->name, IndexOf(*index)));
            // The tests run on normalised text, so the case and spacing of WHERE or CREATE UNIQUE
            // make no difference.
            const bool ordering = o.name.startsWith(QLatin1String("zv_order_")) &&
                                  !Normalised(o.sql).contains(QLatin1String(" where ")) &&
                                  !Normalised(o.sql).startsWith(QLatin1String("create unique"));
            if (!own && !ordering)
                found << QStringLiteral("the index ") + o.name;
            continue;
        }
        const TableInfo *t = c.Table(o.name);
        if (!t)
            continue;
        QString primary;
        for (const IndexInfo &i : t->indexes)
            if (i.primary && i.columns.size() == 1)
                primary = i.columns[0].Name;
        bool trailing = false;
        for (const std::vector<Token> &part : DefinitionParts(o.sql, trailing)) {
            if (part.empty())
                continue;
            const Token &first = part.front();
            // A part that starts with a known column name defines that column. Any other, such as
            // FOREIGN KEY (a) REFERENCES t (b), is a rule on the whole table, which AppendTable
            // does not write, so it is reported in full.
            const int at = first.type == Token::Ident || first.type == Token::Word ? t->Find(first.text) : -1;
            if (at < 0) {
                QStringList text;
                for (const Token &tok : part)
                    text << TokenText(tok);
                found << t->name + QLatin1Char(' ') + text.join(QLatin1Char(' '));
                continue;
            }
            const ColumnInfo &info = t->columns[size_t(at)];
            const Column column = ColumnOf(info);
            // The key may show in the column itself or in a primary index over that one column;
            // either way ColumnSql would have written the column as a key.
            const bool keyed = info.primaryKey || info.name.compare(primary, Qt::CaseInsensitive) == 0;
            QStringList expected;
            try {
                expected = ConstraintClauses(Tokenize(ColumnSql(column, keyed && !column.AutoIncrement), true), 1);
            } catch (const zv::Error &) {
                // A kind the catalogue never writes: every clause it carries is foreign.
            }
            // Each stored clause uses up one expected clause, so a clause written twice is
            // reported once. If Name has its usual length CHECK and also CHECK(Name <> 'x'), the
            // first is matched and the second reported. Expected clauses that the stored text
            // lacks are not reported.
            for (const QString &clause : ConstraintClauses(part, 1))
                if (!expected.removeOne(clause))
                    found << t->name + QLatin1Char('.') + info.name + QLatin1Char(' ') + clause;
        }
        if (trailing)
            found << t->name + QStringLiteral(" options after its columns");
    }
    return found;
}

void Catalog::DeleteTable(const QString &name)
{
    ConnectionImpl &c = *Need().Impl();
    const TableInfo &t = NeedTable(c, name, err::ItemNotFound);
    c.RunPlain(QStringLiteral("DROP TABLE %1").arg(QuoteIdent(t.name)), Context::Definition);
    c.SchemaChanged();
}

void Catalog::AppendColumn(const QString &table, const Column &column)
{
    AddColumnTo(*Need().Impl(), table, column);
}

void Catalog::DeleteColumn(const QString &table, const QString &column)
{
    DropColumnFrom(*Need().Impl(), table, column);
}

// Gives an existing column a new definition by rebuilding the table, with the column's place and
// stored spelling kept. Key and indexes carry over from the old table.
void Catalog::RetypeColumn(const QString &table, const Column &column)
{
    ConnectionImpl &c = *Need().Impl();
    // A copy, since the table it describes is dropped during the rebuild.
    const TableInfo old = NeedTable(c, table, err::ItemNotFound);
    const int at = old.Find(column.Name);
    if (at < 0)
        RaiseDb(
            err::ItemNotFound,
            QStringLiteral("Item cannot be found in the collection: column '%1' of '%2'.").arg(column.Name, old.name));
    std::vector<Column> cols;
    QStringList exprs;
    for (int i = 0; i < static_cast<int>(old.columns.size()); ++i) {
        const QString name = QuoteIdent(old.columns[i].name);
        if (i != at) {
            cols.push_back(ColumnOf(old.columns[i]));
            exprs << name;
            continue;
        }
        Column nc = column;
        nc.Name = old.columns[i].name;
        cols.push_back(nc);
        // The other columns are copied as they are; this one goes through a conversion to its new
        // kind. A converted value that the new definition refuses makes the copy fail, and the old
        // table stays.
        exprs << NormalisedSql(nc.ColumnKind(), name);
    }
    Rebuild(c, old, cols, PrimaryColumnOf(old), exprs);
}

void Catalog::AppendIndex(const QString &table, const Index &index)
{
    ConnectionImpl &c = *Need().Impl();
    const TableInfo &t = NeedTable(c, table, err::ItemNotFound);
    if (index.Name.trimmed().isEmpty() || index.Columns.empty())
        RaiseDb(err::Other, QStringLiteral("An index needs a name and a column."));
    for (const IndexColumn &ic : index.Columns)
        if (t.Find(ic.Name) < 0)
            RaiseDb(
                err::ItemNotFound,
                QStringLiteral("Item cannot be found in the collection: column '%1' of '%2'.").arg(ic.Name, t.name));
    if (t.FindIndex(index.Name))
        RaiseDb(err::IndexExists, QStringLiteral("Index '%1' already exists on table '%2'.").arg(index.Name, t.name));
    // The name PrimaryKey, in any case, makes an index primary even when its flag is not set.
    const bool primary = index.PrimaryKey || index.Name.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0;
    if (primary) {
        for (const IndexInfo &i : t.indexes)
            if (i.primary)
                RaiseDb(err::IndexExists, QStringLiteral("Table '%1' already has a primary key.").arg(t.name));
    } else if (index.Nulls == adIndexNullsDisallow) {
        RaiseDb(err::Other, QStringLiteral("Only the primary index refuses Null keys."));
    }
    // Works on a copy with the flag settled, so that IndexSql writes UNIQUE for an index that is
    // primary by name alone.
    Index ix = index;
    ix.PrimaryKey = primary;
    if (primary && ix.Columns.size() == 1) {
        const ColumnInfo col = t.columns[t.Find(ix.Columns[0].Name)];
        // An AutoNumber, or a column already declared as key, needs no rebuild and gets just the
        // index below. That is also the way for a key over several columns.
        if (!col.autoInc && !col.primaryKey) {
            // A writer-given key must refuse Null: the table is rebuilt with the key declared.
            const TableInfo old = t;
            std::vector<Column> cols;
            QStringList exprs;
            KeepColumns(old, cols, exprs);
            // Rebuild has a savepoint of its own; this outer one ties the new index to it. If the
            // key column holds duplicates, the unique index fails and the rebuild is undone as
            // well.
            Savepoint sp(c);
            Rebuild(c, old, cols, col.name, exprs);
            c.RunPlain(IndexSql(old.name, ix), Context::Definition);
            sp.Release();
            return;
        }
    }
    c.RunPlain(IndexSql(t.name, ix), Context::Definition);
    c.SchemaChanged();
}

void Catalog::DeleteIndex(const QString &table, const QString &index)
{
    DropIndexFrom(*Need().Impl(), table, index);
}

} // namespace zv::db
