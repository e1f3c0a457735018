/*
 * Turns a report's number and the user's choices into a statement, its bound values and the texts
 * of the report's fields, and works out extra rows where the stored ones do not suffice.
 * SelectReportData finds the number in the table built by Queries, gathers the conditions and
 * fills a ReportData. WorkedRows then takes that same ReportData with the opened recordset, and
 * the feesBySide flag or the heldAt date set earlier decides which rows are built. The catalogue
 * routines read tblReports, which says what each report is called and which choices it offers.
 * Dates in the texts follow the shared DateFormat.
 */
#include "reports/ReportData.h"

#include "common/Globals.h"
#include "common/modFile.h"
#include "common/modFunctions.h"
#include "reports/ChartQueries.h"
#include "results/HeldLots.h"

#include "db/Recordset.h"
#include "runtime/Clock.h"
#include "runtime/Format.h"

#include <QStringList>
#include <cmath>

namespace reports {

namespace {

// The joins of the trade reports and of the open positions.
const char *const kTradeJoins = " FROM tblBuy INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID"
                                " INNER JOIN tblAccount ON tblBuy.Account_ID = tblAccount.Account_ID"
                                " INNER JOIN tblSystem ON tblBuy.System_ID = tblSystem.System_ID"
                                " INNER JOIN tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID";
// These are inner joins, so a lot whose code, exchange, system, instrument or account row is
// missing does not appear among the open positions.
const char *const kOpenJoins = " FROM tblBuy INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID"
                               " INNER JOIN tblExchanges ON tblCodes.exchange_ID = tblExchanges.Exchange_ID"
                               " INNER JOIN tblSystem ON tblBuy.System_ID = tblSystem.System_ID"
                               " INNER JOIN tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID"
                               " INNER JOIN tblAccount ON tblBuy.Account_ID = tblAccount.Account_ID";

// Names the text a report field receives; the switch near the end of SelectReportData turns each
// of these into the text itself, so a new value needs a case there.
enum class Value { Owner, Company, Portfolio, Period, Account, System, DateFormat, Start, End };

// A field is found either by position or by name: entries with a name carry position 0, and
// entries with a nullptr name carry their position.
struct Field {
    int position;
    const char *name; // by name when set
    Value value;
};

// How the period bounds the rows.
enum class Dated {
    // Adds no date condition and sets no day to value at, so the pickers play no part in the rows.
    No,
    // With all dates chosen this still asks for a date in the column, so rows where it is Null
    // stay out either way.
    Column, // the day column in the period
    HeldAt, // held at the end of its last day, and valued as it was known then; only the last day is asked
    HeldNow, // no period: the lots open now, valued as they stand today
    Paid, // bought or sold in the period
};

// One report's recipe. SelectReportData joins the fixed condition, the date bounds and the filters
// to the select text in that order, and the bound values follow the same order.
struct ReportQuery {
    int key;
    QString select; // the statement without its conditions
    // The first character is read without a null check, so an entry without a condition has to
    // hold an empty string and not nullptr.
    const char *condition; // fixed condition, "" for none
    Dated dated;
    // Read for Dated::Column alone, where it must be set; the other kinds leave it nullptr.
    const char *dateColumn;
    const char *rows; // the table whose columns the filters bound; nullptr: no filter applies
    // Indexed by the number of a ReportFilter, so the order here and the order of that enum have
    // to stay the same, or a filter would be tested against another one's flag.
    bool carries[4]; // instrument, account, system, code
    std::vector<Field> fields;
};

// The text ends after the joins, without a WHERE, so that SelectReportData can add one when there
// are conditions.
QString Trade(const char *columns)
{
    return QStringLiteral("SELECT ") + QLatin1String(columns) + QLatin1String(kTradeJoins);
}
QString Open(const char *columns)
{
    return QStringLiteral("SELECT ") + QLatin1String(columns) + QLatin1String(kOpenJoins);
}

// The table is built on the first call and lives until the program ends, so the pointers QueryOf
// hands out stay valid. The shared pieces have to be declared before the table, because it copies
// them while it is built.
const std::vector<ReportQuery> &Queries()
{
    using V = Value;
    // Reports 3, 8, 12 and 26 share these positions, the statement below and the same conditions:
    // they select the same rows. A position changed here changes for all four.
    static const std::vector<Field> analysis = {{12, nullptr, V::Owner},   {13, nullptr, V::Company},
                                                {15, nullptr, V::Account}, {14, nullptr, V::Portfolio},
                                                {11, nullptr, V::Period},  {16, nullptr, V::System}};
    static const QString analysisSql = Trade("tblBuy.*, tblCodes.Code, tblCodes.Company, tblBuy.BuyDate, "
                                             "tblBuy.TradeOpen, tblBuy.SoldDate, tblAccount.Accountname, "
                                             "tblInstruments.Instrument, tblSystem.SystemName");
    // Report 17 uses this text. Report 27 spells out its own, which adds the two dates of the lot
    // at the end, while both share the fields below.
    static const QString openSql = Open("tblBuy.TradeOpen, tblBuy.*, tblCodes.*, tblSystem.SystemName, "
                                        "tblInstruments.Instrument, tblExchanges.ExchangeCode, tblAccount.Accountname");
    static const std::vector<Field> openFields = {
        {7, nullptr, V::Owner}, {8, nullptr, V::Company}, {9, nullptr, V::Portfolio}};
    // The keys are the numbers at the start of the catalogue's keys. There is no entry for 19,
    // which SelectReportData answers before it needs one. The ledger reports 15 and 21 reach
    // tblAccount through a LEFT JOIN, so a line without an account row stays in. Report 28 is
    // dated by tblWrite but filtered on the columns of tblBuy. Where a report's flags are false,
    // as for the instrument of 25, the choice is left out of its conditions.
    static const std::vector<ReportQuery> queries = {
        {1,
         QStringLiteral("SELECT tblCodes.DividendType, tblCodes.DividendAmount, tblCodes.DividendDate, "
                        "tblCodes.Company, tblCodes.Code, tblExchanges.ExchangeCode, tblExchanges.ExchangeCountry "
                        "FROM tblCodes INNER JOIN tblExchanges ON tblCodes.exchange_ID = tblExchanges.Exchange_ID"),
         "",
         Dated::No,
         nullptr,
         nullptr,
         {},
         {}},
        {3,
         analysisSql,
         "tblBuy.TradeOpen = False",
         Dated::Column,
         "tblBuy.SoldDate",
         "tblBuy",
         {true, true, true, true},
         analysis},
        {5,
         QStringLiteral("SELECT tblBank.TransDate, tblBank.Account_ID, tblLog.Description, tblLog.Credit, "
                        "tblLog.Debit, tblAccount.Accountname FROM tblBank INNER JOIN tblLog ON tblBank.Bank_ID = "
                        "tblLog.Bank_ID LEFT JOIN tblAccount ON tblBank.Account_ID = tblAccount.Account_ID"),
         "",
         Dated::Column,
         "tblBank.TransDate",
         "tblBank",
         {false, true, false, false},
         {{5, nullptr, V::Owner},
          {6, nullptr, V::Company},
          {7, nullptr, V::Account},
          {4, nullptr, V::Portfolio},
          {3, nullptr, V::Period},
          {0, "DateFormat", V::DateFormat}}},
        {6,
         QStringLiteral("SELECT tblCodes.DividendType, tblCodes.DividendAmount, tblCodes.DividendDate, "
                        "tblCodes.Company, tblCodes.Code FROM tblCodes"),
         "",
         Dated::No,
         nullptr,
         nullptr,
         {},
         {}},
        {7,
         Trade("tblBuy.*, tblBuy.TradeOpen, tblBuy.SoldDate, tblSystem.SystemName, tblInstruments.Instrument, "
               "tblAccount.Accountname, tblCodes.Code, tblCodes.Company"),
         "tblBuy.TradeOpen = False",
         Dated::Column,
         "tblBuy.SoldDate",
         "tblBuy",
         {true, true, true, true},
         {{12, nullptr, V::Owner},
          {13, nullptr, V::Company},
          {14, nullptr, V::Portfolio},
          {7, nullptr, V::Period},
          {0, "DateFormat", V::DateFormat}}},
        {8,
         analysisSql,
         "tblBuy.TradeOpen = False",
         Dated::Column,
         "tblBuy.SoldDate",
         "tblBuy",
         {true, true, true, true},
         analysis},
        {9,
         QStringLiteral("SELECT tblBuy.*, tblBuy.SoldDate FROM tblBuy"),
         "",
         Dated::Column,
         "tblBuy.SoldDate",
         "tblBuy",
         {true, true, true, true},
         {{7, nullptr, V::Owner},
          {8, nullptr, V::Company},
          {9, nullptr, V::Account},
          {10, nullptr, V::System},
          {20, nullptr, V::Period},
          {21, nullptr, V::Portfolio}}},
        {10,
         Trade("tblBuy.*, tblBuy.TradeOpen, tblBuy.BuyDate, tblSystem.SystemName, tblInstruments.Instrument, "
               "tblAccount.Accountname, tblCodes.Company, tblCodes.Code"),
         "",
         Dated::Column,
         "tblBuy.BuyDate",
         "tblBuy",
         {true, true, true, true},
         {{13, nullptr, V::Owner},
          {14, nullptr, V::Company},
          {15, nullptr, V::Portfolio},
          {9, nullptr, V::Period},
          {0, "DateFormat", V::DateFormat}}},
        {11,
         QStringLiteral("SELECT tblBuy.Insurance, tblBuy.SoldDate, tblBuy.*, tblCodes.Code, tblCodes.Company FROM "
                        "tblBuy INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID"),
         "tblBuy.Insurance = True",
         Dated::Column,
         "tblBuy.SoldDate",
         "tblBuy",
         {true, true, true, true},
         {{12, nullptr, V::Owner},
          {11, nullptr, V::Company},
          {7, nullptr, V::Portfolio},
          {10, nullptr, V::System},
          {8, nullptr, V::Period},
          {9, nullptr, V::Account}}},
        {12,
         analysisSql,
         "tblBuy.TradeOpen = False",
         Dated::Column,
         "tblBuy.SoldDate",
         "tblBuy",
         {true, true, true, true},
         analysis},
        {13,
         QStringLiteral("SELECT tblBuy.* FROM tblBuy"),
         "tblBuy.TradeOpen = False",
         Dated::Column,
         "tblBuy.SoldDate",
         "tblBuy",
         {true, true, true, true},
         {{7, nullptr, V::Owner},
          {8, nullptr, V::Company},
          {9, nullptr, V::Account},
          {10, nullptr, V::System},
          {15, nullptr, V::Period},
          {5, nullptr, V::Portfolio}}},
        {14,
         Trade("tblBuy.*, tblCodes.Code, tblCodes.Company, tblBuy.BuyDate, tblAccount.Accountname, "
               "tblSystem.SystemName, tblInstruments.Instrument"),
         "",
         Dated::Column,
         "tblBuy.SoldDate",
         "tblBuy",
         {true, true, true, true},
         {{15, nullptr, V::Owner},
          {14, nullptr, V::Company},
          {12, nullptr, V::Account},
          {13, nullptr, V::System},
          {9, nullptr, V::Portfolio},
          {8, nullptr, V::Period}}},
        {15,
         QStringLiteral("SELECT tblLog.*, tblLog.Log_date, tblAccount.Accountname FROM tblLog LEFT JOIN tblAccount ON "
                        "tblLog.Account_ID = tblAccount.Account_ID"),
         "",
         Dated::Column,
         "tblLog.Log_date",
         "tblLog",
         {false, true, false, false},
         {{1, nullptr, V::Owner},
          {2, nullptr, V::Company},
          {3, nullptr, V::Account},
          {10, nullptr, V::Portfolio},
          {9, nullptr, V::Period},
          {0, "DateFormat", V::DateFormat}}},
        {17,
         openSql,
         "tblBuy.TradeOpen = True",
         Dated::HeldNow,
         nullptr,
         "tblBuy",
         {true, true, true, true},
         openFields},
        {21,
         QStringLiteral("SELECT tblLog.log_ID, tblLog.Balance, tblLog.Credit, tblLog.Debit, tblLog.Bank_ID, "
                        "tblLog.Trade_IDOpen, tblLog.Trade_IDCLose, tblLog.Description, tblLog.reconcile, "
                        "tblLog.Log_date, tblLog.Transaction_Type_ID, tblLog.Account_ID, "
                        "tblType_Transaction.Transaction_Type, tblAccount.Accountname FROM tblLog INNER JOIN "
                        "tblType_Transaction ON tblLog.Transaction_Type_ID = tblType_Transaction.Transaction_Type_ID "
                        "LEFT JOIN tblAccount ON tblLog.Account_ID = tblAccount.Account_ID"),
         // Interest, fees, trading expenses, tax payments and interest expenses.
         "tblLog.Transaction_Type_ID >= 3 AND tblLog.Transaction_Type_ID <= 7",
         Dated::Column,
         "tblLog.Log_date",
         "tblLog",
         {false, true, false, false},
         {{1, nullptr, V::Owner},
          {2, nullptr, V::Company},
          {10, nullptr, V::Period},
          {9, nullptr, V::Portfolio},
          {13, nullptr, V::Account},
          {0, "DateFormat", V::DateFormat}}},
        {22,
         QStringLiteral("SELECT tblBuy.* FROM tblBuy"),
         "",
         Dated::Paid,
         nullptr,
         "tblBuy",
         {true, true, true, true},
         {{7, nullptr, V::Owner},
          {8, nullptr, V::Company},
          {9, nullptr, V::Account},
          {10, nullptr, V::System},
          {15, nullptr, V::Period},
          {18, nullptr, V::Start},
          {19, nullptr, V::End},
          {5, nullptr, V::Portfolio}}},
        {23,
         QStringLiteral("SELECT tblBuy.*, tblBuy.Code_ID, tblBuy.SoldDate, tblCodes.Code, tblCodes.Company, "
                        "tblInstruments.Instrument, tblInstruments.CallPut, tblInstruments.Multipler FROM tblBuy "
                        "INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID INNER JOIN tblInstruments ON "
                        "tblBuy.Instrument_ID = tblInstruments.Instrument_ID"),
         "",
         Dated::Column,
         "tblBuy.SoldDate",
         "tblBuy",
         {true, true, true, true},
         {{7, nullptr, V::Owner},
          {8, nullptr, V::Company},
          {9, nullptr, V::Account},
          {10, nullptr, V::System},
          {14, nullptr, V::Period},
          {16, nullptr, V::Portfolio},
          {0, "DateFormat", V::DateFormat}}},
        {25,
         QStringLiteral(
             "SELECT tblType_Dividend.Dividend_Type, tblType_Dividend_Status.Dividend_Status, tblCodes.Company, "
             "tblCodes.Code, tblSystem.SystemName, tblAccount.Accountname, tblDividend.*, tblDividend.Date_Paid "
             "FROM tblCodes INNER JOIN tblDividend ON tblCodes.Code_ID = tblDividend.Code_ID "
             "INNER JOIN tblType_Dividend ON tblDividend.Dividend_Type_ID = tblType_Dividend.Dividend_Type_ID "
             "INNER JOIN tblType_Dividend_Status ON tblDividend.Dividend_Status_ID = "
             "tblType_Dividend_Status.Dividend_Status_ID "
             "INNER JOIN tblSystem ON tblDividend.System_ID = tblSystem.System_ID "
             "INNER JOIN tblAccount ON tblDividend.Account_ID = tblAccount.Account_ID"),
         "",
         Dated::Column,
         "tblDividend.Date_Paid",
         "tblDividend",
         {false, true, true, true},
         {{1, nullptr, V::Owner},
          {2, nullptr, V::Company},
          {3, nullptr, V::Account},
          {4, nullptr, V::System},
          {5, nullptr, V::Period},
          {6, nullptr, V::Portfolio},
          {0, "DateFormat", V::DateFormat}}},
        {26,
         analysisSql,
         "tblBuy.TradeOpen = False",
         Dated::Column,
         "tblBuy.SoldDate",
         "tblBuy",
         {true, true, true, true},
         analysis},
        {27,
         Open("tblBuy.TradeOpen, tblBuy.*, tblCodes.*, tblSystem.SystemName, tblInstruments.Instrument, "
              "tblExchanges.ExchangeCode, tblAccount.Accountname, tblBuy.BuyDate, tblBuy.SoldDate"),
         "",
         Dated::HeldAt,
         nullptr,
         "tblBuy",
         {true, true, true, true},
         openFields},
        {28,
         QStringLiteral("SELECT tblWrite.Write_ID, tblBuy.*, tblWrite.*, tblInstruments.Instrument, "
                        "tblAccount.Accountname, tblSystem.SystemName, tblCodes.Code, tblCodes.Company, "
                        "tblWrite.Write_Date FROM tblBuy INNER JOIN tblWrite ON tblBuy.Write_ID = tblWrite.Write_ID "
                        "INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID "
                        "INNER JOIN tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID "
                        "INNER JOIN tblAccount ON tblBuy.Account_ID = tblAccount.Account_ID "
                        "INNER JOIN tblSystem ON tblBuy.System_ID = tblSystem.System_ID"),
         "",
         Dated::Column,
         "tblWrite.Write_Date",
         "tblBuy",
         {true, true, true, true},
         {{0, "Yourname", V::Owner},
          {0, "Companyname", V::Company},
          {0, "PortfolioName", V::Portfolio},
          {0, "accountname", V::Account},
          {0, "system", V::System},
          {0, "Period", V::Period}}},
    };
    return queries;
}

// Gives nullptr for a number without an entry, and the callers read that differently: RowsCarry
// answers true, AsksOneDay false, and SelectReportData returns without a statement.
const ReportQuery *QueryOf(int key)
{
    for (const ReportQuery &s : Queries())
        if (s.key == key)
            return &s;
    return nullptr;
}

// Drops the time of day so that two dates compare by day alone: a serial of 45000.75 becomes
// 45000. Without it, a start at noon and an end at midnight of the same day would count as
// reversed.
double Day(const zv::Date &d)
{
    return std::floor(d.Serial());
}

// An empty DateFormat is no picture to format with, so the general date format takes its place.
QString DateText(const zv::Date &d)
{
    if (DateFormat.isEmpty())
        return zv::Format(zv::Variant(d));
    return zv::FormatPicture(zv::Variant(d), DateFormat);
}

// The widest range the pickers offer, the period of "All" in the start and end texts.
const zv::Date &EarliestDate()
{
    // Built on the first call and kept, so callers may hold the reference.
    static const zv::Date d = zv::Date::FromYMD(1601, 1, 1);
    return d;
}
const zv::Date &LatestDate()
{
    static const zv::Date d = zv::Date::FromYMD(9999, 12, 31);
    return d;
}

// A choice left standing in a frame that is not shown must not bound the rows, and an index of 0
// or below means that nothing is chosen.
bool Applies(bool shown, const ReportFilterChoice &c)
{
    return shown && c.index > 0;
}

bool Flag(zv::db::Recordset &rs, const char *column)
{
    return zv::CBool(FieldValue(rs.Value(QLatin1String(column))));
}

// Reads the columns both catalogue routines have. The Has flags stay out of it because the column
// list in ReadCatalogue does not select them; FindCatalogueRow adds them itself.
CatalogueRow RowOf(zv::db::Recordset &rs)
{
    CatalogueRow row;
    row.showName = NullfieldText(rs.Value(QStringLiteral("ShowName")));
    row.reportName = NullfieldText(rs.Value(QStringLiteral("ReportName")));
    row.description = NullfieldText(rs.Value(QStringLiteral("Description")));
    row.groupId = zv::CInt(FieldValue(rs.Value(QStringLiteral("Group_ID"))));
    row.key = NullfieldText(rs.Value(QStringLiteral("Key")));
    return row;
}

// The current record's values in field order, with room for `extra` more after them.
std::vector<zv::Variant> RecordValues(zv::db::Recordset &rs, int extra)
{
    // FeesBySide appends 3 values and HeldRows 5, so the reserved room saves a reallocation for
    // every row.
    const int n = rs.FieldCount();
    std::vector<zv::Variant> values;
    values.reserve(std::size_t(n + extra));
    for (int i = 0; i < n; ++i)
        values.push_back(rs.Fields(i).Value());
    return values;
}

} // namespace

std::vector<CatalogueRow> ReadCatalogue(zv::db::Connection &db)
{
    // Key stands in brackets because it is a reserved word in SQL. The order puts the rows of a
    // group together, then sorts by level, with Report_ID settling ties so the list comes out the
    // same each time.
    SqlText = QStringLiteral("SELECT Report_ID, ShowName, ReportName, Description, Group_ID, IconIndex, [Key], level "
                             "FROM tblReports ORDER BY Group_ID, level, Report_ID");
    zv::db::Recordset rs;
    rs.Open(SqlText, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
    std::vector<CatalogueRow> rows;
    for (; !rs.Eof(); rs.MoveNext())
        rows.push_back(RowOf(rs));
    return rows;
}

// Looks the row up through the table's Key index instead of a query: the index is named before the
// table is opened directly, as Seek needs both. The number is passed as text, the form in which
// Key is read elsewhere.
std::optional<CatalogueRow> FindCatalogueRow(zv::db::Connection &db, int key)
{
    zv::db::Recordset rs;
    rs.SetIndex(QStringLiteral("Key"));
    rs.Open(QStringLiteral("tblReports"), db, zv::db::adOpenStatic, zv::db::adLockReadOnly, zv::db::adCmdTableDirect);
    rs.Seek({zv::Variant(QString::number(key))});
    // Standing at the end after a Seek means that no row has this key.
    if (rs.Eof())
        return std::nullopt;
    CatalogueRow row = RowOf(rs);
    row.hasDate = Flag(rs, "HasDate");
    row.hasCode = Flag(rs, "HasCode");
    row.hasAccount = Flag(rs, "HasAccount");
    row.hasInstrument = Flag(rs, "HasInstrument");
    row.hasSystem = Flag(rs, "HasSystem");
    return row;
}

// Takes the digits at the start and ignores what follows: "21a" gives 21. A key without leading
// digits, or with more than an int can hold, gives 0, a number that no entry of the table has.
int EntryKeyNumber(const QString &entryKey)
{
    int i = 0;
    while (i < entryKey.size() && entryKey[i].isDigit())
        ++i;
    bool ok = false;
    const int n = entryKey.left(i).toInt(&ok);
    return ok ? n : 0;
}

// Tells whether choosing this filter can change the report's rows, by the same flags
// SelectReportData checks before it binds a value.
bool RowsCarry(int key, ReportFilter filter)
{
    // The trade planner keeps its own rows: no filter plays a part.
    if (key == 19)
        return false;
    const ReportQuery *s = QueryOf(key);
    // A Key without a report shows its frames as the catalogue says: nothing is asked of its rows.
    if (!s)
        return true;
    // The test of rows comes first: a report without a filter table, such as 1 or 6, answers false
    // for each filter.
    return s->rows && s->carries[int(filter)];
}

// Of the table's entries, 27 is the one held at a day. HeldNow does not count here, as it asks for
// no day at all.
bool AsksOneDay(int key)
{
    const ReportQuery *s = QueryOf(key);
    return s && s->dated == Dated::HeldAt;
}

QString PeriodText(const ReportChoice &choice)
{
    // "All" bounds no date, so the pickers' dates, whatever they were left at, are no period of it.
    QString text = choice.allDates ? QStringLiteral("Report period [All dates]")
                                   : QStringLiteral("Report period [") + DateText(choice.start) +
                                         QStringLiteral("] to [") + DateText(choice.end) + QStringLiteral("]");
    // The security code has no field value of its own, unlike account and system, so the period
    // text is where a report shows it.
    if (Applies(choice.codeShown, choice.code))
        text += QStringLiteral(" and where the security code = ") + choice.code.text;
    return text;
}

// The early returns leave the statement empty, so a caller has to look at kind before it opens
// anything. The reversal check comes first and therefore holds for report 19 and for numbers
// without an entry as well.
ReportData SelectReportData(const ReportChoice &choice)
{
    ReportData data;
    const int key = EntryKeyNumber(choice.entryKey);
    const ReportQuery *query = QueryOf(key);
    // A report of one day never reads the "from" box, so a date left there by another report is no reversal.
    if (choice.dateShown && !AsksOneDay(key) && Day(choice.start) > Day(choice.end)) {
        data.kind = ReportData::Kind::ReversedDates;
        return data;
    }
    // Comes before the missing-entry check, because 19 has no entry and would otherwise leave
    // without its own kind.
    if (key == 19) {
        data.kind = ReportData::Kind::Stored;
        return data;
    }
    if (!query)
        return data;

    QStringList conditions;
    // An empty condition has to be skipped here, or the join below would leave an AND with nothing
    // beside it.
    if (*query->condition)
        conditions << QLatin1String(query->condition);
    // Adds a condition and its value in one step, which keeps the placeholders and params in the
    // same order. Code that adds a condition without it has to push one value for each placeholder
    // itself, as the HeldAt and Paid cases do.
    auto bound = [&](const QString &condition, const zv::Variant &value) {
        conditions << condition;
        data.params.push_back(value);
    };
    // The last day counts whole: a time on it is in.
    const zv::Date first(Day(choice.start));
    // An exclusive bound: a period from 1 to 31 March asks for dates from 1 March and before 1
    // April, so a lot closed on 31 March at 17:30 is in.
    const zv::Date after = DayAfter(choice.end);
    switch (query->dated) {
    case Dated::No: break;
    case Dated::Column: {
        const QString column = QLatin1String(query->dateColumn);
        // A report by closing date would otherwise take in lots that have none when all dates are
        // chosen, though no chosen period could include them.
        if (choice.allDates) {
            conditions << column + QStringLiteral(" IS NOT NULL");
        } else {
            bound(column + QStringLiteral(" >= ?"), zv::Variant(first));
            bound(column + QStringLiteral(" < ?"), zv::Variant(after));
        }
        break;
    }
    case Dated::HeldAt:
        // Every date the pickers allow ends after today: what is held now.
        data.heldAt = choice.allDates ? zv::Clock::Today().ToQDate() : choice.end.ToQDate();
        // The condition and its values come as a pair from the same place, so their placeholders
        // and their order match; the values must go in before those of the filters.
        conditions << results::HeldAtEndCondition();
        for (const zv::Variant &v : results::HeldAtEndValues(data.heldAt))
            data.params.push_back(v);
        data.title = QStringLiteral("Open Positions at ") + DateText(zv::Date::FromQDate(data.heldAt));
        break;
    // Adds no condition, since the fixed condition of the entry already keeps the open lots.
    // Setting the day is what makes WorkedRows value them.
    case Dated::HeldNow: data.heldAt = zv::Clock::Today().ToQDate(); break;
    case Dated::Paid:
        // The statement finds lots with either date in the period, but not which of the two it
        // was. The bounds travel along so that FeesBySide can decide that for each side.
        data.feesBySide = true;
        data.allDates = choice.allDates;
        data.first = first;
        data.after = after;
        if (choice.allDates) {
            conditions << QStringLiteral("(tblBuy.BuyDate IS NOT NULL OR tblBuy.SoldDate IS NOT NULL)");
        } else {
            // The outer brackets keep the OR together once other conditions are joined with AND;
            // without them a filter would bind to the sale half alone. The same two bounds serve
            // both halves, so they are pushed twice.
            conditions << QStringLiteral("((tblBuy.BuyDate >= ? AND tblBuy.BuyDate < ?) OR "
                                         "(tblBuy.SoldDate >= ? AND tblBuy.SoldDate < ?))");
            data.params.insert(data.params.end(),
                               {zv::Variant(first), zv::Variant(after), zv::Variant(first), zv::Variant(after)});
        }
        break;
    }

    // Remembers that the account is already bound, so the loop below does not add the same
    // condition a second time.
    bool accountBound = false;
    // Report 21 follows the chosen account even when the account frame is not shown, which the
    // loop below would not do.
    if (key == 21 && choice.account.index > 0) {
        bound(QStringLiteral("tblLog.Account_ID = ?"), zv::Variant(choice.account.id));
        accountBound = true;
    }
    // The filters name their columns with this table in front, because several joined tables have
    // columns such as Account_ID and a bare name would be ambiguous.
    if (query->rows) {
        const QString rows = QLatin1String(query->rows);
        const struct {
            ReportFilter filter;
            bool shown;
            const ReportFilterChoice &c;
            const char *column;
        } filters[] = {{ReportFilter::Instrument, choice.instrumentShown, choice.instrument, "Instrument_ID"},
                       {ReportFilter::Account, choice.accountShown, choice.account, "Account_ID"},
                       {ReportFilter::System, choice.systemShown, choice.system, "System_ID"},
                       {ReportFilter::Code, choice.codeShown, choice.code, "Code_ID"}};
        for (const auto &f : filters) {
            // Two separate tests: the user has to have chosen something in a frame that is shown,
            // and the report's rows have to have the column.
            if (!Applies(f.shown, f.c) || !query->carries[int(f.filter)])
                continue;
            if (f.filter == ReportFilter::Account && accountBound)
                continue;
            bound(rows + QLatin1Char('.') + QLatin1String(f.column) + QStringLiteral(" = ?"), zv::Variant(f.c.id));
        }
    }

    data.kind = ReportData::Kind::Query;
    data.sql = query->select;
    // With no conditions, as for reports 1 and 6, the statement runs as it stands.
    if (!conditions.isEmpty())
        data.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));

    // Worked out once before the loop, since neither text depends on the field it goes to.
    const QString period = PeriodText(choice);
    const QString portfolio = GetFileTitle(choice.portfolioPath);
    for (const Field &f : query->fields) {
        QString text;
        switch (f.value) {
        case Value::Owner: text = choice.owner; break;
        case Value::Company: text = choice.company; break;
        // A title of -1 is not shown as a portfolio name; the field stays blank.
        case Value::Portfolio: text = portfolio == QLatin1String("-1") ? QString() : portfolio; break;
        case Value::Period: text = period; break;
        case Value::Account: text = choice.account.text; break;
        case Value::System: text = choice.system.text; break;
        case Value::DateFormat: text = DateFormat; break;
        // With all dates chosen the pickers may stand at anything, so the ends of the widest range
        // are shown in place of their dates.
        case Value::Start: text = DateText(choice.allDates ? EarliestDate() : choice.start); break;
        case Value::End: text = DateText(choice.allDates ? LatestDate() : choice.end); break;
        }
        // A field found by position gets an empty name, which tells it apart from one found by
        // name.
        data.formulas.push_back({f.position, f.name ? QString::fromLatin1(f.name) : QString(), text});
    }
    if (key == 22)
        data.title = QStringLiteral("Trading Expenses - Open & Closed Trades");
    return data;
}

// Splits each lot into a row for its purchase and a row for its sale, each present when its date
// is in the period. A lot bought on 10 March and sold on 5 April gives one row for March, with the
// opening fees, and two rows for March and April together. Since each row has the other side's
// fees at 0, a sum over the rows counts a fee once. It needs a recordset that can move back to its
// first record.
ReportRows FeesBySide(const ReportData &data, zv::db::Recordset &rs)
{
    // Each side's fees with their tax parts; the other side's stand at 0 in its row.
    static const char *const opening[] = {"BrokerageIn",      "OCHFees",         "GST",        "StampDutyIn",
                                          "Brokerage_GST_In", "Brokerage_Ex_In", "OCH_GST_In", "OCH_Ex_In"};
    static const char *const closing[] = {"BrokerageOut",      "OCH_Out",          "GST_Out",     "StampDutyOut",
                                          "Brokerage_GST_Out", "Brokerage_Ex_Out", "OCH_GST_Out", "OCH_Ex_Out"};
    ReportRows out;
    const int n = rs.FieldCount();
    // Stays at -1 until the column is found. The first match is kept, so a statement that repeats
    // a date column still uses one fixed position.
    int bought = -1, sold = -1;
    std::vector<int> openingCols, closingCols;
    for (int i = 0; i < n; ++i) {
        const zv::db::Field f = rs.Fields(i);
        out.columns.push_back({f.Name(), f.QualifiedName()});
        const auto is = [&](const char *name) {
            // Column names are compared without regard to case, so the spelling in the table need
            // not match the lists above.
            return f.Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        };
        if (is("BuyDate") && bought < 0)
            bought = i;
        if (is("SoldDate") && sold < 0)
            sold = i;
        for (const char *c : opening)
            if (is(c))
                openingCols.push_back(i);
        for (const char *c : closing)
            if (is(c))
                closingCols.push_back(i);
    }
    // Added before the early return, so that an empty result still has the full set of columns.
    // Their order has to match the values inserted into the rows below.
    for (const char *name : {"PaidDate", "Bought", "Sold"})
        out.columns.push_back({QLatin1String(name), QLatin1String(name)});
    // Being at the end and the beginning at once means there are no records, and MoveFirst would
    // fail then. Without both date columns no side can be told.
    if (bought < 0 || sold < 0 || (rs.Eof() && rs.Bof()))
        return out;

    const auto inPeriod = [&](const zv::Variant &day) {
        // An open lot has no closing date and gets no sale row, even when all dates are chosen.
        if (!zv::IsDate(day))
            return false;
        const double d = zv::CDate(day).Serial();
        return data.allDates || (d >= data.first.Serial() && d < data.after.Serial());
    };
    // Zero as a Currency rather than a Null, so that the blanked fees can still be added up.
    const zv::Variant none{zv::Currency()};
    rs.MoveFirst();
    for (; !rs.Eof(); rs.MoveNext()) {
        std::vector<zv::Variant> lot = RecordValues(rs, 3);
        const zv::Variant boughtOn = lot[std::size_t(bought)], soldOn = lot[std::size_t(sold)];
        if (inPeriod(boughtOn)) {
            // The purchase row works on a copy, because the sale row below still needs the opening
            // fees' neighbours as they were read and then takes the lot's values over.
            std::vector<zv::Variant> row = lot;
            for (int c : closingCols)
                row[std::size_t(c)] = none;
            // In the order PaidDate, Bought, Sold. The 1 and 0 let a report count or group the
            // sides by adding up.
            row.insert(row.end(), {boughtOn, zv::Variant(1), zv::Variant(0)});
            out.rows.push_back(std::move(row));
        }
        if (inPeriod(soldOn)) {
            // The lot's own values may be changed and moved from here, as this is their last use
            // in the pass.
            for (int c : openingCols)
                lot[std::size_t(c)] = none;
            lot.insert(lot.end(), {soldOn, zv::Variant(0), zv::Variant(1)});
            out.rows.push_back(std::move(lot));
        }
    }
    // Leaves the recordset on its first record, as the caller may read it from there.
    rs.MoveFirst();
    return out;
}

// Adds to each held lot its price, value, margin, cost and side as of data.heldAt. It serves both
// the report of a chosen day and the one of today, which differ in the rows selected and in the
// day. Like FeesBySide, it moves the recordset back to its first record.
ReportRows HeldRows(zv::db::Connection &db, const ReportData &data, zv::db::Recordset &rs)
{
    ReportRows out;
    const int n = rs.FieldCount();
    for (int i = 0; i < n; ++i) {
        const zv::db::Field f = rs.Fields(i);
        out.columns.push_back({f.Name(), f.QualifiedName()});
    }
    for (const char *name : {"HeldPrice", "HeldValue", "HeldMargin", "HeldCost", "Side"})
        out.columns.push_back({QLatin1String(name), QLatin1String(name)});
    // Returns with the columns named but no rows, before the prices are set up and before
    // MoveFirst, which needs a record.
    if (rs.Eof() && rs.Bof())
        return out;

    const results::HeldPrices prices(db, data.heldAt);
    // Reads through the recordset rather than from a copy of a row, so one object serves the whole
    // loop and must be asked before MoveNext.
    const results::RecordsetRecord lot(rs);
    // An unknown figure becomes Null and not 0, so that a lot without a price does not look like
    // one that is worth nothing.
    const auto orNull = [](bool known, double v) { return known ? zv::Variant(v) : zv::Variant::Null(); };
    rs.MoveFirst();
    const zv::Variant longSide(QStringLiteral("Long")), shortSide(QStringLiteral("Short"));
    for (; !rs.Eof(); rs.MoveNext()) {
        std::vector<zv::Variant> row = RecordValues(rs, 5);
        const double price = prices.PriceOf(lot);
        const results::HeldMoney money = results::HeldMoneyAt(lot, price);
        // A short lot owes its value and was opened for a credit: both count against the longs, as the
        // open positions window nets them, so value - cost is the lot's profit on either side. Its margin
        // is money put up, whichever side.
        const bool isShort = lot.Flag("Short");
        // Turns the sign for a short lot: opened for 500 and now worth 300, it shows a cost of
        // -500 and a value of -300, and value less cost is its profit of 200. The test for 0
        // avoids a negative zero, which could print with a minus sign.
        const auto onSide = [&](double v) { return isShort && v != 0 ? -v : v; };
        // Five values in the order of the names added above; a column added there needs its value
        // at the same place here. The margin is Null for a lot whose LVG is not above 0.
        row.insert(row.end(),
                   {orNull(price > 0, price), orNull(money.value.has_value(), onSide(money.value.value_or(0))),
                    orNull(lot.Number("LVG") > 0, money.leveragedValue), zv::Variant(onSide(lot.Number("TotalCost"))),
                    isShort ? shortSide : longSide});
        out.rows.push_back(std::move(row));
    }
    rs.MoveFirst();
    return out;
}

// Chooses by what SelectReportData set: the flag for fees by side, or a valid day for held lots.
// No result means that the report uses the recordset's rows as they are, which differs from a
// result without rows.
std::optional<ReportRows> WorkedRows(zv::db::Connection &db, const ReportData &data, zv::db::Recordset &rs)
{
    if (data.feesBySide)
        return FeesBySide(data, rs);
    if (data.heldAt.isValid())
        return HeldRows(db, data, rs);
    return std::nullopt;
}

} // namespace reports
