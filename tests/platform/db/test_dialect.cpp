// The query dialect: each statement form the program writes, run on a small fixture.
#include "Fixture.h"

using namespace dbtest;
using zv::Date;
using zv::Variant;

namespace {

// Adds four tables with a few rows to the base schema. The expected texts further down depend on
// these rows and on the order of the inserts, since the AutoNumber keys are taken to count from 1;
// a row added or moved here changes results in many cases.
class Dialect : public DbTest {
protected:
    void SetUp() override
    {
        // Must come first: it creates the file and opens `conn`, on which the catalogue below
        // works.
        DbTest::SetUp();
        Catalog cat(conn);
        Table acc("tblAccount");
        acc.Columns = {Key("Account_ID"), Col("Accountname", adVarWChar, 50), Col("Default", adBoolean),
                       Col("Active", adBoolean)};
        cat.AppendTable(acc);
        Table buy("tblBuy");
        buy.Columns = {Key("Buy_ID"),
                       Col("Code_ID", adInteger),
                       Col("TradeOpen", adBoolean),
                       Col("Write_ID", adInteger),
                       Col("BuyDate", adDate),
                       Col("Open", adBoolean),
                       Col("Type", adInteger),
                       Col("Account_ID", adInteger)};
        cat.AppendTable(buy);
        cat.AppendIndex("tblBuy", Index("Code_ID", "Code_ID"));
        Table write("tblWrite");
        write.Columns = {Key("Write_ID"), Col("Code_ID", adInteger)};
        cat.AppendTable(write);
        Table broker("tblBroker");
        // [%Fee] is a name that statements can write only in brackets. The inserts below leave
        // Active and Percent_Fee out, so the UPDATE cases that fill them from [Trash] and [%Fee]
        // have a visible effect.
        broker.Columns = {Key("Broker_ID"),        Col("CompanyName", adVarWChar, 50),
                          Col("Trash", adBoolean), Col("Active", adBoolean),
                          Col("%Fee", adDouble),   Col("Percent_Fee", adDouble)};
        cat.AppendTable(broker);

        conn.Execute("INSERT INTO tblAccount (Accountname, [Default], Active) VALUES (?, ?, ?)",
                     {Variant("Main"), Variant(true), Variant(true)});
        // The Null name tests how & joins Null to text. Default is True in both accounts, so an
        // UPDATE without WHERE has to change both rows.
        conn.Execute("INSERT INTO tblAccount (Accountname, [Default], Active) VALUES (?, ?, ?)",
                     {Variant::Null(), Variant(true), Variant(false)});
        // Buy_ID 1..4: code 5 open in strategy 1, code 5 closed in strategy 2, code 6 open, code 5 open without
        // strategy.
        const struct {
            int code;
            bool open;
            // Goes into Write_ID. 0 matches no row of tblWrite, whose keys are 1 and 2, so buys 3
            // and 4 drop out of an inner join and get Null from a left join.
            int write;
            // Day counted from 1 January 2024 as day 1: 40 adds 39 days and gives 9 February, the
            // one date outside January.
            int day;
            int account;
        } buys[] = {{5, true, 1, 2, 1}, {5, false, 2, 15, 1}, {6, true, 0, 31, 2}, {5, true, 0, 40, 2}};
        // [Open] is stored as the opposite of TradeOpen, so the case that copies one into the
        // other must flip every row.
        for (const auto &b : buys)
            conn.Execute("INSERT INTO tblBuy (Code_ID, TradeOpen, Write_ID, BuyDate, [Open], Type, Account_ID) VALUES "
                         "(?, ?, ?, ?, ?, 3, ?)",
                         {Variant(b.code), Variant(b.open), Variant(b.write),
                          Variant(Date::FromYMD(2024, 1, 1).AddDays(b.day - 1)), Variant(!b.open), Variant(b.account)});
        // Two rows with the same Code_ID, told apart by key alone: an update through a join that
        // reaches too far shows in the second one.
        conn.Execute("INSERT INTO tblWrite (Code_ID) VALUES (5)");
        conn.Execute("INSERT INTO tblWrite (Code_ID) VALUES (5)");
        conn.Execute("INSERT INTO tblBroker (CompanyName, Trash, [%Fee]) VALUES ('A', True, 1.5)");
        conn.Execute("INSERT INTO tblBroker (CompanyName, Trash, [%Fee]) VALUES ('B', False, 2)");
    }

    // Rows of a query as "a|b;c|d", each value as CStr gives it (Null as "Null").
    QString Dump(const QString &sql, const std::vector<Variant> &params = {})
    {
        // The parameters fill the ? marks of the query. A result without rows gives "", which is
        // also what a single row with one empty cell would give.
        Recordset rs;
        rs.Open(sql, conn, adOpenStatic, adLockReadOnly, adCmdText, params);
        QStringList rows;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                const Variant v = rs.Fields(i).Value();
                // Null gets a word of its own here and never reaches CStr, so it stays distinct
                // from empty text in the expected strings.
                cells << (v.IsNull() ? QStringLiteral("Null") : zv::CStr(v));
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char(';'));
    }
};

struct Case {
    const char *statement;
    // Values for the ? marks of `statement`, in order; the check query runs without parameters and
    // must spell out its values.
    std::vector<Variant> params;
    const char *check; // query whose rows show the effect; nullptr: the statement's own rows
    // Rows and cells in the form Dump writes. Dates come day first: "02/01/2024" is 2 January.
    const char *expected;
};

// Each case runs on its own fixture object and so on its own file; one that deletes rows or drops
// a column leaves the others untouched.
class DialectCases : public Dialect, public ::testing::WithParamInterface<Case> {};

TEST_P(DialectCases, StatementHasTheOriginalMeaning)
{
    const Case &c = GetParam();
    QString got;
    if (!c.check) {
        got = Dump(c.statement, c.params);
    } else {
        // The effect is read back over the same connection; the row count that Execute returns is
        // not checked here.
        conn.Execute(c.statement, c.params);
        got = Dump(c.check);
    }
    EXPECT_EQ(got.toStdString(), std::string(c.expected)) << c.statement;
}

// The join update changes only row 1 of tblWrite, as buy 2, which points at row 2, is closed:
// "1|9;2|5". #1/2/2024# reads month first, as 2 January, so the range up to 31 January takes buys
// 1 to 3. "Main (1); (2)" is two rows: & takes the Null name as empty text and leaves " (2)". For
// First and Last, account 2 holds codes 6 and then 5, hence "6|5|2". Cases without ORDER BY expect
// the rows in key order.
INSTANTIATE_TEST_SUITE_P(
    Statements, DialectCases,
    ::testing::Values(
        Case{"UPDATE tblAccount SET tblAccount.[Default] = False;",
             {},
             "SELECT [Default] FROM tblAccount",
             "False;False"},
        Case{"UPDATE tblBroker SET Active = Not [Trash]", {}, "SELECT Active FROM tblBroker", "False;True"},
        Case{"UPDATE tblBroker SET Percent_Fee = [%Fee]", {}, "SELECT Percent_Fee FROM tblBroker", "1.5;2"},
        Case{"UPDATE tblBuy INNER JOIN tblWrite ON tblBuy.Write_ID = tblWrite.Write_ID SET tblWrite.Code_ID = ? "
             "WHERE (((tblBuy.TradeOpen)=True) AND ((tblWrite.Code_ID)=?));",
             {Variant(9), Variant(5)},
             "SELECT Write_ID, Code_ID FROM tblWrite",
             "1|9;2|5"},
        Case{"UPDATE tblBuy SET tblBuy.Code_ID = ? WHERE (((tblBuy.Code_ID)=?) AND ((tblBuy.TradeOpen)=True));",
             {Variant(7), Variant(5)},
             "SELECT Buy_ID FROM tblBuy WHERE Code_ID = 7",
             "1;4"},
        Case{"UPDATE tblBuy SET TradeOpen = [Open]", {}, "SELECT TradeOpen FROM tblBuy", "False;True;False;False"},
        Case{"UPDATE tblBuy SET tblBuy.BuyDate = Null, tblBuy.TradeOpen = True WHERE (((tblBuy.Buy_ID)=?));",
             {Variant(2)},
             "SELECT BuyDate, TradeOpen FROM tblBuy WHERE Buy_ID = 2",
             "Null|True"},
        Case{"UPDATE tblBuy SET BuyDate = ? WHERE Buy_ID = 1",
             {Variant("2024/2/29")},
             "SELECT BuyDate FROM tblBuy WHERE Buy_ID = 1",
             "29/02/2024"},
        Case{"DELETE tblBuy.*, tblBuy.Buy_ID From tblBuy WHERE (((tblBuy.Buy_ID)=?));",
             {Variant(3)},
             "SELECT Buy_ID FROM tblBuy",
             "1;2;4"},
        Case{"DELETE tblBroker.* FROM tblBroker;", {}, "SELECT Broker_ID FROM tblBroker", ""},
        Case{"INSERT INTO tblWrite (Code_ID) VALUES (?)",
             {Variant(2.5)},
             "SELECT Code_ID FROM tblWrite WHERE Write_ID = 3",
             "2"},
        Case{"SELECT tblBuy.Buy_ID From tblBuy WHERE (((tblBuy.BuyDate) Between #1/2/2024# And #1/31/2024#));",
             {},
             nullptr,
             "1;2;3"},
        Case{"SELECT tblBuy.Buy_ID From tblBuy WHERE (((tblBuy.BuyDate) Between ? And ?)) ORDER BY tblBuy.Buy_ID DESC;",
             {Variant(Date::FromYMD(2024, 1, 15)), Variant(Date::FromYMD(2024, 2, 9))},
             nullptr,
             "4;3;2"},
        Case{"SELECT tblBuy.Buy_ID FROM tblBuy WHERE BuyDate = #2024-01-15#", {}, nullptr, "2"},
        Case{"SELECT tblBuy.Buy_ID FROM tblBuy WHERE (((tblBuy.BuyDate) Between ? And ?) AND ((tblBuy.TradeOpen)=?))",
             {Variant("2024/1/1"), Variant("2024/1/31"), Variant("True")},
             nullptr,
             "1;3"},
        Case{"SELECT tblBuy.Buy_ID FROM tblBuy WHERE ? = tblBuy.BuyDate", {Variant("2024/1/15")}, nullptr, "2"},
        Case{"SELECT tblAccount.Account_ID, tblAccount.Active From tblAccount WHERE (((tblAccount.Active)=-1));",
             {},
             nullptr,
             "1|True"},
        Case{"SELECT tblAccount.Accountname & ' (' & tblAccount.Account_ID & ')' AS x FROM tblAccount",
             {},
             nullptr,
             "Main (1); (2)"},
        Case{"SELECT First(tblBuy.Code_ID) AS f, Last(tblBuy.Code_ID) AS l, tblBuy.Account_ID FROM tblBuy GROUP BY "
             "tblBuy.Account_ID "
             "ORDER BY tblBuy.Account_ID;",
             {},
             nullptr,
             "5|5|1;6|5|2"},
        Case{"SELECT tblBuy.Buy_ID, b2.CompanyName FROM tblBuy INNER JOIN tblBroker AS b2 ON tblBuy.Account_ID = "
             "b2.Broker_ID "
             "WHERE tblBuy.Buy_ID < 4",
             {},
             nullptr,
             "1|A;2|A;3|B"},
        Case{"SELECT tblBuy.Buy_ID FROM tblBuy LEFT JOIN tblWrite ON tblBuy.Write_ID = tblWrite.Write_ID WHERE "
             "(((tblWrite.Code_ID)=5 Or (tblWrite.Code_ID) Is Null));",
             {},
             nullptr,
             "1;2;3;4"},
        Case{
            "SELECT tblBuy.Buy_ID, tblWrite.Code_ID, tblAccount.Accountname FROM tblAccount INNER JOIN (tblWrite INNER "
            "JOIN tblBuy ON "
            "tblWrite.Write_ID = tblBuy.Write_ID) ON tblAccount.Account_ID = tblBuy.Account_ID ORDER BY tblBuy.Buy_ID;",
            {},
            nullptr,
            "1|5|Main;2|5|Main"},
        Case{"SELECT tblBuy.Buy_ID, tblAccount.Accountname, tblWrite.Code_ID FROM ((tblBuy INNER JOIN tblAccount ON "
             "tblBuy.Account_ID = "
             "tblAccount.Account_ID) LEFT JOIN tblWrite ON tblBuy.Write_ID = tblWrite.Write_ID) WHERE "
             "(((tblBuy.TradeOpen)=-1));",
             {},
             nullptr,
             "1|Main|5;3|Null|Null;4|Null|Null"},
        Case{"SELECT tblBuy.Code_ID / 2 AS h FROM tblBuy WHERE Buy_ID = 1", {}, nullptr, "2.5"},
        Case{"select tblaccount.accountname from TBLACCOUNT where ACCOUNTNAME = \"MAIN\"", {}, nullptr, "Main"},
        Case{"SELECT tblBuy.* FROM tblBuy WHERE Buy_ID = 1", {}, nullptr, "1|5|True|1|02/01/2024|False|3|1"},
        Case{"ALTER TABLE tblBuy DROP COLUMN [Type]",
             {},
             "SELECT * FROM tblBuy WHERE Buy_ID = 1",
             "1|5|True|1|02/01/2024|False|1"},
        Case{"ALTER TABLE tblBuy ADD COLUMN SharesinOption DOUBLE;",
             {},
             "SELECT SharesinOption FROM tblBuy WHERE Buy_ID = 1",
             "Null"}));

// The catalogue object is made before the drops and asked after them, so it has to show changes
// that statements make through the same connection.
TEST_F(Dialect, IndexAndTableDropsChangeTheCatalogue)
{
    Catalog cat(conn);
    // Written in other cases than the names were created with, as names must match regardless of
    // case.
    conn.Execute("DROP INDEX code_id ON TBLBUY");
    EXPECT_EQ(cat.GetTable("tblBuy").FindIndex("Code_ID"), nullptr);
    // Dropping the index again fails because the first drop took effect; a missing table or column
    // gives the same number.
    EXPECT_EQ(ErrorOf([&] { conn.Execute("DROP INDEX Code_ID ON tblBuy"); }), -2147217900);
    conn.Execute("DROP TABLE tblWrite");
    EXPECT_FALSE(cat.HasTable("tblWrite"));
    EXPECT_EQ(ErrorOf([&] { conn.Execute("DROP TABLE tblWrite"); }), -2147217900);
    EXPECT_EQ(ErrorOf([&] { conn.Execute("ALTER TABLE tblBuy DROP COLUMN Nope"); }), -2147217900);
    // A column that already exists has an error number of its own, apart from the one for missing
    // objects.
    EXPECT_EQ(ErrorOf([&] { conn.Execute("ALTER TABLE tblBuy ADD COLUMN Code_ID LONG"); }), -2147217858);
}

// A construct outside the dialect must raise an error that names it, so that whoever wrote the
// statement can see which part to change.
TEST_F(Dialect, UnknownConstructsAreRefusedByName)
{
    const struct {
        const char *sql;
        const char *named;
    } cases[] = {{"SELECT * FROM tblBuy WHERE Code_ID IN (1, 2)", "IN"},
                 {"SELECT Count(*) FROM tblBuy", "Count"},
                 {"SELECT * FROM tblBuy WHERE Accountname LIKE 'M*'", "LIKE"},
                 {"CREATE TABLE x (a INT)", "CREATE"},
                 {"SELECT DISTINCT Code_ID FROM tblBuy", "DISTINCT"},
                 {"SELECT Buy_ID FROM tblBuy; DELETE FROM tblBuy", "more than one statement"},
                 {"INSERT INTO tblBuy (Code_ID) VALUES (1), (2)", "more than one row"},
                 {"ALTER TABLE tblBuy ADD COLUMN x GUID", "GUID"}};
    for (const auto &c : cases) {
        try {
            // Queries go through Execute too, since the refusal is expected before any rows
            // matter. The LIKE case names a column that tblBuy lacks, yet the error must be about
            // LIKE and not about the column.
            conn.Execute(c.sql);
            // Records the failure without leaving the loop, so the remaining statements are still
            // tried.
            ADD_FAILURE() << c.sql << " ran";
        } catch (const zv::Error &e) {
            EXPECT_EQ(e.Number(), -2147217900) << c.sql;
            EXPECT_TRUE(e.Description().contains(QLatin1String(c.named)))
                << c.sql << ": " << e.Description().toStdString();
        }
    }
    // The four rows of SetUp are still there: neither the DELETE after the semicolon nor the
    // INSERT of two rows had a partial effect.
    EXPECT_EQ(Count("tblBuy"), 4);
}

// An unknown column name counts as a parameter without a value, so a misspelt column gives the
// same number as a ? left unfilled. An unknown table or broken syntax gives the other number, the
// one used for refused statements.
TEST_F(Dialect, UnknownNamesAreTakenForParameters)
{
    EXPECT_EQ(ErrorOf([&] { Dump("SELECT tblBuy.Nope FROM tblBuy"); }), -2147217904);
    EXPECT_EQ(ErrorOf([&] { conn.Execute("UPDATE tblBuy SET Nope = 1"); }), -2147217904);
    EXPECT_EQ(ErrorOf([&] { conn.Execute("UPDATE tblBuy SET Code_ID = ?"); }), -2147217904) << "a value missing for ?";
    EXPECT_EQ(ErrorOf([&] { Dump("SELECT * FROM tblNope"); }), -2147217900);
    EXPECT_EQ(ErrorOf([&] { conn.Execute("UPDATE tblBuy SET Code_ID = = 1"); }), -2147217900);
}

TEST_F(Dialect, TypedTextCannotChangeAStatement)
{
    const QString hostile = QStringLiteral("x'); DELETE FROM tblBuy; --");
    // The text holds a quote, a semicolon and a DELETE, but goes in as a value and must be stored
    // unchanged. left(50) matches the width of Accountname; the text has 27 characters, so nothing
    // is cut.
    conn.Execute("UPDATE tblAccount SET Accountname = ? WHERE Account_ID = ?", {Variant(hostile.left(50)), Variant(1)});
    EXPECT_EQ(Count("tblBuy"), 4);
    EXPECT_EQ(Dump("SELECT Accountname FROM tblAccount WHERE Account_ID = 1"), hostile.left(50));
}

TEST_F(Dialect, RowsCopiedFromAnotherFileMatchColumnsByName)
{
    // The other file holds tblWrite with its columns in another order.
    const QString other = dir.file("other.zvd");
    {
        // The inner block ends the life of this catalogue before the copy below reads the file.
        Catalog cat;
        cat.Create(other);
        Table write("tblWrite");
        // The reverse of the order in the fixture: a copy by position would store 77 as Write_ID
        // and 10 as Code_ID, while a copy by name gives "10|77".
        write.Columns = {Col("Code_ID", adInteger), Key("Write_ID")};
        cat.AppendTable(write);
        cat.ActiveConnection()->Execute("INSERT INTO tblWrite (Write_ID, Code_ID) VALUES (10, 77)");
    }
    // The target names the file that `conn` already has open, and the source a second file. The
    // result is the number of rows copied, and the key 10 is kept although Write_ID is an
    // AutoNumber column.
    const long n = conn.Execute("Insert into [" + path + "].tblWrite Select * from [" + other + "].tblWrite");
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Dump("SELECT Write_ID, Code_ID FROM tblWrite WHERE Write_ID = 10"), "10|77");
    // A source file that does not exist gives error 76, not the number used for faulty statements.
    EXPECT_EQ(ErrorOf([&] {
                  conn.Execute("Insert into [" + path + "].tblWrite Select * from [" + dir.file("missing.zvd") +
                               "].tblWrite");
              }),
              76);
    // The failed copy must not leave an empty file behind under the missing name.
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing.zvd")));
}

} // namespace
