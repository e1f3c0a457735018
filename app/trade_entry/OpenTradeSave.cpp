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

        rs.SetValue("Call", e.callPut == 0);
        rs.SetValue("Put", e.callPut == 1);
        rs.SetValue("Long", e.longShort == 0);
        rs.SetValue("Short", e.longShort != 0);
        rs.SetValue("Strike", PercentValue(e.strike, 2));
        rs.SetValue("Code_ID", out.codeId);
        rs.SetValue("BuyDate", zv::Date(static_cast<double>(e.buyDate.DayNumber())));
        // Every contract with an expiry keeps it, a future as much as an option.
        const bool expires = e.expiryEnabled || e.callPut >= 0;
        rs.SetValue("ExpireDate", expires ? zv::Variant(zv::Date(static_cast<double>(e.expireDate.DayNumber())))
                                          : zv::Variant::Null());
        rs.SetValue("Opening_Price", PercentValue(e.price, common::kPricePlaces));
        rs.SetValue("Opening_Qty", PercentValue(e.qty, common::kQuantityPlaces));
        rs.SetValue("SharesinOption", PercentValue(e.multiplier, 2));
        rs.SetValue("TotalCost", PercentValue(e.premiumTag, 2));
        rs.SetValue("Broker_ID", e.brokerId);
        // A lot split off another carries its own share of the clearing fee, shown in the boxes.
        const zv::Variant split = rs.Value("Split_ID");
        if (split.IsNull() || split.IsEmpty() || zv::CDbl(split) > 0) {
            rs.SetValue("OCHFees", PercentValue(e.ochInc, 2));
            rs.SetValue("OCH_GST_In", PercentValue(e.ochGST, 2));
            rs.SetValue("OCH_Ex_In", PercentValue(e.ochEx, 2));
        }
        rs.SetValue("Insurance", e.callPutEnabled && choice.insurance);
        rs.SetValue("TradeOpen", true);
        rs.SetValue("Margin", PercentValue(e.margin, 2));
        rs.SetValue("reconciled", false);
        rs.SetValue("OptionCode", NullIt(e.optionCode, false));
        rs.SetValue("tempPrice", 0.0);
        rs.SetValue("tempValue", 0.0);
        rs.SetValue("BrokerageIn", PercentValue(e.brokerageInc, 2));
        rs.SetValue("Brokerage_Ex_In", PercentValue(e.brokerageEx, 2));
        rs.SetValue("Brokerage_GST_In", PercentValue(e.brokerageGST, 2));
        rs.SetValue("GST", PercentValue(e.gstTotal, 2));
        rs.SetValue("Instrument_ID", e.instrumentId);
        rs.SetValue("Write_ID", static_cast<std::int32_t>(zv::Val(e.writeId)));
        rs.SetValue("LVG", PercentValue(e.leverage, 2));
        rs.SetValue("System_ID", choice.systemId);
        rs.SetValue("Account_ID", choice.accountId);
        rs.SetValue("Finance_ID", choice.financeId);
        rs.SetValue("Target", PercentValue(e.target, decimals));
        rs.SetValue("intStopLoss", PercentValue(e.stopLoss, decimals));
        rs.SetValue("StampDutyIn", PercentValue(e.stampDuty, 2));
        rs.SetValue("Conv_Ratio",
                    e.convRatio.isEmpty() ? zv::Variant::Null() : zv::Variant(common::BoxValue(e.convRatio)));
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
        rs.Close();
        if (!AddTransLog(a.credit, a.debit, description, 0, buyId, true, logDate, 0, 8, choice.accountId, 0, 0, 0))
            zv::Raise(zv::err::InvalidCall, QStringLiteral("The cash-ledger line of the trade was not written."));
        if (!ReSyncLog(choice.accountId))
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
