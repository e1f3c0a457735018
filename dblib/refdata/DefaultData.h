#pragma once
// Writing the reference rows into a portfolio, and making a portfolio file of the current version.
#include "refdata/RefData.h"

#include <QString>

namespace zv::db {
class Connection;
}

namespace refdata {

// Stores the rows of `tables` in order: each table opened directly, one row added and stored at a
// time, keys left to the table except where a table's rows carry them; a table marked emptyFirst is
// emptied just before, and that statement is left in `sqlText` when one is given. Nothing is looked
// up first. All of it or none: it runs in one transaction (a savepoint inside the caller's), so the
// first error raised leaves the file as it was and a second run starts clean. Yields once to pending
// events when done.
void WriteTables(zv::db::Connection &conn, const QList<TableRows> &tables, QString *sqlText = nullptr);

// The rows the upgrade to version 37 writes into its freshly made tables.
void AddDefaultData(zv::db::Connection &conn, QString *sqlText = nullptr);

// The same, with the rows of a current file.
void AddCurrentData(zv::db::Connection &conn);

// The one settings row of a new current file: Default_Exchange 8, Default_update 1, both
// notification switches on, Company_Tax 30, db_version "45"; everything else Null or False.
void AddSettingsRow(zv::db::Connection &conn);

// Makes a new portfolio file at `path` with the current schema, reference rows and settings row.
// Refuses an existing file (error 58, nothing touched); on any other failure the new file is
// removed again and the error raised.
void MakeDefaultPortfolio(const QString &path);

} // namespace refdata
