// Recordsets: reading, changing, Seek, Sort/Filter/Find, transactions.
#include "Fixture.h"
#include "db/Internal.h"

#include <sqlite3.h>

#include <thread>

using namespace dbtest;
using zv::Currency;
using zv::Date;
using zv::Variant;

namespace {

// Gives each test six known rows in tblLog. Row n has log_ID n, Credit 10n, the date n January
// 2024 and the text "line n", so expected values can be worked out from the log_ID. Accounts
// repeat and one is Null, to give ties and a Null key.
class Ledger : public DbTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the inserts need its connection.
        DbTest::SetUp();
        // log_ID 1..6: account 1, 2, 1, 2, 1, Null.
        const Variant accounts[] = {Variant(1), Variant(2), Variant(1), Variant(2), Variant(1), Variant::Null()};
        int day = 1;
        // The increment follows a comma operator, so it happens after Execute has taken its
        // values: each row's credit, date and text come from the same day.
        for (const Variant &a : accounts)
            conn.Execute("INSERT INTO tblLog (Account_ID, Credit, Log_date, Description) VALUES (?, ?, ?, ?)",
                         {a, Variant(double(day * 10)), Variant(Date::FromYMD(2024, 1, day)),
                          Variant(QStringLiteral("line %1").arg(day))}),
                ++day;
    }
};

TEST_F(Ledger, WalksASnapshotAndFindsFieldsWithoutRegardToCase)
{
    Recordset rs;
    rs.Open("SELECT tblLog.log_ID, tblLog.Credit FROM tblLog WHERE tblLog.Account_ID = ? ORDER BY tblLog.log_ID", conn,
            {Variant(1)});
    // Account 1 owns rows 1, 3 and 5.
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_FALSE(rs.Bof());
    std::vector<int> ids;
    for (; !rs.Eof(); rs.MoveNext())
        ids.push_back(zv::CLng(rs("LOG_ID")));
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 5}));
    // The loop has stopped past the last row. From there a further step and a field read both
    // raise 3021, while MoveLast and MoveFirst still work.
    EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), 3021);
    EXPECT_EQ(ErrorOf([&] { rs("Credit"); }), 3021);
    rs.MoveLast();
    EXPECT_EQ(zv::CLng(rs("tblLog.log_ID")), 5);
    rs.MoveFirst();
    EXPECT_EQ(zv::CLng(rs("log_id")), 1);
    EXPECT_EQ(ErrorOf([&] { rs("NoSuchField"); }), 3265);

    Recordset none;
    none.Open("SELECT * FROM tblLog WHERE log_ID = ?", conn, {Variant(99)});
    // An empty result is at both ends at once, and opening it raises nothing.
    EXPECT_TRUE(none.Eof());
    EXPECT_TRUE(none.Bof());
    EXPECT_EQ(none.RecordCount(), 0);
}

// MaxRecords reads only the first rows of the query's order; its values are still bound; the
// recordset can change the rows it read.
TEST_F(Ledger, MaxRecordsReadsOnlyTheFirstRows)
{
    Recordset rs;
    rs.SetMaxRecords(1);
    // Account 2 owns rows 2 and 4, so the first in descending order is 4. The statement ends in a
    // semicolon, which the limit has to cope with.
    rs.Open("SELECT log_ID, Credit FROM tblLog WHERE Account_ID = ? ORDER BY log_ID DESC;", conn, {Variant(2)});
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(zv::CLng(rs("log_ID")), 4);
    EXPECT_EQ(ErrorOf([&] { rs.SetMaxRecords(5); }), 3001) << "only before Open";
    rs("Credit");
    rs.SetValue("Credit", Variant(1.5));
    rs.Update();
    rs.Close();
    // Zero lifts the limit, and setting it is allowed again because the recordset was closed. Both
    // rows of account 2 now come back, with row 4 and its changed Credit first.
    rs.SetMaxRecords(0);
    rs.Open("SELECT log_ID, Credit FROM tblLog WHERE Account_ID = ? ORDER BY log_ID DESC", conn, {Variant(2)});
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_TRUE(rs("Credit") == Variant(Currency::FromDouble(1.5)));
    // One placeholder and no value: the error must be raised with a limit set too, not hidden by
    // it.
    EXPECT_EQ(ErrorOf([&] {
                  Recordset r;
                  r.SetMaxRecords(2);
                  r.Open("SELECT * FROM tblLog WHERE log_ID = ?", conn, {});
              }),
              -2147217904);
}

TEST_F(Ledger, EditsAndDeletesThroughTheSnapshot)
{
    Recordset rs;
    rs.Open("SELECT tblLog.log_ID, tblLog.Balance FROM tblLog ORDER BY tblLog.log_ID", conn, adOpenStatic,
            adLockOptimistic, adCmdText);
    Currency running;
    // Each row gets a running balance equal to its log_ID, from 1 to 6, which the checks further
    // down rely on.
    for (; !rs.Eof(); rs.MoveNext()) {
        running += Currency::FromLong(1);
        rs.SetValue("Balance", Variant(running));
        rs.Update();
    }
    rs.MoveFirst();
    // The deleted row keeps its place until the recordset moves, so one MoveNext leads to log_ID 2
    // and does not skip it.
    rs.Delete();
    rs.MoveNext();
    EXPECT_EQ(zv::CLng(rs("log_ID")), 2);
    // Moving off an edited row saves it.
    rs.SetValue("Balance", Variant(99));
    // No Update is called for the 99: the move itself has to write the pending edit.
    rs.MoveNext();

    Recordset back;
    back.Open("SELECT log_ID, Balance FROM tblLog ORDER BY log_ID", conn);
    EXPECT_EQ(back.RecordCount(), 5);
    // Row 1 is gone, so the first row is log_ID 2 with the 99 saved by the move. The last is
    // log_ID 6, which still has its running balance of 6.
    EXPECT_TRUE(back("Balance") == Variant(Currency::FromLong(99)));
    back.MoveLast();
    EXPECT_TRUE(back("Balance") == Variant(Currency::FromLong(6)));

    Recordset readOnly;
    // Without cursor and lock arguments the recordset is read-only, so both changing a field and
    // adding a row give 3001.
    readOnly.Open("SELECT * FROM tblLog", conn);
    EXPECT_EQ(ErrorOf([&] { readOnly.SetValue("Balance", Variant(1)); }), 3001);
    EXPECT_EQ(ErrorOf([&] { readOnly.AddNew(); }), 3001);
}

TEST_F(Ledger, SeekFindsByIndexNameWithoutRegardToCase)
{
    Recordset rs;
    // The index is chosen before Open, which then reads the named table in that index's order.
    rs.SetIndex("primarykey");
    rs.Open("tblLog", conn, adOpenStatic, adLockOptimistic, adCmdTableDirect);
    rs.Seek(Variant(4));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs("Description").AsString(), "line 4");
    rs.SetValue("Description", Variant("changed"));
    rs.Update();
    // A key that is not found leaves the recordset at the end. AddNew must work from there,
    // although no row is current.
    rs.Seek(Variant(40));
    EXPECT_TRUE(rs.Eof());
    // Not found: a new row is added, as the single-row edits do.
    rs.AddNew();
    rs.SetValue("Description", Variant("new"));
    rs.Update();
    // After Update the new row is the current one and its AutoNumber can be read at once: 7, the
    // next after the six rows.
    EXPECT_EQ(zv::CLng(rs("log_ID")), 7);

    Recordset byAccount;
    // Opened after the new row was added, so there are seven rows. Nulls sort first, which gives
    // the index order 6, 7, 1, 3, 5, 2, 4, and every expected position below follows from it.
    byAccount.SetIndex("Account_ID");
    byAccount.Open("tblLog", conn, adOpenStatic, adLockOptimistic, adCmdTableDirect);
    // The text "2" is compared as a number on this index. Of the matching rows 2 and 4,
    // adSeekLastEQ takes the last.
    byAccount.Seek(Variant("2"), adSeekLastEQ);
    EXPECT_EQ(zv::CLng(byAccount("log_ID")), 4);
    byAccount.Seek(Variant::Null());
    EXPECT_EQ(zv::CLng(byAccount("log_ID")), 6);
    // adSeekAfter goes to the first row beyond all equal keys: past 1, 3 and 5 to row 2. After
    // account 2 there is none, so the next seek ends at Eof. adSeekBefore stops at row 5, the last
    // one ahead of account 2.
    byAccount.Seek(Variant(1), adSeekAfter);
    EXPECT_EQ(zv::CLng(byAccount("log_ID")), 2);
    byAccount.Seek(Variant(2), adSeekAfter);
    EXPECT_TRUE(byAccount.Eof());
    byAccount.Seek(Variant(2), adSeekBefore);
    EXPECT_EQ(zv::CLng(byAccount("log_ID")), 5);

    EXPECT_EQ(ErrorOf([&] {
                  Recordset bad;
                  bad.SetIndex("NoSuchIndex");
                  bad.Open("tblLog", conn, adOpenStatic, adLockOptimistic, adCmdTableDirect);
              }),
              3265);
    // Read through a new query, so the text comes from the table and not from the recordset that
    // changed it.
    Recordset changed;
    changed.Open("SELECT Description FROM tblLog WHERE log_ID = 4", conn);
    EXPECT_EQ(changed("Description").AsString(), "changed");
}

TEST_F(Ledger, TableOnADescendingIndexReadsHighestFirst)
{
    Recordset rs;
    // This index lists log_ID in descending order, and the walk has to follow it, not the order in
    // which the rows were added.
    rs.SetIndex("Log_ID");
    rs.Open("tblLog", conn, adOpenStatic, adLockReadOnly, adCmdTableDirect);
    std::vector<int> ids;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        ids.push_back(zv::CLng(rs("log_ID")));
    EXPECT_EQ(ids, (std::vector<int>{6, 5, 4, 3, 2, 1}));
}

TEST_F(Ledger, SortFilterAndFind)
{
    Recordset rs;
    rs.Open("SELECT * FROM tblLog", conn);
    rs.SetSort("Account_ID DESC, log_ID");
    std::vector<int> ids;
    for (; !rs.Eof(); rs.MoveNext())
        ids.push_back(zv::CLng(rs("log_ID")));
    // The sort also moves to the first row, as the loop starts without MoveFirst. Account 2 gives
    // 2 and 4, account 1 gives 1, 3 and 5, and the Null comes last because it counts as lowest and
    // the order is descending.
    EXPECT_EQ(ids, (std::vector<int>{2, 4, 1, 3, 5, 6}));

    // Rows 1, 3 and 5 have credits of 10, 30 and 50, so rows 3 and 5 pass.
    rs.SetFilter("Account_ID=1 AND Credit > 15");
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(zv::CLng(rs("log_ID")), 3) << "the filter keeps the sort";
    // The date literal is read month first, as 6 January, which adds row 6 to rows 2 and 4. Read
    // day first it would be 1 June and match nothing.
    rs.SetFilter("Account_ID = 2 OR Log_date = #01/06/2024#");
    EXPECT_EQ(rs.RecordCount(), 3);
    rs.SetFilter("");
    EXPECT_EQ(rs.RecordCount(), 6);

    rs.SetSort("");
    rs.MoveFirst();
    rs.Find("Description = 'LINE 3'");
    EXPECT_EQ(zv::CLng(rs("log_ID")), 3);
    // A search begins at the current row. Row 3 matches already, so one row is skipped to reach
    // the next match, row 5.
    rs.Find("Account_ID = 1", 1);
    EXPECT_EQ(zv::CLng(rs("log_ID")), 5);
    // Searching backward from row 5 meets row 4 at once. The search after it finds nothing and
    // ends at Eof.
    rs.Find("Account_ID = 2", 0, adSearchBackward);
    EXPECT_EQ(zv::CLng(rs("log_ID")), 4);
    rs.Find("Account_ID = 9");
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(ErrorOf([&] { rs.SetFilter("Nope = 1"); }), 3265);
}

TEST_F(Ledger, JoinsNameRepeatedFieldsByTable)
{
    conn.Execute("INSERT INTO tblBank (Trade_ID, GST_Payment, Trans_ID) VALUES (1, 0, 'T1')");
    Recordset rs;
    rs.Open("SELECT tblLog.*, tblBank.* FROM tblLog INNER JOIN tblBank ON tblLog.Account_ID = tblBank.Trade_ID ORDER "
            "BY tblLog.log_ID",
            conn);
    // The bank row has Trade_ID 1, so it joins the three log rows of account 1.
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs("tblBank.Trans_ID").AsString(), "T1");
    EXPECT_EQ(zv::CLng(rs("tblLog.log_ID")), 1);
    // Bank_ID occurs in one of the two tables, so it needs no table name in front.
    EXPECT_EQ(zv::CLng(rs("Bank_ID")), 1);
    EXPECT_EQ(ErrorOf([&] { rs.SetValue("Trans_ID", Variant("x")); }), 3001) << "opened read-only";
}

TEST_F(Ledger, AJoinChangesEachFieldInItsOwnTable)
{
    conn.Execute("INSERT INTO tblBank (Trade_ID, GST_Payment, Trans_ID) VALUES (1, 0, 'T1')");
    Recordset rs;
    rs.Open("SELECT tblBank.Trans_ID, tblLog.log_ID, tblLog.Balance, tblLog.Description FROM tblLog LEFT JOIN tblBank "
            "ON tblLog.Account_ID = tblBank.Trade_ID "
            "ORDER BY tblLog.log_ID",
            conn, adOpenDynamic, adLockOptimistic, adCmdText);
    for (; !rs.Eof(); rs.MoveNext()) {
        // Balance becomes twice the log_ID. The last MoveNext, the one that reaches the end, has
        // to save row 6 as well, which is why 12 is checked below.
        rs.SetValue("Balance", Variant(zv::CLng(rs("log_ID")) * 2)); // saved as the recordset moves on
        // Row 1 now has changes pending in two tables, and one move has to save both. Other rows
        // join the same bank row, so it is changed from here alone.
        if (zv::CLng(rs("log_ID")) == 1)
            rs.SetValue("tblBank.Trans_ID", Variant("T9"));
    }
    Recordset back;
    back.Open("SELECT Balance FROM tblLog ORDER BY log_ID", conn);
    back.MoveLast();
    EXPECT_TRUE(back("Balance") == Variant(Currency::FromLong(12)));
    Recordset bank;
    bank.Open("SELECT Trans_ID FROM tblBank", conn);
    EXPECT_EQ(bank("Trans_ID").AsString(), "T9");
    rs.MoveFirst();
    rs.MoveNext(); // log 2: account 2 has no bank row
    // The left join gave this row Nulls for the bank fields. There is no tblBank row to change, so
    // the edit is refused.
    EXPECT_EQ(ErrorOf([&] {
                  rs.SetValue("Trans_ID", Variant("x"));
                  rs.Update();
              }),
              3001);
    // Clears the refused edit, as pending values are otherwise saved at the next move.
    rs.CancelUpdate();
    EXPECT_EQ(ErrorOf([&] { rs.AddNew(); }), 3001) << "rows are added to a single table";
}

TEST_F(DbTest, NestedTransactionsAndTheGuard)
{
    conn.BeginTrans();
    conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (1)");
    // BeginTrans returns the new nesting level.
    EXPECT_EQ(conn.BeginTrans(), 2);
    conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (2)");
    conn.RollbackTrans(); // the inner rollback keeps the outer work
    EXPECT_EQ(conn.TransactionLevel(), 1);
    conn.CommitTrans();
    EXPECT_EQ(Count("tblLog"), 1);

    {
        Transaction guard(conn);
        conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (3)");
        {
            Transaction inner(conn);
            conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (4)");
            inner.Commit();
        }
        // One row kept from before plus accounts 3 and 4. The inner commit only hands its work to
        // the outer transaction, so both rows go when the outer guard ends without a commit.
        EXPECT_EQ(Count("tblLog"), 3);
    } // not committed: rolled back
    EXPECT_EQ(Count("tblLog"), 1);
    EXPECT_EQ(conn.TransactionLevel(), 0);

    try {
        Transaction guard(conn);
        conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (5)");
        // Raises before Commit is reached. Unwinding destroys the guard before the handler runs,
        // so the insert of account 5 is undone and the count stays 1.
        conn.Execute("INSERT INTO tblBank (Trade_ID) VALUES (1)"); // GST_Payment is required
        guard.Commit();
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), -2147217887);
    }
    EXPECT_EQ(Count("tblLog"), 1);
    // No transaction is open any more, which shows that the guards closed what they began.
    EXPECT_EQ(ErrorOf([&] { conn.CommitTrans(); }), 3001);
}

// Reads under one lock let the file go at their end, give way to a transaction begun among them, and
// inside a transaction leave it as it was.
TEST_F(DbTest, ReadsTogetherLetTheFileGoAndLeaveTransactionsAlone)
{
    conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (1)");
    Connection other;
    other.Open(path);
    {
        const Reads together(conn);
        EXPECT_EQ(Count("tblLog"), 1);
        EXPECT_EQ(Count("tblBank"), 0);
    }
    // Another connection writes at once: the lock went with the reads.
    other.Execute("INSERT INTO tblLog (Account_ID) VALUES (2)");
    EXPECT_EQ(Count("tblLog"), 2);

    {
        const Reads together(conn);
        EXPECT_EQ(Count("tblLog"), 2);
        // The transaction begins while the group of reads is still open, and commits before that
        // group ends. The group's end must then neither disturb the commit nor keep a lock, as the
        // next write through the other connection shows.
        Transaction write(conn);
        conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (3)");
        write.Commit();
    }
    other.Execute("INSERT INTO tblLog (Account_ID) VALUES (4)");
    EXPECT_EQ(Count("tblLog"), 4);

    conn.BeginTrans();
    conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (5)");
    {
        const Reads together(conn);
        EXPECT_EQ(Count("tblLog"), 5);
    }
    // The group of reads ended inside a transaction it did not begin, so it must leave that
    // transaction open. The rollback then removes account 5 and the count returns to 4.
    EXPECT_EQ(conn.TransactionLevel(), 1);
    conn.RollbackTrans();
    EXPECT_EQ(Count("tblLog"), 4);
    other.Close();
}

// A read whose rows are held once read passes its pages through a small cache; the connection's own, which
// keeps a ledger's pages for its rebuilds, is back after it, whether the read ended or raised.
TEST_F(DbTest, APassingReadLeavesTheConnectionsOwnCacheAsItWas)
{
    // Asks SQLite through the connection's own handle, since cache_size belongs to one connection.
    // SQLite reports a negative size for KiB and a positive one for pages. A failure gives 0,
    // which the ASSERT below would catch.
    const auto cacheSize = [&] {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(conn.Impl()->db, "PRAGMA cache_size", -1, &st, nullptr) != SQLITE_OK)
            return 0;
        const int size = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_finalize(st);
        return size;
    };
    const int own = cacheSize();
    ASSERT_LT(own, -2000); // in KiB, above SQLite's default
    for (int i = 0; i < 50; ++i)
        conn.Execute("INSERT INTO tblLog (Account_ID) VALUES (?)", {Variant(i)});
    // Both cases are run because the cache must be changed and put back without ending a
    // transaction that is already open.
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction);
        if (inTransaction)
            conn.BeginTrans();
        {
            const PassingRead read(conn);
            // Being negative, a size at or above -2000 is a cache no larger than 2000 KiB, which
            // is smaller than the connection's own.
            EXPECT_GE(cacheSize(), -2000);
            EXPECT_EQ(Count("tblLog"), 50);
        }
        EXPECT_EQ(cacheSize(), own);
        // The missing table makes the read raise, so the guard is destroyed by unwinding, and the
        // old size must be restored on that path too.
        EXPECT_NE(ErrorOf([&] {
                      const PassingRead read(conn);
                      Count("tblMissing");
                  }),
                  0);
        EXPECT_EQ(cacheSize(), own);
        if (inTransaction) {
            EXPECT_EQ(conn.TransactionLevel(), 1);
            // The 50 rows were inserted before the loop, outside this transaction, so the rollback
            // does not remove them.
            conn.RollbackTrans();
        }
    }
}

} // namespace

namespace {

TEST_F(DbTest, SeekOnATextIndexAndOnSeveralColumns)
{
    Catalog cat(conn);
    Table rep("tblReports");
    rep.Columns = {Key("Report_ID"), Col("Key", adVarWChar, 50), Col("Group_ID", adInteger), Col("level", adInteger),
                   Col("Picname", adWChar, 60)};
    cat.AppendTable(rep);
    cat.AppendIndex("tblReports", Index("Key", "Key"));
    Index both("GroupLevel", "Group_ID");
    // The second column runs the other way from the first, which tests seeks on an index of mixed
    // directions.
    both.Columns.push_back(IndexColumn{"level", adSortDescending});
    cat.AppendIndex("tblReports", both);
    EXPECT_EQ(cat.GetTable("tblReports").FindColumn("Picname")->Type, adWChar);
    EXPECT_EQ(cat.GetTable("tblReports").FindIndex("GroupLevel")->Columns.size(), 2u);
    // The rows get Report_ID 1 to 4. On the text index they run "22", "7", "abc", "ABC": "22"
    // comes before "7" because text is compared, and the last two are equal without case, so they
    // stay in Report_ID order.
    const struct {
        const char *key;
        int group, level;
    } rows[] = {{"22", 1, 1}, {"abc", 1, 2}, {"7", 2, 1}, {"ABC", 1, 3}};
    for (const auto &r : rows)
        conn.Execute("INSERT INTO tblReports ([Key], Group_ID, [level]) VALUES (?, ?, ?)",
                     {Variant(r.key), Variant(r.group), Variant(r.level)});

    Recordset rs;
    rs.SetIndex("Key");
    rs.Open("tblReports", conn, adOpenStatic, adLockOptimistic, adCmdTableDirect);
    rs.Seek(Variant(22)); // a number sought on a text index compares as text
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(zv::CLng(rs("Report_ID")), 1);
    rs.Seek(Variant("aBc"));
    EXPECT_EQ(zv::CLng(rs("Report_ID")), 2) << "text keys match without regard to case, first in index order";
    rs.Seek(Variant("abc"), adSeekLastEQ);
    EXPECT_EQ(zv::CLng(rs("Report_ID")), 4);

    Recordset multi;
    multi.SetIndex("grouplevel");
    multi.Open("tblReports", conn, adOpenStatic, adLockReadOnly, adCmdTableDirect);
    // The values are matched to the index columns in order, here group 1 and level 2.
    multi.Seek(std::vector<Variant>{Variant(1), Variant(2)});
    EXPECT_EQ(zv::CLng(multi("Report_ID")), 2);
    // Within group 1 the levels run 3, 2, 1, so the row after level 2 is the one with level 1.
    multi.Seek(std::vector<Variant>{Variant(1), Variant(2)}, adSeekAfter);
    EXPECT_EQ(zv::CLng(multi("Report_ID")), 1) << "level descends within the group";
    multi.Seek(std::vector<Variant>{Variant(2), Variant(9)});
    EXPECT_TRUE(multi.Eof());
    // Three values for an index of two columns are refused, not cut to fit.
    EXPECT_EQ(ErrorOf([&] { multi.Seek(std::vector<Variant>{Variant(1), Variant(1), Variant(1)}); }), 3001);
    std::vector<int> order;
    for (multi.MoveFirst(); !multi.Eof(); multi.MoveNext())
        order.push_back(zv::CLng(multi("Report_ID")));
    // Group 1 comes first with levels 3, 2 and 1, which are reports 4, 2 and 1. Group 2 follows
    // with report 3.
    EXPECT_EQ(order, (std::vector<int>{4, 2, 1, 3}));

    // After a Seek the next row is the next in index order.
    multi.Seek(std::vector<Variant>{Variant(1), Variant(2)});
    multi.MoveNext();
    EXPECT_EQ(zv::CLng(multi("Report_ID")), 1);
    // A seek moves within the whole table and does not narrow it, so all four rows are still
    // counted.
    EXPECT_EQ(multi.RecordCount(), 4);
}

} // namespace

// A snapshot read by position, as the trade view's threads read it: the same values as walking it, the
// recordset not moved; positions and names outside it refused as a walk refuses them.
TEST_F(Ledger, ReadsARecordByPositionFromSeveralThreadsWithoutMovingIt)
{
    Recordset rs;
    rs.Open("SELECT log_ID, Credit, Description FROM tblLog ORDER BY log_ID DESC", conn, adOpenStatic, adLockReadOnly,
            adCmdText);
    // The field positions are looked up once, before the threads start, because ValueAt takes a
    // position and not a name.
    const int id = rs.FieldIndex("LOG_ID"), text = rs.FieldIndex("description");
    EXPECT_EQ(id, rs.Fields("log_ID").Index());
    std::vector<QString> walked;
    for (; !rs.Eof(); rs.MoveNext())
        walked.push_back(zv::CStr(rs("log_ID")) + ' ' + zv::CStr(rs("Description")));
    ASSERT_EQ(walked.size(), 6u);
    // Each thread fills its own list, so the test needs no lock. The outer vector gets its full
    // size first and is not resized later, which keeps the references held by the threads valid.
    std::vector<std::vector<QString>> read(4);
    std::vector<std::thread> threads;
    for (auto &mine : read)
        threads.emplace_back([&] {
            for (long p = 0; p < 6; ++p)
                mine.push_back(zv::CStr(rs.ValueAt(p, id)) + ' ' + zv::CStr(rs.ValueAt(p, text)));
        });
    // The threads must finish before their lists are compared and before the locals they refer to
    // go out of scope.
    for (std::thread &t : threads)
        t.join();
    for (const auto &mine : read)
        EXPECT_EQ(mine, walked);
    EXPECT_TRUE(rs.Eof()); // the walk's end, not moved by the reads
    // Rows are numbered 0 to 5 and fields 0 to 2, so 6 and -1 fall just outside the rows, and 3
    // just outside the fields.
    EXPECT_EQ(ErrorOf([&] { rs.ValueAt(6, id); }), 3021);
    EXPECT_EQ(ErrorOf([&] { rs.ValueAt(-1, id); }), 3021);
    EXPECT_EQ(ErrorOf([&] { rs.ValueAt(0, 3); }), 3265);
    EXPECT_EQ(ErrorOf([&] { rs.FieldIndex("NoSuchField"); }), 3265);
}

// Texts of every length against the snapshot's text blocks (4 KB, then each twice the one before):
// empty ones, ones that end a block, ones longer than the next block, and a changed one.
TEST_F(DbTest, TextsOfAnyLengthComeBackWhole)
{
    // The lengths lie around the block limits, and short or empty texts follow long ones, so that
    // texts are stored both at the edge of a block and after an oversized one.
    const std::vector<int> lengths = {0, 1, 4095, 4096, 4097, 3, 9000, 70000, 2, 2500000, 5, 0, 8191, 16385};
    std::vector<QString> texts;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        QString t;
        // The alphabet starts at a different letter from one text to the next, so a mix-up between
        // neighbouring texts would show in the content as well as in the length.
        for (int k = 0; k < lengths[i]; ++k)
            t += QChar(u'a' + (k + int(i)) % 26);
        // The accented letter makes the UTF-8 form one byte longer than the text: 4095 characters
        // take 4096 bytes and exactly fill the first block.
        if (lengths[i] > 2)
            t[1] = QChar(u'é'); // two bytes in UTF-8
        texts.push_back(t);
        conn.Execute("INSERT INTO tblLog (Account_ID, Notes) VALUES (?, ?)", {Variant(1), Variant(t)});
    }
    Recordset rs;
    rs.Open("SELECT log_ID, Notes FROM tblLog ORDER BY log_ID", conn, std::vector<Variant>{});
    const int text = rs.FieldIndex("Notes");
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(zv::CStr(rs.ValueAt(long(i), text)), texts[i]) << "text " << i;
    rs.MoveFirst();
    // The first row's text was empty and now takes 2,500,000 characters. The new value must come
    // back whole, and the last row, read before the change, must not be disturbed by it.
    rs.Fields("Notes").SetValue(Variant(texts[9]));
    rs.Update();
    EXPECT_EQ(zv::CStr(rs("Notes")), texts[9]);
    EXPECT_EQ(zv::CStr(rs.ValueAt(13, text)), texts[13]);
}

// A snapshot sorted on number, date and Yes/No keys comes in the order the statement's own ORDER BY
// gives, Nulls first and equal keys in the order they were read; with a text key too.
TEST_F(DbTest, ASortOnNumbersKeepsEqualKeysInTheirOrder)
{
    const Variant null = Variant::Null();
    // The values repeat and each sorted number, date and Yes/No column has a Null, so every key
    // leaves ties to settle. Negative, zero and very large rates check that numbers are compared
    // by value.
    const struct {
        Variant account, rate, day, reconciled;
    } rows[] = {
        {Variant(2), Variant(1.5), Variant(Date::FromYMD(2024, 3, 1)), Variant(true)},
        {null, Variant(-2.25), Variant(Date::FromYMD(2023, 1, 9)), Variant(false)},
        {Variant(1), Variant(1.5), null, Variant(true)},
        {Variant(2), null, Variant(Date::FromYMD(2024, 3, 1)), Variant(false)},
        {Variant(-7), Variant(0.0), Variant(Date::FromYMD(2022, 5, 5)), null},
        {Variant(1), Variant(1e9), Variant(Date::FromYMD(2024, 3, 1)), Variant(false)},
        {null, Variant(1.5), Variant(Date::FromYMD(1999, 12, 31)), Variant(true)},
        {Variant(2), Variant(-2.25), Variant(Date::FromYMD(2023, 1, 9)), Variant(true)},
    };
    int n = 0;
    // The texts repeat as "row 0", "row 1" and "row 2", so the sort on Description has ties for
    // its second key to settle.
    for (const auto &r : rows)
        conn.Execute("INSERT INTO tblLog (Account_ID, Rate, Log_date, reconcile, Description) VALUES (?, ?, ?, ?, ?)",
                     {r.account, r.rate, r.day, r.reconciled, Variant(QStringLiteral("row %1").arg(n++ % 3))});
    const auto ids = [](Recordset &rs) {
        std::vector<int> out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            out.push_back(zv::CLng(rs("log_ID")));
        return out;
    };
    for (const char *sort :
         {"Account_ID", "Rate DESC", "Log_date DESC, Account_ID", "reconcile, Rate", "Description, Account_ID DESC"}) {
        Recordset sorted;
        sorted.Open("SELECT * FROM tblLog", conn);
        sorted.SetSort(QString::fromLatin1(sort));
        Recordset ordered;
        // log_ID as the last key states the order in which the unsorted snapshot was read. For
        // Account_ID both sides must give 2, 7, 5, 3, 6, 1, 4, 8. For "Rate DESC" the three rates
        // of 1.5 stay as 1, 3, 7: descending keys do not reverse their ties.
        ordered.Open(QStringLiteral("SELECT * FROM tblLog ORDER BY %1, log_ID").arg(QString::fromLatin1(sort)), conn);
        EXPECT_EQ(ids(sorted), ids(ordered)) << sort;
    }
}
