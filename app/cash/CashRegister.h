#pragma once
// The cash register's lines: an account's ledger rows over a period, with the manual entry, type and
// account of each, and the month list that picks the period.
#include "db/Recordset.h"
#include "runtime/Value.h"

#include <QString>
#include <cstdint>

namespace cash {

// Opens the register's rows of `accountId` dated from `start` to `end` (both included), by Log_date then
// log_ID. Rows whose type or account is missing are left out. Errors are raised.
void OpenRegister(zv::db::Recordset &rs, std::int32_t accountId, const zv::Date &start, const zv::Date &end);

// The month of item `item` (1 to 31) of the month list: today moved back item - 1 calendar months.
zv::Date MonthItemDate(int item, const zv::Date &today);
// The first and last day of the month of `date`.
zv::Date FirstOfMonth(const zv::Date &date);
zv::Date EndOfMonth(const zv::Date &date);

} // namespace cash
