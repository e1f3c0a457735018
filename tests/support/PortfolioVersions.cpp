/*
 * Builds a portfolio file in the layout of an older version by making a current one and undoing
 * the upgrade steps one after another. Undos() lists what each step changed, newest first, and
 * MakePortfolioOfVersion walks that list until it reaches the version asked for, inside one
 * transaction. The order is essential: each undo expects the layout that the undo of the next
 * newer step leaves behind. Below version 37 the report catalogue is also made anew and refilled,
 * and the version number is written after all other changes to the database.
 */
#include "PortfolioVersions.h"

#include "refdata/DefaultData.h"
#include "refdata/RefData.h"
#include "schema/SchemaDefs.h"
#include "upgrade/OldCatalogue.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Error.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <vector>

namespace zvtest {
namespace {

using zv::Variant;
using zv::db::Catalog;
using zv::db::Connection;

// The lists of indexes use it too, and there `column` holds the name of the index, as in
// {"tblDividend", "PrimaryKey"}.
struct Dropped { // a column the step added
    const char *table;
    const char *column;
};
// The column goes back to this type as a nullable one, whatever it allowed before the undo.
struct Retyped { // a column the step changed, as it was before
    const char *table;
    const char *column;
    zv::db::DataType type;
    int size;
};
// Reports go by Key and not by Report_ID, because ShapeAsUpgraded shifts the latter by 30.
struct AddedRow { // a reference row the step added or rewrote, by its natural key
    const char *table;
    const char *keyColumn;
    Variant key;
};

// What one step did, to be undone. Rows the step rewrote are given back their base values when the
// version-37 rows have them, and are deleted otherwise.
struct StepUndo {
    // MakePortfolioOfVersion applies the parts in the order rows, columns, retyped, other. A step
    // with nothing to undo still has its entry, with all parts empty, as step 38 shows.
    int step;
    std::vector<Dropped> columns;
    std::vector<Retyped> retyped;
    std::vector<AddedRow> rows;
    std::function<void(Connection &, Catalog &)> other; // anything the lists above cannot say
};

// Only the key is taken from each row: whether the row is reset or deleted is decided later in
// UndoRow, by looking for the key among the base rows.
std::vector<AddedRow> ExchangeRows(std::span<const refdata::ExchangeRow> rows)
{
    std::vector<AddedRow> out;
    for (const auto &r : rows)
        out.push_back({"tblExchanges", "Exchange_ID", Variant(r.Exchange_ID)});
    return out;
}

AddedRow ReportRow(const refdata::ReportRow &r)
{
    return {"tblReports", "Key", Variant(r.Key)};
}

// Table and column names cannot be bound as parameters, so they go into the SQL text as they are
// and must come from the program's own tables. The value and the key are bound. A key that matches
// no row changes nothing.
void SetBaseValue(Connection &conn, const char *table, const char *keyColumn, const Variant &key, const char *column,
                  const Variant &value)
{
    conn.Execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                     .arg(QLatin1String(table), QLatin1String(column), QLatin1String(keyColumn)),
                 {value, key});
}

// The base rows of a table as AddDefaultData writes them; empty for a table it does not write.
const refdata::TableRows *BaseRows(const QList<refdata::TableRows> &base, const QString &table)
{
    // The result points into `base`, so it is good only as long as that list lives unchanged.
    for (const auto &t : base)
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Undoes one reference row. A base row with the same key supplies the values of the other columns;
// a key unknown to the base rows marks a row the step added, which is deleted.
void UndoRow(Connection &conn, const QList<refdata::TableRows> &base, const AddedRow &row)
{
    const refdata::TableRows *t = BaseRows(base, QLatin1String(row.table));
    // This is -1 also when the table has no base rows at all, which leads straight to the DELETE
    // below.
    const int key = t ? int(t->columns.indexOf(QLatin1String(row.keyColumn))) : -1;
    if (key >= 0)
        for (const auto &values : t->rows)
            if (values[key] == row.key) {
                // One UPDATE runs per column, the key itself left out. The text qPrintable makes
                // lives until the call returns, which is as long as it is needed.
                for (int c = 0; c < t->columns.size(); ++c)
                    if (c != key)
                        SetBaseValue(conn, row.table, row.keyColumn, row.key, qPrintable(t->columns[c]), values[c]);
                return;
            }
    conn.Execute(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QLatin1String(row.table), QLatin1String(row.keyColumn)),
        {row.key});
}

// ---- the version-36 layout, which the version-37 step reshapes ----------------------------------

struct OldColumn { // a column the version-37 step drops, as it was
    // `size` is the length of an adVarWChar column and 0 for the other types, as in {"tblCodes",
    // "exchange_prefix", adVarWChar, 10}.
    const char *table;
    const char *column;
    zv::db::DataType type;
    int size;
};

// Some of these, such as tblBank.Dividend and tblLog.Type, are also in kAddedBy27: for version 26,
// Undo37 puts them back and Undo27 takes them out again.
const OldColumn kDroppedBy37[] = {
    {"tblBank", "Dividend", zv::db::adCurrency, 0},
    {"tblBroker", "StockBrokerage", zv::db::adCurrency, 0},
    {"tblBroker", "StockPercent", zv::db::adDouble, 0},
    {"tblBroker", "Trash", zv::db::adBoolean, 0},
    {"tblBuy", "Commissions", zv::db::adCurrency, 0},
    {"tblBuy", "High", zv::db::adCurrency, 0},
    {"tblBuy", "Low", zv::db::adCurrency, 0},
    {"tblBuy", "MarginRate", zv::db::adDouble, 0},
    {"tblBuy", "OI", zv::db::adInteger, 0},
    {"tblBuy", "Open", zv::db::adBoolean, 0},
    {"tblBuy", "Type", zv::db::adInteger, 0},
    {"tblBuy", "Vol", zv::db::adInteger, 0},
    {"tblCodes", "exchange_prefix", zv::db::adVarWChar, 10},
    {"tblCodes", "Trash", zv::db::adBoolean, 0},
    {"tblGlobal", "accountnumber", zv::db::adVarWChar, 50},
    {"tblGlobal", "askBroker", zv::db::adBoolean, 0},
    {"tblGlobal", "Decrease_by", zv::db::adDouble, 0},
    {"tblGlobal", "Increase_by", zv::db::adDouble, 0},
    {"tblGlobal", "MaxTradeDollar", zv::db::adCurrency, 0},
    {"tblGlobal", "number_loss", zv::db::adInteger, 0},
    {"tblGlobal", "number_wins", zv::db::adInteger, 0},
    {"tblGlobal", "report_version", zv::db::adVarWChar, 50},
    {"tblGlobal", "use_dynamic", zv::db::adBoolean, 0},
    {"tblGlobal", "use_simple", zv::db::adBoolean, 0},
    {"tblLog", "Type", zv::db::adInteger, 0},
    {"tblNotes", "Category_ID", zv::db::adInteger, 0},
    {"tblNotes", "Global_ID", zv::db::adInteger, 0},
    {"tblNotes", "SSEnrty", zv::db::adVarWChar, 50},
    {"tblNotes", "SSExit", zv::db::adVarWChar, 50},
    {"tblNotes", "SSXDays", zv::db::adInteger, 0},
};

// Several of these columns, such as tblBuy.Finance_ID, also have an index in kIndexedBy37, so
// Undo37 works through that list before this one.
const Dropped kAddedBy37[] = {
    {"tblBank", "Reconcile"},
    {"tblBroker", "Active"},
    {"tblBuy", "Auto_Finance_Update"},
    {"tblBuy", "Finance_ID"},
    {"tblBuy", "Finance_Total"},
    {"tblBuy", "Instrument_ID"},
    {"tblBuy", "Interest_Rate"},
    {"tblBuy", "intStopLoss"},
    {"tblBuy", "LVG"},
    {"tblBuy", "TradeOpen"},
    {"tblBuy", "StampDutyIn"},
    {"tblBuy", "StampDutyOut"},
    {"tblBuy", "StoplossUpdate"},
    {"tblBuy", "System_ID"},
    {"tblBuy", "Target"},
    {"tblBuy", "TaxRule_ID"},
    {"tblCodes", "Active"},
    {"tblCodes", "exchange_ID"},
    {"tblGlobal", "Company_Tax"},
    {"tblGlobal", "Default_Exchange"},
    {"tblGlobal", "Default_update"},
    {"tblGlobal", "Interest_Rate_Borrow"},
    {"tblGlobal", "Interest_Rate_Save"},
    {"tblGlobal", "Notifications"},
    {"tblGlobal", "Notifications_Close"},
    {"tblLog", "Capital_ID"},
    {"tblLog", "Code_Split_ID"},
    {"tblLog", "Dividend_ID"},
    {"tblLog", "Transaction_Type_ID"},
    {"tblPic", "PicSaveDate"},
    {"tblWatch", "Instrument_ID"},
};

// Secondary indexes the step makes on tables it keeps.
const Dropped kIndexedBy37[] = {
    {"tblBuy", "Finance_ID"},      {"tblBuy", "Instrument_ID"},       {"tblBuy", "Split_ID"},
    {"tblBuy", "System_ID"},       {"tblBuy", "TaxRule_ID"},          {"tblCodes", "exchange_ID"},
    {"tblCodes", "Sector_ID"},     {"tblLog", "Capital_ID"},          {"tblLog", "Dividend_ID"},
    {"tblLog", "Split_ID"},        {"tblLog", "Transaction_Type_ID"}, {"tblRule", "position_ID"},
    {"tblWatch", "Instrument_ID"},
};

// tblAccount and tblDividend also stand in TablesDroppedBy37 with their older columns: the step
// replaced a table by another of the same name, so the newer one has to go before the older one
// can be made.
const char *const kCreatedBy37[] = {
    "tblAccount",
    "tblCapitalReturn",
    "tblDividend",
    "tblExchanges",
    "tblFinance",
    "tblFinance_Log",
    "tblInstruments",
    "tblSector",
    "tblSplit",
    "tblSystem",
    "tblType_Account",
    "tblType_Dividend",
    "tblType_Dividend_Status",
    "tblType_Income",
    "tblType_Payment_Type",
    "tblType_Transaction",
};

// Older tables the step drops: an AutoNumber key and a few plain columns each.
struct OldTable {
    // `columns` leaves out the key, which Undo37 adds itself as the first column.
    const char *name;
    const char *key;
    std::vector<std::pair<const char *, zv::db::DataType>> columns;
};

const std::vector<OldTable> &TablesDroppedBy37()
{
    using namespace zv::db;
    static const std::vector<OldTable> tables = {
        {"tblAccount", "Account_ID", {{"Accountname", adVarWChar}, {"Account_Number", adVarWChar}}},
        {"tblCategory", "Category_ID", {{"Category", adVarWChar}}},
        {"tblDiary", "Diary_ID", {{"DiaryDate", adDate}, {"Entry", adLongVarWChar}}},
        {"tblDividend", "Dividend_ID", {{"Code_ID", adInteger}, {"Date_Paid", adDate}, {"Amount", adCurrency}}},
        {"tblExchange", "Exchange_ID", {{"Exchange", adVarWChar}, {"Prefix", adVarWChar}}},
        {"tblExpire", "Expire_ID", {{"ExpireDate", adDate}}},
        {"tblExpireIndex", "ExpireIndex_ID", {{"ExpireMonth", adVarWChar}}},
        {"tblFav", "Fav_ID", {{"Code_ID", adInteger}}},
        {"tblJournal", "Journal_ID", {{"JournalDate", adDate}, {"Entry", adLongVarWChar}}},
        {"tblMenu", "Menu_ID", {{"Caption", adVarWChar}}},
    };
    return tables;
}

// The column is nullable because the table may already hold rows, and these have no value to put
// in it.
void AppendPlain(Catalog &catalog, const char *table, const char *column, zv::db::DataType type, int size)
{
    zv::db::Column c(QLatin1String(column), type, size);
    c.Nullable = true;
    catalog.AppendColumn(QLatin1String(table), c);
}

// The catalogue table in its older layout, made anew so that its numbering starts again at 1.
void MakeOldReportTable(Catalog &catalog)
{
    // Deleting the table takes its rows along, so it stands empty until WriteOldCatalogue fills
    // it.
    catalog.DeleteTable(QStringLiteral("tblReports"));
    std::vector<schema::ColumnDef> columns;
    // The older layout is derived from the current one: three flags are left out and five older
    // ones go to the end. A change to the other columns of the current tblReports therefore shows
    // up here too.
    for (const schema::ColumnDef &c : schema::ColumnsOf(QStringLiteral("tblReports"))) {
        const QString name = QLatin1String(c.name);
        if (name != QLatin1String("HasAccount") && name != QLatin1String("HasInstrument") &&
            name != QLatin1String("HasSystem"))
            columns.push_back(c);
    }
    for (const char *flag : {"HasCategory", "HasBroker", "HasTrade_ID", "HasDiary_ID", "HasStrategy"})
        columns.push_back({"tblReports", flag, schema::Kind::YesNo, 0, schema::Rule::NeverNull});
    // The indexes made afterwards are the current ones, which works as long as none of them is on
    // a flag left out above.
    catalog.AppendTable(schema::MakeTable(QStringLiteral("tblReports"), columns));
    for (const schema::IndexDef &i : schema::IndexesOf(QStringLiteral("tblReports")))
        catalog.AppendIndex(QStringLiteral("tblReports"), schema::MakeIndex(i));
}

// Takes the layout from version 37 back to 36 in the order the parts depend on each other: indexes
// go before their columns, newer tables go before older ones of the same name, and columns come
// back before the indexes on them.
void Undo37(Connection &, Catalog &catalog)
{
    // These must be gone first: an index such as Finance_ID on tblBuy would otherwise still refer
    // to a column deleted further down.
    for (const Dropped &i : kIndexedBy37)
        catalog.DeleteIndex(QLatin1String(i.table), QLatin1String(i.column));
    for (const char *table : kCreatedBy37)
        catalog.DeleteTable(QLatin1String(table));
    // The older tables come back without rows. Their adVarWChar columns get 50 characters, the
    // other types no size, and all but the key may be null.
    for (const OldTable &t : TablesDroppedBy37()) {
        zv::db::Table table(QLatin1String(t.name));
        table.AppendColumn(QLatin1String(t.key), zv::db::adInteger).AutoIncrement = true;
        for (const auto &[name, type] : t.columns)
            table.AppendColumn(QLatin1String(name), type, type == zv::db::adVarWChar ? 50 : 0).Nullable = true;
        catalog.AppendTable(table);
        catalog.AppendIndex(QLatin1String(t.name),
                            zv::db::Index(QStringLiteral("PrimaryKey"), QLatin1String(t.key), true, true));
    }
    for (const Dropped &d : kAddedBy37)
        catalog.DeleteColumn(QLatin1String(d.table), QLatin1String(d.column));
    // tblLog.Type can be added here only because ShapeAsUpgraded has already removed the one a new
    // file has.
    for (const OldColumn &c : kDroppedBy37)
        AppendPlain(catalog, c.table, c.column, c.type, c.size);
    // Codes were wider before the step cut the column to 10 characters.
    zv::db::Column code(QStringLiteral("Code"), zv::db::adVarWChar, 50);
    code.Nullable = true;
    code.AllowZeroLength = true;
    catalog.RetypeColumn(QStringLiteral("tblCodes"), code);
    // Both columns have just come back through kDroppedBy37, so their indexes can only be made
    // now.
    for (const char *column : {"Category_ID", "Global_ID"})
        catalog.AppendIndex(QStringLiteral("tblNotes"), zv::db::Index(QLatin1String(column), QLatin1String(column)));
    MakeOldReportTable(catalog);
}

// The catalogue of a file before version 37: the older rows of Keys 1 to 16 with captions in title
// case, and the rows the steps up to `version` added.
void WriteOldCatalogue(Connection &conn, int version)
{
    std::vector<upgrade::OldReportRow> rows;
    std::vector<QByteArray> texts; // the rows point into these
    // Each key stores at most three texts: caption, key and, without a base row, a report name.
    // Reserving 3 * 16 = 48 places means the vector does not move its entries while the rows point
    // into them.
    texts.reserve(3 * 16);
    // The pointer it returns stays good until this function ends, which covers the WriteTables
    // call at the bottom.
    auto keep = [&texts](const QString &text) {
        texts.push_back(text.toUtf8());
        return texts.back().constData();
    };
    for (int key = 1; key <= 16; ++key) {
        const QByteArray keyText = QByteArray::number(key);
        const refdata::ReportRow *base = nullptr;
        // Keys are compared as text, 7 as "7". A key without a base row leaves `base` null and
        // gets a made-up row below.
        for (const refdata::ReportRow &r : refdata::BaseReports())
            if (keyText == r.Key)
                base = &r;
        QStringList words = (base ? QString::fromUtf8(base->ShowName) : QStringLiteral("older report %1").arg(key))
                                .split(QLatin1Char(' '));
        // "older report 3" becomes "Older Report 3". Letters after the first keep their case, and
        // an empty word left by a double space stays empty.
        for (QString &w : words)
            w = w.left(1).toUpper() + w.mid(1);
        const char *caption = keep(words.join(QLatin1Char(' ')));
        const char *keyName = keep(QString::fromLatin1(keyText));
        if (base)
            rows.push_back({caption, base->ReportName, base->Description, base->HasDate, base->HasCode, base->Group_ID,
                            base->IconIndex, keyName, base->level, false, false, false});
        else
            rows.push_back({caption, keep(QStringLiteral("rptOlder%1.rpt").arg(key)), "An older report.", false, false,
                            2, 1, keyName, key, false, false, false});
    }
    if (version >= 28)
        for (const auto &r : upgrade::Step28Reports())
            rows.push_back(r);
    const std::pair<int, const upgrade::OldReportRow *> ladder[] = {{31, &upgrade::Step31Report()},
                                                                    {32, &upgrade::Step32Report()},
                                                                    {34, &upgrade::Step34Report()},
                                                                    {35, &upgrade::Step35Report()}};
    // A row is present from its step on: version 32 gets the rows of steps 28, 31 and 32, while
    // version 27 gets none beyond the first 16.
    for (const auto &[step, row] : ladder)
        if (version >= step)
            rows.push_back(*row);
    refdata::WriteTables(conn, {upgrade::OldReportTable(rows)});
}

// ---- the version-26 layout, which step 27 extends and reshapes ---------------------------------

const Dropped kIndexedBy27[] = {
    {"tblBank", "Account_ID"},      {"tblBuy", "Account_ID"},   {"tblDividend", "PrimaryKey"},
    {"tblDividend", "Account_ID"},  {"tblDividend", "Code_ID"}, {"tblDividend", "Date_Paid"},
    {"tblDividend", "Dividend_ID"}, {"tblLog", "Account_ID"},   {"tblNotes", "Write_ID"},
};

// Not all of these exist when Undo27 runs, so it tests each one first: the tblCategory that Undo37
// makes has no Trash column, for example.
const Dropped kAddedBy27[] = {
    {"tblBank", "Account_ID"},
    {"tblBank", "Dividend"},
    {"tblBank", "GST_Payment"},
    {"tblBank", "InterestOut"},
    {"tblBank", "Trans_Type"},
    {"tblBroker", "Brokerage_System"},
    {"tblBroker", "Clearing_House_Fees"},
    {"tblBroker", "Contract_Fee"},
    {"tblBroker", "StockBrokerage"},
    {"tblBroker", "StockPercent"},
    {"tblBroker", "Taxrate"},
    {"tblBroker", "Percent_Fee"},
    {"tblBroker", "Trash"},
    {"tblBuy", "Account_ID"},
    {"tblBuy", "Conv_Ratio"},
    {"tblBuy", "Exercised"},
    {"tblBuy", "MultiplePriceClose"},
    {"tblBuy", "MultiplePriceOpen"},
    {"tblBuy", "Type"},
    {"tblBuy", "warrant_type"},
    {"tblBuy", "Opening_Price"},
    {"tblBuy", "Closing_Price"},
    {"tblBuy", "Opening_Qty"},
    {"tblBuy", "Closing_Qty"},
    {"tblCategory", "Trash"},
    {"tblCodes", "contract_type"},
    {"tblCodes", "Sector_ID"},
    {"tblCodes", "Underlying"},
    {"tblCodes", "Update_Via"},
    {"tblGlobal", "ClearingHouseName"},
    {"tblGlobal", "CurrencyFormat"},
    {"tblGlobal", "DateFormat"},
    {"tblGlobal", "IncludeOpenPositions"},
    {"tblGlobal", "TaxName"},
    {"tblLog", "Type"},
    {"tblLog", "Account_ID"},
    {"tblNotes", "EMA_Val_1"},
    {"tblNotes", "EMA_Val_2"},
    {"tblNotes", "EMA_Val_3"},
    {"tblNotes", "EMA_Val_4"},
    {"tblNotes", "Write_ID"},
    {"tblWrite", "Strategy_notes"},
};

// The columns step 27 drops once it has read them, as a version-26 file holds them.
const OldColumn kDroppedBy27[] = {
    {"tblBank", "Total", zv::db::adCurrency, 0},
    {"tblBuy", "BrokerName", zv::db::adVarWChar, 50},
    {"tblBuy", "BrokerName_sell", zv::db::adVarWChar, 50},
    {"tblBuy", "TimeOfTrade_sell", zv::db::adDate, 0},
    {"tblBuy", "TimeOfTrade", zv::db::adDate, 0},
    {"tblBuy", "Buy", zv::db::adCurrency, 0},
    {"tblBuy", "buy_Back", zv::db::adCurrency, 0},
    {"tblBuy", "Buy_Back_out", zv::db::adCurrency, 0},
    {"tblBuy", "Cash_or_Shares", zv::db::adBoolean, 0},
    {"tblBuy", "GP", zv::db::adCurrency, 0},
    {"tblBuy", "Option", zv::db::adBoolean, 0},
    {"tblBuy", "part_of_out", zv::db::adInteger, 0},
    {"tblBuy", "Sell", zv::db::adCurrency, 0},
    {"tblBuy", "SharePrice_In", zv::db::adCurrency, 0},
    {"tblBuy", "SharePrice_Out", zv::db::adCurrency, 0},
    {"tblBuy", "OptionPrice", zv::db::adDouble, 0},
    {"tblBuy", "soldoptionPrice", zv::db::adDouble, 0},
    {"tblBuy", "NumberOfContracts", zv::db::adInteger, 0},
    {"tblBuy", "NumerOfContractSold", zv::db::adInteger, 0},
    {"tblBroker", "%Fee", zv::db::adDouble, 0},
    {"tblBroker", "OCH_Stock", zv::db::adDouble, 0},
    {"tblBroker", "OCH_Index", zv::db::adDouble, 0},
    {"tblBroker", "IfOver", zv::db::adCurrency, 0},
    {"tblBroker", "Margin", zv::db::adDouble, 0},
    {"tblBroker", "OCH_Margin", zv::db::adDouble, 0},
    {"tblCodes", "is_Index", zv::db::adBoolean, 0},
    {"tblGlobal", "DataFees", zv::db::adCurrency, 0},
    {"tblGlobal", "GSTRate", zv::db::adDouble, 0},
    {"tblGlobal", "OCH_Inc_GST", zv::db::adBoolean, 0},
    {"tblGlobal", "OCHFee1", zv::db::adCurrency, 0},
    {"tblGlobal", "OCHFee2", zv::db::adCurrency, 0},
    {"tblLog", "Call", zv::db::adBoolean, 0},
    {"tblLog", "Put", zv::db::adBoolean, 0},
    {"tblLog", "Long", zv::db::adBoolean, 0},
    {"tblLog", "Short", zv::db::adBoolean, 0},
    {"tblLog", "Fees", zv::db::adCurrency, 0},
    {"tblLog", "Interest", zv::db::adCurrency, 0},
    {"tblLog", "Total", zv::db::adCurrency, 0},
    {"tblLog", "Transaction_ID", zv::db::adInteger, 0},
    {"tblPic", "Pic", zv::db::adLongVarWChar, 0}, // its bytes are written as a blob (db/Bytes.h)
    {"tblWrite", "SandR", zv::db::adVarWChar, 50},
};

// The order of the two tests matters: GetTable is reached only for a table that exists.
bool Has(const Catalog &catalog, const char *table, const char *column)
{
    return catalog.HasTable(QLatin1String(table)) &&
           catalog.GetTable(QLatin1String(table)).FindColumn(QLatin1String(column));
}

// Takes the layout from version 27 back to 26, starting from what Undo37 left. Unlike Undo37 it
// checks that an index, column or table is there before deleting it, because the older tables
// Undo37 builds hold only a few plain columns and lack some of what the lists name.
void Undo27(Connection &, Catalog &catalog)
{
    // tblAccount has to go a second time because Undo37 has put its older form back.
    for (const char *table : {"tblAccount", "tblMultipleEntry"})
        if (catalog.HasTable(QLatin1String(table)))
            catalog.DeleteTable(QLatin1String(table));
    // Of the five entries for tblDividend only PrimaryKey is found, the one index Undo37 gives
    // that table. Here too the indexes go before their columns.
    for (const Dropped &i : kIndexedBy27)
        if (catalog.HasTable(QLatin1String(i.table)) &&
            catalog.GetTable(QLatin1String(i.table)).FindIndex(QLatin1String(i.column)))
            catalog.DeleteIndex(QLatin1String(i.table), QLatin1String(i.column));
    for (const Dropped &d : kAddedBy27)
        if (Has(catalog, d.table, d.column))
            catalog.DeleteColumn(QLatin1String(d.table), QLatin1String(d.column));
    // This column stays in the table and only has its type set back to a whole number.
    zv::db::Column shares(QStringLiteral("SharesinOption"), zv::db::adInteger);
    shares.Nullable = true;
    catalog.RetypeColumn(QStringLiteral("tblBuy"), shares);
    for (const OldColumn &c : kDroppedBy27)
        AppendPlain(catalog, c.table, c.column, c.type, c.size);
    // NumberOfContracts is among the columns just added back, so its index has to wait until here.
    catalog.AppendIndex(QStringLiteral("tblBuy"),
                        zv::db::Index(QStringLiteral("NumberOfContracts"), QStringLiteral("NumberOfContracts")));
}

// The upgrade steps as a table, newest first and without gaps, from 47 down to 27. Both readers
// depend on that order: MakePortfolioOfVersion stops at the first step not above its target, and
// OldestBuildableVersion takes the last entry. A new step belongs at the front.
const std::vector<StepUndo> &Undos()
{
    using refdata::Step39AddedExchanges;
    using refdata::Step39EditedExchanges;
    // The list is filled on the first call and kept, so the reference handed out stays valid.
    static const std::vector<StepUndo> undos = [] {
        std::vector<StepUndo> u;
        // This index has to go while tblBuy.TradeOpen still exists, since undoing step 37 drops
        // the column.
        u.push_back({47, {}, {}, {}, [](Connection &, Catalog &catalog) {
                         catalog.DeleteIndex(QStringLiteral("tblBuy"), QStringLiteral("TradeOpen"));
                     }});
        // tblDividend is still the newer table here; for versions below 37, Undo37 later replaces
        // it altogether.
        u.push_back({46,
                     {},
                     {{"tblDividend", "Distribution_Rate", zv::db::adCurrency, 0},
                      {"tblDividend", "Company_Percent", zv::db::adInteger, 0},
                      {"tblDividend", "No_Shares_Owned", zv::db::adInteger, 0}},
                     {},
                     {}});
        u.push_back({45, {}, {}, {ReportRow(refdata::Step45Report())}, {}});
        u.push_back({44,
                     {{"tblPic", "Picname"}, {"tblRule", "System_ID"}},
                     {{"tblBuy", "StampDutyOut", zv::db::adInteger, 0}},
                     {},
                     [](Connection &conn, Catalog &) {
                         // The lookup counts on the base instruments being numbered from 1 in list
                         // order, so that the one with ID n stands at index n - 1.
                         const auto &i = refdata::BaseInstruments()[refdata::Step44MultiplerInstrumentId - 1];
                         SetBaseValue(conn, "tblInstruments", "Instrument_ID",
                                      Variant(refdata::Step44MultiplerInstrumentId), "Multipler", Variant(i.Multipler));
                     }});
        u.push_back({43, {}, {}, {ReportRow(refdata::Step43Report())}, {}});
        u.push_back({42, {}, {}, {ReportRow(refdata::Step42Report())}, {}});
        u.push_back({41, {}, {}, {}, [](Connection &conn, Catalog &) {
                         // The row numbered 41 gets back the flag its base row has.
                         zv::db::Recordset rs;
                         // The row is found by its present number but its base flag by Key:
                         // ShapeAsUpgraded has made the numbers 30 higher than in a new file, so
                         // the row numbered 41 here was 11 there.
                         rs.Open(QStringLiteral("SELECT Key FROM tblReports WHERE Report_ID = ?"), conn,
                                 {Variant(refdata::Step41ReportId)});
                         // Without such a row, or with a key the base rows do not have, nothing is
                         // changed.
                         if (rs.Eof())
                             return;
                         const Variant key = rs.Value("Key");
                         rs.Close();
                         for (const auto &r : refdata::BaseReports())
                             if (Variant(r.Key) == key)
                                 SetBaseValue(conn, "tblReports", "Report_ID", Variant(refdata::Step41ReportId),
                                              "HasInstrument", Variant(r.HasInstrument));
                     }});
        // Exchanges and sectors can share one list because each entry names its own table and key
        // column; sectors are found by their name.
        std::vector<AddedRow> step40 = ExchangeRows(refdata::Step40Exchanges());
        for (const char *s : refdata::Step40Sectors())
            step40.push_back({"tblSector", "Sector", Variant(s)});
        u.push_back({40, {}, {}, step40, {}});
        // Edited and added exchanges need no telling apart here: UndoRow resets the ones it finds
        // among the base rows and deletes the rest.
        std::vector<AddedRow> step39 = ExchangeRows(Step39EditedExchanges());
        for (const auto &r : ExchangeRows(Step39AddedExchanges()))
            step39.push_back(r);
        u.push_back({39, {}, {}, step39, {}});
        // With nothing to undo, the files built for versions 37 and 38 differ only in db_version.
        u.push_back({38, {}, {}, {}, {}});
        u.push_back({37, {}, {}, {}, Undo37});
        // Steps 28 to 36 change catalogue rows, which WriteOldCatalogue writes per version, and step
        // 29 adds a column.
        for (int step = 36; step >= 28; --step)
            u.push_back({step,
                         step == 29 ? std::vector<Dropped>{{"tblReports", "HasStrategy"}} : std::vector<Dropped>{},
                         {},
                         {},
                         {}});
        u.push_back({27, {}, {}, {}, Undo27});
        return u;
    }();
    return undos;
}

// How a file that went through the version-37 upgrade differs from a new one.
void ShapeAsUpgraded(Connection &conn, Catalog &catalog)
{
    catalog.DeleteColumn(QStringLiteral("tblLog"), QStringLiteral("Type"));
    // The rewritten catalogue numbers on from the older one it replaced.
    conn.Execute(QStringLiteral("UPDATE tblReports SET Report_ID = Report_ID + 30"));
}

} // namespace

// The last entry undoes step 27, so the answer is 26. It follows by itself when an older step is
// added at the end of the list.
int OldestBuildableVersion()
{
    return Undos().back().step - 1;
}

void MakePortfolioOfVersion(const QString &path, int version)
{
    // The range is checked before the file is made, so a refused version leaves `path` untouched.
    if (version < OldestBuildableVersion() || version > refdata::CurrentVersion)
        zv::Raise(5, QStringLiteral("No portfolio of version %1 can be made yet.").arg(version));
    refdata::MakeDefaultPortfolio(path);
    // A file of the current version stays as a new one is, without the marks of an upgrade that
    // ShapeAsUpgraded gives the others.
    if (version == refdata::CurrentVersion)
        return;
    Connection conn;
    conn.Open(path);
    Catalog catalog(conn);
    const QList<refdata::TableRows> base = refdata::BaseTables();
    {
        // The inner block ends the transaction object before conn.Close(). The changes and the new
        // version number are committed together.
        zv::db::Transaction transaction(conn);
        // It comes before the undos, which count on a tblLog without Type and on the shifted
        // report numbers.
        ShapeAsUpgraded(conn, catalog);
        // For version 44 the steps 47, 46 and 45 are undone, and the loop ends at the entry for
        // 44.
        for (const StepUndo &undo : Undos()) {
            if (undo.step <= version)
                break;
            for (const AddedRow &row : undo.rows)
                UndoRow(conn, base, row);
            for (const Dropped &d : undo.columns)
                catalog.DeleteColumn(QLatin1String(d.table), QLatin1String(d.column));
            for (const Retyped &r : undo.retyped) {
                zv::db::Column c(QLatin1String(r.column), r.type, r.size);
                c.Nullable = true;
                catalog.RetypeColumn(QLatin1String(r.table), c);
            }
            if (undo.other)
                undo.other(conn, catalog);
        }
        // These are the versions for which Undo37 has run and left tblReports empty in its older
        // layout. The rows wait until the loop is done, so that below version 29 the HasStrategy
        // column has already gone.
        if (version < 37)
            WriteOldCatalogue(conn, version);
        // The version is stored as text, 36 as "36".
        conn.Execute(QStringLiteral("UPDATE tblGlobal SET db_version = ?"), {Variant(QString::number(version))});
        transaction.Commit();
    }
    conn.Close();
    // A version-26 portfolio kept its grid layouts beside it.
    if (version <= 26) {
        // The files go into the portfolio's own folder under fixed names and replace what is
        // there, so two version-26 portfolios in one folder share them.
        const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
        for (const char *name : {"Banking.zsf", "Optionsgrid.zsf", "Reconcilegrid.zsf", "StrategyGrid.zsf"}) {
            QFile f(folder + QLatin1String(name));
            if (f.open(QIODevice::WriteOnly))
                f.write("layout\n");
        }
    }
}

} // namespace zvtest
