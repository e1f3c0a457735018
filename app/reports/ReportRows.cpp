/*
 * Runs a report's bound statement and copies the result into the report engine's row table,
 * widening each row with the held lots' values when the data names a day.
 */
#include "reports/ReportRows.h"

#include "db/Recordset.h"

namespace reports {

zv::report::RowTable ReportRows(zv::db::Connection &db, const ReportData &data)
{
    zv::db::Recordset rs;
    rs.Open(data.sql, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, data.params);
    if (!data.heldAt.isValid())
        return zv::report::RowTable::FromRecordset(rs);
    std::vector<std::vector<zv::Variant>> held = HeldValues(db, rs, data.heldAt);
    zv::report::RowTable rows = zv::report::RowTable::FromRecordset(rs);
    const int first = rows.ColumnCount();
    for (const QString &name : HeldColumns())
        rows.AddColumn(name);
    std::vector<std::vector<zv::Variant>> read = rows.TakeRows();
    // held[i] belongs to read[i], so both readings of rs must keep one order; with 10 statement
    // columns, value k lands in column 10 + k.
    for (std::size_t i = 0; i < read.size(); ++i) {
        for (std::size_t k = 0; k < held[i].size(); ++k)
            read[i][std::size_t(first) + k] = held[i][k];
        rows.AddRow(std::move(read[i]));
    }
    return rows;
}

} // namespace reports
