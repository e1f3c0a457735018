/*
 * Turns the texts of a dividend window's boxes into calculated results, a tblDividend row and a
 * cash-ledger line, and turns a stored row back into such texts. Calculation, checks, columns and
 * ledger line parse the boxes through the same small readers, so a figure is understood alike
 * wherever it is used. SaveDividend joins the parts: it looks for the linked rows, compares the
 * stored row with the opened one, writes the columns, then derives the ledger line from what the
 * row now holds and has the balances rebuilt. CheckDividendFigures is not called by the save, so a
 * caller has to run it first.
 */
#include "cash/Dividend.h"

#include "common/Globals.h"
#include "common/Holding.h"
#include "common/JoinedTransaction.h"
#include "common/LoggerAndMessages.h"
#include "common/LotState.h"
#include "common/NumberRange.h"
#include "common/capplog.h"
#include "common/modFunctions.h"
#include "db/Recordset.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

#include <cmath>

namespace cash {

namespace {

const QString kModule = QStringLiteral("frmDividend");

// Hands PercentValue a copy, so the caller's text stays as typed whatever that call does to it.
double Read(const QString &text, int places)
{
    QString copy = text;
    return PercentValue(copy, static_cast<std::int16_t>(places));
}

// Halves go to the even neighbour: 0.125 at 2 places gives 0.12 and 0.375 gives 0.38.
double Even(double value, int places)
{
    return zv::Round(value, places, zv::Rounding::HalfEven);
}

// Reads at 2 places before converting, so a currency column gets whole cents even when the box
// holds more places.
zv::Currency Money(const QString &text)
{
    return zv::Currency::FromDouble(Read(text, 2));
}

double Number(const zv::Variant &v)
{
    return zv::CDbl(FieldValue(v));
}

QString CurrencyText(const zv::Variant &v)
{
    return zv::FormatCurrency(FieldValue(v));
}

// A stored percentage as the box shows it again: 70 is "70.00%", never an amount of money.
QString PercentText(const zv::Variant &v)
{
    return zv::FormatNumber(FieldValue(v)) + QLatin1Char('%');
}

// Whether a row of `table` has `key` = `id`; the names are the program's own.
bool Stored(zv::db::Connection &connection, const char *table, const char *key, std::int32_t id)
{
    // Table and column names cannot be bound as parameters, so they are put into the text, %1
    // serving both the SELECT and the WHERE; the id is bound.
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(QLatin1String(key), QLatin1String(table)), connection,
            zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(id)});
    return !rs.Eof();
}

// What the dividend is paid on or into that is no longer stored (removed while the window was open):
// saved, it would credit the ledger beside a row no list or report shows. Empty when everything is there.
QString Removed(zv::db::Connection &connection, const DividendRecord &record)
{
    // The checks run in the order code, account, system, and only the first row found missing is
    // named.
    const QString after = QStringLiteral(" has been deleted since this window was opened, so the dividend has not "
                                         "been saved. Please choose another one.");
    if (!Stored(connection, "tblCodes", "Code_ID", record.codeId))
        return QStringLiteral("The security code ") + record.codeText + after;
    if (!Stored(connection, "tblAccount", "Account_ID", record.accountId))
        return QStringLiteral("The account ") + record.accountText + after;
    if (!Stored(connection, "tblSystem", "System_ID", record.systemId))
        return QStringLiteral("The system ") + record.systemText + after;
    return QString();
}

// Both the imputation credit and the stored Company_Percent read the rate here, so the credit can
// be worked out again from the stored row.
double CompanyTax(const QString &text)
{
    return Read(text, 2);
}

// A quantity with the places it has, at least the 2 a whole count has always been shown with.
QString SharesText(double shares)
{
    return zv::FormatNumber(zv::Variant(shares), common::PlacesKept(shares, 2, common::kQuantityPlaces));
}

} // namespace

// The credit is the tax already paid on the franked amount: at 30 %, a franked 70.00 carries 30 /
// 70 * 70 = 30.00.
double ImputationCredit(double franked, const QString &companyTax)
{
    const double tax = CompanyTax(companyTax);
    // At 100 % the formula divides by zero, above it the credit would turn negative.
    return tax < 100 ? Even(tax / (100 - tax) * franked, 2) : 0;
}

// Example: 1,000 shares at 0.075 with 5.00 withheld, 50 % franking and 30 % company tax give a net
// of 70.00, franked 37.50, unfranked 37.50 and an imputation credit of 16.07. The withholding
// lowers only the net; the franked and unfranked parts split the gross dividend.
DividendResults CalcDividend(const DividendInputs &in)
{
    // Every figure as kept, whatever Decimals shows: 0.075 at 2 places would pay 0.08 a share, and a
    // franking credit of 128.57 is no 129. The money is worked out to the cent.
    const double qty = SharesOwned(in.qty);
    const double rate = Read(in.rate, common::kRatePlaces);
    const double withholding = Read(in.withholding, 2);
    const double franking = Read(in.franking, 2);
    DividendResults r;
    r.net = Even(rate * qty - withholding, 2);
    r.franked = Even(rate * qty * (franking / 100), 2);
    // Taken as the remainder after the rounded franked part, not from its own percentage, so the
    // two parts still add up to the gross dividend to the cent.
    r.unfranked = Even(rate * qty - r.franked, 2);
    r.imputation = ImputationCredit(r.franked, in.companyTax);
    return r;
}

QString RateNotKept(const QString &rate)
{
    return common::MorePlacesThanKept(QStringLiteral("Rate Per Share"), rate, common::kRatePlaces);
}

DividendRefusal CheckDividendFigures(const DividendRecord &record)
{
    // A reinvested dividend stores zeros in these columns, so text left in the boxes of the other
    // mode must not block it.
    if (record.reinvested)
        return {};
    // Comes before the reads below, which take the rate at the kept places and would hide the
    // extra ones.
    if (QString message = RateNotKept(record.rate); !message.isEmpty())
        return {DividendBox::Rate, message};
    // Read at the places the boxes take, so a figure just past a bound is not rounded into it.
    const double rate = Read(record.rate, common::kRatePlaces);
    const double withholding = Read(record.withholding, 4);
    const double franking = Read(record.franking, 4);
    const double tax = Read(record.companyTax, 4);
    // Left unrounded, so the withholding is measured against the exact product. With no shares
    // owned the gross is 0, and a withholding above 0 is refused.
    const double gross = rate * SharesOwned(record.qty);
    // A negative rate also makes the gross negative, which would fail the withholding test too;
    // testing the rate first names the box that caused it.
    if (rate < 0)
        return {DividendBox::Rate, QStringLiteral("The Rate Per Share cannot be negative.")};
    if (withholding < 0)
        return {DividendBox::Withholding, QStringLiteral("The Withholding Tax cannot be negative.")};
    if (withholding > gross)
        return {DividendBox::Withholding,
                QStringLiteral("The Withholding Tax cannot be more than the dividend it is taken from (%1: the Rate "
                               "Per Share times the Qty Shares Owned).")
                    .arg(zv::FormatCurrency(zv::Variant(gross)))};
    if (franking < 0 || franking > 100)
        return {DividendBox::Franking, QStringLiteral("The % Dividend Franking must be from 0 to 100.")};
    if (tax < 0 || tax >= 100)
        return {DividendBox::CompanyTax, QStringLiteral("The % Company Tax Rate must be from 0 to less than 100.")};
    return {};
}

// Builds the line from the record's texts alone and stores nothing; SaveDividend adds the date,
// the account and the dividend's id when it logs it.
LedgerLine DividendLine(const DividendRecord &record)
{
    LedgerLine line;
    if (record.reinvested) {
        const double total = Read(record.totalDividend, 2);
        line.type = 13;
        // One side is filled and the other stays 0: a total of 120 is a credit of 120, a total of
        // -12.50 a debit of 12.50.
        line.credit = total > 0 ? total : 0;
        line.debit = total > 0 ? 0 : -total;
        line.description = QStringLiteral("Dividend Payment(DRP)  : ") + record.codeText + QLatin1Char(' ') +
                           zv::FormatCurrency(zv::Variant(total), 2);
    } else {
        line.type = 9;
        line.credit = Read(record.netTotal, 2);
        // Quantity and rate are printed as read for the calculation, not as typed, so the
        // description agrees with the amount beside it.
        line.description = QStringLiteral("Dividend ") + record.typeText + QStringLiteral(": ") + record.codeText +
                           QLatin1Char(' ') + SharesText(SharesOwned(record.qty)) + QStringLiteral(" @ ") +
                           common::AmountAsKept(Read(record.rate, common::kRatePlaces));
    }
    return line;
}

// The calculation, the withholding check, the ledger text and the stored column all take the
// quantity from here; other places used in just one of them would make the figures disagree.
double SharesOwned(const QString &qty)
{
    return Read(qty, common::kQuantityPlaces);
}

namespace {

// The stored row as the window shows it: ids and the boxes' texts (no list texts).
DividendRecord FromRow(const zv::db::Recordset &rs)
{
    // The four list texts and `opened` stay empty here, because the row holds only ids. AsStored
    // fills them from the record being saved.
    DividendRecord r;
    r.dividendId = zv::CLng(rs.Value("Dividend_ID"));
    r.reinvested = zv::CBool(FieldValue(rs.Value("ReInvested")));
    r.accountId = zv::CLng(FieldValue(rs.Value("Account_ID")));
    r.codeId = zv::CLng(FieldValue(rs.Value("Code_ID")));
    r.systemId = zv::CLng(FieldValue(rs.Value("System_ID")));
    r.statusId = zv::CLng(FieldValue(rs.Value("Dividend_Status_ID")));
    r.typeId = zv::CLng(FieldValue(rs.Value("Dividend_Type_ID")));
    // A row without a pay date leaves datePaid at its default instead of converting a null.
    const zv::Variant paid = rs.Value("Date_Paid");
    if (!paid.IsNull() && !paid.IsEmpty())
        r.datePaid = zv::CDate(paid);
    // Shown with the places it has, not as currency, so that an edit reading the box again gets
    // the stored rate back.
    r.rate = common::AmountAsKept(Number(rs.Value("Distribution_Rate")));
    r.frankedTotal = CurrencyText(rs.Value("Franked_Amount"));
    r.unfranked = CurrencyText(rs.Value("UnFranked_Amount"));
    r.withholding = CurrencyText(rs.Value("WithHoldingTax"));
    r.imputation = CurrencyText(rs.Value("Imputation_Credit"));
    r.franking = PercentText(rs.Value("Franked_Percent"));
    r.netTotal = CurrencyText(rs.Value("TotalDividend"));
    // This pair mirrors the crossing in DividendColumns. Changing one side alone would swap the
    // two figures each time a dividend is opened and saved.
    r.foreignIncome = CurrencyText(rs.Value("ForeignTaxCredit"));
    r.foreignCredit = CurrencyText(rs.Value("ForeignIncome"));
    r.totalDividend = CurrencyText(rs.Value("TotalReinvestment"));
    r.companyTax = PercentText(rs.Value("Company_Percent"));
    r.qty = SharesText(Number(rs.Value("No_Shares_Owned")));
    return r;
}

// Expects a query with one parameter, the id, and returns its first column; an id without a row
// gives an empty name.
QString NameOf(zv::db::Connection &connection, const QString &sql, std::int32_t id)
{
    zv::db::Recordset rs;
    rs.Open(sql, connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(id)});
    return rs.Eof() ? QString() : NullfieldText(rs.Fields(0).Value());
}

// `record` as the row `rs` now holds it, with the names of the code and type it holds.
DividendRecord AsStored(zv::db::Connection &connection, const zv::db::Recordset &rs, const DividendRecord &record)
{
    // Starts from the row, so a figure another window stored replaces the one in `record`. Names
    // are queried only where the stored id differs from the record's, since otherwise the record's
    // text already fits.
    DividendRecord stored = FromRow(rs);
    stored.opened = record.opened;
    stored.codeText =
        stored.codeId == record.codeId
            ? record.codeText
            : NameOf(connection, QStringLiteral("SELECT Code FROM tblCodes WHERE Code_ID = ?"), stored.codeId);
    stored.typeText =
        stored.typeId == record.typeId
            ? record.typeText
            : NameOf(connection,
                     QStringLiteral("SELECT Dividend_Type FROM tblType_Dividend WHERE Dividend_Type_ID = ?"),
                     stored.typeId);
    // Carried over without a lookup: the ledger line prints neither the account's nor the system's
    // name, and the save takes the account from its id.
    stored.accountText = record.accountText;
    stored.systemText = record.systemText;
    return stored;
}

} // namespace

// Each mode writes zeros into the other mode's columns, so a dividend switched between cash and
// reinvested keeps no amounts from its earlier mode. The date loses its time of day: a serial of
// 45000.75 is stored as 45000.
lot_state::Columns DividendColumns(const DividendRecord &record)
{
    const bool cash = !record.reinvested;
    const zv::Currency none;
    return {
        {"Account_ID", record.accountId, "Account"},
        {"Code_ID", record.codeId, "Code"},
        {"System_ID", record.systemId, "System"},
        {"Date_Paid", zv::Date(std::floor(record.datePaid.Serial())), "Dividend Pay Date"},
        {"Dividend_Status_ID", record.statusId, "Dividend Status"},
        {"Dividend_Type_ID", record.typeId, "Dividend Type"},
        {"ReInvested", record.reinvested, "Reinvested"},
        {"TotalReinvestment", cash ? zv::Variant(none) : zv::Variant(Money(record.totalDividend)), "Total Dividend"},
        {"Distribution_Rate", cash ? Read(record.rate, common::kRatePlaces) : 0.0, "Rate Per Share"},
        {"Franked_Amount", cash ? Money(record.frankedTotal) : none, "Franked Amount"},
        {"UnFranked_Amount", cash ? Money(record.unfranked) : none, "Unfranked Amount"},
        {"WithHoldingTax", cash ? Money(record.withholding) : none, "Withholding Tax"},
        {"Imputation_Credit", cash ? Money(record.imputation) : none, "Imputation Credit"},
        {"No_Shares_Owned", cash ? SharesOwned(record.qty) : 0.0, "Qty Shares Owned"},
        {"Franked_Percent", cash ? Read(record.franking, 2) : 0.0, "Franking"},
        {"TotalDividend", cash ? Read(record.netTotal, 2) : 0.0, "Net Total Dividend"},
        // The two foreign boxes are stored crossed over, and read back the same way.
        {"ForeignIncome", cash ? Money(record.foreignCredit) : none, "Foreign Credits"},
        {"ForeignTaxCredit", cash ? Money(record.foreignIncome) : none, "Foreign Income"},
        // At the places the imputation credit is worked out with: 27.5 %, never 28.
        {"Company_Percent", cash ? CompanyTax(record.companyTax) : 0.0, "Company Tax Rate"},
    };
}

// The order matters: the row is written first because the ledger line needs its id, and the
// balances are rebuilt after the line has changed. A refusal or an error raised on the way skips
// the commit, ends in the handler below and returns 0.
std::int32_t SaveDividend(const DividendRecord &record)
{
    try {
        zv::db::Connection &connection = Globals::Portfolio();
        // Tested before the transaction starts, so there is nothing to undo when the user is told.
        if (const QString removed = Removed(connection, record); !removed.isEmpty()) {
            common::Message(removed, zv::ui::buttons::OK, zv::ui::icon::Information);
            return 0;
        }
        std::int32_t id = 0;
        {
            // The row, its ledger line and the balances stand or fall together.
            common::JoinedTransaction transaction(connection);
            // Has to come before the row is written, as it compares the stored row with the one
            // the window opened. Its refusal is an exception, which leaves the block before
            // anything is stored.
            lot_state::RaiseUnlessAsOpened(connection, lot_state::Row::Dividend, record.dividendId, record.opened);
            zv::db::Recordset rs;
            // Seek needs an index and a recordset opened directly on the table, hence
            // adCmdTableDirect instead of a query.
            rs.SetIndex(QStringLiteral("PrimaryKey"));
            rs.Open(QStringLiteral("tblDividend"), connection, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                    zv::db::adCmdTableDirect);
            bool found = false;
            // A new dividend has id 0 and skips the Seek, so it goes on to AddNew.
            if (record.dividendId > 0) {
                rs.Seek(zv::Variant(record.dividendId));
                found = !rs.Eof();
            }
            if (!found)
                rs.AddNew();
            const bool kept =
                lot_state::PutEdited(rs, lot_state::Row::Dividend, record.opened, DividendColumns(record));
            rs.SetValue("Payment_Type_ID", 1);
            rs.Update();
            // Read back after Update because a new row has no id before it; record.dividendId is
            // still 0 then.
            id = zv::CLng(rs.Value("Dividend_ID"));
            // The ledger line of the dividend as stored, when what the trader left holds another window's figures.
            const DividendRecord stored = kept ? AsStored(connection, rs, record) : record;
            rs.Close();

            if (stored.statusId == StatusPaid) {
                const LedgerLine line = DividendLine(stored);
                // Passes `id` and not the record's own dividendId, which is 0 for a new dividend
                // and would leave the line without its owner.
                AddTransLog(line.credit, line.debit, line.description, 0, 0, false, StorageDate(stored.datePaid), 0,
                            line.type, stored.accountId, id, 0, 0);
                ReSyncLog(stored.accountId);
            } else if (record.dividendId > 0) {
                connection.Execute(QStringLiteral("DELETE FROM tblLog WHERE Dividend_ID = ?"),
                                   {zv::Variant(record.dividendId)});
                ReSyncLog(stored.accountId);
            }
            // The last step of the block: the row, the line and the balances become permanent
            // together only here.
            transaction.Commit();
        }
        return id;
    } catch (const zv::Error &e) {
        // A refusal is an expected answer for the user and is shown as a message; other errors go
        // to the log. Both paths fall through to the 0 below.
        if (lot_state::IsRefusal(e))
            common::Message(e.Description(), zv::ui::buttons::OK, zv::ui::icon::Information);
        else
            LogToAppLog(capplog::Form, kModule, QStringLiteral("cmdSave_Click"), e);
    }
    return 0;
}

// The result has ids and box texts only. A caller that means to edit must fill `opened` and the
// list texts itself before SaveDividend.
std::optional<DividendRecord> ReadDividend(std::int32_t dividendId)
{
    zv::db::Recordset rs;
    rs.SetIndex(QStringLiteral("PrimaryKey"));
    rs.Open(QStringLiteral("tblDividend"), Globals::Portfolio(), zv::db::adOpenStatic, zv::db::adLockReadOnly,
            zv::db::adCmdTableDirect);
    rs.Seek(zv::Variant(dividendId));
    if (rs.Eof())
        return std::nullopt;
    DividendRecord r = FromRow(rs);
    rs.Close();
    return r;
}

double HeldQuantity(std::int32_t accountId, std::int32_t codeId)
{
    holding::Holding h;
    h.accountId = accountId;
    h.codeId = codeId;
    h.instruments = {2, 3, 4, 7, 8};
    // A short position pays the dividend to the lender; it owns none of the shares.
    h.isLong = true;
    return holding::Quantity(Globals::Portfolio(), h);
}

} // namespace cash
