#pragma once
// The catalogue: creating a portfolio file, tables, columns and indexes, and listing them back.
// Index names are per table and matched without regard to case; "PrimaryKey" is the primary index.
#include "db/Connection.h"
#include "db/Types.h"
#include "runtime/Value.h"

#include <QStringList>
#include <vector>

namespace zv::db {

struct Column {
    QString Name;
    DataType Type = adVarWChar;
    int DefinedSize = 0; // characters of a text column; 0 takes 255
    bool AutoIncrement = false; // the AutoNumber key
    bool Nullable = false; // without it a column is required (Yes/No never holds Null)
    bool AllowZeroLength = false; // text: "" accepted
    Variant Default; // Empty: no default

    Column() = default;
    Column(const QString &name, DataType type, int size = 0) : Name(name), Type(type), DefinedSize(size) {}
    Kind ColumnKind() const;
};

struct IndexColumn {
    QString Name;
    SortOrder Order = adSortAscending;
};

struct Index {
    QString Name;
    std::vector<IndexColumn> Columns;
    bool PrimaryKey = false;
    bool Unique = false;
    bool Clustered = false;
    IndexNulls Nulls = adIndexNullsAllow;

    Index() = default;
    Index(const QString &name, const QString &column, bool primary = false, bool unique = false,
          SortOrder order = adSortAscending);
};

struct Table {
    QString Name;
    std::vector<Column> Columns;
    std::vector<Index> Indexes;

    explicit Table(const QString &name = QString()) : Name(name) {}
    Column &AppendColumn(const QString &name, DataType type, int size = 0);
    const Column *FindColumn(const QString &name) const; // without regard to case
    const Index *FindIndex(const QString &name) const;
};

class Catalog {
public:
    Catalog() = default;
    explicit Catalog(Connection &connection) : connection_(&connection) {}

    // Makes a new, empty file and connects to it; refused when anything exists at the path.
    void Create(const QString &connectionText);
    void SetActiveConnection(Connection *connection) { connection_ = connection; }
    Connection *ActiveConnection() const { return connection_; }
    void Close(); // drops the connection that Create made

    std::vector<Table> Tables() const; // the portfolio's own: none of the layer's "zv_" tables
    Table GetTable(const QString &name) const; // 3265 when missing
    bool HasTable(const QString &name) const;

    // Creates the table with its columns (and any indexes it carries).
    void AppendTable(const Table &table);
    void DeleteTable(const QString &name);
    void AppendColumn(const QString &table, const Column &column);
    void DeleteColumn(const QString &table, const QString &column);
    // Changes a column's kind, size or rule, keeping its values (the table is rebuilt).
    void RetypeColumn(const QString &table, const Column &column);
    void AppendIndex(const QString &table, const Index &index);
    void DeleteIndex(const QString &table, const QString &index);

private:
    Connection &Need() const;
    Connection *connection_ = nullptr;
    std::unique_ptr<Connection> own_;
};

// What the file's tables and indexes declare that the catalogue never writes, each as "<table>.<column>
// <clause>", "<table> <clause>" or "the index <name>": on a column a constraint beyond those its kind and
// rules give (a CHECK, UNIQUE, REFERENCES, COLLATE or a worked-out value), a table constraint or option, and
// an index on an expression or on part of a table, or not written as the catalogue writes its indexes. Any
// of them can refuse or change the writes the program makes. Triggers and views are not listed here.
QStringList ForeignDefinitions(Connection &connection);

// Copies a closed portfolio into a new, compacted file (the destination must not exist).
void CompactDatabase(const QString &source, const QString &destination);
// Opens the file read-only and checks every page and index: "ok", or the first problem found.
// Files that cannot be opened raise as Connection::Open does.
QString CheckIntegrity(const QString &path);
// The triggers and views stored in the closed file, each as "<type> <name>", in the file's order.
QStringList StoredTriggersAndViews(const QString &path);

} // namespace zv::db
