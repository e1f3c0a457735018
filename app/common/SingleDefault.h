#pragma once
// Reference tables in which at most one row is the default (accounts, brokers, finance providers,
// trading systems, instruments): a row is saved, and the flag moved to it, in one transaction.
#include "db/Connection.h"
#include "db/Recordset.h"

#include <QString>
#include <cstdint>
#include <functional>

struct SingleDefaultTable {
    QString table; // "tblBroker"
    QString index; // the index on the key, "Broker_ID"
    QString keyColumn; // "Broker_ID"
    QString defaultColumn; // "Default"
};

// Saves row `key` of the table (a new row for 0 or a key not found): when `asDefault`, every row's flag
// is cleared first; `writeColumns` fills the row's other columns; the flag is written as `asDefault`.
// Returns the row's key (the new AutoNumber for a new row). Joins the caller's transaction; on an
// error nothing of the save stays (in a transaction of its own) and the error is raised for the caller,
// who sets the program's default id only after a successful return.
std::int32_t SaveSingleDefault(zv::db::Connection &connection, const SingleDefaultTable &table, std::int32_t key,
                               bool asDefault, const std::function<void(zv::db::Recordset &)> &writeColumns);
