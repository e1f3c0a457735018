// The watch store on a real portfolio: the save of the grid's rows and the report query.
#include "Portfolio.h"
#include "common/Globals.h"
#include "common/modFunctions.h"
#include "journal/WatchStore.h"

#include "db/Recordset.h"
#include "runtime/Clock.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using journal::WatchRow;

namespace {

// The fixture adds two active instruments and an inactive one to a portfolio. Tests pass grid rows
// to journal::SaveWatch, which works on the vector in place: it writes new keys into the rows and
// clears those of deleted entries. The helpers then read the tables directly, so a result does not
// rest on the store's own reading.
class WatchStore : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        zvtest::PortfolioTest::SetUp();
        // Default is a word of the SQL language, so the column needs its brackets in the statement
        // below.
        for (const auto &[name, active] : {std::pair{"Warrant W", true}, {"Bond W", true}, {"Future W", false}})
            exec("INSERT INTO tblInstruments (Instrument, Multipler, Active, [Default], CallPut) VALUES "
                 "(?, False, ?, False, False)",
                 {QString(name), active});
    }
    std::int32_t instrument(const char *name)
    {
        return zv::CLng(scalar("SELECT Instrument_ID FROM tblInstruments WHERE Instrument = ?", {QString(name)}));
    }
    // Adds the code together with its entry, so the code must not be on file yet. Reading the new
    // key back by Code_ID relies on that as well: the code has this one entry. An instrumentId of
    // 0 means no type.
    std::int32_t addEntry(const char *code, const char *reason, const zv::Variant &date, std::int32_t instrumentId)
    {
        exec("INSERT INTO tblCodes (Code, Company, contract_size, Active) VALUES (?, ?, 0, True)",
             {QString(code), QStringLiteral("%1 Ltd").arg(code)});
        const auto codeId = zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = ?", {QString(code)}));
        exec("INSERT INTO tblWatch (Code_ID, Reason, WatchDate, Instrument_ID) VALUES (?, ?, ?, ?)",
             {codeId, QString(reason), date, instrumentId});
        return zv::CLng(scalar("SELECT Watch_ID FROM tblWatch WHERE Code_ID = ?", {codeId}));
    }
    bool hasCode(const char *code)
    {
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("SELECT Code_ID FROM tblCodes WHERE Code = ?"), db(), {QString(code)});
        // The test is whether a row came back at all, so a missing code gives false with no value
        // being read.
        return !rs.Eof();
    }
    // A trigger the program's dialect cannot write: the store refuses such a row.
    void refuseReason(const char *reason)
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        // The WHEN clause limits the refusal to one reason, so other rows of the same save go
        // through first. The reason is pasted between single quotes and must not contain one.
        // Updates are not affected.
        const QByteArray sql = QByteArray("CREATE TRIGGER refuse_watch BEFORE INSERT ON tblWatch WHEN NEW.Reason = '") +
                               reason + "' BEGIN SELECT RAISE(ABORT, 'row refused'); END";
        EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    QString codeOf(std::int32_t watchId)
    {
        // The inner join gives the code an entry really points to, and no row when that code is
        // not on file.
        return zv::CStr(scalar("SELECT tblCodes.Code FROM tblWatch INNER JOIN tblCodes ON tblWatch.Code_ID = "
                               "tblCodes.Code_ID WHERE Watch_ID = ?",
                               {watchId}));
    }
};

// An id of 0 stands for a row that is not stored yet. The default date is an empty variant, which
// SaveWatch replaces with today.
WatchRow Row(std::int32_t id, const char *code, const char *reason = "", zv::Variant date = {}, bool marked = false)
{
    WatchRow r;
    r.watchId = id;
    r.code = QString::fromUtf8(code);
    r.reason = QString::fromUtf8(reason);
    r.watchDate = date;
    r.marked = marked;
    return r;
}

} // namespace

TEST_F(WatchStore, NewRowsAreAddedOnceAcrossSavesWithTodayForAnEmptyDate)
{
    const zv::Date set = zv::Date::FromYMD(2024, 3, 15);
    // The first row has spaces and small letters to be tidied and no date, the second has a date
    // and a type, and the third has no code and must be passed over.
    std::vector<WatchRow> rows = {Row(0, " bhp ", "breakout"), Row(0, "cba", "dividend", set), Row(0, "", "no code")};
    rows[1].instrumentId = instrument("Bond W");
    ASSERT_TRUE(journal::SaveWatch(rows, "frmWatchList"));
    // These are ASSERTs because the queries below use the keys the save wrote into the rows.
    ASSERT_GT(rows[0].watchId, 0);
    ASSERT_GT(rows[1].watchId, 0);
    EXPECT_EQ(rows[2].watchId, 0);
    EXPECT_EQ(count("tblWatch"), 2);
    EXPECT_EQ(codeOf(rows[0].watchId), "BHP");
    EXPECT_EQ(codeOf(rows[1].watchId), "CBA");
    // Whole days are compared, so a time of day stored with the date would not matter.
    EXPECT_EQ(zv::CDate(scalar("SELECT WatchDate FROM tblWatch WHERE Watch_ID = ?", {rows[0].watchId})).DayNumber(),
              zv::Clock::Today().DayNumber());
    EXPECT_EQ(zv::CDate(scalar("SELECT WatchDate FROM tblWatch WHERE Watch_ID = ?", {rows[1].watchId})).DayNumber(),
              set.DayNumber());
    // No type was chosen, and that is stored as 0. The code the save itself created gets a
    // contract size of 0.
    EXPECT_EQ(zv::CLng(scalar("SELECT Instrument_ID FROM tblWatch WHERE Watch_ID = ?", {rows[0].watchId})), 0);
    EXPECT_EQ(zv::CLng(scalar("SELECT contract_size FROM tblCodes WHERE Code = 'BHP'")), 0);

    // The second save in the same window updates what the first added.
    rows[0].reason = "second look";
    // The rows now carry their keys, so this save updates. Had the keys not been written back,
    // both counts would rise or the entries would double.
    ASSERT_TRUE(journal::SaveWatch(rows, "frmWatchList"));
    EXPECT_EQ(count("tblWatch"), 2);
    EXPECT_EQ(count("tblCodes"), 2);
    EXPECT_EQ(zv::CStr(scalar("SELECT Reason FROM tblWatch WHERE Watch_ID = ?", {rows[0].watchId})), "second look");
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(WatchStore, MarksDeleteStoredEntriesAndEmptyCodesLeaveThemAlone)
{
    const zv::Date d = zv::Date::FromYMD(2023, 1, 2);
    const auto kept = addEntry("NAB", "kept", d, 0);
    const auto gone = addEntry("WBC", "gone", d, 0);
    // Three rows that must not be treated alike: an entry whose code was cleared stays as stored,
    // including its reason; a marked entry is deleted; and a marked row with no key is neither
    // stored nor does it put its code on file.
    std::vector<WatchRow> rows = {Row(kept, "", "cleared code"), Row(gone, "WBC", "", d, true),
                                  Row(0, "ANZ", "never stored", {}, true)};
    ASSERT_TRUE(journal::SaveWatch(rows, "frmWatchList"));
    EXPECT_EQ(count("tblWatch"), 1);
    EXPECT_EQ(codeOf(kept), "NAB");
    EXPECT_EQ(zv::CStr(scalar("SELECT Reason FROM tblWatch WHERE Watch_ID = ?", {kept})), "kept");
    EXPECT_FALSE(hasCode("ANZ"));
    EXPECT_EQ(rows[1].watchId, 0); // deleted: the row holds no stored entry any more

    // Unmarking the row a save deleted stores it again, once.
    rows[1].marked = false;
    // The deleted row's key was set to 0, so without its mark it counts as new. It gets a fresh
    // key even though the deleted one was the highest in the table.
    ASSERT_TRUE(journal::SaveWatch(rows, "frmWatchList"));
    EXPECT_NE(rows[1].watchId, gone);
    EXPECT_EQ(codeOf(rows[1].watchId), "WBC");
    EXPECT_EQ(count("tblWatch"), 2);
}

TEST_F(WatchStore, ALineKeepsTheReasonAnotherWindowStoredUnlessTheTraderChangedItToo)
{
    const zv::Date listed = zv::Date::FromYMD(2024, 1, 1), moved = zv::Date::FromYMD(2024, 2, 1);
    // The stored reason starts as "before" and another window sets it to "theirs". Left unchanged
    // by the trader, theirs stays and the new date is saved. Changed to something else, the whole
    // line is refused, so the date stays too. Changed to the same text, there is no conflict.
    const struct {
        const char *name;
        const char *typed; // the reason the trader saves; the date is moved in every case
        bool saved;
        const char *reason;
        zv::Date date;
    } cases[] = {
        {"left", "before", true, "theirs", moved},
        {"both", "mine", false, "theirs", listed},
        {"alike", "theirs", true, "theirs", moved},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables: addEntry needs the code to be absent, and the lookup
        // of Code_ID below has no condition, so it relies on a single code.
        exec("DELETE FROM tblWatch");
        exec("DELETE FROM tblCodes");
        const auto id = addEntry("BHP", "before", listed, 0);
        // The line as the list showed it.
        WatchRow row = Row(id, "BHP", "before", listed);
        // The snapshot must be taken before the update below. Taken afterwards, it would already
        // hold "theirs" and no conflict could be seen.
        row.opened = lot_state::Opened::Read(db(), lot_state::Row::WatchLine, id);
        // Records the column values of the line as it was listed, so that the save can tell what
        // the trader changed from what he left alone.
        row.opened.SetUntouched(journal::WatchColumns(row, zv::CLng(scalar("SELECT Code_ID FROM tblCodes")), listed));
        // Writes past the row object, as another window would, so the snapshot is now out of date.
        exec("UPDATE tblWatch SET Reason = 'theirs' WHERE Watch_ID = ?", {id});
        row.reason = QString::fromLatin1(c.typed);
        row.watchDate = moved;
        std::vector<WatchRow> rows = {row};
        // The refusal shows a message during the save, so its answer has to be queued beforehand.
        // The cases that save ask nothing.
        if (!c.saved)
            ui->Reply(zv::ui::result::OK);
        EXPECT_EQ(journal::SaveWatch(rows, "frmWatchList"), c.saved);
        if (!c.saved) {
            EXPECT_EQ(ui->Last().text, "The Reason of this watch-list line has been changed in another window while "
                                       "you changed it here, so nothing has been saved.");
        }
        EXPECT_EQ(zv::CStr(scalar("SELECT Reason FROM tblWatch WHERE Watch_ID = ?", {id})), c.reason);
        EXPECT_EQ(zv::CDate(scalar("SELECT WatchDate FROM tblWatch WHERE Watch_ID = ?", {id})), c.date);
    }
}

TEST_F(WatchStore, ReasonsKeepTabsLineBreaksAndLength)
{
    const QString reasons[] = {QStringLiteral("a\tb\tc"), QStringLiteral("line one\r\nline two\nthree"),
                               QString(5000, QLatin1Char('x'))};
    std::vector<WatchRow> rows;
    for (const QString &r : reasons) {
        // All three rows share one code and are told apart by their reasons: tabs, both kinds of
        // line break, and 5000 characters that must not be cut.
        rows.push_back(Row(0, "XYZ"));
        rows.back().reason = r;
    }
    ASSERT_TRUE(journal::SaveWatch(rows, "frmWatchList"));
    const auto entries = journal::ReadWatchEntries(db());
    ASSERT_EQ(entries.size(), std::size(reasons));
    // Comparing by index also checks that the entries are read back in the order they were saved.
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].reason, reasons[i]);
}

TEST_F(WatchStore, AFailedSaveStoresNothingAndKeepsTheRows)
{
    const auto stored = addEntry("BHP", "before", zv::Date::FromYMD(2024, 1, 1), 0);
    refuseReason("refused");
    // The refused row is last on purpose: the edit and the first new entry have gone through by
    // then, so the checks below show that they are undone.
    std::vector<WatchRow> rows = {Row(stored, "BHP", "edited"), Row(0, "NEW1", "first"), Row(0, "NEW2", "refused")};
    const long codesBefore = count("tblCodes");
    EXPECT_FALSE(journal::SaveWatch(rows, "frmWatchList"));
    EXPECT_EQ(count("tblWatch"), 1);
    // Codes are created by the same save and have to disappear with it, not just the entries.
    EXPECT_EQ(count("tblCodes"), codesBefore);
    EXPECT_FALSE(hasCode("NEW1"));
    EXPECT_EQ(zv::CStr(scalar("SELECT Reason FROM tblWatch")), "before");
    // The key must not be left in the row when its entry was undone, or the next save would try to
    // update an entry that does not exist.
    EXPECT_EQ(rows[1].watchId, 0);
    EXPECT_EQ(zvtest::LoggedErrors(), QStringList({"Form  FRMWATCHLIST  SAVEWATCH  Run-Time Error  "}));
}

TEST_F(WatchStore, ReadingSkipsEntriesWithoutACodeAndTheReportListsTypelessOnes)
{
    const zv::Date d = zv::Date::FromYMD(2024, 5, 6);
    const auto shares = instrument("Bond W");
    addEntry("BHP", "typed", d, shares);
    addEntry("CBA", "no type", d, 0);
    // The code key 99999 is on file nowhere. Such an entry must appear neither in the list nor in
    // the report.
    exec("INSERT INTO tblWatch (Code_ID, Reason, WatchDate, Instrument_ID) VALUES (?, ?, Null, ?)",
         {99999, QStringLiteral("orphan"), shares});

    const auto entries = journal::ReadWatchEntries(db());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].code, "BHP");
    EXPECT_EQ(zv::CLng(entries[0].instrumentId), shares);
    EXPECT_EQ(entries[1].code, "CBA");

    zv::db::Recordset rs;
    rs.Open(journal::WatchReportSql(), db());
    QStringList listed;
    // A missing type comes out of the query as Null, and NullfieldText turns it into an empty
    // text. The line for the typeless entry therefore ends with its separator.
    for (; !rs.Eof(); rs.MoveNext())
        listed << zv::CStr(rs.Value("Code")) + "|" + zv::CStr(rs.Value("Company")) + "|" +
                      NullfieldText(rs.Value("Instrument"));
    // The lines are sorted here, so the test fixes which rows the report gives but not their
    // order.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"BHP|BHP Ltd|Bond W", "CBA|CBA Ltd|"}));
}

TEST_F(WatchStore, TheTypeListHoldsActiveInstrumentsByName)
{
    const auto list = journal::ActiveInstruments(db());
    QStringList names;
    for (const auto &i : list)
        names << i.name;
    // Contains is used because the portfolio may hold other instruments besides the fixture's.
    EXPECT_TRUE(names.contains("Bond W"));
    EXPECT_TRUE(names.contains("Warrant W"));
    EXPECT_FALSE(names.contains("Future W"));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].id, instrument(list[i].name.toUtf8().constData()));
        if (i > 0) {
            // Strictly smaller, ignoring case: the names rise through the list and no two differ
            // in case alone.
            EXPECT_LT(list[i - 1].name.compare(list[i].name, Qt::CaseInsensitive), 0);
        }
    }
}
