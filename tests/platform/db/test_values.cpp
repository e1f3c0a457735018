// Kinds, rules and the values that cross the layer.
#include "Fixture.h"
#include "runtime/Regional.h"

#include <sqlite3.h>

using namespace dbtest;
using zv::Currency;
using zv::Date;
using zv::Variant;
using zv::VarType;

namespace {

// The text SQLite holds for a column of the first tblLog row.
QString Stored(const QString &path, const char *column)
{
    // Opens the file with SQLite itself rather than through the layer, so a conversion the layer
    // makes on reading cannot hide what was written. The callers close `conn` before they call
    // this.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    // quote() gives the value as an SQL literal, which shows its storage class as well: text comes
    // in quotes, a real 7 as 7.0, an integer 7 as 7 and Null as NULL.
    sqlite3_prepare_v2(
        db, QStringLiteral("SELECT quote(\"%1\") FROM tblLog").arg(QLatin1String(column)).toUtf8().constData(), -1, &st,
        nullptr);
    QString out;
    // The text belongs to the statement and goes away with it, so it is copied before the
    // finalize. A table without rows leaves `out` null.
    if (sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    // The statement has to go first, because sqlite3_close refuses a connection that still has one
    // open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// One value written through a recordset and what must come of it. When `error` is not 0, `read`
// and `stored` play no part; when it is 0, a null `stored` skips only the look into the file.
struct WriteCase {
    const char *column;
    Variant written;
    Variant read; // Empty: an error is expected
    long error;
    const char *stored; // SQLite's quote() of the stored value, or nullptr
};

class Normalisation : public DbTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(Normalisation, WriteReadsBackInTheColumnsKind)
{
    const WriteCase &c = GetParam();
    Recordset rs;
    rs.Open("tblLog", conn, adOpenStatic, adLockOptimistic, adCmdTable);
    rs.AddNew();
    // Both the assignment and the Update run inside ErrorOf, so a case passes whichever of the two
    // steps raises its number.
    const long number = ErrorOf([&] {
        rs.Fields(c.column).SetValue(c.written);
        rs.Update();
    });
    if (c.error) {
        EXPECT_EQ(number, c.error);
        return;
    }
    ASSERT_EQ(number, 0);
    // A second recordset with its own query reads the value, so the comparison does not rest on
    // what the writing recordset still holds.
    Recordset back;
    back.Open("SELECT * FROM tblLog", conn);
    const Variant v = back.Fields(c.column).Value();
    // The type is compared on its own because the column's kind decides it, not the kind written:
    // an integer 7 written to Rate must come back as the double 7.0.
    EXPECT_EQ(v.Type(), c.read.Type()) << c.column;
    EXPECT_TRUE(v == c.read) << c.column << " read " << zv::CStr(v).toStdString();
    if (c.stored) {
        // The layer's connection is closed first, so that Stored looks at the file after the layer
        // has let go of it.
        conn.Close();
        EXPECT_EQ(Stored(path, c.column), QString::fromLatin1(c.stored));
    }
}

// FromScaled counts ten-thousandths, so 1.23456 written to Credit reads as 12346, which is 1.2346.
// Account_ID rounds halves to even, 2.5 to 2 and 3.5 to 4, and 3e9 is refused because it lies
// beyond the 32-bit limit of 2147483647. Description takes 100 characters and refuses 101 instead
// of cutting the text. Any number other than 0 makes reconcile true, stored as -1, and Null makes
// it false, while Notes keeps its Null.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Normalisation,
    ::testing::Values(WriteCase{"Log_date", Variant(Date::FromYMD(2024, 3, 5)), Variant(Date::FromYMD(2024, 3, 5)), 0,
                                "'2024-03-05'"},
                      WriteCase{"Log_date", Variant("2024/3/5"), Variant(Date::FromYMD(2024, 3, 5)), 0, "'2024-03-05'"},
                      WriteCase{"Log_date", Variant(Date::FromYMDHMS(2024, 3, 5, 10, 30, 0)),
                                Variant(Date::FromYMDHMS(2024, 3, 5, 10, 30, 0)), 0, "'2024-03-05 10:30:00'"},
                      WriteCase{"Log_date", Variant("no date"), Variant(), 13, nullptr},
                      WriteCase{"reconcile", Variant(true), Variant(true), 0, "-1"},
                      WriteCase{"reconcile", Variant("False"), Variant(false), 0, "0"},
                      WriteCase{"reconcile", Variant("true"), Variant(true), 0, "-1"},
                      WriteCase{"reconcile", Variant("-1"), Variant(true), 0, "-1"},
                      WriteCase{"reconcile", Variant(5), Variant(true), 0, "-1"},
                      WriteCase{"reconcile", Variant::Null(), Variant(false), 0, "0"},
                      WriteCase{"Credit", Variant(1.23456), Variant(Currency::FromScaled(12346)), 0, nullptr},
                      WriteCase{"Credit", Variant(Currency::FromScaled(1234567891)),
                                Variant(Currency::FromScaled(1234567891)), 0, nullptr},
                      WriteCase{"Credit", Variant(0.1), Variant(Currency::FromScaled(1000)), 0, nullptr},
                      WriteCase{"Credit", Variant(-7), Variant(Currency::FromScaled(-70000)), 0, "-7"},
                      WriteCase{"Account_ID", Variant(2.5), Variant(2), 0, "2"},
                      WriteCase{"Account_ID", Variant(3.5), Variant(4), 0, "4"},
                      WriteCase{"Account_ID", Variant(3e9), Variant(), 6, nullptr},
                      WriteCase{"Rate", Variant(7), Variant(7.0), 0, "7.0"},
                      WriteCase{"Description", Variant(QString(100, QLatin1Char('x'))),
                                Variant(QString(100, QLatin1Char('x'))), 0, nullptr},
                      WriteCase{"Description", Variant(QString(101, QLatin1Char('x'))), Variant(), -2147217887,
                                nullptr},
                      WriteCase{"Description", Variant(""), Variant(""), 0, "''"},
                      WriteCase{"Description", Variant(12.5), Variant("12.5"), 0, "'12.5'"},
                      WriteCase{"Notes", Variant::Null(), Variant::Null(), 0, "NULL"}));

// Defaults and the automatic number come into the row at Update, not at AddNew. The recordset
// stays on the new row afterwards, so the checks read them without a new query.
TEST_F(DbTest, RulesOfARowAddedWithoutValues)
{
    Recordset rs;
    rs.Open("tblLog", conn, adOpenStatic, adLockOptimistic, adCmdTable);
    rs.AddNew();
    EXPECT_TRUE(rs.Fields("Credit").Value().IsEmpty()) << "an unassigned field of a new row is empty";
    rs.Update();
    EXPECT_EQ(zv::CLng(rs("log_ID")), 1);
    EXPECT_EQ(rs("reconcile").Type(), VarType::Boolean);
    EXPECT_FALSE(rs("reconcile").AsBool());
    EXPECT_EQ(zv::CLng(rs("Global_ID")), 1);
    // Credit was Empty before the Update and is Null after it: a column with neither a value nor a
    // default is stored as Null.
    EXPECT_TRUE(rs("Credit").IsNull());
    EXPECT_TRUE(rs("Log_date").IsNull());

    // A second row without values shows the number moving on from 1 to 2 and gives the query below
    // two rows to count.
    rs.AddNew();
    rs.Update();
    EXPECT_EQ(zv::CLng(rs("log_ID")), 2);

    // What the file holds reads the same as what the recordset showed after Update.
    Recordset back;
    back.Open("SELECT * FROM tblLog ORDER BY log_ID", conn);
    EXPECT_EQ(back.RecordCount(), 2);
    EXPECT_EQ(zv::CLng(back("Global_ID")), 1);
    EXPECT_FALSE(back("reconcile").AsBool());
    EXPECT_TRUE(back("Credit").IsNull());
}

// The three inserts take log_ID 1 to 3, then the row with the highest number is deleted. Numbering
// by the highest remaining key plus one would give 3 again, so the expected 4 shows that the table
// remembers numbers it has given out.
TEST_F(DbTest, AutoNumberIsNeverReused)
{
    // The loop value goes to Account_ID only; log_ID is left out so that the table numbers the
    // rows itself.
    for (int i = 0; i < 3; ++i)
        conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (?)", {Variant(i)});
    conn.Execute("DELETE FROM tblLog WHERE log_ID = ?", {Variant(3)});
    Recordset rs;
    rs.Open("tblLog", conn, adOpenStatic, adLockOptimistic, adCmdTable);
    rs.AddNew();
    rs.Update();
    EXPECT_EQ(zv::CLng(rs("log_ID")), 4);
}

TEST_F(DbTest, RequiredColumnsAndKeysRefuseNull)
{
    Recordset bank;
    bank.Open("tblBank", conn, adOpenStatic, adLockOptimistic, adCmdTable);
    bank.AddNew();
    bank.SetValue("Trade_ID", Variant(1));
    // The refused Update leaves the new row in edit with its Trade_ID. Setting GST_Payment alone
    // then completes the same row, and the insert refused further down depends on that row holding
    // Trade_ID 1.
    EXPECT_EQ(ErrorOf([&] { bank.Update(); }), -2147217887) << "GST_Payment is required";
    bank.SetValue("GST_Payment", Variant(0));
    EXPECT_EQ(ErrorOf([&] { bank.Update(); }), 0);

    // The unique Trade_ID index refuses a second 1 and takes any number of Nulls.
    EXPECT_EQ(ErrorOf([&] { conn.Execute("INSERT INTO tblBank (Trade_ID, GST_Payment) VALUES (1, 0)"); }), -2147217887);
    // Three rows without a Trade_ID, so that Nulls also meet each other in the index and not only
    // the 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ErrorOf([&] { conn.Execute("INSERT INTO tblBank (GST_Payment) VALUES (0)"); }), 0);

    // A key the writer gives: Null and a repeat are refused.
    EXPECT_EQ(ErrorOf([&] { conn.Execute("INSERT INTO tblExchanges (Exchange_ID, ExchangeDelay) VALUES (8, 20)"); }),
              0);
    EXPECT_EQ(ErrorOf([&] { conn.Execute("INSERT INTO tblExchanges (Exchange_ID, ExchangeDelay) VALUES (8, 20)"); }),
              -2147217887);
    // Exchange_ID does not number itself, so leaving it out means Null, and the key refuses that.
    EXPECT_EQ(ErrorOf([&] { conn.Execute("INSERT INTO tblExchanges (ExchangeDelay) VALUES (20)"); }), -2147217887);
    // Of the three inserts only the first may leave a row; the refused ones must leave nothing
    // behind.
    EXPECT_EQ(Count("tblExchanges"), 1);
}

TEST_F(DbTest, CatalogueListsEveryKindAndRuleBack)
{
    Catalog cat(conn);
    // The lookup ignores case, and the table found carries its name as declared, not as asked for.
    const Table log = cat.GetTable("TBLLOG");
    EXPECT_EQ(log.Name, "tblLog");
    // Nine of the twelve columns are checked one by one below; the count covers the other three.
    ASSERT_EQ(log.Columns.size(), 12u);
    struct Expect {
        const char *name;
        DataType type;
        int size;
        bool autoInc, nullable, zeroLength;
    };
    // Only Description has a declared length, 100. Yes/No reports 2 and the other kinds 0, long
    // text included. Zero-length text is allowed for the two text columns alone, and log_ID and
    // reconcile are the two that refuse Null.
    const Expect expect[] = {
        {"log_ID", adInteger, 0, true, false, false},        {"Log_date", adDate, 0, false, true, false},
        {"Description", adVarWChar, 100, false, true, true}, {"Credit", adCurrency, 0, false, true, false},
        {"Account_ID", adInteger, 0, false, true, false},    {"Rate", adDouble, 0, false, true, false},
        {"reconcile", adBoolean, 2, false, false, false},    {"Notes", adLongVarWChar, 0, false, true, true},
        {"Global_ID", adInteger, 0, false, true, false}};
    for (const Expect &e : expect) {
        const Column *c = log.FindColumn(e.name);
        // A missing column ends the test here, before the pointer is used.
        ASSERT_TRUE(c) << e.name;
        EXPECT_EQ(c->Type, e.type) << e.name;
        EXPECT_EQ(c->DefinedSize, e.size) << e.name;
        EXPECT_EQ(c->AutoIncrement, e.autoInc) << e.name;
        EXPECT_EQ(c->Nullable, e.nullable) << e.name;
        EXPECT_EQ(c->AllowZeroLength, e.zeroLength) << e.name;
    }
    // A default comes back as a value, and a column without one has an Empty default rather than a
    // Null one.
    EXPECT_EQ(zv::CLng(log.FindColumn("Global_ID")->Default), 1);
    EXPECT_TRUE(log.FindColumn("Credit")->Default.IsEmpty());

    const Table ex = cat.GetTable("tblExchanges");
    EXPECT_FALSE(ex.FindColumn("Exchange_ID")->Nullable);
    EXPECT_FALSE(ex.FindColumn("Exchange_ID")->AutoIncrement);
    EXPECT_FALSE(ex.FindColumn("ExchangeDelay")->Nullable);

    // The entries are read by position below, so a wrong count must stop the test first.
    ASSERT_EQ(log.Indexes.size(), 3u);
    EXPECT_EQ(log.Indexes[0].Name, "PrimaryKey");
    EXPECT_TRUE(log.Indexes[0].PrimaryKey);
    EXPECT_TRUE(log.Indexes[0].Unique);
    EXPECT_EQ(log.Indexes[0].Nulls, adIndexNullsDisallow);
    // An index may share its name with a column. This one sorts descending and is not unique,
    // unlike the primary key before it.
    EXPECT_EQ(log.Indexes[1].Name, "log_ID");
    EXPECT_EQ(log.Indexes[1].Columns[0].Order, adSortDescending);
    EXPECT_FALSE(log.Indexes[1].Unique);
    EXPECT_EQ(log.Indexes[1].Nulls, adIndexNullsAllow);
    EXPECT_TRUE(cat.GetTable("tblBank").FindIndex("trade_id")->Unique);

    std::vector<QString> names;
    for (const Table &t : cat.Tables())
        names.push_back(t.Name);
    // The whole list is compared, so the order by name counts too, and any further table, SQLite's
    // own included, would fail the test.
    EXPECT_EQ(names, (std::vector<QString>{"tblBank", "tblExchanges", "tblLog"}));
}

TEST_F(DbTest, TextWithoutZeroLengthRuleRefusesEmptyText)
{
    Catalog cat(conn);
    // A text column asked for with size 0 gets the length 255, as the next check shows.
    cat.AppendColumn("tblExchanges", Col("ExchangePrefix", adVarWChar, 0, true, false));
    EXPECT_EQ(cat.GetTable("tblExchanges").FindColumn("ExchangePrefix")->DefinedSize, 255);
    EXPECT_EQ(ErrorOf([&] {
                  conn.Execute("INSERT INTO tblExchanges (Exchange_ID, ExchangeDelay, ExchangePrefix) VALUES (1, 0, ?)",
                               {Variant("")});
              }),
              -2147217887);
    // The same Exchange_ID 1 can be used again because the refused insert left no row. Null passes
    // where empty text did not, so the two are separate rules.
    EXPECT_EQ(ErrorOf([&] {
                  conn.Execute("INSERT INTO tblExchanges (Exchange_ID, ExchangeDelay, ExchangePrefix) VALUES (1, 0, ?)",
                               {Variant::Null()});
              }),
              0);
}

// Added as doubles, 0.1, 0.2 and 0.3 make 0.6000000000000001. The sum must still equal exactly
// 6000 ten-thousandths, and First and Last must give the amounts of the first and the third
// insert.
TEST_F(DbTest, CurrencySumFirstAndLastReadAsCurrency)
{
    const double credits[] = {0.1, 0.2, 0.3};
    for (double c : credits)
        conn.Execute("INSERT INTO tblLog (Credit, Account_ID, Log_date) VALUES (?, 1, ?)",
                     {Variant(c), Variant(Date::FromYMD(2024, 1, 1))});
    Recordset rs;
    rs.Open("SELECT Sum(tblLog.Credit) AS SumOfCredit, First(tblLog.Credit) AS FirstOfCredit, Last(tblLog.Credit) AS "
            "LastOfCredit, "
            "First(tblLog.Log_date) AS d FROM tblLog",
            conn);
    EXPECT_TRUE(rs("SumOfCredit") == Variant(Currency::FromScaled(6000)));
    EXPECT_TRUE(rs("FirstOfCredit") == Variant(Currency::FromScaled(1000)));
    EXPECT_TRUE(rs("LastOfCredit") == Variant(Currency::FromScaled(3000)));
    EXPECT_TRUE(rs("d") == Variant(Date::FromYMD(2024, 1, 1)));
}

// A statement's values are stored as the conversion to each column's kind gives them, whether they come
// already in that form or not: a Currency at 4 decimals at most (halves to even) and a whole amount as a
// whole number, a date in the one form, a Long halved to even, a Yes/No as -1/0.
TEST_F(DbTest, AStatementsValuesAreStoredInTheirColumnsForm)
{
    // Some cases sit at an edge. Negative zero is stored as a plain 0. 1e12 is 10000000000000000
    // ten-thousandths, more than a double counts exactly, so the scaled value needs a 64-bit
    // integer. A Currency of 35000 is 3.5 and goes to the even 4 in Account_ID. The number 45356
    // is a count of days from 30 December 1899, which gives 5 March 2024.
    const struct {
        const char *column;
        Variant written;
        Variant read;
        const char *stored;
    } cases[] = {
        {"Credit", Variant(12.3456), Variant(Currency::FromScaled(123456)), "12.3456"},
        {"Credit", Variant(250.0), Variant(Currency::FromScaled(2500000)), "250"},
        {"Credit", Variant(-0.0), Variant(Currency::FromScaled(0)), "0"},
        {"Credit", Variant(0.12345), Variant(Currency::FromScaled(1234)), "0.1234"}, // the half to the even 4
        {"Credit", Variant(0.12355), Variant(Currency::FromScaled(1236)), "0.1236"},
        {"Credit", Variant(0.1 + 0.2), Variant(Currency::FromScaled(3000)), "0.3"}, // 15 digits make it 0.3
        {"Credit", Variant(5), Variant(Currency::FromScaled(50000)), "5"},
        {"Credit", Variant(Currency::FromScaled(-1234567891)), Variant(Currency::FromScaled(-1234567891)),
         "-123456.7891"},
        {"Credit", Variant(Currency::FromScaled(25000000)), Variant(Currency::FromScaled(25000000)), "2500"},
        {"Credit", Variant(123456789012.5), Variant(Currency::FromScaled(1234567890125000)), "123456789012.5"},
        {"Credit", Variant(1e12), Variant(Currency::FromScaled(10000000000000000)), "1000000000000"},
        {"Credit", Variant("1.5"), Variant(Currency::FromScaled(15000)), "1.5"},
        {"Credit", Variant::Null(), Variant::Null(), "NULL"},
        {"Account_ID", Variant(7), Variant(7), "7"},
        {"Account_ID", Variant(true), Variant(-1), "-1"},
        {"Account_ID", Variant(2.5), Variant(2), "2"},
        {"Account_ID", Variant(Currency::FromScaled(35000)), Variant(4), "4"},
        {"reconcile", Variant(true), Variant(true), "-1"},
        {"reconcile", Variant(3), Variant(true), "-1"},
        {"reconcile", Variant::Null(), Variant(false), "0"},
        {"Log_date", Variant(Date::FromYMD(2024, 3, 5)), Variant(Date::FromYMD(2024, 3, 5)), "'2024-03-05'"},
        {"Log_date", Variant(Date::FromYMDHMS(2024, 3, 5, 10, 30, 0)), Variant(Date::FromYMDHMS(2024, 3, 5, 10, 30, 0)),
         "'2024-03-05 10:30:00'"},
        {"Log_date", Variant(Date::FromYMD(1850, 7, 1)), Variant(Date::FromYMD(1850, 7, 1)), "'1850-07-01'"},
        {"Log_date", Variant("2024/3/5"), Variant(Date::FromYMD(2024, 3, 5)), "'2024-03-05'"},
        {"Log_date", Variant(45356.0), Variant(Date::FromYMD(2024, 3, 5)), "'2024-03-05'"},
    };
    for (const auto &c : cases) {
        // Both `back` and Stored look at the first row, so the row of the case before has to be
        // gone.
        conn.Execute("DELETE FROM tblLog");
        const QString column = QLatin1String(c.column);
        // The row's other required values as literals, so the one value bound is the case's.
        QString sql = QStringLiteral("INSERT INTO tblLog (%1, Account_ID, Log_date) VALUES (?, 1, #2024/1/1#)");
        // When the column under test is one of the two fixed ones, it leaves the fixed part, since
        // an insert must not name a column twice.
        if (column == "Account_ID")
            sql = QStringLiteral("INSERT INTO tblLog (%1, Log_date) VALUES (?, #2024/1/1#)");
        else if (column == "Log_date")
            sql = QStringLiteral("INSERT INTO tblLog (%1, Account_ID) VALUES (?, 1)");
        conn.Execute(sql.arg(column), {c.written});
        Recordset back;
        back.Open("SELECT * FROM tblLog", conn);
        const Variant v = back(c.column);
        EXPECT_EQ(v.Type(), c.read.Type()) << c.column << " " << c.stored;
        EXPECT_TRUE(v == c.read) << c.column << " " << c.stored << " read " << zv::CStr(v).toStdString();
        // The recordset is closed before its connection, and the connection before Stored opens
        // the file. The reopening at the end serves the next pass, which starts with a DELETE.
        back.Close();
        conn.Close();
        EXPECT_EQ(Stored(path, c.column), QString::fromLatin1(c.stored)) << c.column;
        conn.Open(path);
    }
}

} // namespace
