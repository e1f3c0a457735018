/*
 * Checks the strategy window's details and legs grid, words the confirmation, and stores the
 * strategy with its opening trades and cash-ledger lines. SaveRefusal and SaveQuestion only return
 * text and SaveStrategy does not call them, so the caller has to ask both first. SaveStrategy
 * reads the grid into PreparedLeg values, settles the security code, then opens one transaction
 * for every table it writes. Within it the strategy row comes first, because each trade carries
 * its Write_ID, and each ledger line in turn needs its trade's Buy_ID. The value and cost cells
 * are read as they stand, so the sheet must have been recalculated beforehand.
 */
#include "options/StrategySave.h"

#include "common/CurrentPrice.h"
#include "common/LotState.h"
#include "common/NumberRange.h"
#include "common/capplog.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "options/Greeks.h"
#include "trade_entry/OpenTradeSave.h"

#include "db/Recordset.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

namespace options {

namespace {

// A trade to store, prepared before the transaction opens.
struct PreparedLeg {
    // The part LegDescription needs. The fields beside it go to the trade row alone, or feed the
    // strategy's totals.
    LegLedger ledger;
    bool isStock = false;
    bool isCall = false;
    // Stays false for a stock leg, whose ExpireDate is then stored as Null and not as the default
    // date.
    bool hasExpiry = false;
    QString optionCode;
    double brokerageIn = 0, brokerageEx = 0, brokerageGST = 0;
    double ochInc = 0, ochEx = 0, ochGST = 0;
    double totalCost = 0;
    QString description;
};

// The date is rebuilt from its day number, so the column receives a whole day.
zv::Variant DateValue(const zv::Date &date)
{
    return zv::Variant(zv::Date(static_cast<double>(date.DayNumber())));
}

} // namespace

// Checks run from the header to the legs and stop at the first failure, so the trader gets one
// message at a time. Each leg is checked completely before the next one.
QString SaveRefusal(const StrategyDetails &d, const Sheet &sheet, const zv::Date &today)
{
    if (d.code.isEmpty())
        return QStringLiteral("Please select a Security Code for this transaction.");
    if (!d.brokerChosen)
        return d.brokersListed
                   ? QStringLiteral("Please select a broker for this trade")
                   : QStringLiteral("Please select a broker for this trade\r\n") + trade_entry::NewBrokersHint();
    // A multiplier below 0 would store negative holdings.
    if (Read(d.multiplier, 2) <= 0)
        return QStringLiteral("How many shares are in the contract?");
    // Whole days are compared, so a trade opened today passes.
    if (d.opened.DayNumber() > today.DayNumber())
        return QStringLiteral("The date you have selected is in the future. If you're sure this is correct then can "
                              "you let me know as I would also like some inside info.");
    // Asked before the system id: with no list on show there is nothing to select, and the plain
    // request to choose a system could not be met.
    if (!d.systemListShown)
        return trade_entry::NoActiveSystemMessage();
    if (d.systemId <= 0)
        return QStringLiteral("Please select a system for this trade.");
    if (d.accountId <= 0)
        return QStringLiteral("Please select an account for this trade.");
    if (d.financeId <= 0)
        return QStringLiteral("Please select a finance provider for this trade.");

    // A cell that must be filled before a leg can be saved. The series number and a question mark
    // follow the prefix, as in "What is the strike price of series 3?".
    struct Required {
        int row;
        // True for the cells a stock leg has no use for; they are passed over when the leg is
        // stock.
        bool optionsOnly;
        const char *prefix;
    };
    static const Required required[] = {
        {row::OptionCode, true, "What is the option code of series "},
        {row::Expiry, true, "What is the expiry date of series "},
        {row::Strike, true, "What is the strike price of series "},
        {row::Qty, false, "What quantity are you opening for series "},
        {row::Price, false, "What is the opening price of series "},
        {row::Brokerage, false, "How much is brokerage for series "},
    };
    // Guards against a grid with only blank types, which would otherwise store a strategy row
    // without trades.
    bool anyLeg = false;
    for (int k = kFirstLeg; k <= kLastLeg; ++k) {
        const LegType t = ReadLegType(sheet[row::Type][k]);
        if (t.blank)
            continue;
        anyLeg = true;
        for (const Required &r : required)
            if ((!r.optionsOnly || !t.isStock) && sheet[r.row][k].isEmpty())
                return QString::fromLatin1(r.prefix) + QString::number(k) + QLatin1Char('?');
        // What the leg's row stores, typed or worked out, within its column's range.
        static const std::pair<int, const char *> stored[] = {
            {row::Strike, "strike price"}, {row::Qty, "quantity"}, {row::Price, "opening price"},
            {row::Brokerage, "brokerage"}, {row::Value, "value"},  {row::Total, "total"},
            {row::Margin, "margin"}};
        for (const auto &[r, name] : stored) {
            // Quantity and price are stored as doubles, the other figures as currency, and
            // currency has the much narrower range.
            const bool money = r != row::Qty && r != row::Price;
            const QString range =
                common::OutOfRange(QStringLiteral("The %1 of series %2").arg(QString::fromLatin1(name)).arg(k),
                                   sheet[r][k], money ? zv::VarType::Currency : zv::VarType::Double);
            if (!range.isEmpty())
                return range;
        }
        // From the typed figures too: a sum the sheet could not work out leaves its cells as they were.
        const double multiplier = t.isStock ? 1 : Read(d.multiplier, 2);
        const QString range = common::OutOfRange(
            QStringLiteral("The value of series %1 (quantity x price)").arg(k),
            Read(sheet[row::Qty][k], 2) * Read(sheet[row::Price][k], d.decimals) * multiplier, zv::VarType::Currency);
        if (!range.isEmpty())
            return range;
    }
    if (!anyLeg)
        return QStringLiteral("You must have at least on series to save.");
    return QString();
}

// The security code stands in when no strategy name was typed.
QString SaveQuestion(const StrategyDetails &d)
{
    const QString name = d.strategyName.isEmpty() ? d.code : d.strategyName;
    return QStringLiteral("Continue with save for ") + name + QLatin1Char('?');
}

// Builds the text from the leg's figures alone, without reading the grid. A short option leg reads
// like "Sell to open 5 Option ABCXY $25.00 Jun call(s) @ $1.20 for a total of $568.00"; a stock
// leg leaves out code, strike and month. The amount carries no sign of its own, so for a long leg
// the minus is put into the wording.
QString LegDescription(const LegLedger &leg, const QString &code, int decimals)
{
    const LegType t = ReadLegType(leg.type);
    QString text = leg.isShort ? QStringLiteral("Sell to open ") : QStringLiteral("Buy to open ");
    text += zv::FormatNumber(zv::Variant(leg.qty), 0);
    if (t.isStock) {
        text += QStringLiteral(" Share ") + code + QStringLiteral(" @ ");
    } else {
        text += QStringLiteral(" Option ") + leg.optionCode + QLatin1Char(' ') + Money(leg.strike, 2) +
                QLatin1Char(' ') + zv::Format(zv::Variant(leg.expiry), QStringLiteral("mmm"));
        if (t.isCall)
            text += QStringLiteral(" call(s) @ ");
        else if (leg.type == QLatin1String("Short Put"))
            text += QStringLiteral(" put(s) @ ");
        else
            text += QStringLiteral(" puts(s) @ ");
    }
    text += Money(leg.openingPrice, decimals);
    text += leg.isShort ? QStringLiteral(" for a total of ") : QStringLiteral(" for a total of -");
    return text + Money(leg.amount, 2);
}

// Works in two phases: everything that can be read or asked comes before the transaction,
// everything that is written comes inside it. The outcome reports success only after the commit.
// An error of type zv::Error never leaves this method: a refusal is shown, anything else is
// logged, and the caller sees saved as false.
StrategySaveOutcome SaveStrategy(zv::db::Connection &c, const StrategyDetails &d, const Sheet &sheet)
{
    StrategySaveOutcome out;
    const QString module = QStringLiteral("frmWriteOption");
    const QString routine = QStringLiteral("btnSave_Click");
    try {
        // Everything a leg stores is worked out first: no question or message while the transaction is open.
        const double multiplier = Read(d.multiplier, 2);
        // Blank series are left out here, so the legs, and later the buy ids, follow series order
        // but are not indexed by series number. With series 1 and 3 filled, the second id belongs
        // to series 3.
        std::vector<PreparedLeg> legs;
        double brokerageTotal = 0;
        double ochTotal = 0;
        for (int k = kFirstLeg; k <= kLastLeg; ++k) {
            const LegType t = ReadLegType(sheet[row::Type][k]);
            if (t.blank)
                continue;
            PreparedLeg p;
            p.isStock = t.isStock;
            p.isCall = t.isCall;
            LegLedger &l = p.ledger;
            l.type = sheet[row::Type][k];
            l.isShort = t.isShort;
            l.qty = Read(sheet[row::Qty][k], 2);
            l.strike = Read(sheet[row::Strike][k], 2);
            l.openingPrice = Read(sheet[row::Price][k], d.decimals);
            p.optionCode = sheet[row::OptionCode][k];
            l.optionCode = p.optionCode;
            // A stock leg keeps the default expiry in its ledger part; hasExpiry is what tells the
            // writing loop to ignore it.
            if (!t.isStock) {
                QString expiry = sheet[row::Expiry][k];
                l.expiry = zv::CDate(zv::Variant(FormatDate(expiry, false)));
                p.hasExpiry = true;
            }
            p.ochInc = Read(sheet[row::OchInc][k], 2);
            p.ochEx = Read(sheet[row::OchEx][k], 2);
            p.ochGST = Read(sheet[row::OchTax][k], 2);
            p.brokerageIn = Read(sheet[row::Brokerage][k], 2);
            p.brokerageEx = Read(sheet[row::BrokerageEx][k], 2);
            p.brokerageGST = Read(sheet[row::BrokerageTax][k], 2);
            // The value before brokerage and clearing fees. It comes from the Value row because
            // the Total row is signed by direction.
            p.totalCost = Read(sheet[row::Value][k], 2);
            // Costs reduce what a sale brings in and add to what a purchase takes out. With a
            // value of 600, brokerage of 30 and fees of 2, a short leg gives 568 and a long leg
            // 632.
            l.amount = t.isShort ? p.totalCost - p.brokerageIn - p.ochInc : p.totalCost + p.brokerageIn + p.ochInc;
            p.description = LegDescription(l, d.code, d.decimals);
            // The strategy row stores these sums over all its legs, while each trade row keeps its
            // own share.
            brokerageTotal += p.brokerageIn;
            ochTotal += p.ochInc;
            legs.push_back(p);
        }
        // The name falls back in steps: the typed name, then the text of the strategy list, then
        // the security code.
        QString name = d.strategyName;
        if (name.isEmpty())
            name = d.savedStrategy.trimmed();
        if (name.isEmpty())
            name = d.code;
        const QString logDate = StorageDate(d.opened);
        // Zero when the label holds no number, and then neither the check nor the attaching update
        // below is run.
        const std::int32_t convertId = static_cast<std::int32_t>(zv::Val(d.convertId));

        // One code serves the strategy and every leg, so its multiplier question comes once.
        const std::int32_t codeId = AddCheckCode(d.code, multiplier);
        // Without a code id no row can be linked to its security. Nothing has been written yet, so
        // the untouched outcome is returned.
        if (codeId <= 0)
            return out;

        // From here on an exception leaves the block before the commit, and the transaction undoes
        // what was written. Both state checks come before the first write, on the same connection
        // as the writes.
        zv::db::Transaction tx(c);
        if (convertId > 0)
            lot_state::RaiseUnless(c, convertId, /*mustBeOpen=*/false);
        // A strategy whose last leg was deleted meanwhile is gone with it: no new one in its place.
        lot_state::RaiseUnlessAsOpened(c, lot_state::Row::Strategy, static_cast<std::int32_t>(zv::Val(d.writeId)),
                                       d.asOpened);
        zv::db::Recordset w;
        w.SetIndex(QStringLiteral("Write_ID"));
        w.Open(QStringLiteral("tblWrite"), c, zv::db::adOpenKeyset, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
        // Finds the strategy being edited through the Write_ID index. When the seek finds no row,
        // as for a new strategy, a new row is added instead.
        w.Seek(zv::Variant(static_cast<std::int32_t>(zv::Val(d.writeId))));
        if (w.Eof())
            w.AddNew();
        lot_state::PutEdited(
            w, lot_state::Row::Strategy, d.asOpened,
            {
                {"Code_ID", codeId, "Code"},
                {"BrokerageTotal", zv::Currency::FromDouble(brokerageTotal), "Brokerage"},
                {"OCHFeesTotal", zv::Currency::FromDouble(ochTotal), "Clearing Fees"},
                {"Broker_ID", d.brokerId, "Broker"},
                {"Write_Date", DateValue(d.opened), "Open Date"},
                {"GST", Read(d.gst, 2), "Tax"},
                {"SharePrice", Read(d.sharePrice, 2), "Share Price"},
                {"StrategyName", name, "Strategy Name"},
                {"Strategy_notes", d.notes.isEmpty() ? zv::Variant::Null() : zv::Variant(d.notes), "Notes"},
            });
        w.Update();
        // Read after the update, when the row has its key; every leg stored below refers to it.
        out.writeId = zv::CLng(w.Value("Write_ID"));
        w.Close();

        zv::db::Recordset b;
        b.SetIndex(QStringLiteral("PrimaryKey"));
        b.Open(QStringLiteral("tblBuy"), c, zv::db::adOpenKeyset, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
        // Each leg becomes a new open trade, also when the strategy row itself already existed.
        for (const PreparedLeg &p : legs) {
            const LegLedger &l = p.ledger;
            b.AddNew();
            // Call and Put are both false for a stock leg, which is told apart by its
            // Instrument_ID of 2 where an option has 1.
            b.SetValue("Call", !p.isStock && p.isCall);
            b.SetValue("Put", !p.isStock && !p.isCall);
            b.SetValue("Short", l.isShort);
            b.SetValue("Long", !l.isShort);
            b.SetValue("Strike", l.strike);
            b.SetValue("Code_ID", codeId);
            b.SetValue("BuyDate", DateValue(d.opened));
            b.SetValue("ExpireDate", p.hasExpiry ? DateValue(l.expiry) : zv::Variant::Null());
            b.SetValue("SharesinOption", p.isStock ? 0.0 : multiplier);
            b.SetValue("OptionCode", p.isStock ? zv::Variant::Null() : zv::Variant(p.optionCode));
            b.SetValue("Instrument_ID", p.isStock ? 2 : 1);
            b.SetValue("Opening_Price", l.openingPrice);
            b.SetValue("Opening_Qty", l.qty);
            b.SetValue("Broker_ID", d.brokerId);
            b.SetValue("Insurance", false);
            b.SetValue("TradeOpen", true);
            b.SetValue("reconciled", false);
            b.SetValue("tempPrice", 0.0);
            b.SetValue("OCHFees", p.ochInc);
            b.SetValue("OCH_GST_In", p.ochGST);
            b.SetValue("OCH_Ex_In", p.ochEx);
            b.SetValue("BrokerageIn", p.brokerageIn);
            b.SetValue("Brokerage_Ex_In", p.brokerageEx);
            b.SetValue("Brokerage_GST_In", p.brokerageGST);
            // The tax of the whole leg: brokerage tax of 3.00 and fee tax of 0.20 are stored here
            // as 3.20, next to the separate columns.
            b.SetValue("GST", p.brokerageGST + p.ochGST);
            b.SetValue("Write_ID", out.writeId);
            b.SetValue("TotalCost", p.totalCost);
            b.SetValue("ProfitLoss", 0.0);
            b.SetValue("Account_ID", d.accountId);
            b.SetValue("System_ID", d.systemId);
            b.SetValue("Finance_ID", d.financeId);
            if (!l.isShort)
                b.SetValue("Margin", 0.0);
            b.Update();
            // The key has to be read before the next AddNew moves the recordset on to another row.
            const std::int32_t buyId = zv::CLng(b.Value("Buy_ID"));
            // Inside the transaction a failed line raises, and the whole save rolls back.
            AddTransLog(l.isShort ? l.amount : 0, l.isShort ? 0 : l.amount, p.description, 0, buyId, true, logDate, 0,
                        8, d.accountId, 0, 0, 0);
            out.buyIds.push_back(buyId);
        }
        b.Close();
        // Each leg is priced as the other open lots of its security are.
        for (const std::int32_t id : out.buyIds)
            current_price::Take(c, id);

        // Moves an existing trade under this strategy by changing its link only. It has to wait
        // until the strategy's id is known, and the trade is not among the returned buy ids.
        if (convertId > 0)
            c.Execute(QStringLiteral("UPDATE tblBuy SET Write_ID = ? WHERE Buy_ID = ?"),
                      {zv::Variant(out.writeId), zv::Variant(convertId)});
        // A strategy dated before later ledger lines changes their balances.
        ReSyncLog(d.accountId);
        // The flag is set after the commit, so a commit that raises is reported as not saved.
        tx.Commit();
        out.saved = true;
    } catch (const zv::Error &e) {
        // Rolled back by now: nothing of this save is stored.
        if (lot_state::IsRefusal(e))
            ShowMessage(e.Description(), zv::ui::buttons::OK, zv::ui::icon::Information);
        else
            LogToAppLog(capplog::Form, module, routine, e);
        // The ids may already be filled in when a later step fails. They would point to rows that
        // were rolled back, so the caller must not receive them.
        out.writeId = 0;
        out.buyIds.clear();
    }
    return out;
}

} // namespace options
