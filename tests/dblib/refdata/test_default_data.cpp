// The reference rows written into a real portfolio file: ids, texts and flags that other code
// relies on, all-or-nothing writing, and the settings row of a current file.
#include "DbHelpers.h"
#include "refdata/DefaultData.h"
#include "schema/SchemaDefs.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace refdata;
using zvtest::TempDir;

namespace {

// Gives each test a new portfolio file that has the schema but no reference rows; the tests write
// those themselves.
class DefaultDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path must be set first, as the file is created under it and then opened.
        path_ = dir_.file("Test.zvd");
        conn_ = testdb::NewPortfolio(path_);
    }

    // Members are destroyed in reverse order, so the connection declared last closes the file
    // before the folder holding it goes. Moving conn_ above dir_ would turn that round.
    TempDir dir_;
    QString path_;
    std::unique_ptr<zv::db::Connection> conn_;
};

// One expected cell: the statement has a single placeholder, which takes the id, and its first
// column is compared with the value.
struct Expect {
    const char *sql; // one value, bound with the id
    int id;
    zv::Variant value;
};

// Each case is checked even if one before it failed, and the trace adds statement and id to the
// message, because the line number is the same for all of them.
void ExpectValues(zv::db::Connection &conn, std::initializer_list<Expect> cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.sql) + " / " + std::to_string(c.id));
        // When no row has the id, Scalar gives an Empty value instead of failing, so a missing row
        // shows up in this comparison.
        EXPECT_EQ(testdb::Scalar(conn, c.sql, {c.id}), c.value);
    }
}

// Each value is turned into text, so numeric ids are compared as "1" and "2". The order is
// whatever the statement asks for, so a caller that compares lists needs an ORDER BY.
QStringList Column(zv::db::Connection &conn, const QString &sql)
{
    QStringList out;
    for (const auto &v : testdb::Values(conn, sql))
        out << zv::CStr(v);
    return out;
}

} // namespace

// Checks the row counts first, then the ledger types in full, then chosen cells of the other
// tables. The ids are tested along with the texts because other tables refer to these rows by
// number.
TEST_F(DefaultDataTest, StoresEveryTableWithItsIds)
{
    AddDefaultData(*conn_);

    const std::pair<const char *, int> counts[] = {
        {"tblType_Dividend", 4}, {"tblAccount", 1},           {"tblFinance", 1},
        {"tblInstruments", 9},   {"tblReports", 20},          {"tblSector", 23},
        {"tblSystem", 1},        {"tblType_Account", 4},      {"tblType_Dividend_Status", 2},
        {"tblType_Income", 2},   {"tblType_Payment_Type", 2}, {"tblType_Transaction", 13},
        {"tblExchanges", 51},
    };
    // The table's name is added to the message, as the loop reports all counts from one line.
    for (const auto &[table, n] : counts)
        EXPECT_EQ(testdb::Count(*conn_, table), n) << table;

    // Sorted by id, so a text's place in the list is its id: Credit is 1 and Dividend Reinvestment
    // 13. A type inserted in the middle would move all that follow.
    EXPECT_EQ(Column(*conn_, "SELECT Transaction_Type FROM tblType_Transaction ORDER BY Transaction_Type_ID"),
              QStringList({"Credit", "Debit", "Interest", "Fees", "Trading Expense", "Tax Payment", "Interest Expense",
                           "Auto Trade Transaction", "Dividend", "Code Change", "Stock Split", "Capital Return",
                           "Dividend Reinvestment"}));
    // Proves that the ids run from 1 to 13 without a gap, which the list of texts alone would not
    // show.
    EXPECT_EQ(Column(*conn_, "SELECT Transaction_Type_ID FROM tblType_Transaction ORDER BY Transaction_Type_ID"),
              QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}));

    // Named constants of the Variant type, so the flags in the table below are given as Booleans
    // and not as numbers.
    const zv::Variant T(true), F(false);
    // Takes the first and last rows of several tables, where a shifted id would show, and rows
    // with special values: an empty prefix, a delay of 60, a rate of 0.
    ExpectValues(
        *conn_,
        {
            {"SELECT Instrument FROM tblInstruments WHERE Instrument_ID = ?", 1, "Option"},
            {"SELECT Instrument FROM tblInstruments WHERE Instrument_ID = ?", 2, "Share"},
            {"SELECT Instrument FROM tblInstruments WHERE Instrument_ID = ?", 5, "Future"},
            {"SELECT Instrument FROM tblInstruments WHERE Instrument_ID = ?", 7, "Trust"},
            {"SELECT Instrument FROM tblInstruments WHERE Instrument_ID = ?", 9, "Forex"},
            {"SELECT Multipler FROM tblInstruments WHERE Instrument_ID = ?", 1, T},
            {"SELECT Multipler FROM tblInstruments WHERE Instrument_ID = ?", 5, F},
            {"SELECT [Default] FROM tblInstruments WHERE Instrument_ID = ?", 2, T},
            {"SELECT Dividend_Type FROM tblType_Dividend WHERE Dividend_Type_ID = ?", 4, "DRP"},
            {"SELECT Dividend_Status FROM tblType_Dividend_Status WHERE Dividend_Status_ID = ?", 1, "Paid"},
            {"SELECT Payment_Type FROM tblType_Payment_Type WHERE Payment_Type_ID = ?", 1, "Dividend"},
            {"SELECT Payment_Type FROM tblType_Payment_Type WHERE Payment_Type_ID = ?", 2, "Trust Distribution"},
            {"SELECT Income_Type FROM tblType_Income WHERE Income_ID = ?", 2, "Trust Distribution"},
            {"SELECT Account_Type FROM tblType_Account WHERE Account_Type_ID = ?", 1, "Natural Person"},
            {"SELECT Account_Type FROM tblType_Account WHERE Account_Type_ID = ?", 4, "Trust"},
            {"SELECT Tax_Rate FROM tblType_Account WHERE Account_Type_ID = ?", 3, 0},
            {"SELECT Accountname FROM tblAccount WHERE Account_ID = ?", 1, "Default Account"},
            {"SELECT CompanyName FROM tblAccount WHERE Account_ID = ?", 1, ""},
            {"SELECT Account_Number FROM tblAccount WHERE Account_ID = ?", 1, ""},
            {"SELECT Account_Type_ID FROM tblAccount WHERE Account_ID = ?", 1, 1},
            {"SELECT Active FROM tblAccount WHERE Account_ID = ?", 1, T},
            {"SELECT [Default] FROM tblAccount WHERE Account_ID = ?", 1, T},
            {"SELECT FinancerName FROM tblFinance WHERE Finance_ID = ?", 1, "Default Finance"},
            {"SELECT DaysInYear FROM tblFinance WHERE Finance_ID = ?", 1, 365.0},
            {"SELECT Long_percent FROM tblFinance WHERE Finance_ID = ?", 1, 5.5},
            {"SELECT Short_Percent FROM tblFinance WHERE Finance_ID = ?", 1, 2.5},
            {"SELECT Long_credit FROM tblFinance WHERE Finance_ID = ?", 1, F},
            {"SELECT Short_credit FROM tblFinance WHERE Finance_ID = ?", 1, T},
            {"SELECT Default_Finance FROM tblFinance WHERE Finance_ID = ?", 1, T},
            {"SELECT SystemName FROM tblSystem WHERE System_ID = ?", 1, "Default System"},
            {"SELECT [Default] FROM tblSystem WHERE System_ID = ?", 1, T},
            {"SELECT Sector FROM tblSector WHERE Sector_ID = ?", 1, "Automobile & Components"},
            {"SELECT Sector FROM tblSector WHERE Sector_ID = ?", 23, "Utilities"},
            {"SELECT ExchangeName FROM tblExchanges WHERE Exchange_ID = ?", 8, "Australian Stock Exchange (ASX)"},
            {"SELECT ExchangeCode FROM tblExchanges WHERE Exchange_ID = ?", 8, "ASX"},
            {"SELECT ExchangePrefix FROM tblExchanges WHERE Exchange_ID = ?", 8, ".AX"},
            {"SELECT ExchangePrefix FROM tblExchanges WHERE Exchange_ID = ?", 1, ""},
            {"SELECT ExchangeCode FROM tblExchanges WHERE Exchange_ID = ?", 46, "SWK"},
            {"SELECT ExchangePrefix FROM tblExchanges WHERE Exchange_ID = ?", 46, ".S"},
            {"SELECT ExchangeName FROM tblExchanges WHERE Exchange_ID = ?", 51, " Not Listed (N/A)"},
            {"SELECT ExchangePrefix FROM tblExchanges WHERE Exchange_ID = ?", 51, "*N/A*"},
            {"SELECT ExchangeDelay FROM tblExchanges WHERE Exchange_ID = ?", 25, 60},
            {"SELECT ExchangeDelay FROM tblExchanges WHERE Exchange_ID = ?", 51, 0},
        });

    // Flags and empty texts are stored as such, never Null.
    EXPECT_EQ(testdb::Count(*conn_, "tblExchanges", "ExchnageURL = ''"), 51);
    // Together with the check of id 1 above, this makes Option the only instrument with the flag
    // set.
    EXPECT_EQ(testdb::Count(*conn_, "tblInstruments", "Multipler = True"), 1);
    EXPECT_EQ(Column(*conn_, "SELECT Instrument FROM tblInstruments WHERE CallPut = True ORDER BY Instrument_ID"),
              QStringList({"Option", "Warrant"}));
    // All nine instruments, so none is delivered switched off.
    EXPECT_EQ(testdb::Count(*conn_, "tblInstruments", "Active = True"), 9);
    // The name begins with a space on purpose: it sorts before the letters and puts this entry at
    // the top of an alphabetical list. Trimming the text would move it down among the N's.
    EXPECT_EQ(Column(*conn_, "SELECT ExchangeName FROM tblExchanges ORDER BY ExchangeName").first(),
              " Not Listed (N/A)");
}

// The other tables start empty here, but the report list is cleared before it is written. The test
// plants a row of its own and expects it to be gone, with the new catalogue complete and in order.
TEST_F(DefaultDataTest, ReportCatalogueReplacesWhateverWasThere)
{
    // Key 99 does not occur in the catalogue, so the row could survive only if the table were not
    // cleared.
    testdb::Exec(*conn_, "INSERT INTO tblReports (ShowName, [Key]) VALUES (?, ?)", {"Old report", "99"});
    QString sqlText;
    AddDefaultData(*conn_, &sqlText);
    // The optional second argument hands back the text of a statement, here the one that clears
    // the table. It is compared character by character, so a change of spacing counts as a change.
    EXPECT_EQ(sqlText, "DELETE tblReports.* FROM tblReports;");

    // Sorted by Report_ID and not by [Key], which holds text: as text "10" would come before "3".
    // The gaps, such as 2 and 4, belong to the catalogue; the numbers must not be closed up.
    EXPECT_EQ(Column(*conn_, "SELECT [Key] FROM tblReports ORDER BY Report_ID"),
              QStringList({"1",  "3",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12",
                           "13", "14", "15", "17", "19", "21", "22", "23", "25", "26"}));
    // The list the report window shows: by group, then place in the group.
    EXPECT_EQ(Column(*conn_, "SELECT ShowName FROM tblReports WHERE Group_ID = 1 AND [Key] <> '14' "
                             "ORDER BY level, Report_ID"),
              QStringList({"Profit && Loss", "Profit && Loss Detail", "Dividend Income", "Trading Costs Closed",
                           "Trading Costs Open && Closed", "Options Bought for Insurance", "Opening Trades",
                           "Closing Trades"}));
    // The place in the group comes from level and is independent of the key, so 26 stands before
    // 3.
    EXPECT_EQ(Column(*conn_, "SELECT [Key] FROM tblReports WHERE Group_ID = 2 ORDER BY level"),
              QStringList({"26", "3", "8", "12", "17", "19"}));
    EXPECT_EQ(Column(*conn_, "SELECT [Key] FROM tblReports WHERE Group_ID = 3 ORDER BY level"),
              QStringList({"5", "15", "21"}));
    // With this group the catalogue is accounted for: 6, 3 and 2 reports in groups 2 to 4 leave 9,
    // which are the eight names listed for group 1 and key 14, left out there.
    EXPECT_EQ(Column(*conn_, "SELECT [Key] FROM tblReports WHERE Group_ID = 4 ORDER BY level"),
              QStringList({"1", "6"}));
    // Two reports share one report file, so the file name does not identify a report; the key
    // does.
    EXPECT_EQ(Column(*conn_, "SELECT [Key] FROM tblReports WHERE ReportName = 'rptTradingCosts.rpt' "
                             "ORDER BY Report_ID"),
              QStringList({"13", "22"}));
    // Filters: none at all for the misc group and the planner; banking takes dates and accounts only.
    EXPECT_EQ(Column(*conn_, "SELECT [Key] FROM tblReports WHERE HasDate = False AND HasCode = False AND "
                             "HasAccount = False AND HasInstrument = False AND HasSystem = False ORDER BY Report_ID"),
              QStringList({"1", "6", "19"}));
    // All five flags are part of the condition, so a filter switched on by mistake drops the
    // report from the list and fails the test.
    EXPECT_EQ(Column(*conn_, "SELECT [Key] FROM tblReports WHERE HasDate = True AND HasCode = False AND "
                             "HasAccount = True AND HasInstrument = False AND HasSystem = False ORDER BY Report_ID"),
              QStringList({"5", "15", "21"}));
    // The same icon for all 20 reports.
    EXPECT_EQ(testdb::Count(*conn_, "tblReports", "IconIndex = 1"), 20);
}

// One bad row in the middle must undo the whole run, including tables already written and the
// clearing of the reports. A second run on the same connection must then succeed as if the first
// had not happened.
TEST_F(DefaultDataTest, FailureLeavesNothingAndARerunStartsClean)
{
    // Makes the undoing of the delete visible: this row has to be there again after the failure.
    testdb::Exec(*conn_, "INSERT INTO tblReports (ShowName, [Key]) VALUES (?, ?)", {"Old report", "99"});

    // The tenth ledger type is refused by its column (Text(50)).
    QList<TableRows> tables = BaseTables();
    // The index counts from 0, so rows[9] is the tenth row and [0] its first column. With 51
    // characters the text is one too long for the column's 50. Only this copy is changed;
    // BaseTables() is called again below for the list of tables.
    for (auto &t : tables)
        if (t.table == "tblType_Transaction")
            t.rows[9][0] = zv::Variant(QString(51, 'x'));
    // The inner handler checks the error number and throws on, so that the outer check still sees
    // the exception and its type.
    EXPECT_THROW(
        {
            try {
                WriteTables(*conn_, tables);
            } catch (const zv::Error &e) {
                EXPECT_EQ(e.Number(), -2147217887L);
                throw;
            }
        },
        zv::Error);

    // Each table must be empty again, except tblReports, which holds just the row planted above. A
    // count of 20 there, or of 0, would mean that the replacement was partly kept.
    for (const auto &t : BaseTables())
        EXPECT_EQ(testdb::Count(*conn_, t.table), t.table == "tblReports" ? 1 : 0) << t.table.toStdString();

    // Uses the connection that has just failed, so a transaction left open by the failure would
    // show here.
    AddDefaultData(*conn_);
    // The ids must start at 1 again: were the numbers used by the undone rows not given back,
    // Option would not be found under 1 nor Dividend Reinvestment under 13.
    ExpectValues(*conn_, {
                             {"SELECT Instrument FROM tblInstruments WHERE Instrument_ID = ?", 1, "Option"},
                             {"SELECT Transaction_Type FROM tblType_Transaction WHERE Transaction_Type_ID = ?", 13,
                              "Dividend Reinvestment"},
                             {"SELECT Dividend_Type FROM tblType_Dividend WHERE Dividend_Type_ID = ?", 1, "Interim"},
                         });
    EXPECT_EQ(testdb::Count(*conn_, "tblExchanges"), 51);
    // 20 and not 21: the planted row that came back after the failure has now been replaced.
    EXPECT_EQ(testdb::Count(*conn_, "tblReports"), 20);
}
