// The steps from version 27 to 37: the report catalogue edits, the exchange prefix, the tax on fees and
// the restructuring to the version-37 layout.
#include "upgrade/Layouts.h"
#include "upgrade/LibFunctions.h"
#include "upgrade/OldCatalogue.h"
#include "upgrade/StepTools.h"
#include "upgrade/clsReg.h"
#include "upgrade/clsUpdate.h"

#include "refdata/DefaultData.h"
#include "schema/SchemaDefs.h"

#include "db/Catalog.h"
#include "db/Recordset.h"
#include "runtime/Error.h"
#include "runtime/Version.h"
#include "ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

using namespace zv::db;
using namespace upgrade;

namespace {

// Takes a portfolio file through the upgrade steps from 28 to 37, working on the tables through
// UpdateConnection. Most of the early steps edit rows of the report catalogue with SetReport,
// AddReport and AddReports, while steps 30 and 35 change codes and trades. Step 37 is driven by
// tables: Update37 runs kStep37 in order, then makes kStep37Indexes, then adds the default rows.
// The steps must run in number order, since step 35 reads tblBuy.[Open] and step 37 drops it.
// Finish37 tidies up and reports once the upgrade is stored. UndoStep29 and UndoStep37 apply a
// step backwards to a Layout description and don't touch the file.
const QString kKey = QStringLiteral("Key");
const QString kReports = QStringLiteral("tblReports");
// Both the width of tmpCode and the length CutLongCodes cuts to. The two must agree, because step
// 37 copies each Code through tmpCode.
constexpr int kCodeLength = 10;
// The number the database engine gives for a duplicate value in a unique index. CutLongCodes
// raises it itself, before it has written a row.
constexpr long kDuplicateValues = 3022;

void AddReports(Connection &conn, std::span<const OldReportRow> rows)
{
    EditOrAdd(conn, OldReportTable(rows), kKey, kKey);
}

// Wraps the one row in a span without copying it, so the row has to live only until the call
// returns.
void AddReport(Connection &conn, const OldReportRow &row)
{
    AddReports(conn, std::span<const OldReportRow>(&row, 1));
}

// The key goes in as text because the Key column holds text, as the '18' in step 29's statements
// shows. Passing the bare int would compare a number with a string.
void SetReport(Connection &conn, int key, std::initializer_list<std::pair<const char *, zv::Variant>> values)
{
    SetWhenFound(conn, kReports, kKey, zv::Variant(QString::number(key)), values);
}

// Step 37's operations in their order: a statement, a column added to a kept table, a table created.
enum class Op { Sql, Add, Create, CutCodes };
// One entry of step 37. The meaning of text depends on op: the whole statement for Sql, the table
// name for Add and Create, and an empty string for CutCodes.
struct Step37Op {
    Op op;
    const char *text; // the statement, or the table
    // Set for Add alone and null for the other operations, so it may be read only after op has
    // been checked.
    const char *column = nullptr;
};

// The column as a new file holds it, but for the two the step defines otherwise: StampDutyOut is a
// Long until step 44, tmpCode exists only inside the step.
Column ColumnToAdd(const char *table, const char *column)
{
    const QString name = QLatin1String(column);
    if (name == QLatin1String("StampDutyOut"))
        return Appended(column, adInteger, 0);
    if (name == QLatin1String("tmpCode"))
        return Appended(column, adVarWChar, kCodeLength);
    const schema::ColumnDef *def = schema::FindColumn(QLatin1String(table), name);
    // An entry of kStep37 that names a column the schema lacks stops the step here with the table
    // and column in the message, before anything is appended for it.
    if (!def)
        zv::Raise(3265,
                  QStringLiteral("Item cannot be found in the collection: %1.%2").arg(QLatin1String(table), name));
    return schema::MakeColumn(*def);
}

// The tables step 37 creates get their key at creation, as a new file's do.
void CreateTable(Catalog &catalog, const char *table)
{
    catalog.AppendTable(schema::MakeTable(QLatin1String(table)));
}

// Order matters throughout. A value is copied before its source goes: TradeOpen takes [Open], and
// Active takes Not [Trash], ahead of the drops. An index is dropped before its column, as with
// Category_ID on tblNotes. An exchange_prefix of '1', '0' or Null gives exchange_ID 8 and '3'
// gives 1, so these updates precede the drop of the prefix. Code is rebuilt by way of tmpCode:
// cut, copy out, drop, add anew, copy back. UndoStep37 parses the drop statements, so a new one
// must keep their exact form, with no closing semicolon.
const Step37Op kStep37[] = {
    // accounts, bank, brokers, trades, capital returns and codes
    {Op::Sql, "DROP INDEX Category_ID ON tblNotes"},
    {Op::Sql, "DROP INDEX Global_ID ON tblNotes"},
    {Op::Sql, "DROP TABLE tblAccount"},
    {Op::Create, "tblAccount"},
    {Op::Sql, "ALTER TABLE tblBank DROP COLUMN [Dividend]"},
    {Op::Add, "tblBank", "Reconcile"},
    {Op::Sql, "UPDATE tblBank SET tblBank.Account_ID = 1;"},
    {Op::Add, "tblBroker", "Active"},
    {Op::Sql, "ALTER TABLE tblBroker DROP COLUMN [StockBrokerage]"},
    {Op::Sql, "ALTER TABLE tblBroker DROP COLUMN [StockPercent]"},
    {Op::Sql, "UPDATE tblBroker SET Active = Not [Trash]"},
    {Op::Sql, "ALTER TABLE tblBroker DROP COLUMN [Trash]"},
    {Op::Add, "tblBuy", "Auto_Finance_Update"},
    {Op::Sql, "ALTER TABLE tblBuy DROP COLUMN [Commissions]"},
    {Op::Add, "tblBuy", "Finance_ID"},
    {Op::Sql, "UPDATE tblBuy SET Finance_ID = 1"},
    {Op::Sql, "UPDATE tblBuy SET Account_ID = 1"},
    {Op::Add, "tblBuy", "Finance_Total"},
    {Op::Add, "tblBuy", "Instrument_ID"},
    {Op::Sql, "UPDATE tblBuy SET Instrument_ID = [Type]"},
    {Op::Sql, "ALTER TABLE tblBuy DROP COLUMN [High]"},
    {Op::Add, "tblBuy", "Interest_Rate"},
    {Op::Add, "tblBuy", "intStopLoss"},
    {Op::Add, "tblBuy", "LVG"},
    {Op::Sql, "ALTER TABLE tblBuy DROP COLUMN [Low]"},
    {Op::Sql, "ALTER TABLE tblBuy DROP COLUMN [MarginRate]"},
    {Op::Sql, "ALTER TABLE tblBuy DROP COLUMN [OI]"},
    {Op::Add, "tblBuy", "TradeOpen"},
    {Op::Sql, "UPDATE tblBuy SET TradeOpen = [Open]"},
    {Op::Sql, "ALTER TABLE tblBuy DROP COLUMN [Open]"},
    {Op::Add, "tblBuy", "StampDutyIn"},
    {Op::Add, "tblBuy", "StampDutyOut"},
    {Op::Add, "tblBuy", "StoplossUpdate"},
    {Op::Add, "tblBuy", "System_ID"},
    {Op::Sql, "UPDATE tblBuy SET System_ID = 1"},
    {Op::Add, "tblBuy", "Target"},
    {Op::Add, "tblBuy", "TaxRule_ID"},
    {Op::Sql, "ALTER TABLE tblBuy DROP COLUMN [Type]"},
    {Op::Sql, "ALTER TABLE tblBuy DROP COLUMN [Vol]"},
    {Op::Create, "tblCapitalReturn"},
    {Op::Sql, "DROP TABLE tblCategory"},
    {Op::Add, "tblCodes", "Active"},
    {Op::Add, "tblCodes", "exchange_ID"},
    {Op::Sql, "UPDATE tblCodes Set Sector_ID = 0"},
    {Op::Sql, "UPDATE tblCodes SET tblCodes.exchange_ID = 8 WHERE ((([exchange_prefix])='1'));"},
    {Op::Sql, "UPDATE tblCodes SET tblCodes.exchange_ID = 1 WHERE ((([exchange_prefix])='3'));"},
    {Op::Sql, "UPDATE tblCodes SET tblCodes.exchange_ID = 8 WHERE (((tblCodes.exchange_prefix)='0' Or "
              "(tblCodes.exchange_prefix) Is Null));"},
    {Op::Sql, "ALTER TABLE tblCodes DROP COLUMN [exchange_prefix]"},
    {Op::Sql, "ALTER TABLE tblCodes DROP COLUMN [Trash]"},
    {Op::Sql, "DROP INDEX Code ON tblCodes"},
    {Op::CutCodes, ""},
    {Op::Add, "tblCodes", "tmpCode"},
    {Op::Sql, "UPDATE tblCodes SET tmpCode = Code"},
    {Op::Sql, "ALTER TABLE tblCodes DROP COLUMN Code"},
    {Op::Add, "tblCodes", "Code"},
    {Op::Sql, "UPDATE tblCodes SET Code = tmpCode"},
    {Op::Sql, "ALTER TABLE tblCodes DROP COLUMN tmpCode"},
    {Op::Sql, "DROP TABLE tblDiary"},
    {Op::Sql, "DROP TABLE tblDividend"},
    // dividends, exchanges and finance
    {Op::Create, "tblDividend"},
    {Op::Create, "tblExchanges"},
    {Op::Sql, "DROP TABLE tblExchange"},
    {Op::Create, "tblFinance"},
    {Op::Sql, "DROP TABLE tblExpire"},
    {Op::Sql, "DROP TABLE tblExpireIndex"},
    {Op::Sql, "DROP TABLE tblFav"},
    {Op::Create, "tblFinance_Log"},
    // settings, instruments, ledger, notes, reports, sectors, splits, systems, type tables, watch list
    {Op::Sql, "ALTER TABLE tblGlobal DROP COLUMN [accountnumber]"},
    {Op::Sql, "ALTER TABLE tblGlobal DROP COLUMN [askBroker]"},
    {Op::Add, "tblGlobal", "Company_Tax"},
    {Op::Add, "tblGlobal", "Default_Exchange"},
    {Op::Sql, "ALTER TABLE tblGlobal DROP COLUMN [Decrease_by]"},
    {Op::Add, "tblGlobal", "Default_update"},
    {Op::Add, "tblGlobal", "Interest_Rate_Borrow"},
    {Op::Sql, "ALTER TABLE tblGlobal DROP COLUMN [Increase_by]"},
    {Op::Add, "tblGlobal", "Interest_Rate_Save"},
    {Op::Sql, "ALTER TABLE tblGlobal DROP COLUMN [MaxTradeDollar]"},
    {Op::Add, "tblGlobal", "Notifications"},
    {Op::Add, "tblGlobal", "Notifications_Close"},
    {Op::Sql, "ALTER TABLE tblGlobal DROP COLUMN [number_loss]"},
    {Op::Sql, "ALTER TABLE tblGlobal DROP COLUMN [number_wins]"},
    {Op::Sql, "ALTER TABLE tblGlobal DROP COLUMN [report_version]"},
    {Op::Sql, "ALTER TABLE tblGlobal DROP COLUMN [use_dynamic]"},
    {Op::Sql, "ALTER TABLE tblGlobal DROP COLUMN [use_simple]"},
    {Op::Create, "tblInstruments"},
    {Op::Sql, "DROP TABLE tblJournal"},
    {Op::Add, "tblLog", "Capital_ID"},
    {Op::Add, "tblLog", "Code_Split_ID"},
    {Op::Add, "tblLog", "Dividend_ID"},
    {Op::Add, "tblLog", "Transaction_Type_ID"},
    {Op::Sql, "UPDATE tblLog SET tblLog.Account_ID = 1;"},
    {Op::Sql, "UPDATE tblLog SET Transaction_Type_ID = Type"},
    {Op::Sql, "ALTER TABLE tblLog DROP COLUMN [Type]"},
    {Op::Sql, "DROP TABLE tblMenu"},
    {Op::Sql, "ALTER TABLE tblNotes DROP COLUMN [Category_ID]"},
    {Op::Sql, "ALTER TABLE tblNotes DROP COLUMN [Global_ID]"},
    {Op::Sql, "ALTER TABLE tblNotes DROP COLUMN [SSEnrty]"},
    {Op::Sql, "ALTER TABLE tblNotes DROP COLUMN [SSExit]"},
    {Op::Sql, "ALTER TABLE tblNotes DROP COLUMN [SSXDays]"},
    {Op::Add, "tblPic", "PicSaveDate"},
    {Op::Add, "tblReports", "HasAccount"},
    {Op::Sql, "ALTER TABLE tblReports DROP COLUMN [HasBroker]"},
    {Op::Sql, "ALTER TABLE tblReports DROP COLUMN [HasCategory]"},
    {Op::Add, "tblReports", "HasInstrument"},
    {Op::Sql, "ALTER TABLE tblReports DROP COLUMN [HasDiary_ID]"},
    {Op::Add, "tblReports", "HasSystem"},
    {Op::Sql, "ALTER TABLE tblReports DROP COLUMN [HasStrategy]"},
    {Op::Sql, "ALTER TABLE tblReports DROP COLUMN [HasTrade_ID]"},
    {Op::Create, "tblSector"},
    {Op::Create, "tblSplit"},
    {Op::Create, "tblSystem"},
    {Op::Create, "tblType_Account"},
    {Op::Create, "tblType_Dividend"},
    {Op::Create, "tblType_Dividend_Status"},
    {Op::Create, "tblType_Income"},
    {Op::Create, "tblType_Payment_Type"},
    {Op::Create, "tblType_Transaction"},
    {Op::Add, "tblWatch", "Instrument_ID"},
    {Op::Sql, "UPDATE tblGlobal SET tblGlobal.Default_Exchange = 8;"},
    {Op::Sql, "UPDATE tblGlobal SET tblGlobal.Default_update = 1;"},
    {Op::Sql, "UPDATE tblGlobal SET tblGlobal.Notifications = True;"},
    {Op::Sql, "UPDATE tblGlobal SET tblGlobal.Notifications_Close = True;"},
    {Op::Sql, "UPDATE tblGlobal SET tblGlobal.Company_Tax = 30;"},
};

// The indexes of the version-37 layout, in the order they are made; each is defined as a new file's
// index of that name on that table.
struct IndexName {
    // The table is part of the identity, since names such as PrimaryKey and Code_ID occur on
    // several tables.
    const char *table;
    const char *name;
};
// Made only after the whole of kStep37 has run, because many of these indexes lie on tables and
// columns which that list creates. The index on tblCodes.Code is here because the list drops the
// old one before it rebuilds the column.
const IndexName kStep37Indexes[] = {
    {"tblDividend", "PrimaryKey"},
    {"tblDividend", "Account_ID"},
    {"tblDividend", "Code_ID"},
    {"tblDividend", "Date_Paid"},
    {"tblDividend", "Dividend_ID"},
    {"tblDividend", "Dividend_Status_ID"},
    {"tblDividend", "Dividend_Type_ID"},
    {"tblDividend", "Payment_Type_ID"},
    {"tblDividend", "System_ID"},
    {"tblAccount", "Account_Type_ID"},
    {"tblBuy", "Finance_ID"},
    {"tblBuy", "Instrument_ID"},
    {"tblCapitalReturn", "PrimaryKey"},
    {"tblCodes", "exchange_ID"},
    {"tblExchanges", "PrimaryKey"},
    {"tblFinance", "PrimaryKey"},
    {"tblFinance_Log", "PrimaryKey"},
    {"tblInstruments", "PrimaryKey"},
    {"tblLog", "Capital_ID"},
    {"tblLog", "Dividend_ID"},
    {"tblLog", "Split_ID"},
    {"tblRule", "position_ID"},
    {"tblSector", "PrimaryKey"},
    {"tblSplit", "PrimaryKey"},
    {"tblSystem", "PrimaryKey"},
    {"tblType_Account", "PrimaryKey"},
    {"tblType_Dividend", "PrimaryKey"},
    {"tblType_Dividend_Status", "PrimaryKey"},
    {"tblType_Income", "PrimaryKey"},
    {"tblType_Payment_Type", "PrimaryKey"},
    {"tblType_Transaction", "PrimaryKey"},
    {"tblWatch", "Instrument_ID"},
    {"tblAccount", "PrimaryKey"},
    {"tblAccount", "Account_ID"},
    {"tblBuy", "Split_ID"},
    {"tblBuy", "System_ID"},
    {"tblCapitalReturn", "Capital_ID"},
    {"tblCodes", "Sector_ID"},
    {"tblCodes", "Code"},
    {"tblExchanges", "ExchangeCode"},
    {"tblFinance", "Finance_ID"},
    {"tblFinance_Log", "Finance_ID"},
    {"tblInstruments", "Instrument_ID"},
    {"tblLog", "Transaction_Type_ID"},
    {"tblSector", "Sector_ID"},
    {"tblSplit", "Code_ID"},
    {"tblSystem", "Category_ID"},
    {"tblType_Account", "Account_Type_ID"},
    {"tblType_Dividend", "Dividend_Type_ID"},
    {"tblType_Income", "Income_ID"},
    {"tblType_Payment_Type", "Payment_Type_ID"},
    {"tblType_Transaction", "Transaction_Type_ID"},
    {"tblBuy", "TaxRule_ID"},
    {"tblCapitalReturn", "Code_ID"},
    {"tblExchanges", "OwnerAddressTypeID"},
    {"tblFinance_Log", "Finance_Log_ID"},
    {"tblSplit", "Split_ID"},
    {"tblCapitalReturn", "Date_Paid"},
    {"tblFinance_Log", "Trade_ID"},
    {"tblSplit", "Trade_ID"},
};
// Stops the build when an entry is lost or added by accident. A deliberate change to the list must
// change this number too.
static_assert(std::size(kStep37Indexes) == 60);

// Looks only among the indexes of the named table and ignores case in the name. When there is no
// match it raises 3265 and does not return, so a misspelt entry ends the step.
Index Step37Index(const IndexName &which)
{
    for (const schema::IndexDef &def : schema::IndexesOf(QLatin1String(which.table)))
        if (QLatin1String(def.name).compare(QLatin1String(which.name), Qt::CaseInsensitive) == 0)
            return schema::MakeIndex(def);
    zv::Raise(3265, QStringLiteral("Item cannot be found in the collection: index %1 of %2")
                        .arg(QLatin1String(which.name), QLatin1String(which.table)));
}

// The tax held in fees that include it, at `rate` per cent; nullopt when the rate is -100.
std::optional<double> NetOf(double gross, double rate)
{
    const double divisor = rate / 100 + 1;
    // A rate of -100 gives -1 + 1 = 0. The callers then record no change for that side of the
    // trade.
    if (divisor == 0)
        return std::nullopt;
    return gross / divisor;
}

// A half goes to the even neighbour: 0.125 becomes 0.12 and 0.375 becomes 0.38.
double Round2(double value)
{
    return zv::Round(value, 2, zv::Rounding::HalfEven);
}

bool IsZero(const zv::Variant &v)
{
    return zv::CDbl(v) == 0;
}

} // namespace

// The captions already in the file are re-cased first and the new reports are added last, so the
// captions of the added rows keep the case they are supplied with.
void clsUpdate::Update28()
{
    Connection &conn = *UpdateConnection;
    Recordset rs;
    OpenForSeek(rs, kReports, kKey, conn);
    for (; !rs.Eof(); rs.MoveNext()) {
        const zv::Variant name = rs.Value("ShowName");
        // A caption that is empty or Null has nothing to re-case.
        if (name.IsNull() || name.IsEmpty() || zv::CStr(name).isEmpty())
            continue;
        const QString text = zv::CStr(name);
        // Only the first letter stays a capital and the rest is lowered, so "Profit LOSS" becomes
        // "Profit loss". Capitals inside a caption, as in an abbreviation, are lost as well.
        rs.SetValue("Showname", zv::Variant(text.left(1).toUpper() + text.mid(1).toLower()));
        rs.Update();
    }
    rs.Close();
    SetReport(conn, 9,
              {{"Reportname", "rptProfitLoss.rpt"},
               {"Description", "This is probably the most important report and will list in detail your profit "
                               "and loss for the selected period."}});
    SetReport(conn, 14,
              {{"Reportname", "rptYearlyOverview.rpt"},
               {"Description", "This report will show you month by month your turnover, brokerage and % "
                               "profit/loss for the month. Use the options below to refine your search."}});
    AddReports(conn, Step28Reports());
}

namespace {
// Shared by Update29 and UndoStep29 so that the column added and the column taken away cannot
// drift apart.
const char *const kStep29Column = "HasStrategy";
} // namespace

// Going backwards, this has to follow UndoStep37: step 37 drops HasStrategy, so its undo puts the
// column back, and this undo then removes it for the layout before step 29.
void upgrade::UndoStep29(Layout &layout)
{
    layout.RemoveColumn(kReports, QLatin1String(kStep29Column));
}

void clsUpdate::Update29()
{
    Catalog catalog(*UpdateConnection);
    // The column must exist before the first statement below, which sets it for report 18.
    catalog.AppendColumn(kReports, Column(QLatin1String(kStep29Column), adBoolean));
    Yield();
    StepSql = QStringLiteral("UPDATE tblReports SET tblReports.HasStrategy = True WHERE (((tblReports.Key)='18'));");
    UpdateConnection->Execute(StepSql);
    StepSql = QStringLiteral("UPDATE tblReports SET tblReports.HasDate = True WHERE (((tblReports.Key)='18'));");
    UpdateConnection->Execute(StepSql);
}

// Every code gets prefix 1, whatever it held. A code still at 1 when step 37 runs ends with
// exchange_ID 8.
void clsUpdate::Update30()
{
    StepSql = QStringLiteral("UPDATE tblCodes SET tblCodes.exchange_prefix = 1;");
    UpdateConnection->Execute(StepSql);
}

// Gives a folder only when the file sits in a directory of its own title: a file titled Alpha in
// .../Alpha/ gives .../Alpha/Layouts/. Otherwise the result is empty, because a Layouts folder in
// a shared directory might belong to another portfolio. Callers must test for the empty result
// before they use it. The comparison regards case.
QString clsUpdate::OwnLayoutsFolder() const
{
    const QString folder = GetFolderOfPath(DbPath);
    const QString title = GetFileTitle(DbPath);
    // "-1" is how the two path helpers report that they found no folder or title.
    if (folder == QLatin1String("-1") || title == QLatin1String("-1") || QDir(folder).dirName() != title)
        return QString();
    return folder + QStringLiteral("Layouts/");
}

// The saved Banking grid of this portfolio: in its folder under the root when the upgrade placed it
// there, else beside the file when the file has a folder of its own; never anywhere else.
void clsUpdate::RemoveBankingLayout()
{
    QString layouts;
    // strDBTitle has to match the open file's title; a value left from another portfolio would
    // otherwise lead to that one's folder.
    if (!strDBRoot.isEmpty() && !strDBTitle.isEmpty() && strDBTitle == GetFileTitle(DbPath))
        layouts = strDBRoot + strDBTitle + QStringLiteral("/Layouts/");
    else
        layouts = OwnLayoutsFolder();
    const QString file = layouts + QStringLiteral("Banking.zsf");
    // With no folder found, the path is the bare file name and would refer to the current
    // directory, hence the test for an empty folder first.
    if (!layouts.isEmpty() && FileExists(file))
        QFile::remove(file);
}

void clsUpdate::Update31()
{
    AddReport(*UpdateConnection, Step31Report());
}

void clsUpdate::Update32()
{
    AddReport(*UpdateConnection, Step32Report());
}

void clsUpdate::Update33()
{
    Connection &conn = *UpdateConnection;
    SetReport(conn, 19, {{"ShowName", "Trade planner"}});
    // The list is counted from 0 and the report keys from 1, so levels[0] belongs to report 1. The
    // length of the list decides how many reports get a level.
    const auto levels = Step33Levels();
    for (int key = 1; key <= int(levels.size()); ++key)
        SetReport(conn, key, {{"Level", zv::Variant(levels[key - 1])}});
}

void clsUpdate::Update34()
{
    Connection &conn = *UpdateConnection;
    AddReport(conn, Step34Report());
    SetReport(conn, 13,
              {{"HasCode", false},
               {"Description", "Want to know how much your spending on brokerage and Tax this will let you know."}});
}

// The tax a trade's fees hold, where the trade has none yet: the opening side rounds the tax, the
// closing side the net amount. A rate of -100 leaves that trade's tax as it was.
void clsUpdate::Update35()
{
    Connection &conn = *UpdateConnection;
    AddReport(conn, Step35Report());
    SetReport(conn, 9,
              {{"ShowName", "Profit/Loss Summary"},
               {"Description", "Shows the profit/loss for a selected period grouped by months."}});
    SetReport(conn, 4, {{"Level", zv::Variant(3)}});

    StepSql = QStringLiteral(
        "SELECT tblBroker.Taxrate, tblBuy.Buy_ID, tblBuy.GST_Out, tblBuy.GST, tblBuy.[Open], tblBuy.OCH_Out, "
        "tblBuy.OCHFees, tblBuy.BrokerageIn, tblBuy.BrokerageOut FROM tblBroker INNER JOIN tblBuy ON "
        "tblBroker.Broker_ID = tblBuy.Broker_ID;");
    // One pending update: the trade, which of the two tax columns it fills, and the amount. A
    // trade can yield two of these, one for each side.
    struct Change {
        zv::Variant id;
        const char *column;
        zv::Currency tax;
    };
    std::vector<Change> changes;
    Recordset rs;
    rs.Open(StepSql, conn, adOpenDynamic, adLockOptimistic, adCmdText);
    for (; !rs.Eof(); rs.MoveNext()) {
        const double rate = zv::CDbl(FieldValue(rs.Fields("Taxrate")));
        const zv::Variant id = rs.Value("Buy_ID");
        const zv::Variant gst = rs.Value("GST");
        // The Null test comes first. A tax other than zero counts as entered already and is kept.
        if (gst.IsNull() || IsZero(FieldValue(rs.Fields("GST")))) {
            const zv::Currency gross =
                zv::CCur(FieldValue(rs.Fields("OCHFees"))) + zv::CCur(FieldValue(rs.Fields("BrokerageIn")));
            // With fees of 20, brokerage of 35 and a rate of 10, the gross is 55, the net 50 and
            // the tax stored 5.
            if (const auto net = NetOf(gross.ToDouble(), rate))
                changes.push_back({id, "GST", zv::Currency::FromDouble(Round2(gross.ToDouble() - *net))});
        }
        const zv::Variant gstOut = rs.Value("GST_Out");
        const zv::Variant open = rs.Value("Open");
        // A trade whose Open is Null is not taken as closed.
        const bool closed = !open.IsNull() && !zv::CBool(open);
        // A Null tax is filled for open and closed trades alike, but a zero is replaced only when
        // the trade is closed. A zero on a trade still open stays, as its closing fees may be yet
        // to come.
        if (gstOut.IsNull() || (IsZero(FieldValue(rs.Fields("GST_Out"))) && closed)) {
            const zv::Currency gross =
                zv::CCur(FieldValue(rs.Fields("OCH_Out"))) + zv::CCur(FieldValue(rs.Fields("BrokerageOut")));
            // Because the rounded net is subtracted from the gross, the net and the tax add up to
            // the gross again.
            if (const auto net = NetOf(gross.ToDouble(), rate))
                changes.push_back({id, "GST_Out", gross - zv::Currency::FromDouble(Round2(*net))});
        }
    }
    rs.Close();
    // A column name cannot be passed as a parameter, so it is put into the text; it is one of the
    // two literals above. The amount and the trade's id are bound as values.
    for (const Change &c : changes)
        conn.Execute(QStringLiteral("UPDATE tblBuy SET %1 = ? WHERE Buy_ID = ?").arg(QLatin1String(c.column)),
                     {zv::Variant(c.tax), c.id});
}

void clsUpdate::Update36()
{
    Connection &conn = *UpdateConnection;
    SetReport(conn, 14,
              {{"ShowName", "Trading overview"},
               {"Description", "This report will detail your month by month turnover, brokerage and % profit/loss. "
                               "Use the options below to refine your results."}});
    SetReport(conn, 1,
              {{"Description", "A listing of all the companies on file and their Ex-Dividend dates. Report is sorted "
                               "by Ex-Dividend Dates."}});
    SetReport(conn, 6,
              {{"Description", "A listing of all the companies on file and their Ex-Dividend dates. Report is sorted "
                               "by company name."}});
}

// Runs in two passes. The first looks for clashes among all the codes and the second writes, so a
// clash raises before this method has changed any row. It must run after the index on Code is
// dropped and before Code is copied to tmpCode, which is where kStep37 places it.
void clsUpdate::CutLongCodes()
{
    struct Code {
        zv::Variant id;
        QString text;
        QString cut;
    };
    std::vector<Code> codes;
    Recordset rs;
    rs.Open(QStringLiteral("SELECT Code_ID, Code FROM tblCodes"), *UpdateConnection, {});
    for (; !rs.Eof(); rs.MoveNext()) {
        const zv::Variant code = rs.Value("Code");
        if (code.IsNull())
            continue;
        const QString text = zv::CStr(code);
        codes.push_back({rs.Value("Code_ID"), text, text.left(kCodeLength)});
    }
    rs.Close();
    // Codes compare without regard to case, as the file compares them.
    QHash<QString, const Code *> byCut;
    for (const Code &c : codes) {
        const QString key = c.cut.toUpper();
        // Raises only when at least one of the pair was really shortened: ABCDEFGHIJK and
        // ABCDEFGHIJL both become ABCDEFGHIJ. Two short codes that were already equal are not this
        // step's doing and pass.
        if (const Code *other = byCut.value(key); other && (other->text != other->cut || c.text != c.cut))
            zv::Raise(kDuplicateValues,
                      QStringLiteral("The codes %1 and %2 would both become %3 when cut to %4 characters. Rename "
                                     "one of them in the copy kept before the upgrade and open it again.")
                          .arg(other->text, c.text, c.cut, QString::number(kCodeLength)));
        byCut.insert(key, &c);
    }
    for (const Code &c : codes) {
        if (c.text == c.cut)
            continue;
        UpdateConnection->Execute(QStringLiteral("UPDATE tblCodes SET Code = ? WHERE Code_ID = ?"),
                                  {zv::Variant(c.cut), c.id});
        // Kept for Finish37, which lists the shortened codes to the user in the form "old to new".
        cutCodes_ << c.text + QStringLiteral(" to ") + c.cut;
    }
}

// Turns a version-37 layout back into the one before the step. Added columns and created tables
// are removed, and dropped columns are put back by name, read out of the statement's own text.
// Updates and index drops match neither pattern and are passed over, as they change no table or
// column.
void upgrade::UndoStep37(Layout &layout)
{
    // The brackets are optional because the list has both forms: DROP COLUMN [Trash] and DROP
    // COLUMN tmpCode.
    static const QRegularExpression dropColumn(QStringLiteral("^ALTER TABLE (\\w+) DROP COLUMN \\[?([^\\]]+)\\]?$"));
    static const QRegularExpression dropTable(QStringLiteral("^DROP TABLE (\\w+)$"));
    // Last operation first, or the rebuilt columns come out wrong. Backwards, tmpCode is added,
    // Code removed, Code added and tmpCode removed, which leaves Code alone in the table. In
    // forward order the old Code would be put back and then removed by the later entry that adds
    // it.
    for (auto op = std::rbegin(kStep37); op != std::rend(kStep37); ++op) {
        const QString text = QLatin1String(op->text);
        switch (op->op) {
        case Op::Add: layout.RemoveColumn(text, QLatin1String(op->column)); break;
        case Op::Create: layout.RemoveTable(text); break;
        case Op::Sql:
            if (const auto m = dropColumn.match(text); m.hasMatch())
                layout.AddColumn(m.captured(1), m.captured(2));
            else if (const auto t = dropTable.match(text); t.hasMatch())
                layout.ForgetColumns(t.captured(1)); // its older columns are read by no one after the step
            break;
        case Op::CutCodes: break;
        }
    }
}

// An error raised by an operation leaves the loop at once, so the later operations, the indexes
// and the default data are not reached.
void clsUpdate::Update37()
{
    Connection &conn = *UpdateConnection;
    Catalog catalog(conn);
    for (const Step37Op &op : kStep37) {
        switch (op.op) {
        case Op::Sql:
            // Kept in the member and not in a local, so StepSql still holds the statement when
            // Execute fails.
            StepSql = QLatin1String(op.text);
            conn.Execute(StepSql);
            break;
        case Op::Add: catalog.AppendColumn(QLatin1String(op.text), ColumnToAdd(op.text, op.column)); break;
        case Op::Create: CreateTable(catalog, op.text); break;
        case Op::CutCodes: CutLongCodes(); break;
        }
    }
    for (const IndexName &index : kStep37Indexes)
        catalog.AppendIndex(QLatin1String(index.table), Step37Index(index));
    // Comes last, when the tables and columns created above are there to take the rows.
    refdata::AddDefaultData(conn, &StepSql);
}

// After the commit: compaction, the old layout files and the saved window placements. None of these
// may stop the upgrade, which has been stored already; each failure is passed over.
void clsUpdate::Finish37()
{
    Connection &conn = *UpdateConnection;
    // Compaction needs the file to itself, so the upgrade's own connection is closed first and
    // opened again afterwards.
    conn.Close();
    strDBTitle = GetFileTitle(DbPath);
    CompactInPlace();
    // A failed reopening is swallowed because the rest of this method needs no connection; it
    // deals with files, the registry and the message.
    try {
        conn.Open();
    } catch (const zv::Error &) {
    }
    Yield();

    // Files only: a subfolder and the folder holding it stay.
    const QString layouts = OwnLayoutsFolder();
    if (!layouts.isEmpty()) {
        QDir dir(layouts);
        // Hidden and system files are asked for by name because a plain file listing leaves them
        // out, and one left behind would keep the folder from being removed.
        for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            dir.remove(file);
        // Removes the folder only if it is empty by now; otherwise the call fails and the result
        // is ignored.
        QDir().rmdir(layouts);
    }

    const QString placements = QStringLiteral("Software\\Zorvane Software\\Zorvane\\Window Startup\\");
    clsReg reg;
    // The names are all collected before the first deletion, so removing keys cannot disturb the
    // listing.
    const QStringList keys = reg.EnumRegistryKeys(HKEY_CURRENT_USER, placements);
    reg.hkey = HKEY_CURRENT_USER;
    // DeleteKey is given only the name of the subkey, so hkey and KeyRoot have to be set before
    // the loop.
    reg.KeyRoot = placements;
    for (const QString &key : keys)
        reg.DeleteKey(key);

    // The version line is shown in every case. Each further paragraph appears only when its list
    // has entries, so an upgrade with nothing special to report gives a short message.
    QString text = QStringLiteral("Your Portfolio has been updated to version %1.").arg(zv::version::Line());
    if (!cutCodes_.isEmpty())
        text += QStringLiteral("\r\nThese codes were longer than %1 characters and were shortened: ").arg(kCodeLength) +
                cutCodes_.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!copiedOnly_.isEmpty())
        text +=
            QStringLiteral("\r\nThese screen shots lie outside the portfolio's folder and its Screen Shots folder, and "
                           "were copied, not moved: ") +
            copiedOnly_.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!notMoved_.isEmpty())
        text +=
            QStringLiteral("\r\nThese files named as screen shots are not pictures and were left where they are: ") +
            notMoved_.join(QStringLiteral(", ")) + QLatin1Char('.');
    zv::ui::Show(text + Afterword(), zv::ui::buttons::OK, zv::ui::icon::None, QStringLiteral("Portfolio Update"),
                 zv::ui::BoxStyle::System);
    Yield();
}
