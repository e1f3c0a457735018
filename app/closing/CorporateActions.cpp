/*
 * Closes option lots that are exercised or expire, and restates open lots of a security after a
 * share split. For each job a read function fills the window's figures, small functions
 * recalculate its boxes as text, a check returns a message that is empty when the save may go
 * ahead, and a save function does all its writes in one transaction. A failure is raised as an
 * error that leaves the transaction's scope uncommitted, and the save function turns it into its
 * return value. Query text passes through the shared SqlText, which other functions also
 * overwrite, so it is set right before each Open.
 */
#include "closing/CorporateActions.h"

#include "closing/LotFields.h"
#include "common/CurrentPrice.h"
#include "common/Globals.h"
#include "common/LotState.h"
#include "common/NumberRange.h"
#include "common/capplog.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"

#include "db/Recordset.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

#include <cmath>

namespace closing {

namespace {

// Also serves as a key: ExpireTrade compares an error's description with this text to tell its own
// refusal from other errors, so both uses must share the constant.
const QString kNotFound = QStringLiteral("The record you requested could not be found.");
// Raised inside a save's transaction to leave it with nothing written.
constexpr long kRefused = 3021;

} // namespace

// Both checks below rely on a result of 0 to mean that nothing usable was entered.
double BoxValue(const QString &text)
{
    return common::NumberOrZero(text);
}

// Both joins are inner, so a lot whose broker or code row is missing comes back with found still
// false, just like a lot that does not exist.
OptionLot ReadOptionLot(zv::db::Connection &db, std::int32_t buyId)
{
    OptionLot lot;
    SqlText = QStringLiteral("SELECT tblBroker.Taxrate, tblBuy.*, tblCodes.Code FROM (tblBuy INNER JOIN tblBroker ON "
                             "tblBuy.Broker_ID = tblBroker.Broker_ID) INNER JOIN tblCodes ON tblBuy.Code_ID = "
                             "tblCodes.Code_ID WHERE tblBuy.Buy_ID = ?");
    zv::db::Recordset rs;
    rs.Open(SqlText, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    if (rs.Eof())
        return lot;
    lot.found = true;
    lot.buyId = zv::CLng(FieldValue(rs.Value("tblBuy.Buy_ID")));
    const double strike = Num(rs.Value("Strike"));
    const double contracts = Num(rs.Value("Opening_Qty"));
    // Contracts times shares per contract. With 2 contracts of 100 shares at a strike of 5,
    // underlying is 200 and the total price below is 5 * 200 = 1000. The sums use the raw numbers,
    // not the formatted texts.
    const double underlying = Num(rs.Value("SharesinOption")) * contracts;
    lot.strike = zv::FormatCurrency(zv::Variant(strike), 2);
    lot.underlying = zv::Format(zv::Variant(underlying), QStringLiteral("###,###,###"));
    lot.contracts = Plain(contracts);
    lot.totalPrice = zv::FormatCurrency(zv::Variant(strike * underlying), 2);
    lot.code = NullfieldText(rs.Value("Code"));
    lot.codeId = zv::CLng(FieldValue(rs.Value("tblBuy.Code_ID")));
    lot.tax = NullfieldText(rs.Value("Taxrate"));
    // A lot without an expiry date keeps the default expireDate, because a null cannot be
    // converted to a date.
    const zv::Variant expiry = rs.Value("ExpireDate");
    if (!expiry.IsNull() && !expiry.IsEmpty())
        lot.expireDate = zv::CDate(expiry);
    // Records the state of the lot as the user is shown it. ExpireTrade is given such a state in
    // its entry and refuses to write when the stored lot no longer matches.
    lot.opened = lot_state::Opened::Read(db, lot_state::Row::Trade, lot.buyId);
    return lot;
}

// Takes a fee that includes tax apart into its ex-tax and tax parts. All three texts come from the
// unrounded figures, and are rounded only by their formats.
FeeParts SplitFee(const QString &incText, const QString &rateText)
{
    const double rate = BoxValue(rateText);
    const double inc = BoxValue(incText);
    // The rate is a percentage added on top of the ex-tax amount, so it is divided out, not
    // subtracted. A fee of 110 at a rate of 10 gives 110 / 1.1 = 100 ex tax and 10 tax. A rate of
    // 0 leaves the whole fee as the ex-tax part.
    const double ex = inc / (1 + rate / 100);
    FeeParts p;
    p.tax = zv::Format(zv::Variant(inc - ex), QStringLiteral("####,###0.00"));
    p.ex = zv::Format(zv::Variant(ex), QStringLiteral("#####0.00"));
    p.inc = zv::Format(zv::Variant(inc), QStringLiteral("#####0.00"));
    return p;
}

QString FeeTotal(const QString &a, const QString &b)
{
    return zv::Format(zv::Variant(BoxValue(a) + BoxValue(b)), QStringLiteral("####,###0.00"));
}

// An empty result means the entry may be saved. An expiry passes at once, since the exercise
// quantity matters only to an exercise.
QString CheckExpire(const ExpireEntry &e)
{
    if (!e.isExercise)
        return QString();
    const double n = BoxValue(e.exerciseQty);
    // Tested before the whole-number rule so that an empty box gets the message asking for an
    // entry; 0.5 or -1 falls through to the next message.
    if (n == 0)
        return QStringLiteral("Please enter the number of contracts to exercise.");
    // Contracts are whole: a fraction would be split off as one number and closed as another.
    if (n < 1 || n != std::floor(n))
        return QStringLiteral("Please enter a whole number of contracts to exercise.");
    // Exercising exactly the contracts held is allowed: 5 of 5 passes, 6 of 5 does not.
    if (BoxValue(e.contracts) < n)
        return QStringLiteral("You are trying to exercise more contracts than you bought. Please adjust the Qty "
                              "Contracts to Exercise to a lower figure.");
    return QString();
}

QString ExpireQuestion(const ExpireEntry &e, const QString &dateFormat)
{
    return QStringLiteral("You have selected ") + zv::FormatPicture(zv::Variant(e.date), dateFormat) +
           (e.isExercise ? QStringLiteral(" as the exercise date. Is this correct?")
                         : QStringLiteral(" as the expiry date. Is this correct?"));
}

// Closes the lot at a price of zero, with an optional split first, then writes the log line and
// resyncs the account. It expects CheckExpire to have passed, as it does not test the quantity
// again. Refusals are shown to the user here; other errors are only logged and returned as Failed.
ExpireResult ExpireTrade(const ExpireEntry &e)
{
    try {
        zv::db::Connection &c = Globals::Portfolio();
        zv::db::Transaction tx(c);
        // Checked inside the transaction and before the first write, so a lot changed since the
        // window opened is refused with nothing altered.
        lot_state::RaiseUnlessAsOpened(c, lot_state::Row::Trade, e.buyId, e.opened);
        const QString query = QStringLiteral("SELECT tblBuy.*, tblCodes.Code, tblInstruments.Instrument FROM (tblBuy "
                                             "INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID) INNER JOIN "
                                             "tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID "
                                             "WHERE tblBuy.Buy_ID = ?");
        zv::db::Recordset lot;
        SqlText = query;
        lot.Open(SqlText, c, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdText, {zv::Variant(e.buyId)});
        if (lot.Eof()) // its code or instrument row is missing
            zv::Raise(kRefused, kNotFound);
        const std::int32_t id = zv::CLng(FieldValue(lot.Value("tblBuy.Buy_ID")));
        const double n = BoxValue(e.exerciseQty);
        // With 10 contracts and 4 exercised, the lot is cut to 4 and closed below, while 6 stay
        // open. When all 10 are exercised no split is needed. The split runs within this
        // transaction, so a later failure undoes it too.
        if (e.mode > 0 && BoxValue(e.contracts) > n) {
            // The exercised contracts keep the id; the rest stay open as a lot of their own.
            if (!SplitTrade(id, n, e.code, false))
                zv::Raise(zv::err::InvalidCall, QStringLiteral("The trade could not be split."));
            lot.Close();
            SqlText = query; // the split wrote its own statements there
            // Opened again so that the recordset reflects the lot after the split and not the row
            // as first read.
            lot.Open(SqlText, c, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdText,
                     {zv::Variant(e.buyId)});
            if (lot.Eof())
                zv::Raise(kRefused, kNotFound);
        }

        // The closing columns are written through this separate cursor on the table itself. The
        // joined recordset is kept for the instrument name in the log text. Seek needs both the
        // index and the direct table open.
        zv::db::Recordset row;
        row.SetIndex(QStringLiteral("PrimaryKey"));
        row.Open(QStringLiteral("tblBuy"), c, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
        row.Seek(zv::Variant(id));
        if (row.Eof())
            zv::Raise(kRefused, kNotFound);
        const double totalCost = Num(row.Value("TotalCost"));
        row.SetValue("Closing_Price", 0.0);
        // Read after any split, so this is the quantity being closed, not the quantity first held.
        row.SetValue("Closing_Qty", Num(row.Value("Opening_Qty")));
        row.SetValue("SoldDate", zv::Date(static_cast<double>(e.date.DayNumber())));
        row.SetValue("tempPrice", 0.0);
        row.SetValue("tempValue", 0.0);
        // Closing at zero makes the whole cost the result: with a TotalCost of 500 a long lot
        // shows -500 and a short lot 500. Fees are stored in their own columns and do not enter
        // here.
        row.SetValue("ProfitLoss", Flag(row.Value("Short")) ? totalCost : -totalCost);
        row.SetValue("Broker_ID_out", row.Value("Broker_ID"));
        row.SetValue("reconciled_sell", false);
        row.SetValue("TotalSellPrice", 0.0);
        row.SetValue("TradeOpen", false);
        row.SetValue("OCH_Out", BoxValue(e.och));
        row.SetValue("OCH_GST_Out", BoxValue(e.ochGST));
        row.SetValue("OCH_Ex_Out", BoxValue(e.ochEx));
        row.SetValue("Brokerage_Ex_Out", BoxValue(e.brokerageEx));
        row.SetValue("Brokerage_GST_Out", BoxValue(e.brokerageGST));
        row.SetValue("BrokerageOut", BoxValue(e.brokerage));
        // Reads back the two tax amounts set just above, so it has to follow them.
        row.SetValue("GST_Out", Num(row.Value("OCH_GST_Out")) + Num(row.Value("Brokerage_GST_Out")));
        row.SetValue("Exercised", e.isExercise);
        row.SetValue("Expired", !e.isExercise);
        row.Update();

        // Stays empty when the lot has no expiry date, and the log text then simply lacks the
        // month.
        QString month;
        const zv::Variant expiry = row.Value("ExpireDate");
        if (!expiry.IsNull() && !expiry.IsEmpty())
            month = zv::Format(expiry, QStringLiteral("mmm"));
        const QString text = Plain(Num(row.Value("Closing_Qty"))) + QLatin1Char(' ') +
                             NullfieldText(row.Value("OptionCode")) + QLatin1Char(' ') +
                             zv::FormatCurrency(zv::Variant(Num(row.Value("Strike"))), 2) + QLatin1Char(' ') + month +
                             QLatin1Char(' ') + NullfieldText(lot.Value("Instrument")) +
                             (e.isExercise ? QStringLiteral(" Exercised") : QStringLiteral(" Expired"));
        const std::int32_t account = zv::CLng(FieldValue(row.Value("Account_ID")));
        // The sale value is zero, so the fees are the only amount logged. The values are read back
        // from the row, which keeps the log line in step with what was stored.
        AddTransLog(0, Num(row.Value("OCH_Out")) + Num(row.Value("BrokerageOut")), text, 0, 0, true,
                    StorageDate(zv::CDate(row.Value("SoldDate"))), id, 8, account, 0, 0, 0);
        row.Close();
        lot.Close();
        // Runs after the log line is added, so that the line is included, and before the commit,
        // so that a failure here also undoes the closing.
        ReSyncLog(account);
        tx.Commit();
    } catch (const zv::Error &err) {
        // Rolled back by now: nothing of the close is stored.
        if (lot_state::IsRefusal(err) || (err.Number() == kRefused && err.Description() == kNotFound)) {
            ShowMessage(err.Description(), zv::ui::buttons::OK, zv::ui::icon::Information);
            if (err.Description() == lot_state::ClosedMeanwhileMessage())
                return ExpireResult::AlreadyClosed;
            if (err.Description() == lot_state::GoneMessage() || err.Description() == kNotFound)
                return ExpireResult::NotFound;
            // What remains is a refusal for a lot that still exists and is open but differs from
            // the state the window read.
            return ExpireResult::Changed;
        }
        LogToAppLog(capplog::Form, QStringLiteral("frmExerciseExpire"), QStringLiteral("ExpireTrade"), err);
        return ExpireResult::Failed;
    }
    return ExpireResult::Saved;
}

// Uses the given lot only to learn the code and instrument, then totals the open lots that share
// both. The given lot need not be open itself.
SplitSecurity ReadSplitSecurity(zv::db::Connection &db, std::int32_t buyId)
{
    SplitSecurity s;
    SqlText = QStringLiteral("SELECT tblBuy.Code_ID, tblBuy.Instrument_ID, tblInstruments.Instrument FROM tblBuy "
                             "INNER JOIN tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID "
                             "WHERE tblBuy.Buy_ID = ?");
    zv::db::Recordset lot;
    lot.Open(SqlText, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    if (lot.Eof())
        return s;
    s.instrument = NullfieldText(lot.Value("Instrument"));
    s.instrumentId = zv::CLng(FieldValue(lot.Value("Instrument_ID")));
    const std::int32_t codeId = zv::CLng(FieldValue(lot.Value("Code_ID")));
    SqlText = QStringLiteral("SELECT tblBuy.Opening_Qty, tblCodes.Code, tblCodes.Company FROM tblBuy INNER JOIN "
                             "tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID WHERE tblBuy.Code_ID = ? AND "
                             "tblBuy.TradeOpen = True AND tblBuy.Instrument_ID = ?");
    zv::db::Recordset open;
    open.Open(SqlText, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
              {zv::Variant(codeId), zv::Variant(s.instrumentId)});
    // There is no account filter, so owned spans all accounts, matching the lots SaveSplit will
    // change. With no open lot, found and codeId keep their defaults.
    for (; !open.Eof(); open.MoveNext()) {
        s.found = true;
        s.codeId = codeId;
        s.code = NullfieldText(open.Value("Code"));
        s.company = NullfieldText(open.Value("Company"));
        s.owned += Num(open.Value("Opening_Qty"));
    }
    return s;
}

// The quantity after a split of held for now. Owning 100 at 2 for 1 gives 100 * 2 / 1 = 200.
// Halves round to the even number, so 5 at 1 for 2 is 2.5 and becomes 2, while 7 becomes 4. Any
// zero input returns 0, which also avoids dividing by zero.
double SplitTotal(double owned, double held, double now)
{
    if (owned * held == 0 || now == 0)
        return 0;
    return zv::Round(std::fabs(owned * held / now), 0, zv::Rounding::HalfEven);
}

// SaveSplit divides by both figures, so neither may be zero. The code id comes from
// ReadSplitSecurity, which sets it only when it finds an open lot.
QString CheckSplit(const SplitEntry &e)
{
    if (BoxValue(e.held) == 0 || BoxValue(e.now) == 0)
        return QStringLiteral("Please enter the figures to calculate the split.");
    if (e.codeId <= 0)
        return QStringLiteral("There are no open positions of this security to adjust.");
    return QString();
}

// Restates every open lot of the code and instrument, with one split record and one log line per
// lot, then rescales the current price. Expects CheckSplit to have passed. Returns false after
// logging an error, with nothing stored.
bool SaveSplit(const SplitEntry &e, int decimals)
{
    const double held = BoxValue(e.held);
    const double now = BoxValue(e.now);
    // 2 for 1 means now is the smaller figure and units increase, which is a split; 1 for 2
    // reduces them and is a reverse split.
    const QString kind = now < held ? QStringLiteral("Split ") : QStringLiteral("Reverse Split ");
    const QString text = kind + e.company + QLatin1Char(' ') + e.code + QStringLiteral(" (") + Plain(held) +
                         QStringLiteral(" for ") + Plain(now) + QLatin1Char(')');
    try {
        zv::db::Connection &c = Globals::Portfolio();
        zv::db::Transaction tx(c);
        SqlText = QStringLiteral("SELECT tblBuy.* FROM tblBuy INNER JOIN tblInstruments ON tblBuy.Instrument_ID = "
                                 "tblInstruments.Instrument_ID WHERE tblBuy.Code_ID = ? AND tblBuy.TradeOpen = True "
                                 "AND tblBuy.Instrument_ID = ? ORDER BY tblBuy.Buy_ID");
        zv::db::Recordset lots;
        lots.Open(SqlText, c, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdText,
                  {zv::Variant(e.codeId), zv::Variant(e.instrumentId)});
        zv::db::Recordset split;
        split.Open(QStringLiteral("tblSplit"), c, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                   zv::db::adCmdTableDirect);
        std::int32_t lastAccount = 0;
        for (; !lots.Eof(); lots.MoveNext()) {
            const double qty = std::fabs(held * Num(lots.Value("Opening_Qty")) / now);
            const double newQty = zv::Round(qty, 0, zv::Rounding::HalfEven);
            lots.SetValue("Opening_Qty", newQty);
            // A small lot can round down to 0 units, and the price per unit would then divide by
            // zero.
            if (newQty > 0) {
                // The lot keeps its cost: its price per unit moves with the quantity, and so do its
                // stop-loss and target.
                const double shares = Num(lots.Value("SharesinOption"));
                // A lot with shares per contract is priced per share. A cost of 400 over 2
                // contracts of 100 shares gives 2; a plain lot costing 1000 with 200 units after
                // the split gives 5.
                const double price = Num(lots.Value("TotalCost")) / (newQty * (shares > 0 ? shares : 1));
                lots.SetValue("Opening_Price", price);
                // The inverse of the quantity ratio: at 2 for 1 it is 0.5, so a stop-loss of 8
                // becomes 4 while the units double.
                const double move = now / held;
                lots.SetValue("intStopLoss", zv::Round(Num(lots.Value("intStopLoss")) * std::fabs(move), decimals,
                                                       zv::Rounding::HalfEven));
                lots.SetValue("Target",
                              zv::Round(Num(lots.Value("Target")) * std::fabs(move), decimals, zv::Rounding::HalfEven));
            }
            // Without a price the lot has no value yet, as trade entry and a close's split leave it; a priced
            // one is valued at its rescaled price below.
            if (!(Num(lots.Value("tempPrice")) > 0))
                lots.SetValue("tempValue", 0.0);
            lots.Update();

            const std::int32_t buyId = zv::CLng(FieldValue(lots.Value("Buy_ID")));
            split.AddNew();
            split.SetValue("Code_ID", zv::CLng(FieldValue(lots.Value("Code_ID"))));
            split.SetValue("Trade_ID", buyId);
            split.SetValue("Split_Date", zv::Date(static_cast<double>(e.date.DayNumber())));
            split.Update();
            // The id of the split record is read only after Update has stored it, and it goes into
            // the log line to tie the two together.
            const std::int32_t splitId = zv::CLng(split.Value("Code_Split_ID"));
            lastAccount = zv::CLng(FieldValue(lots.Value("Account_ID")));
            // The amounts are zero because a split moves no cash; the line only records the event.
            AddTransLog(0, 0, text, 0, 0, false, StorageDate(e.date), 0, 11, lastAccount, 0, 0, splitId);
        }
        split.Close();
        lots.Close();
        // The lots' current price moves with their units, so the position is worth what it was.
        current_price::Rescale(c, e.codeId, e.instrumentId, held, now);
        ReSyncLog(lastAccount);
        // Comes last, so lots, split records, log lines and the rescaled price are stored together
        // or not at all.
        tx.Commit();
    } catch (const zv::Error &err) {
        LogToAppLog(capplog::Form, QStringLiteral("frmSplit"), QStringLiteral("cmdSave_Click"), err);
        return false;
    }
    return true;
}

} // namespace closing
