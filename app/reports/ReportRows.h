#pragma once
// The rows a report of the catalogue is filled with: its statement's, and for lots held at a day their
// values then.
#include "report/Rows.h"
#include "reports/ReportData.h"

namespace reports {

// Runs the statement of `data` (a Query); a statement the database refuses throws.
zv::report::RowTable ReportRows(zv::db::Connection &db, const ReportData &data);

} // namespace reports
