/*
 * Builds a database file with three tables under `dir` and gives each test an open connection to
 * it. SetUp creates the file through a catalogue, lets MakeSchema append each table and then its
 * indexes, closes the catalogue and only then opens `conn`. The tables start without rows, so a
 * test or a derived fixture inserts what it needs. Col and Key also serve to describe further
 * tables, and Count to check how many rows a statement left.
 */
#pragma once
// A small portfolio-like file made through the catalogue: one table of each kind of key.
#include "ErrorOf.h"
#include "TempDir.h"
#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Error.h"
#include <QFileInfo>

#include <gtest/gtest.h>

namespace dbtest {

using namespace zv::db;

// Nullable and AllowZeroLength are set on every column made here, so these defaults decide and not
// those of Column: Col("Rate", adDouble) admits Null.
inline Column Col(const QString &name, DataType type, int size = 0, bool nullable = true, bool zeroLength = true)
{
    Column c(name, type, size);
    c.Nullable = nullable;
    c.AllowZeroLength = zeroLength;
    return c;
}

// Sets AutoIncrement but makes no index; a table that needs a primary key gets it from a separate
// AppendIndex.
inline Column Key(const QString &name)
{
    Column c(name, adInteger);
    c.AutoIncrement = true;
    return c;
}

// tblLog: AutoNumber key, every kind, descending and secondary indexes.
// tblExchanges: a key the writer gives. tblBank: a unique index that admits Nulls.
inline void MakeSchema(Catalog &cat)
{
    Table log(QStringLiteral("tblLog"));
    log.Columns = {Key("log_ID"),
                   Col("Log_date", adDate),
                   Col("Description", adVarWChar, 100),
                   Col("Credit", adCurrency),
                   Col("Debit", adCurrency),
                   Col("Balance", adCurrency),
                   Col("Account_ID", adInteger),
                   Col("Trade_IDOpen", adInteger),
                   Col("Rate", adDouble),
                   Col("reconcile", adBoolean),
                   Col("Notes", adLongVarWChar)};
    Column g = Col("Global_ID", adInteger);
    g.Default = zv::Variant(1);
    log.Columns.push_back(g);
    cat.AppendTable(log);
    cat.AppendIndex("tblLog", Index("PrimaryKey", "log_ID", true));
    cat.AppendIndex("tblLog", Index("log_ID", "log_ID", false, false, adSortDescending));
    cat.AppendIndex("tblLog", Index("Account_ID", "Account_ID"));

    Table ex(QStringLiteral("tblExchanges"));
    ex.Columns = {Col("Exchange_ID", adInteger, 0, false), Col("ExchangeCode", adVarWChar, 50),
                  Col("ExchangeDelay", adInteger, 0, false)};
    cat.AppendTable(ex);
    cat.AppendIndex("tblExchanges", Index("PrimaryKey", "Exchange_ID", true));

    Table bank(QStringLiteral("tblBank"));
    bank.Columns = {Key("Bank_ID"), Col("Trade_ID", adInteger), Col("Trans_ID", adVarWChar, 50),
                    Col("GST_Payment", adCurrency, 0, false)};
    cat.AppendTable(bank);
    cat.AppendIndex("tblBank", Index("PrimaryKey", "Bank_ID", true));
    cat.AppendIndex("tblBank", Index("Trade_ID", "Trade_ID", false, true));
}

// A fresh file with the schema, open on `conn`.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("test.zvd");
        Catalog cat;
        cat.Create(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path +
                   QStringLiteral(";Jet OLEDB:Engine Type=5;"));
        MakeSchema(cat);
        cat.Close();
        conn.Open(path);
    }

    // Counts through a recordset because the dialect refuses Count(*). `table` goes into the
    // statement as it stands, so a name that needs brackets must bring them.
    long Count(const QString &table)
    {
        Recordset rs;
        rs.Open("SELECT * FROM " + table, conn);
        return rs.RecordCount();
    }

    // Members are destroyed in reverse order, so `conn` goes before the directory that holds its
    // file; keep `dir` declared first.
    zvtest::TempDir dir;
    QString path;
    Connection conn;
};

using zvtest::ErrorOf;

} // namespace dbtest
