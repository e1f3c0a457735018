#pragma once
// The portfolio file's tables, columns and indexes as data. The new-file step builds from it, the
// upgrade steps and the reference rows reuse it, and a caller may hand in a changed copy (a test that
// makes one table fail). Names are spelled exactly as created in the file, misspellings included.
#include "db/Catalog.h"

#include <QString>
#include <span>
#include <vector>

namespace schema {

enum class Kind { Long, Text, Memo, Currency, Double, Date, YesNo };

enum class Rule {
    AutoNumber, // numbered by the database, never Null
    WriterKey, // key the writer always gives; Null refused
    NullAllowed,
    NullOrEmpty, // Text/Memo: Null or "" as well as text
    Required, // Null refused
    NullDefault1, // Null allowed, a row added without it holds 1
    NeverNull, // Yes/No: True or False, False when not given
};

enum class Order { Ascending, Descending };
enum class Nulls { Allowed, Disallowed };

struct ColumnDef {
    const char *table;
    const char *name;
    Kind kind;
    int size; // characters of a Text column, 0 otherwise
    Rule rule;
};

struct IndexDef {
    const char *table;
    const char *name;
    const char *column;
    Order order;
    bool primary;
    bool unique;
    Nulls nulls;
};

// One whole schema: columns grouped by table in creation order, indexes in creation order.
struct Definitions {
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;
};

constexpr int kTableCount = 29;
constexpr int kColumnCount = 358;
constexpr int kIndexCount = 109;

// The current portfolio schema.
std::span<const ColumnDef> Columns();
std::span<const IndexDef> Indexes();
const Definitions &Portfolio();

// The tables of a column list, in the order they first appear.
std::vector<QString> TableNames(std::span<const ColumnDef> columns = Columns());
// Names are matched without regard to case, as the file matches them.
std::vector<ColumnDef> ColumnsOf(const QString &table, std::span<const ColumnDef> columns = Columns());
std::vector<IndexDef> IndexesOf(const QString &table, std::span<const IndexDef> indexes = Indexes());
const ColumnDef *FindColumn(const QString &table, const QString &column,
                            std::span<const ColumnDef> columns = Columns());

// The key column of a table: its AutoNumber or writer-given key; nullptr when it has none.
const ColumnDef *KeyColumn(const QString &table, std::span<const ColumnDef> columns = Columns());

// The database layer's definitions: a column with its type, size and properties, a table with its
// columns in order (no indexes), an index with its one column.
zv::db::Column MakeColumn(const ColumnDef &def);
zv::db::Table MakeTable(const QString &table, std::span<const ColumnDef> columns = Columns());
zv::db::Index MakeIndex(const IndexDef &def);

} // namespace schema
