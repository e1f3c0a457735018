/*
 * Saves one row of a reference table and moves the default flag to it within one transaction, so
 * the table is not left without its default if a later step fails.
 */
#include "common/SingleDefault.h"

#include "common/JoinedTransaction.h"
#include "runtime/Value.h"

std::int32_t SaveSingleDefault(zv::db::Connection &connection, const SingleDefaultTable &table, std::int32_t key,
                               bool asDefault, const std::function<void(zv::db::Recordset &)> &writeColumns)
{
    common::JoinedTransaction transaction(connection);
    // The table and column names are the program's own, never typed text.
    if (asDefault)
        connection.Execute(QStringLiteral("UPDATE %1 SET [%2] = False").arg(table.table, table.defaultColumn));
    zv::db::Recordset rs;
    // Seek below looks the key up in this index.
    rs.SetIndex(table.index);
    rs.Open(table.table, connection, zv::db::adOpenKeyset, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
    bool found = false;
    if (key != 0) {
        rs.Seek(zv::Variant(key));
        found = !rs.Eof();
    }
    if (!found)
        rs.AddNew();
    if (writeColumns)
        writeColumns(rs);
    // Written after writeColumns, so the flag follows asDefault whatever the callback set.
    rs.SetValue(table.defaultColumn, asDefault);
    rs.Update();
    const std::int32_t saved = zv::CLng(rs.Value(table.keyColumn));
    rs.Close();
    transaction.Commit();
    return saved;
}
