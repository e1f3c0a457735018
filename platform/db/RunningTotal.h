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
// Rows added, changed or deleted through a connection that tracks the total are noted in a table of the
// file, committed with the change, so each group is redone from the first row whose total can have
// changed, on a connection's first call too. A connection tracks a total kept by KeepRunningTotal from its
// opening, when the file holds notes of it (from its first call on such a file otherwise). Every group is
// redone from its first row on a connection that tracked nothing yet, and after a change of the file's
// schema, a write by another connection during this one's or a rollback. A file changed by a program that
// does not track (sqlite3's shell, say) must lose the notes table, or its rows before the noted places are
// trusted. Runs inside the caller's transaction; the table gets a lookup index on (group, order, key) and
// the notes table, outside the catalogue, the first time.
long UpdateRunningTotals(Connection &connection, const RunningTotal &columns);

// Every connection opened from now on tracks the changes of `columns` from its opening.
void KeepRunningTotal(const RunningTotal &columns);

} // namespace zv::db
