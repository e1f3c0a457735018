/*
 * Carries a close between the database and the close window. ListPosition loads the open lots of
 * one position with a snapshot of each, and CheckClose tests the entries without touching the
 * database. SaveClose then writes the close in one transaction, after comparing the lots with
 * their snapshots again. It splits lots closed in part, stores the figures from the grid cells,
 * and logs one cash line per closed lot, worked out by CloseCashLine. It does not repeat the
 * checks on the entries, so CheckClose has to pass first.
 */
#include "closing/CloseTrade.h"

#include "closing/LotFields.h"
#include "common/Globals.h"
#include "common/Holding.h"
#include "common/LotMoney.h"
#include "common/LotState.h"
#include "common/NumberRange.h"
#include "common/capplog.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"

#include "db/Recordset.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "ui/Ui.h"

#include <QUrl>
#include <algorithm>
#include <cmath>

namespace closing {

namespace {

// Parses a copy with the same function the engine uses, so quantities compared here are the
// numbers the engine allocated.
double Read(const QString &text, int places)
{
    QString t = text;
    return PercentValue(t, static_cast<std::int16_t>(places));
}

// Builds the caption from the stored flags, for example "Long Shares Leverage @ 10 %". Direction
// comes from the Long flag alone.
QString Description(const zv::db::Recordset &lot)
{
    QString text = Flag(lot.Value("Long")) ? QStringLiteral("Long ") : QStringLiteral("Short ");
    text += NullfieldText(lot.Value("Instrument"));
    // A strike above 0 is what brings in the option code; a lot without one shows neither.
    if (Num(lot.Value("Strike")) > 0)
        text += QStringLiteral(" (") + NullfieldText(lot.Value("OptionCode")) + QStringLiteral(") ") +
                zv::FormatCurrency(zv::Variant(Num(lot.Value("Strike"))));
    if (Flag(lot.Value("Call")))
        text += QStringLiteral(" Call ");
    else if (Flag(lot.Value("Put")))
        text += QStringLiteral(" Put ");
    const double lvg = Num(lot.Value("LVG"));
    if (lvg > 0)
        text += QStringLiteral(" Leverage @ ") + Plain(lvg) + QStringLiteral(" %");
    return text;
}

} // namespace

// Finds the position that the given lot belongs to and lists its open lots, oldest first. If there
// is no such position, or it has no open lots, the result comes back with found unset and no rows.
// The fields that describe the position as a whole come from the first row, which may be another
// lot than buyId.
Position ListPosition(zv::db::Connection &db, std::int32_t buyId, int decimals, const QString &dateFormat)
{
    Position pos;
    // A close works on one account's position: the lot's account is part of it.
    const std::optional<holding::Holding> position = holding::PositionOf(db, buyId);
    if (!position)
        return pos;
    std::vector<zv::Variant> params;
    // OpenLotsCondition fills params as it writes its part of the text, so the statement has to be
    // built before Open is given the parameters. The inner joins also mean that a lot must have
    // its instrument, account, system and code records to be listed.
    SqlText =
        QStringLiteral("SELECT tblBuy.*, tblInstruments.Instrument, tblAccount.Accountname, tblSystem.SystemName, "
                       "tblCodes.Code FROM (((tblBuy INNER JOIN tblInstruments ON tblBuy.Instrument_ID = "
                       "tblInstruments.Instrument_ID) INNER JOIN tblAccount ON tblBuy.Account_ID = "
                       "tblAccount.Account_ID) INNER JOIN tblSystem ON tblBuy.System_ID = tblSystem.System_ID) "
                       "INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID WHERE ") +
        holding::OpenLotsCondition(*position, params) + QStringLiteral(" ORDER BY tblBuy.BuyDate");
    zv::db::Recordset rs;
    rs.Open(SqlText, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, params);
    for (; !rs.Eof(); rs.MoveNext()) {
        if (!pos.found) {
            pos.found = true;
            pos.code = NullfieldText(rs.Value("Code"));
            pos.accountId = position->accountId;
            pos.account = NullfieldText(rs.Value("Accountname"));
            pos.instrument = NullfieldText(rs.Value("Instrument"));
            pos.isLong = Flag(rs.Value("Long"));
            pos.description = Description(rs);
            // The closing broker recorded on the lot is preferred; with 0 there, the broker it was
            // opened with is proposed.
            const std::int32_t out = zv::CLng(FieldValue(rs.Value("Broker_ID_out")));
            pos.brokerId = out != 0 ? out : zv::CLng(FieldValue(rs.Value("Broker_ID")));
            const zv::Variant sold = rs.Value("SoldDate");
            pos.hasSoldDate = !sold.IsNull() && !sold.IsEmpty();
            if (pos.hasSoldDate)
                pos.soldDate = zv::CDate(sold);
            pos.isOption = pos.instrument.toUpper() == QLatin1String("OPTION");
            // A temporary price above 0 is proposed as the closing price, otherwise the opening
            // price. SaveClose sets tempPrice back to 0.
            const double temp = Num(rs.Value("tempPrice"));
            pos.price = Plain(temp > 0 ? temp : Num(rs.Value("Opening_Price")));
            // The rows come by BuyDate, so the first one holds the earliest date.
            pos.firstBuyDate = zv::CDate(rs.Value("BuyDate"));
        }
        CloseRow row;
        const zv::Date bought = zv::CDate(rs.Value("BuyDate"));
        const double price = Num(rs.Value("Opening_Price"));
        const double qty = Num(rs.Value("Opening_Qty"));
        // Kept as numbers beside the cell text, because the engine needs them again to work out
        // the share of a lot closed in part.
        row.costs = ReadLotCosts(rs);
        const double costs = CostsAgainstLot(*row.costs);
        row.cell[col::BuyId] = zv::CStr(FieldValue(rs.Value("Buy_ID")));
        row.cell[col::OpenDate] = zv::FormatPicture(zv::Variant(bought), dateFormat);
        row.cell[col::OpenPrice] = zv::FormatCurrency(zv::Variant(price), decimals);
        row.cell[col::OpenQty] = Plain(qty);
        row.cell[col::Costs] = zv::FormatCurrency(zv::Variant(costs));
        row.cell[col::SharesPerContract] = Plain(Num(rs.Value("SharesinOption")));
        row.cell[col::TotalCost] = Plain(Num(rs.Value("TotalCost")));
        row.cell[col::System] = NullfieldText(rs.Value("SystemName"));
        // Day number and price are kept as values, so CloseEngine::Sort does not depend on how
        // dateFormat writes a date.
        row.openDay = static_cast<double>(bought.DayNumber());
        row.openPrice = price;
        // The snapshot that ListedLotsRefusal and SaveClose later compare with the stored lot.
        row.opened = lot_state::Opened::ListedLot(rs);
        pos.openTotal += qty;
        pos.rows.push_back(std::move(row));
    }
    return pos;
}

// SaveClose stores the fills under the first lot a close writes, so for another lot of the same
// close this can come back empty. The query sets no order.
std::vector<trade_entry::FillText> StoredCloseFills(zv::db::Connection &db, std::int32_t buyId)
{
    SqlText = QStringLiteral("SELECT TradePrice, Qty FROM tblMultipleEntry WHERE Trade_IDClose = ?");
    zv::db::Recordset rs;
    rs.Open(SqlText, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    std::vector<trade_entry::FillText> fills;
    for (; !rs.Eof(); rs.MoveNext())
        fills.push_back({zv::CStr(FieldValue(rs.Value("TradePrice"))), zv::CStr(FieldValue(rs.Value("Qty")))});
    return fills;
}

// A lot's recorded broker may be inactive and so be absent from this list, although ListPosition
// still gives its id.
std::vector<BrokerItem> ActiveBrokers(zv::db::Connection &db)
{
    SqlText = QStringLiteral("SELECT Broker_ID, CompanyName FROM tblBroker WHERE Active = True");
    zv::db::Recordset rs;
    rs.Open(SqlText, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
    std::vector<BrokerItem> out;
    for (; !rs.Eof(); rs.MoveNext())
        out.push_back({zv::CLng(FieldValue(rs.Value("Broker_ID"))), NullfieldText(rs.Value("CompanyName"))});
    return out;
}

// An unknown broker and one without an address both give an empty text.
QString BrokerWebAddress(zv::db::Connection &db, std::int32_t brokerId)
{
    SqlText = QStringLiteral("SELECT WebAddress FROM tblBroker WHERE Broker_ID = ?");
    zv::db::Recordset rs;
    rs.Open(SqlText, db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(brokerId)});
    return rs.Eof() ? QString() : NullfieldText(rs.Value("WebAddress")).trimmed();
}

// An empty result means there is nothing to open. Without a scheme the text would parse as a
// relative path with no host, so http is put in front first; the scheme is then checked after
// parsing.
QString WebAddressToOpen(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return QString();
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("http://"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Requires a host and one of the two web schemes, so a stored text with a file scheme, for
    // instance, comes back empty.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    return url.toString();
}

// Turns a closed lot into one line for the cash log. Without leverage the full sale value moves;
// with leverage it is the margin plus or minus the price difference. A positive finance amount
// works in the account's favour, and fees and stamp duty work against it.
CashLine CloseCashLine(bool isShort, bool isLong, double lvg, double tc, double sp, double fees, double stamp,
                       double finance)
{
    const bool leveraged = lvg > 0;
    const double margin = lot_money::Margin(tc, lvg);
    // With a cost of 1000, a sale at 1100 and a margin of 100, a long lot returns 100 + 100 = 200
    // before fees. A short lot with these figures returns 100 - 100 = 0.
    double a = sp;
    if (leveraged)
        a = isShort ? margin + (tc - sp) : margin + (sp - tc);
    const double n = a - fees - stamp + finance;
    CashLine line;
    if (isShort && leveraged) {
        // The sign of the whole amount decides: a large finance credit keeps a credit.
        if (a < 0 && n < 0)
            line.debit = -n;
        else
            line.credit = n;
    } else if (isShort) {
        // Buying back a short lot without leverage takes money out, so the charges add to the
        // amount: 600 with fees of 10 and finance of -5 gives a debit of 615.
        line.debit = std::fabs(a) + fees + stamp - finance;
    } else if (isLong && leveraged) {
        // A long lot that lost more than its margin ends below 0 and is booked as a positive
        // debit. With a margin of 100, a loss of 150 and fees of 10, the debit is 60.
        if (n < 0)
            line.debit = -n;
        else
            line.credit = n;
    } else {
        line.credit = n;
    }
    return line;
}

// Tests the whole quantity at the largest contract size among the lots, at least 1, so the product
// is an upper estimate for the close. With 10 units at 2 and contract sizes of 1 and 100 it tests
// 2000.
QString ClosingValueOutOfRange(const QString &qty, const QString &price, const std::vector<CloseRow> &rows)
{
    double size = 1;
    for (const CloseRow &r : rows)
        size = std::max(size, std::abs(common::BoxValue(r.cell[col::SharesPerContract])));
    return common::OutOfRange(QStringLiteral("The closing value (Qty to Close x Closing Price)"),
                              common::BoxValue(qty) * common::BoxValue(price) * size, zv::VarType::Currency);
}

// An empty text means the quantity fits. Both sides are read at 2 places, so closing exactly the
// listed total is accepted.
QString MoreThanOpened(const QString &qty, const QString &openTotal)
{
    if (Read(qty, 2) > Read(openTotal, 2))
        return QStringLiteral("You can not close more than you opened. Please check your opening Qty.");
    return QString();
}

namespace {

// Lots are stored in whole units; only the whole position may carry a fraction.
bool WholeUnitsOrAll(const QString &qty, const QString &openTotal)
{
    // With 150.5 open, 150 and 150.5 pass and 150.25 does not. CloseEngine::QuantityToAllocate
    // makes the same exception for the total, so a fraction it would drop is stopped here.
    const double asked = Read(qty, 2);
    return asked == std::floor(asked) || asked == Read(openTotal, 2);
}

// Used by both FiguresCanBeWorkedOut and CheckClose, so the two agree on which prices are
// acceptable.
const common::Bounds kPriceBounds{.low = 0};

} // namespace

// The conditions run from left to right, and each text is tested for holding a number before its
// value is used. No box name is passed on, because here it matters just whether there is a
// complaint, not its wording.
bool FiguresCanBeWorkedOut(const QString &qty, const QString &openTotal, const QString &price)
{
    return common::HoldsNumber(qty) && common::BoxValue(qty) > 0 && WholeUnitsOrAll(qty, openTotal) &&
           common::HoldsNumber(price) && common::OutsideBounds(QString(), price, kPriceBounds).isEmpty();
}

// The first failing test decides the message and the box to return to; an empty refusal means the
// close may be saved. The order matters: range tests come before the reads, and the general
// quantity tests before the comparison with the lots, so the message names the most direct cause.
CloseRefusal CheckClose(const CloseEntry &e, const CloseEngine &engine, const QString &dateFormat)
{
    // Before any box is read as a number: one too big for its column would end in an overflow.
    if (QString range =
            common::OutOfRange(QStringLiteral("Qty to Close"), e.qty, zv::VarType::Double, common::Sign::NotNegative);
        !range.isEmpty())
        return {range, CloseFocus::Qty};
    // The price gets two tests: whether the column can hold it, then whether it lies within the
    // price limits.
    if (QString range = common::OutOfRange(QStringLiteral("Closing Price"), e.price, zv::VarType::Double,
                                           common::Sign::NotNegative);
        !range.isEmpty())
        return {range, CloseFocus::Price};
    // Nothing is sold or bought back for less than nothing.
    if (QString below = common::OutsideBounds(QStringLiteral("Closing Price"), e.price, kPriceBounds); !below.isEmpty())
        return {below, CloseFocus::Price};
    if (QString range = common::OutOfRange(QStringLiteral("Brokerage"), e.brokerageEx, zv::VarType::Currency);
        !range.isEmpty())
        return {range, CloseFocus::None};
    // The product can be too large even when quantity and price each fit their columns.
    if (QString range = ClosingValueOutOfRange(e.qty, e.price, e.rows); !range.isEmpty())
        return {range, CloseFocus::Price};
    // Each lot's closing value and total are stored as currency.
    for (const CloseRow &r : e.rows)
        for (int c : {col::TotalSellPrice, col::Total})
            if (QString range = common::OutOfRange(QStringLiteral("The closing value (Qty to Close x Closing Price)"),
                                                   r.cell[c], zv::VarType::Currency);
                !range.isEmpty())
                return {range, CloseFocus::Price};
    // A quantity below 0 would close no lot and still count as a close made.
    const double qty = Read(e.qty, 7);
    // Read at 7 places, so a tiny quantity is not mistaken for 0 at this point; fractions are
    // dealt with further down.
    if (e.qty.trimmed().isEmpty() || qty <= 0)
        return {QStringLiteral("Please enter the qty you're closing."), CloseFocus::Qty};
    if (e.price.trimmed().isEmpty())
        return {QStringLiteral("Please enter the closing price."), CloseFocus::Price};
    if (!WholeUnitsOrAll(e.qty, e.openTotal))
        return {QStringLiteral("Please enter a whole number of units to close."), CloseFocus::Qty};
    // Named after the boxes the window clears its figures for, which say better what is wrong.
    if (!e.figuresWorkedOut)
        return {common::FiguresNotWorkedOut(), CloseFocus::Price};
    if (e.brokerageEx.trimmed().isEmpty())
        return {QStringLiteral("Please enter the brokerage amount. Enter ") + zv::FormatCurrency(zv::Variant(0.0)) +
                    QStringLiteral(" if no brokerage was charged."),
                CloseFocus::None};
    if (!e.brokerChosen)
        return {QStringLiteral("Please select a broker for this trade."), CloseFocus::None};
    // Compares day numbers, so the time of day plays no part and closing on the opening day is
    // allowed.
    if (e.closeDate.DayNumber() < e.openDate.DayNumber())
        return {QStringLiteral("This trade can not be closed before the open date of ") +
                    zv::FormatPicture(zv::Variant(e.openDate), dateFormat) +
                    QStringLiteral(". Please adjust the close date."),
                CloseFocus::Date};

    const double asked = Read(e.qty, 2);
    // Comes before the allocation, which stops at what the lots hold; without it, too large a
    // quantity would be reported as lots that do not add up.
    if (QString more = MoreThanOpened(e.qty, e.openTotal); !more.isEmpty())
        return {more, CloseFocus::Qty};
    // QuantityToAllocate reads these two boxes and no others, so the rest can stay at their
    // defaults.
    CloseBoxes boxes;
    boxes.qty = e.qty;
    boxes.openTotal = e.openTotal;
    // Allocates afresh and compares with the grid, which catches cells left over from an earlier
    // quantity or order. If the box now says 120 while the lots still close 100 between them, the
    // close is refused.
    const std::vector<double> fresh = CloseEngine::Allocate(e.rows, engine.QuantityToAllocate(boxes), e.allocation);
    double allocated = 0;
    bool differs = false;
    for (std::size_t i = 0; i < e.rows.size(); ++i) {
        allocated += fresh[i];
        if (Read(e.rows[i].cell[col::CloseQty], 2) != fresh[i])
            differs = true;
    }
    // The sum is tested as well because typed lots are not allocated from the box: lots typed as
    // 30 and 20 match themselves but not a box of 60. The small tolerance allows for binary noise
    // in adding fractions.
    if (differs || std::fabs(allocated - asked) > 1e-9)
        return {QStringLiteral("The quantities closed from the trades do not add up to the qty to close. Please "
                               "enter the qty you're closing again."),
                CloseFocus::Qty};
    return {};
}

namespace {

// The id travels as the text of the row's first cell, so that cell must keep the plain Buy_ID.
std::int32_t LotId(const CloseRow &row)
{
    return static_cast<std::int32_t>(zv::Val(row.cell[col::BuyId]));
}

} // namespace

// Returns the first lot's refusal, or an empty text when every listed lot is still as it was.
// Nothing is locked or written, which is why SaveClose repeats the comparison inside its
// transaction.
QString ListedLotsRefusal(zv::db::Connection &db, const std::vector<CloseRow> &rows)
{
    for (const CloseRow &row : rows)
        if (QString refusal = lot_state::AsOpenedRefusal(db, lot_state::Row::Trade, LotId(row), row.opened);
            !refusal.isEmpty())
            return refusal;
    return QString();
}

// Writes the close for each row with a quantity above 0, or stores nothing. The figures come from
// the grid cells and are not worked out again, so the rows must hold the result of a finished pass
// of the engine.
CloseOutcome SaveClose(const CloseEntry &e, int decimals)
{
    CloseOutcome out;
    try {
        zv::db::Connection &c = Globals::Portfolio();
        // Opened before the lots are compared, so the comparison and the writes belong to one
        // transaction. Leaving the block without Commit undoes the writes.
        zv::db::Transaction tx(c);
        const double price = Read(e.price, 7);
        // Every listed lot before anything is written: the allocation and the figures are worked out from all of them.
        for (const CloseRow &row : e.rows)
            lot_state::RaiseUnlessAsOpened(c, lot_state::Row::Trade, LotId(row), row.opened);
        std::vector<std::int32_t> accounts;
        for (const CloseRow &row : e.rows) {
            const double q = common::NumberOrZero(row.cell[col::CloseQty]);
            // Lots that close nothing were compared above, but are not changed.
            if (!(q > 0))
                continue;
            const std::int32_t id = LotId(row);
            zv::db::Recordset lot;
            // Seek looks the id up through the current index, so the index is named before the
            // table is opened.
            lot.SetIndex(QStringLiteral("PrimaryKey"));
            lot.Open(QStringLiteral("tblBuy"), c, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                     zv::db::adCmdTableDirect);
            lot.Seek(zv::Variant(id));
            // Closing 40 of a lot of 100 splits it first; closing the full 100 goes straight on to
            // the update.
            if (q < Num(lot.Value("Opening_Qty"))) {
                // The closed part keeps the id; the rest becomes a new open lot. Balances are rebuilt once below.
                if (!SplitTrade(id, q, e.code, false))
                    zv::Raise(zv::err::InvalidCall, QStringLiteral("The trade could not be split."));
                // Opened and sought again so that the record written and read below is the lot as
                // the split left it, with the closed part's own cost and finance.
                lot.Close();
                lot.SetIndex(QStringLiteral("PrimaryKey"));
                lot.Open(QStringLiteral("tblBuy"), c, zv::db::adOpenStatic, zv::db::adLockOptimistic,
                         zv::db::adCmdTableDirect);
                lot.Seek(zv::Variant(id));
                if (lot.Eof())
                    zv::Raise(zv::db::err::NoCurrentRow,
                              QStringLiteral("The record you requested could not be found."));
            }
            const auto &cell = row.cell;
            lot.SetValue("Closing_Price", price);
            lot.SetValue("Closing_Qty", Read(cell[col::CloseQty], 2));
            lot.SetValue("SoldDate", zv::Date(static_cast<double>(e.closeDate.DayNumber())));
            lot.SetValue("Margin", 0.0);
            lot.SetValue("Broker_ID_out", e.brokerId);
            lot.SetValue("reconciled_sell", false);
            // The cell texts are read at 2 places, so what is stored is the cent amounts the grid
            // showed.
            lot.SetValue("TotalSellPrice", Read(cell[col::TotalSellPrice], 2));
            lot.SetValue("OCH_Out", Read(cell[col::OCHInc], 2));
            lot.SetValue("OCH_GST_Out", Read(cell[col::OCHGST], 2));
            lot.SetValue("OCH_Ex_Out", Read(cell[col::OCHEx], 2));
            lot.SetValue("Brokerage_Ex_Out", Read(cell[col::BrokerageEx], 2));
            lot.SetValue("Brokerage_GST_Out", Read(cell[col::BrokerageGST], 2));
            lot.SetValue("BrokerageOut", Read(cell[col::BrokerageInc], 2));
            lot.SetValue("GST_Out", Read(cell[col::GSTTotal], 2));
            lot.SetValue("TradeOpen", false);
            lot.SetValue("tempPrice", 0.0);
            lot.SetValue("tempValue", 0.0);
            // The lot's share of the close's stamp duty, so the lots' shares add up to what was paid.
            lot.SetValue("StampDutyOut", Read(cell[col::StampDuty], 2));
            // Stored before the totals are read back, so the profit and the cash line work with
            // the values the record holds.
            lot.Update();
            const bool isShort = Flag(lot.Value("Short"));
            const double tc = Num(lot.Value("TotalCost"));
            const double sp = Num(lot.Value("TotalSellPrice"));
            // The difference of the two stored totals: a cost of 1000 and a sale of 1100 give 100
            // for a long lot and -100 for a short one. The closing fees are not taken off in this
            // figure; the cash line accounts for them.
            lot.SetValue("ProfitLoss", isShort ? tc - sp : sp - tc);
            lot.Update();

            const QString removeFills = QStringLiteral("DELETE FROM tblMultipleEntry WHERE Trade_IDClose = ?");
            // A changed price makes the stored fills out of date. This comes before the new fills
            // are written, as the other way round it would delete them again.
            if (e.priceChanged) {
                c.Execute(removeFills, {zv::Variant(id)});
                lot.SetValue("MultiplePriceClose", 0);
                lot.Update();
            }
            // The fills belong to the close as a whole, so the first lot written carries them and
            // fillsStored keeps later lots from repeating them. Deleting first keeps an earlier
            // set from being mixed in.
            if (e.fills && !out.fillsStored) {
                c.Execute(removeFills, {zv::Variant(id)});
                for (const trade_entry::FillText &f : *e.fills)
                    c.Execute(QStringLiteral("INSERT INTO tblMultipleEntry (Trade_IDClose, TradePrice, Qty) "
                                             "VALUES (?, ?, ?)"),
                              {zv::Variant(id), zv::Variant(Read(f.price, 2)), zv::Variant(Read(f.qty, 2))});
                lot.SetValue("MultiplePriceClose", 1);
                lot.Update();
                out.fillsStored = true;
            }

            const double lvg = Num(lot.Value("LVG"));
            // Made from the tax and the parts excluding tax. BrokerageOut and OCH_Out already
            // include the tax, so adding them would count the fees twice.
            const double fees = Num(lot.Value("OCH_GST_Out")) + Num(lot.Value("OCH_Ex_Out")) +
                                Num(lot.Value("Brokerage_GST_Out")) + Num(lot.Value("Brokerage_Ex_Out"));
            const CashLine line = CloseCashLine(isShort, Flag(lot.Value("Long")), lvg, tc, sp, fees,
                                                Num(lot.Value("StampDutyOut")), Num(lot.Value("Finance_Total")));
            // The log text reads, for example, "Close Long 40", then the code, the instrument and
            // the closing price; leverage is added when the lot has some.
            QString text = QStringLiteral("Close ") + (e.isLong ? QStringLiteral("Long") : QStringLiteral("Short")) +
                           QLatin1Char(' ') + Plain(Num(lot.Value("Closing_Qty"))) + QLatin1Char(' ') + e.code +
                           QLatin1Char(' ') + e.instrument + QStringLiteral(" @ ") +
                           zv::FormatCurrency(zv::Variant(Num(lot.Value("Closing_Price"))), decimals);
            if (lvg > 0)
                text += QStringLiteral(" with ") + Plain(lvg) + QStringLiteral("% leverage");
            const std::int32_t account = zv::CLng(FieldValue(lot.Value("Account_ID")));
            // One entry per closed lot, tied to it by id and dated with the close date, not the
            // day of entry.
            AddTransLog(line.credit, line.debit, text, 0, 0, true, StorageDate(zv::CDate(lot.Value("SoldDate"))), id, 8,
                        account, 0, 0, 0);
            lot.Close();
            // Remembers the first lot written, in row order, which is also the lot that carries
            // the fills.
            if (out.firstClosed == 0)
                out.firstClosed = id;
            accounts.push_back(account);
        }
        // The balances are rebuilt once after the last lot instead of after each split, which is
        // why SplitTrade was told not to. The first account will do, since a listed position
        // belongs to one account; the test guards front() when no lot was closed. Running before
        // Commit, an error here still undoes the close.
        if (!accounts.empty())
            ReSyncLog(accounts.front());
        tx.Commit();
        // Set after Commit has returned, so a failing commit is not reported as a saved close.
        out.saved = true;
    } catch (const zv::Error &err) {
        // Resets what the loop had already noted, such as firstClosed and fillsStored, because
        // those writes no longer exist.
        out = CloseOutcome();
        // The transaction has rolled back: nothing of the close is stored.
        if (lot_state::IsRefusal(err))
            ShowMessage(err.Description(), zv::ui::buttons::OK, zv::ui::icon::Information);
        else
            LogToAppLog(capplog::Form, QStringLiteral("frmCloseTrade"), QStringLiteral("cmdSave_Click"), err);
    }
    return out;
}

} // namespace closing
