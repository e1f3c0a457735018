#include "trade_entry/OpenTradeSave.h"

#include "common/CurrentPrice.h"
#include "common/Globals.h"
#include "common/LotState.h"
#include "common/NumberRange.h"
#include "common/capplog.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "trade_entry/Rounding.h"

#include "db/Recordset.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

namespace trade_entry {

namespace {

double Num(const zv::Variant &v)
{
    const zv::Variant f = FieldValue(v);
    return zv::CDbl(f);
}

} // namespace

QString NoActiveSystemMessage()
{
    return QStringLiteral("There is no active trading system to assign this trade to.\r\nYou can add trading "
                          "systems under Diary & Trading Systems > Trading Systems.");
}

QString NewBrokersHint()
{
    return QStringLiteral("You can enter new brokers by going to Edit > Brokers.");
}

QString ConfirmRefusal(const ConfirmChoice &c, bool systemListShown)
{
    if (c.accountId <= 0)
        return QStringLiteral("What account do you wish to assign this trade to?");
    // A hidden list cannot be answered: say why it is missing and where systems are added.
    if (!systemListShown)
        return NoActiveSystemMessage();
    if (c.systemId <= 0)
        return QStringLiteral("What system do you wish to assign this trade to?");
    if (c.financeId <= 0)
        return QStringLiteral("What finance provider do you wish to assign this trade to?");
    return QString();
}

ConfirmChoice StoredChoice(const OpenTradeEntry &e)
{
    auto stored = [](const QString &label) { return static_cast<std::int32_t>(zv::Val(label)); };
    ConfirmChoice c;
    c.accountId = stored(e.accountId);
    c.systemId = stored(e.systemId);
    c.financeId = stored(e.financeId);
    c.insurance = stored(e.insurance) == 1;
    return c;
}

lot_state::Columns TradeColumns(const OpenTradeEntry &e, const ConfirmChoice &choice, std::int32_t codeId, int decimals)
{
    // Every contract with an expiry keeps it, a future as much as an option.
    const bool expires = e.expiryEnabled || e.callPut >= 0;
    const QString tax = TaxName;
    const QString clearing = ClearingHouseName + QStringLiteral(" Fees");
    return {
        {"Call", e.callPut == 0, "Call / Put"},
        {"Put", e.callPut == 1, "Call / Put"},
        {"Long", e.longShort == 0, "Long / Short"},
        {"Short", e.longShort != 0, "Long / Short"},
        {"Strike", PercentValue(e.strike, 2), "Strike Price"},
        {"Code_ID", codeId, "Symbol / Name"},
        {"BuyDate", zv::Date(static_cast<double>(e.buyDate.DayNumber())), "Open Date"},
        {"ExpireDate",
         expires ? zv::Variant(zv::Date(static_cast<double>(e.expireDate.DayNumber()))) : zv::Variant::Null(),
         "Expiry Date"},
        {"Opening_Price", PercentValue(e.price, common::kPricePlaces), "Opening Price"},
        {"Opening_Qty", PercentValue(e.qty, common::kQuantityPlaces), "Quantity"},
        {"SharesinOption", PercentValue(e.multiplier, 2), "Contract Multipler"},
        {"TotalCost", PercentValue(e.premiumTag, 2), "Position Credit/Debit"},
        {"Broker_ID", e.brokerId, "Broker"},
        {"OCHFees", PercentValue(e.ochInc, 2), clearing},
        {"OCH_GST_In", PercentValue(e.ochGST, 2), clearing + QStringLiteral(" ") + tax},
        {"OCH_Ex_In", PercentValue(e.ochEx, 2), clearing + QStringLiteral(" Ex ") + tax},
        {"Insurance", e.callPutEnabled && choice.insurance, "Insurance"},
        {"Margin", PercentValue(e.margin, 2), "Required Margin"},
        {"OptionCode", NullIt(e.optionCode, false), "Derivative Code"},
        {"BrokerageIn", PercentValue(e.brokerageInc, 2), "Brokerage"},
        {"Brokerage_Ex_In", PercentValue(e.brokerageEx, 2), QStringLiteral("Brokerage Ex ") + tax},
        {"Brokerage_GST_In", PercentValue(e.brokerageGST, 2), QStringLiteral("Brokerage ") + tax},
        {"GST", PercentValue(e.gstTotal, 2), QStringLiteral("Total ") + tax},
        {"Instrument_ID", e.instrumentId, "Instrument"},
        {"Write_ID", static_cast<std::int32_t>(zv::Val(e.writeId)), "Strategy"},
        {"LVG", PercentValue(e.leverage, 2), "Leverage"},
        {"System_ID", choice.systemId, "System"},
        {"Account_ID", choice.accountId, "Account"},
        {"Finance_ID", choice.financeId, "Finance Provider"},
        {"Target", PercentValue(e.target, decimals), "Target"},
        {"intStopLoss", PercentValue(e.stopLoss, decimals), "Stop Loss"},
        {"StampDutyIn", PercentValue(e.stampDuty, 2), "Stamp Duty"},
        {"Conv_Ratio", e.convRatio.isEmpty() ? zv::Variant::Null() : zv::Variant(common::BoxValue(e.convRatio)),
         "Conversion Ratio"},
    };
}

lot_state::Columns UntouchedColumns(const OpenTradeEntry &loaded, int decimals)
{
    return TradeColumns(loaded, StoredChoice(loaded),
                        zv::CLng(FieldValue(loaded.opened.Value(QStringLiteral("Code_ID")))), decimals);
}

SaveOutcome SaveOpenTrade(const OpenTradeEntry &e, const ConfirmChoice &choice, const std::vector<FillText> *fills,
                          const QString &description, int decimals)
{
    SaveOutcome out;
    // The code (and its multiplier question) comes before the transaction: no window while it is open.
    // A CFD's multiplier is its own: the code's contract size, asked about here, is its options'. A shut
    // box (a share's, whose edit still holds the lot's 1) is no multiplier typed for the code.
    const double codeSize =
        e.multiplierEnabled && MultiplierIsTheCodes(e.instrumentText) ? PercentValue(e.multiplier, 2) : 0;
    out.codeId = AddCheckCode(e.securityCode, codeSize);
    if (out.codeId <= 0)
        return out;

    const std::int32_t editedId = static_cast<std::int32_t>(zv::Val(e.tradeId));
    try {
        zv::db::Connection &c = Globals::Portfolio();
        zv::db::Transaction tx(c);
        // Closed, deleted or split in another window since it was loaded: writing it would reopen a sold
        // lot, add a new one or undo the other window's change.
        lot_state::RaiseUnlessAsOpened(c, lot_state::Row::Trade, editedId, e.opened);
        const current_price::Held before = editedId > 0 ? current_price::HeldBy(c, editedId) : current_price::Held{};
        zv::db::Recordset rs;
        rs.SetIndex(QStringLiteral("PrimaryKey"));
        rs.Open(QStringLiteral("tblBuy"), c, zv::db::adOpenKeyset, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
        rs.Seek(zv::Variant(editedId));
        if (rs.Eof())
            rs.AddNew();

        lot_state::Columns columns = TradeColumns(e, choice, out.codeId, decimals);
        // A lot split off another carries its own share of the clearing fee, shown in the boxes.
        const zv::Variant split = rs.Value("Split_ID");
        if (!(split.IsNull() || split.IsEmpty() || zv::CDbl(split) > 0))
            std::erase_if(columns, [](const lot_state::Column &c) {
                return c.name == QLatin1String("OCHFees") || c.name == QLatin1String("OCH_GST_In") ||
                       c.name == QLatin1String("OCH_Ex_In");
            });
        // What the trader left keeps what another window stored meanwhile (a stop tightened in the grid).
        lot_state::PutEdited(rs, lot_state::Row::Trade, e.opened, columns);
        rs.SetValue("TradeOpen", true);
        rs.SetValue("reconciled", false);
        rs.SetValue("tempPrice", 0.0);
        rs.SetValue("tempValue", 0.0);
        rs.Update();
        const std::int32_t buyId = zv::CLng(rs.Value("Buy_ID"));

        const QString removeFills = QStringLiteral("DELETE FROM tblMultipleEntry WHERE Trade_IDOpen = ?");
        if (e.priceChanged) {
            c.Execute(removeFills, {zv::Variant(editedId)});
            rs.SetValue("MultiplePriceOpen", 0);
        }
        if (fills) {
            c.Execute(removeFills, {zv::Variant(editedId)});
            for (const FillText &f : *fills)
                c.Execute(
                    QStringLiteral("INSERT INTO tblMultipleEntry (Trade_IDOpen, TradePrice, Qty) VALUES (?, ?, ?)"),
                    {zv::Variant(buyId), zv::Variant(common::BoxValue(f.price)),
                     zv::Variant(zv::CLng(zv::Variant(common::BoxValue(f.qty))))});
            rs.SetValue("MultiplePriceOpen", 1);
        }
        rs.Update();

        const LedgerAmount a = OpeningLedgerAmount(
            Num(rs.Value("TotalCost")), Num(rs.Value("LVG")), zv::CBool(FieldValue(rs.Value("Short"))),
            Num(rs.Value("BrokerageIn")), Num(rs.Value("OCHFees")), Num(rs.Value("StampDutyIn")));
        const QString logDate = StorageDate(zv::CDate(rs.Value("BuyDate")));
        // The account as stored: one the trader left may have been changed meanwhile.
        const std::int32_t accountId = zv::CLng(FieldValue(rs.Value("Account_ID")));
        rs.Close();
        if (!AddTransLog(a.credit, a.debit, description, 0, buyId, true, logDate, 0, 8, accountId, 0, 0, 0))
            zv::Raise(zv::err::InvalidCall, QStringLiteral("The cash-ledger line of the trade was not written."));
        if (!ReSyncLog(accountId))
            zv::Raise(zv::err::InvalidCall, QStringLiteral("The cash-ledger balances were not rebuilt."));

        const std::int32_t notesId = static_cast<std::int32_t>(zv::Val(e.notesId));
        if (notesId > 0)
            c.Execute(QStringLiteral("UPDATE tblNotes SET Trade_ID = ? WHERE Notes_ID = ?"),
                      {zv::Variant(buyId), zv::Variant(notesId)});
        // The lot is priced as the other open lots of its security are, or keeps its own price.
        current_price::Take(c, buyId, before);
        tx.Commit();
        out.buyId = buyId;
        out.saved = true;
    } catch (const zv::Error &err) {
        // The transaction has rolled back by now: nothing of this save is stored.
        if (lot_state::IsRefusal(err)) {
            out.refused = true;
            ShowMessage(err.Description(), zv::ui::buttons::OK, zv::ui::icon::Information);
        } else {
            LogToAppLog(capplog::Form, QStringLiteral("frmTradeComfirm"), QStringLiteral("btnSave_Click"), err);
        }
    }
    return out;
}

} // namespace trade_entry
