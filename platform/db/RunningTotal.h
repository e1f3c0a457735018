#pragma once
// A running total kept in one column of a table (the cash ledger's balance): per group, in the order
// of (order column, key), each row holds the total of the row before it plus its `plus` minus its
// `minus`, a Null amount counting as 0, in currency arithmetic.
#include "db/Connection.h"

#include <QString>

namespace zv::db {

struct RunningTotal {
    QString table, key, group, order, plus, minus, total;
    QString groups; // the table whose `group` column lists the groups kept; other rows are left alone
};

// Writes every total that differs from a rebuild from zero, and only those; returns how many.
// Rows added, changed or deleted through this connection since its last call are tracked, so each
// group is redone from the first row whose total can have changed. On the connection's first call,
// and after a change of the file's schema, a write by another connection or a rollback, every group
// is redone from its first row. Runs inside the caller's transaction; the table gets a lookup index
// on (group, order, key), outside the catalogue, the first time.
long UpdateRunningTotals(Connection &connection, const RunningTotal &columns);

} // namespace zv::db
