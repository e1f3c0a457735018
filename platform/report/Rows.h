#pragma once
// The rows a report prints: named columns (also "table.column" where the query gave one) and
// values. A recordset fills one in a single call.
#include "runtime/Value.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace zv::db {
class Recordset;
}

namespace zv::report {

class RowTable {
public:
    struct Column {
        QString name; // "BuyDate"
        QString qualified; // "tblBuy.BuyDate"; the name when the query gave no table
    };

    // Every column and row of `rs` from its first row, its filter applied; left on its first row.
    // `spare`: room kept in each row for values the caller adds. `read`, when given, is told the number
    // of rows read so far every 256 rows; what it raises ends the reading (the recordset is left on its
    // first row again).
    static RowTable FromRecordset(zv::db::Recordset &rs, int spare = 0, const std::function<void(int read)> &read = {});

    int AddColumn(const QString &name, const QString &qualified = QString());
    void AddRow(std::vector<Variant> values); // padded with Null or cut to the columns

    int ColumnCount() const { return int(columns_.size()); }
    int RowCount() const { return int(rows_.size()); }
    const Column &ColumnAt(int index) const { return columns_[std::size_t(index)]; }
    const Variant &Value(int row, int column) const { return rows_[std::size_t(row)][std::size_t(column)]; }
    const std::vector<Variant> &Row(int row) const { return rows_[std::size_t(row)]; }
    // Hands the rows over and keeps the columns only.
    std::vector<std::vector<Variant>> TakeRows() { return std::exchange(rows_, {}); }

    // A column by name or "table.column", without regard to case; the first plain name wins. A
    // qualified name the rows do not carry finds its plain column when that is the only one of
    // the name and came without a table. -1 when none matches.
    int Find(const QString &name) const;

private:
    std::vector<Column> columns_;
    std::vector<std::vector<Variant>> rows_;
};

} // namespace zv::report
