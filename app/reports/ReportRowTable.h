#pragma once
// Rows worked out apart from a statement, as the report engine takes them.
#include "reports/ReportData.h"

#include "report/Rows.h"

namespace reports {

inline zv::report::RowTable RowTableOf(const ReportRows &rows)
{
    zv::report::RowTable table;
    for (const ReportRows::Column &c : rows.columns)
        table.AddColumn(c.name, c.qualified);
    for (const std::vector<zv::Variant> &row : rows.rows)
        table.AddRow(row);
    return table;
}

} // namespace reports
