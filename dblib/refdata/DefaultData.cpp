/*
 * Writes reference rows into an open portfolio through recordsets, and builds a new portfolio file
 * from them. AddDefaultData and AddCurrentData differ just in the row set they pass to
 * WriteTables, which commits its tables together and then lets pending events run.
 * MakeDefaultPortfolio wraps the current rows and the settings row in one outer transaction.
 */
#include "refdata/DefaultData.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "schema/clsNewDB.h"

#include "com/Com.h"
#include "runtime/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace refdata {
namespace {

constexpr long kFileAlreadyExists = 58;

// WriteTables calls this after its own commit, so a level above 0 means a caller's transaction is
// still open, as in MakeDefaultPortfolio. Input events held back here stay queued for a later
// pass.
void Yield(zv::db::Connection &conn)
{
    if (!QCoreApplication::instance())
        return;
    // Inside a caller's transaction no user input may reach the windows.
    QCoreApplication::processEvents(conn.TransactionLevel() > 0 ? QEventLoop::ExcludeUserInputEvents
                                                                : QEventLoop::AllEvents);
}

// Cells and columns are paired by index, so each row needs at least as many cells as the table has
// columns.
void StoreRows(zv::db::Connection &conn, const TableRows &table)
{
    zv::db::Recordset rs;
    rs.Open(table.table, conn, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdTable);
    for (const auto &row : table.rows) {
        rs.AddNew();
        for (int i = 0; i < table.columns.size(); ++i)
            rs.Fields(table.columns[i]).SetValue(row[i]);
        rs.Update();
    }
    rs.Close();
}

} // namespace

void WriteTables(zv::db::Connection &conn, const QList<TableRows> &tables, QString *sqlText)
{
    {
        zv::db::Transaction transaction(conn);
        for (const auto &table : tables) {
            if (table.emptyFirst) {
                // Every row goes, including those earlier versions added.
                const QString sql = QStringLiteral("DELETE %1.* FROM %1;").arg(table.table);
                // Handed out before Execute, so the caller still has the statement if it raises.
                if (sqlText)
                    *sqlText = sql;
                conn.Execute(sql);
            }
            StoreRows(conn, table);
        }
        transaction.Commit();
    }
    Yield(conn);
}

void AddDefaultData(zv::db::Connection &conn, QString *sqlText)
{
    WriteTables(conn, BaseTables(), sqlText);
}

void AddCurrentData(zv::db::Connection &conn)
{
    WriteTables(conn, CurrentTables());
}

void AddSettingsRow(zv::db::Connection &conn)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("tblGlobal"), conn, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdTable);
    rs.AddNew();
    // The Exchange_ID of the Australian row in RefData.
    rs.SetValue(QStringLiteral("Default_Exchange"), 8);
    rs.SetValue(QStringLiteral("Default_update"), 1);
    rs.SetValue(QStringLiteral("Notifications"), true);
    rs.SetValue(QStringLiteral("Notifications_Close"), true);
    rs.SetValue(QStringLiteral("Company_Tax"), 30.0);
    rs.SetValue(QStringLiteral("db_version"), QString::number(CurrentVersion));
    rs.Update();
    rs.Close();
}

void MakeDefaultPortfolio(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, hence the second test. Raising
    // before the try keeps the handler from deleting a file that was already there.
    if (info.exists() || info.isSymLink())
        zv::Raise(kFileAlreadyExists, QStringLiteral("The file ") + path + QStringLiteral(" already exists."));

    const auto newDB = zv::com::ComPtr<clsNewDB>::Attach(new clsNewDB());
    const long created = newDB->CreateMDB(path);
    try {
        if (created != 0)
            zv::Raise(created, QStringLiteral("The portfolio file ") + path + QStringLiteral(" could not be made."));
        // Declared inside the try, so it is destroyed before the handler removes the file.
        zv::db::Connection conn;
        conn.Open(path);
        {
            zv::db::Transaction transaction(conn);
            WriteTables(conn, CurrentTables());
            AddSettingsRow(conn);
            transaction.Commit();
        }
        conn.Close();
    } catch (...) {
        // Only a file this call made is removed; a half-made portfolio must not be shipped.
        QFile::remove(path);
        throw;
    }
}

} // namespace refdata
