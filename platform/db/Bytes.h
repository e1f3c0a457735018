#pragma once
// The bytes of a binary cell (the pictures an older file kept inside its table), which a Variant does
// not carry. The row is found by one key column; names are quoted, values bound.
#include "db/Connection.h"
#include "runtime/Value.h"

#include <QByteArray>
#include <QString>

namespace zv::db {

// The cell's bytes; empty when the row is missing or the cell is Null.
QByteArray ReadBytes(Connection &connection, const QString &table, const QString &column, const QString &keyColumn,
                     const Variant &key);
// Stores `bytes` in the cell of every row whose key is `key`.
void WriteBytes(Connection &connection, const QString &table, const QString &column, const QString &keyColumn,
                const Variant &key, const QByteArray &bytes);

} // namespace zv::db
