#pragma once
// Row and column routines the upgrade steps share.
#include "refdata/RefData.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <QString>

namespace upgrade {

void Yield();

// A recordset opened directly on `table` for seeks on `index`.
void OpenForSeek(zv::db::Recordset &rs, const QString &table, const QString &index, zv::db::Connection &conn);

// Sets the fields of row `row` of `rows` on the current row of `rs`, in the order of its columns.
void SetFields(zv::db::Recordset &rs, const refdata::TableRows &rows, int row);

// Rewrites the row whose `index` key is the value of `keyColumn`, or adds it when there is none, so
// that running a step again never leaves a second copy of its rows.
void EditOrAdd(zv::db::Connection &conn, const refdata::TableRows &rows, const QString &index,
               const QString &keyColumn);

// Sets fields of the first row whose `index` key is `key`; a missing row is left missing.
void SetWhenFound(zv::db::Connection &conn, const QString &table, const QString &index, const zv::Variant &key,
                  std::initializer_list<std::pair<const char *, zv::Variant>> values);

// A column the step appends, left nullable as an appended column is.
zv::db::Column Appended(const char *name, zv::db::DataType type, int size);

void AppendWhenAbsent(zv::db::Catalog &catalog, const char *table, const zv::db::Column &column);

} // namespace upgrade
