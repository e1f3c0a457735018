// Security codes looked up or added on demand, and an open lot split on a partial close.
#include "common/Globals.h"
#include "common/JoinedTransaction.h"
#include "common/LoggerAndMessages.h"
#include "common/LotMoney.h"
#include "common/NumberRange.h"
#include "common/modFunctions.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

#include <cmath>
#include <vector>

namespace {

const QString kModule = QStringLiteral("modFunctions");

double Number(const zv::Variant &value)
{
    return zv::CDbl(FieldValue(value));
}

bool Flag(const zv::Variant &value)
{
    return zv::CBool(FieldValue(value));
}

// TotalCost of a lot of `qty` units: price times quantity, times the contract size when there is one.
zv::Currency CostOf(double qty, double price, double sharesInOption)
{
    double cost = qty * price;
    if (sharesInOption > 0)
        cost *= sharesInOption;
    return zv::Currency::FromDouble(cost);
}

// A lot's opening ledger amount, as trade entry posts it: credit for an unleveraged short, else debit.
// What a part's opening posts: the rule every opening follows, over that part's own cost and fees.
lot_money::Cash OpeningPosting(const zv::db::Recordset &lot)
{
    // The brokerage and OCH fees are taken from their gross columns alone; adding the ex and GST
    // columns as well would count them twice. The sum is made in Currency and turned into a Double
    // only at the end.
    const double fees = (zv::CCur(FieldValue(lot.Value("BrokerageIn"))) + zv::CCur(FieldValue(lot.Value("OCHFees"))) +
                         zv::Currency::FromDouble(Number(lot.Value("StampDutyIn"))))
                            .ToDouble();
    return lot_money::OpeningCash(zv::CCur(FieldValue(lot.Value("TotalCost"))).ToDouble(), Number(lot.Value("LVG")),
                                  Flag(lot.Value("Short")), fees);
}

// Takes quantity, price and leverage from the row itself, so SplitTrade calls it after both rows
// are written and each text names its own part, as in "Split Trade: Opened 40 ABC @ $5.00 with 10%
// leverage".
QString SplitDescription(const zv::db::Recordset &lot, const QString &code)
{
    QString text = QStringLiteral("Split Trade: Opened ") + zv::CStr(zv::Variant(Number(lot.Value("Opening_Qty")))) +
                   QLatin1Char(' ') + code + QStringLiteral(" @ ") +
                   common::PriceAsKept(Number(lot.Value("Opening_Price")), 2);
    const double lvg = Number(lot.Value("LVG"));
    if (lvg > 0)
        text += QStringLiteral(" with ") + zv::CStr(zv::Variant(lvg)) + QStringLiteral("% leverage");
    return text;
}

// Amounts in ten-thousandths, the currency columns' scale, so a lot's two shares add up to it exactly.
std::int64_t Scaled(double value)
{
    // Rounds to the nearest unit instead of cutting off, since a Double product can fall just
    // below the whole number meant. 12.34 becomes 123400.
    return std::llround(value * 10000);
}

double Unscaled(std::int64_t scaled)
{
    return static_cast<double>(scaled) / 10000;
}

// `part` of `whole` units' share of an amount, to the cent, halves to even.
std::int64_t ShareScaled(std::int64_t amount, double part, double whole)
{
    // The negated tests here and below also catch NaN: a whole that is not above 0 gives the full
    // amount without dividing by it, and a part that is not above 0 gives nothing.
    if (!(whole > 0) || part >= whole)
        return amount;
    if (!(part > 0))
        return 0;
    // 10.00 is 100000 scaled, or 1000 cents; 1 unit of 3 gets 333.33, rounded to 333 cents, which
    // returns as 33300. With halves to even, 1 of 2 units of 0.05 gets 2.5 cents, rounded to 0.02.
    // Since the result is whole cents, a fraction of a cent in the amount stays with the other
    // part.
    const double cents = static_cast<double>(amount) / 100 * part / whole;
    return static_cast<std::int64_t>(zv::Round(cents, 0, zv::Rounding::HalfEven)) * 100;
}

// A lot's costs with each amount in ten-thousandths.
struct ScaledCosts {
    // ToScaled and Less fill these members by position. They share one type, so a changed order
    // would still compile and put amounts under the wrong fee.
    std::int64_t brokerageIn, brokerageEx, brokerageGST, och, ochEx, ochGST, gst, stampDuty, finance;
};

ScaledCosts ToScaled(const LotCosts &c)
{
    return {Scaled(c.brokerageIn), Scaled(c.brokerageEx), Scaled(c.brokerageGST), Scaled(c.och),    Scaled(c.ochEx),
            Scaled(c.ochGST),      Scaled(c.gst),         Scaled(c.stampDuty),    Scaled(c.finance)};
}

LotCosts FromScaled(const ScaledCosts &c)
{
    LotCosts out;
    out.brokerageIn = Unscaled(c.brokerageIn);
    out.brokerageEx = Unscaled(c.brokerageEx);
    out.brokerageGST = Unscaled(c.brokerageGST);
    out.och = Unscaled(c.och);
    out.ochEx = Unscaled(c.ochEx);
    out.ochGST = Unscaled(c.ochGST);
    out.gst = Unscaled(c.gst);
    out.stampDuty = Unscaled(c.stampDuty);
    out.finance = Unscaled(c.finance);
    return out;
}

// Where a total equals its parts, two of the figures are rounded and the third is worked out from
// them. Brokerage 11.00 made of 10.00 and 1.00 GST, split 1 of 3, gives 3.67 in all and 0.33 GST,
// so the ex part is 3.34; rounded alone it would be 3.33 and the sum would miss by a cent. The
// test is exact because the amounts are integers. A total that does not match its parts is shared
// on its own.
ScaledCosts ShareScaledCosts(const ScaledCosts &lot, double part, double whole)
{
    const auto share = [&](std::int64_t amount) { return ShareScaled(amount, part, whole); };
    ScaledCosts s{};
    s.brokerageIn = share(lot.brokerageIn);
    s.brokerageGST = share(lot.brokerageGST);
    // A fee that was its parts' sum stays so in each share.
    s.brokerageEx =
        lot.brokerageIn == lot.brokerageEx + lot.brokerageGST ? s.brokerageIn - s.brokerageGST : share(lot.brokerageEx);
    s.och = share(lot.och);
    s.ochGST = share(lot.ochGST);
    s.ochEx = lot.och == lot.ochEx + lot.ochGST ? s.och - s.ochGST : share(lot.ochEx);
    // The GST total is the sum of the two GST shares already rounded above, so those have to be
    // set first.
    s.gst = lot.gst == lot.brokerageGST + lot.ochGST ? s.brokerageGST + s.ochGST : share(lot.gst);
    s.stampDuty = share(lot.stampDuty);
    s.finance = share(lot.finance);
    return s;
}

// The second part of a split is found by subtraction, not by sharing again, so the two always add
// up to the lot. Totals that equal their parts in both operands still do in the difference.
ScaledCosts Less(const ScaledCosts &a, const ScaledCosts &b)
{
    return {a.brokerageIn - b.brokerageIn,
            a.brokerageEx - b.brokerageEx,
            a.brokerageGST - b.brokerageGST,
            a.och - b.och,
            a.ochEx - b.ochEx,
            a.ochGST - b.ochGST,
            a.gst - b.gst,
            a.stampDuty - b.stampDuty,
            a.finance - b.finance};
}

// The lot's columns that a split shares. A column the lot leaves empty stays so; the rest gets 0 in
// the fee columns it has always been given.
struct CostColumn {
    const char *name;
    // Names the amount that belongs to the column, so that one table serves both the kept and the
    // given costs in SplitTrade.
    std::int64_t ScaledCosts::*member;
    // Concerns the new remainder row only; in the source row an empty column is not written.
    bool zeroWhenEmpty;
};
constexpr CostColumn kCostColumns[] = {
    {"BrokerageIn", &ScaledCosts::brokerageIn, true},
    {"Brokerage_Ex_In", &ScaledCosts::brokerageEx, true},
    {"Brokerage_GST_In", &ScaledCosts::brokerageGST, true},
    {"OCHFees", &ScaledCosts::och, true},
    {"OCH_Ex_In", &ScaledCosts::ochEx, false},
    {"OCH_GST_In", &ScaledCosts::ochGST, false},
    {"GST", &ScaledCosts::gst, true},
    {"StampDutyIn", &ScaledCosts::stampDuty, false},
    {"Finance_Total", &ScaledCosts::finance, false},
};

// A stored 0 is not empty: it is shared and written like any other amount.
bool Empty(const zv::Variant &value)
{
    return value.IsNull() || value.IsEmpty();
}

// The finance entries of the lot `sourceId` shared with its new remainder `restId`: each entry by
// quantity, rounded on the running sum so the source's entries add up to its share of their total.
// The remainder gets its own copy of every entry, so the next update starts both from the same day.
void ShareFinanceEntries(zv::db::Connection &connection, std::int32_t sourceId, std::int32_t restId, double part,
                         double whole)
{
    zv::db::Recordset entries;
    entries.Open(QStringLiteral("SELECT * FROM tblFinance_Log WHERE Trade_ID = ? "
                                "ORDER BY Finance_Valid_Date, Finance_Log_ID"),
                 connection, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdText,
                 {zv::Variant(sourceId)});
    // The caller has checked that part lies above 0 and below whole, so both rows are left with
    // units.
    const double restQty = whole - part;
    // Sums of the amounts met so far and of the source's share of them. They follow the order of
    // the query, by date and then by entry.
    std::int64_t running = 0, runningShare = 0;
    for (; !entries.Eof(); entries.MoveNext()) {
        const zv::Variant amount = entries.Value("Finance_Amount");
        const zv::Variant value = entries.Value("Total_Trade_Value");
        // keep stays with the source's entry, give goes to the remainder's copy.
        std::int64_t keep = 0, give = 0;
        if (!Empty(amount)) {
            // Three entries of 0.01 split 1 of 2: the running sums 0.01, 0.02 and 0.03 have shares
            // 0.00, 0.01 and 0.02, so the source keeps 0.00, 0.01 and 0.01. Rounded one by one,
            // each entry would keep 0.00 and the source would lose its 0.02.
            running += Scaled(zv::CDbl(amount));
            const std::int64_t share = ShareScaled(running, part, whole);
            keep = share - runningShare;
            give = Scaled(zv::CDbl(amount)) - keep;
            runningShare = share;
        }
        std::int64_t valueKept = 0, valueGiven = 0;
        // The trade value is shared within each entry without a running sum; its two parts add up
        // to that entry's value.
        if (!Empty(value)) {
            valueKept = ShareScaled(Scaled(zv::CDbl(value)), part, whole);
            valueGiven = Scaled(zv::CDbl(value)) - valueKept;
        }
        // An entry without a quantity stays without one in both lots, though its amounts are still
        // shared.
        const bool counted = !Empty(entries.Value("Trade_Qty"));
        connection.Execute(
            QStringLiteral("INSERT INTO tblFinance_Log (Trade_ID, Finance_ID, Finance_Valid_Date, Finance_Amount, "
                           "Finance_Rate, Finance_Days, Trade_Price, Trade_Qty, Total_Trade_Value, Update_Method) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {zv::Variant(restId), entries.Value("Finance_ID"), entries.Value("Finance_Valid_Date"),
             Empty(amount) ? amount : zv::Variant(Unscaled(give)), entries.Value("Finance_Rate"),
             entries.Value("Finance_Days"), entries.Value("Trade_Price"),
             counted ? zv::Variant(restQty) : entries.Value("Trade_Qty"),
             Empty(value) ? value : zv::Variant(zv::Currency::FromScaled(valueGiven)), entries.Value("Update_Method")});
        // An empty amount or value is left empty here, as it is in the copy, and does not turn
        // into 0.
        if (!Empty(amount))
            entries.SetValue("Finance_Amount", Unscaled(keep));
        if (counted)
            entries.SetValue("Trade_Qty", part);
        if (!Empty(value))
            entries.SetValue("Total_Trade_Value", zv::Currency::FromScaled(valueKept));
        entries.Update();
    }
    entries.Close();
}

} // namespace

// SplitTrade calls this before it changes the row; read later, the costs would already be the kept
// share and be split twice.
LotCosts ReadLotCosts(const zv::db::Recordset &lot)
{
    LotCosts c;
    c.brokerageIn = Number(lot.Value("BrokerageIn"));
    c.brokerageEx = Number(lot.Value("Brokerage_Ex_In"));
    c.brokerageGST = Number(lot.Value("Brokerage_GST_In"));
    c.och = Number(lot.Value("OCHFees"));
    c.ochEx = Number(lot.Value("OCH_Ex_In"));
    c.ochGST = Number(lot.Value("OCH_GST_In"));
    c.gst = Number(lot.Value("GST"));
    c.stampDuty = Number(lot.Value("StampDutyIn"));
    c.finance = Number(lot.Value("Finance_Total"));
    return c;
}

// Gives the amounts SplitTrade keeps on the source lot for the same quantity. The other part must
// be taken as the lot less this share: two calls for half of 0.05 give 0.02 each and lose a cent.
LotCosts ShareOfLotCosts(const LotCosts &lot, double part, double whole)
{
    return FromScaled(ShareScaledCosts(ToScaled(lot), part, whole));
}

// Finance counts with its own sign and the fees are taken off. The fees come from the ex and GST
// parts, not from the gross brokerageIn, och and gst, so nothing is counted twice. Finance of -5,
// brokerage of 10 plus 1 GST and stamp duty of 2 give -18.
double CostsAgainstLot(const LotCosts &c)
{
    return c.finance - c.brokerageGST - c.brokerageEx - c.ochEx - c.ochGST - c.stampDuty;
}

// Returns the Code_ID of the code, adding the code when it is not on file. 0 means an empty code,
// or a failure that ReportOrRaise returned from, so a caller must not store it as an ID.
std::int32_t AddCheckCode(const QString &Code, double ContractSize)
{
    if (Code.isEmpty())
        return 0;
    try {
        zv::db::Connection &connection = Globals::Portfolio();
        // Both the search and a new row use the upper-case form, so "abc" and "ABC" lead to the
        // same row.
        const QString code = Code.toUpper();
        zv::db::Recordset codes;
        // The index is chosen before the table is opened, and the Seek below searches it for the
        // code.
        codes.SetIndex(QStringLiteral("Code"));
        codes.Open(QStringLiteral("tblCodes"), connection, zv::db::adOpenKeyset, zv::db::adLockOptimistic,
                   zv::db::adCmdTableDirect);
        codes.Seek(zv::Variant(code));
        if (codes.Eof()) {
            common::JoinedTransaction transaction(connection);
            codes.AddNew();
            codes.SetValue("Code", code);
            codes.SetValue("exchange_ID", Default_Exchange);
            codes.SetValue("Update_Via", Default_update);
            // A size that is not above 0 is none.
            codes.SetValue("contract_size", ContractSize > 0 ? ContractSize : 0.0);
            codes.Update();
            // Read after Update, when the new row has its key, and before the commit.
            const std::int32_t id = zv::CLng(codes.Value("Code_ID"));
            transaction.Commit();
            return id;
        }
        const std::int32_t id = zv::CLng(codes.Value("Code_ID"));
        const double stored = zv::CDbl(FieldValue(codes.Value("contract_size")));
        // A size of 0 or less means the caller has none to offer, so it neither asks nor
        // overwrites the size on file.
        if (ContractSize > 0 && ContractSize != stored) {
            MessageText = QStringLiteral("The contract multiplier has changed for this security code.\r\n\r\n"
                                         "Do you wish to update the details on file for future trades?");
            // The question comes before this routine's transaction is opened, so that transaction
            // does not wait for the user. On any other answer the stored size stays, and the ID is
            // returned all the same.
            if (common::Message(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Question) == zv::ui::result::Yes) {
                common::JoinedTransaction transaction(connection);
                codes.SetValue("contract_size", ContractSize);
                codes.Update();
                transaction.Commit();
            }
        }
        return id;
    } catch (const zv::Error &e) {
        common::ReportOrRaise(kModule, QStringLiteral("AddCheckCode"), e);
    }
    return 0;
}

// Cuts an open lot in two: the row Buy_ID keeps Qty units and a new row takes the rest. For 100
// units costing 500.01 and a Qty of 40, the source keeps 200.00 and the remainder gets 300.01.
// Returns false when the quantity is refused with a message, or when a failure was reported
// instead of raised.
bool SplitTrade(std::int32_t Buy_ID, double Qty, const QString &Code, bool ReSync)
{
    try {
        zv::db::Connection &connection = Globals::Portfolio();
        // Has to be read before the next line, or the caller's transaction could not be told from
        // the one opened here.
        const bool joined = Globals::InTransaction();
        common::JoinedTransaction transaction(connection);

        zv::db::Recordset source;
        source.SetIndex(QStringLiteral("PrimaryKey"));
        source.Open(QStringLiteral("tblBuy"), connection, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                    zv::db::adCmdTableDirect);
        source.Seek(zv::Variant(Buy_ID));
        if (source.Eof())
            zv::Raise(zv::db::err::NoCurrentRow,
                      QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));

        const double whole = Number(source.Value("Opening_Qty"));
        // Written as negations so that a NaN is refused too. The full quantity is refused as well,
        // since it would leave a remainder of no units.
        if (!(Qty > 0) || !(Qty < whole)) {
            const QString text = QStringLiteral("The quantity to split off the trade must be more than 0 and less "
                                                "than the trade's quantity of ") +
                                 zv::CStr(zv::Variant(whole)) + QLatin1Char('.');
            // Inside a caller's transaction the refusal is raised instead of shown, so it takes
            // the error path below and not the quiet return.
            if (joined)
                zv::Raise(zv::err::InvalidCall, text);
            // The table and the transaction are finished before the message, so neither stays open
            // while the user reads it.
            source.Close();
            transaction.Commit(); // nothing was written
            common::Message(text, zv::ui::buttons::OK, zv::ui::icon::Warning);
            return false;
        }
        const double shares = Number(source.Value("SharesinOption"));
        const double rest = whole - Qty;

        // All costs are worked out from the row as it was, before the first SetValue below.
        const ScaledCosts costs = ToScaled(ReadLotCosts(source));
        const ScaledCosts kept = ShareScaledCosts(costs, Qty, whole);
        const ScaledCosts given = Less(costs, kept);
        // The cost is shared as the fees are: to the cent, the rest taking the remainder, so the two
        // parts cost what the lot did and their ledger lines add up to its line.
        const std::int64_t cost = Scaled(Number(source.Value("TotalCost")));
        // The remainder later gets cost - costKept, so no cent is lost or gained between the two
        // rows.
        const std::int64_t costKept = ShareScaled(cost, Qty, whole);
        source.SetValue("Opening_Qty", Qty);
        source.SetValue("TotalCost", zv::Currency::FromScaled(costKept));
        // Remembers which columns held an amount, so that the remainder is given its part in those
        // and no others.
        std::vector<const CostColumn *> shared;
        for (const CostColumn &column : kCostColumns) {
            if (Empty(source.Value(column.name)))
                continue;
            shared.push_back(&column);
            source.SetValue(column.name, Unscaled(kept.*column.member));
        }
        source.Update();

        zv::db::Recordset remainder;
        // Opened only to add a row to tblBuy; its columns are what is needed, not an existing
        // record.
        remainder.Open(QStringLiteral("SELECT * FROM tblBuy WHERE Buy_ID = 0"), connection, zv::db::adOpenStatic,
                       zv::db::adLockOptimistic, zv::db::adCmdText);
        remainder.AddNew();
        static const char *const kCopied[] = {"Call",     "Put",     "Long",       "Short",         "Strike",
                                              "Code_ID",  "BuyDate", "ExpireDate", "Opening_Price", "SharesinOption",
                                              "Broker_ID"};
        // Columns the split did not change, so the source row still holds the lot's own values.
        for (const char *name : kCopied)
            remainder.SetValue(name, source.Value(name));
        remainder.SetValue("Insurance", source.Value("Insurance"));
        remainder.SetValue("TradeOpen", true);
        remainder.SetValue("Margin", source.Value("Margin"));
        remainder.SetValue("reconciled", source.Value("reconciled"));
        remainder.SetValue("OptionCode", source.Value("OptionCode"));
        remainder.SetValue("tempPrice", source.Value("tempPrice"));
        // Ties the new row to the lot it was split from.
        remainder.SetValue("Split_ID", Buy_ID);
        // The zeros come first and the given amounts after them; the other way round, the zeros
        // would wipe out the shared fees.
        for (const CostColumn &column : kCostColumns)
            if (column.zeroWhenEmpty)
                remainder.SetValue(column.name, zv::Currency());
        for (const CostColumn *column : shared)
            remainder.SetValue(column->name, Unscaled(given.*column->member));
        static const char *const kCopiedToo[] = {"Instrument_ID", "Write_ID"};
        for (const char *name : kCopiedToo)
            remainder.SetValue(name, source.Value(name));
        remainder.SetValue("Opening_Qty", rest);
        static const char *const kCopiedLast[] = {"System_ID", "Account_ID", "Finance_ID", "LVG"};
        for (const char *name : kCopiedLast)
            remainder.SetValue(name, source.Value(name));
        // The stop loss, target and stop update are price levels, as good for the units still open as
        // for the whole lot: without them the stop-loss alerts would stop watching the rest.
        static const char *const kProtection[] = {"intStopLoss", "Target", "StoplossUpdate"};
        for (const char *name : kProtection)
            remainder.SetValue(name, source.Value(name));
        remainder.SetValue("TotalCost", zv::Currency::FromScaled(cost - costKept));
        // The open remainder is valued like any open lot, at its price times its units.
        remainder.SetValue("tempValue", CostOf(rest, Number(source.Value("tempPrice")), shares));
        remainder.Update();
        // The new key exists only after Update, and both the finance entries and the ledger line
        // need it.
        const std::int32_t newId = zv::CLng(remainder.Value("Buy_ID"));
        ShareFinanceEntries(connection, Buy_ID, newId, Qty, whole);

        const std::int32_t account = zv::CLng(FieldValue(source.Value("Account_ID")));
        const QString remainderDate = StorageDate(zv::CDate(remainder.Value("BuyDate")));
        const QString sourceDate = StorageDate(zv::CDate(source.Value("BuyDate")));

        // Works from the saved row, so the posting covers only the remainder's own cost and fees.
        const lot_money::Cash rp = OpeningPosting(remainder);
        AddTransLog(rp.credit, rp.debit, SplitDescription(remainder, Code), 0, newId, true, remainderDate, 0, 8,
                    account, 0, 0, 0);
        // The source row now holds the reduced quantity, cost and fees, and its line is posted
        // from those under its own Buy_ID.
        const lot_money::Cash sp = OpeningPosting(source);
        AddTransLog(sp.credit, sp.debit, SplitDescription(source, Code), 0, Buy_ID, true, sourceDate, 0, 8, account, 0,
                    0, 0);
        // Runs once both lines are posted, so that it covers the two of them; with ReSync false
        // the account's log is left to the caller.
        if (ReSync)
            ReSyncLog(account, QString());
        remainder.Close();
        source.Close();
        // Committed last, so the two rows, their finance entries and their ledger lines stand or
        // fall together.
        transaction.Commit();
    } catch (const zv::Error &e) {
        // An error leaves the block above without its Commit. ReportOrRaise may raise it again for
        // the caller; false is returned only when it does not.
        common::ReportOrRaise(kModule, QStringLiteral("SplitTrade"), e);
        return false;
    }
    return true;
}
