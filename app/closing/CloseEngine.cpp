/*
 * Works out what a close brings and costs, lot by lot, on the texts of the grid and the boxes.
 * CalcProfit is the automatic path: Allocate sets the quantities, CalcOrderFees prices the close
 * as one order, ShareFees spreads those fees, and net and result follow. The typed path goes
 * through the Split methods or straight to CalcManualBrokerage, which spreads the box totals over
 * the quantities already in the rows. Both paths share amounts through SharesByQuantity. Totals
 * adds up the cells as they stand, so it belongs after one of these passes, and Sort before the
 * allocation, which follows row order.
 */
#include "closing/CloseEngine.h"

#include "closing/LotFields.h"
#include "common/NumberRange.h"
#include "common/modFunctions.h"
#include "trade_entry/Rounding.h"

#include "runtime/Format.h"
#include "runtime/Value.h"

#include <algorithm>

namespace closing {

namespace {

// Ties go to the even neighbour: at 2 places 0.125 becomes 0.12 and 0.375 becomes 0.38.
double RoundEven(double value, int places)
{
    return zv::Round(value, places, zv::Rounding::HalfEven);
}

// Fixed at 2 places whatever the Decimals setting, unlike Money, because fees are kept to the
// cent.
QString Money2(double value)
{
    return zv::FormatCurrency(zv::Variant(value), 2);
}

// A rate times an amount carries binary noise (10000 x 0.00121 is not exactly 12.1); compared at a
// millionth, a figure equal to the minimum is the minimum.
bool Above(double computed, double minimum)
{
    return RoundEven(computed, 6) > RoundEven(minimum, 6);
}

} // namespace

// The parse gets a local copy, so the grid or box text handed in stays as it was. Rows and boxes
// go through here with the same places where two figures are to be compared.
double CloseEngine::Read(const QString &text, int places) const
{
    QString t = text;
    return PercentValue(t, static_cast<std::int16_t>(places));
}

QString CloseEngine::Money(double value) const
{
    return zv::FormatCurrency(zv::Variant(value), MoneyPlaces());
}

// The total is compared first because the fallback reads no decimals. With 150.5 open, a typed
// 150.5 comes back as 150.5, where the whole-unit reading would leave a fraction unclosed. Both
// texts are read at 2 places, so the equality test compares like with like.
double CloseEngine::QuantityToAllocate(const CloseBoxes &b) const
{
    const double open = Read(b.openTotal, 2);
    if (open > 0 && Read(b.qty, 2) == open)
        return open;
    return Read(b.qty, 0);
}

// Returns one entry per row, so callers can index the result by row. With lots of 100, 50 and 80
// and a quantity of 120 the result is 100, 20 and 0. A quantity above the open total is not
// reported here: the rest is left over, and CheckClose refuses such a close beforehand.
std::vector<double> CloseEngine::Allocate(const std::vector<CloseRow> &rows, double quantity)
{
    std::vector<double> out;
    out.reserve(rows.size());
    double left = quantity;
    for (const CloseRow &row : rows) {
        QString t = row.cell[col::OpenQty];
        const double open = PercentValue(t, 2);
        if (open <= left) {
            out.push_back(open);
            left -= open;
        } else {
            // The lot that holds more than what is left takes the rest; with left at 0, later lots
            // that hold something get 0.
            out.push_back(left);
            left = 0;
        }
    }
    return out;
}

// Three cases in order of precedence: typed lot quantities, a first lot that is among the rows,
// and the plain row order. Typed quantities are taken lot by lot, so their sum need not equal the
// quantity passed in; CalcProfit and CheckClose each deal with that themselves.
std::vector<double> CloseEngine::Allocate(const std::vector<CloseRow> &rows, double quantity, const Allocation &how)
{
    const auto held = [](const CloseRow &row) {
        QString t = row.cell[col::OpenQty];
        return PercentValue(t, 2);
    };
    if (how.typed) {
        std::vector<double> out;
        out.reserve(rows.size());
        for (const CloseRow &row : rows) {
            const double open = held(row);
            QString t = row.cell[col::CloseQty];
            QString whole = t;
            // A text equal to the lot's holding at 2 places closes it whole, fraction included;
            // other entries are read without decimals. A lot of 10.5 typed as 10.5 gives 10.5.
            const double typed = PercentValue(t, 2) == open ? open : PercentValue(whole, 0);
            // Keeps a typed figure between 0 and what the lot holds: 120 typed against a lot of
            // 100 closes 100. The inner max keeps the upper limit from falling below the lower
            // one, which std::clamp does not allow.
            out.push_back(std::clamp(typed, 0.0, std::max(open, 0.0)));
        }
        return out;
    }
    // rows.size() stands for "not found". An empty firstLot skips the search, and an id that is no
    // longer listed falls back to the plain order as well.
    std::size_t first = rows.size();
    for (std::size_t i = 0; i < rows.size() && !how.firstLot.isEmpty(); ++i)
        if (rows[i].cell[col::BuyId] == how.firstLot) {
            first = i;
            break;
        }
    if (first == rows.size())
        return Allocate(rows, quantity);
    // The first lot takes its part; the others share what is left in their order.
    std::vector<double> out(rows.size(), 0.0);
    // With lots of 100, 50 and 80, the third one first and a quantity of 120, the third takes 80,
    // the first takes the remaining 40 and the second 0. The results stay in row order.
    out[first] = std::min(held(rows[first]), quantity);
    double left = quantity - out[first];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == first)
            continue;
        out[i] = std::min(held(rows[i]), left);
        left -= out[i];
    }
    return out;
}

// Rounds each share to the cent except the last, which gets the amount less what was given out. An
// amount of 10 over three equal lots gives 3.33, 3.33 and 3.34; three rounded shares would add up
// to 9.99.
std::vector<double> CloseEngine::SharesByQuantity(const std::vector<double> &closed, double amount)
{
    std::vector<double> shares(closed.size(), 0.0);
    double total = 0;
    // The remainder goes to the last lot that closes something, not the last row, so a row closing
    // 0 cannot end up with a fee.
    int last = -1;
    for (std::size_t i = 0; i < closed.size(); ++i) {
        if (closed[i] > 0) {
            total += closed[i];
            last = static_cast<int>(i);
        }
    }
    // Nothing closed means a total of 0, so this return also keeps the division below from being
    // reached.
    if (last < 0 || amount == 0)
        return shares;
    double given = 0;
    for (int i = 0; i < last; ++i) {
        if (closed[i] > 0) {
            shares[i] = RoundEven(amount * closed[i] / total, 2);
            given += shares[i];
        }
    }
    // The subtraction leaves binary noise, which the rounding takes off again.
    shares[last] = RoundEven(amount - given, 2);
    return shares;
}

// Runs in two passes over the rows. The first writes quantities and sale values, since the order's
// fees need the sum over the lots; the second needs the shared fees to work out net and result.
// Figures are written to a cell and read back, so the sums match the texts shown.
bool CloseEngine::CalcProfit(std::vector<CloseRow> &rows, CloseBoxes &b, const trade_entry::BrokerSchedule &s) const
{
    // Typed lots make the quantity, even one of 0; otherwise the quantity makes the lots'.
    std::vector<double> allocated;
    if (b.allocation.typed) {
        allocated = Allocate(rows, 0, b.allocation);
        double sum = 0;
        for (double q : allocated)
            sum += q;
        // Written before the price is looked at, so with an empty price the box still shows the
        // sum of the typed lots even though the pass ends with false.
        b.qty = Plain(sum);
    } else if (Read(b.qty, 7) == 0) {
        return false;
    }
    if (b.price.trimmed().isEmpty())
        return false;
    if (!b.allocation.typed)
        allocated = Allocate(rows, QuantityToAllocate(b), b.allocation);
    // ShareFees overwrites the clearing boxes just when a clearing fee applies; this reset keeps a
    // fee from an earlier pass from staying in them.
    b.brokerageInc = b.brokerageEx = b.gst = QStringLiteral("0");
    b.ochEx = b.ochGST = b.ochInc = QStringLiteral("0");

    const double p = Read(b.price, 7);
    // Stamp duty is a typed total rather than a schedule fee, so it is shared straight from the
    // allocation: 9 over lots closing 100 and 200 gives 3 and 6.
    const std::vector<double> stamp = StampDutyShares(allocated, Read(b.stampDuty, 2));

    std::vector<double> closed(rows.size(), 0.0);
    double quantity = 0, value = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        CloseRow &row = rows[i];
        const double m = Read(row.cell[col::SharesPerContract], 2);
        row.cell[col::CloseQty] = Plain(allocated[i]);
        row.cell[col::StampDuty] = Plain(stamp[i]);
        const double q = Read(row.cell[col::CloseQty], 2);
        // A contract size of 0 counts as no multiplier, not as a value of 0. Closing 2 contracts
        // of 100 at 1.50 gives 300.
        row.cell[col::TotalSellPrice] = Money(m != 0 ? q * p * m : q * p);
        closed[i] = q;
        if (q > 0) {
            quantity += q;
            value += Read(row.cell[col::TotalSellPrice], 2);
        }
    }
    // The fee is worked out once for the close, so a minimum is charged once. Two equal lots worth
    // 2000 together, at 0.5 percent with a minimum of 20, pay 20 between them, not 20 each.
    ShareFees(rows, closed, CalcOrderFees(quantity, value, b, s), b, s);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        CloseRow &row = rows[i];
        const double op = Read(row.cell[col::OpenPrice], decimals_);
        const double m = Read(row.cell[col::SharesPerContract], 2);
        // The costs cell has to be refreshed before it is read below: a lot closed in part counts
        // just its share of the entry costs.
        ShowLotCosts(row, closed[i]);
        const double costs = Read(row.cell[col::Costs], 2);
        const double q = closed[i];
        // Adds the tax and the amounts excluding tax. The inclusive cells hold the same money, so
        // adding them too would count it twice.
        const double fees = Read(row.cell[col::BrokerageGST], 2) + Read(row.cell[col::BrokerageEx], 2) +
                            Read(row.cell[col::OCHGST], 2) + Read(row.cell[col::OCHEx], 2);
        const double basis = m > 0 ? op * q * m : op * q;
        const double proceeds = m > 0 ? q * p * m : q * p;
        double result = 0, net = 0;
        // Bought at 50 and sold at 60 with fees of 2 and no stamp duty, a long lot results in 8
        // and nets 58. A short lot with the same figures results in -12, and its total of 62 is
        // what buying back costs.
        if (b.isLong) {
            result = proceeds - basis - fees;
            net = proceeds - fees - stamp[i];
        } else {
            result = basis - proceeds - fees;
            net = proceeds + fees + stamp[i];
        }
        row.cell[col::Total] = Money(RoundEven(net, 2));
        // The lot's costs are added, so their sign has to come from CostsAgainstLot.
        row.cell[col::ProfitLoss] = Money(result + costs);
        // A lot closing nothing still shows its full costs, which would otherwise turn up here as
        // its profit or loss.
        if (q == 0) {
            row.cell[col::ProfitLoss] = row.cell[col::Total] = row.cell[col::TotalSellPrice] = QStringLiteral("0");
        }
    }
    return true;
}

// A row listed without costs keeps the text it has. The share applies strictly between 0 and the
// open quantity; at 0 and at the full quantity the lot's costs are shown whole.
void CloseEngine::ShowLotCosts(CloseRow &row, double closed) const
{
    if (!row.costs)
        return;
    const double open = Read(row.cell[col::OpenQty], 2);
    const bool part = closed > 0 && closed < open;
    row.cell[col::Costs] =
        zv::FormatCurrency(zv::Variant(CostsAgainstLot(part ? ShareOfLotCosts(*row.costs, closed, open) : *row.costs)));
}

// Prices the close as a single order without touching rows or boxes. System 0 charges a percentage
// of the value and system 1 a fee per contract, both subject to the minimum; with another system
// neither flag is set and ShareFees leaves the matching cells as they are.
CloseEngine::OrderFees CloseEngine::CalcOrderFees(double quantity, double value, const CloseBoxes &b,
                                                  const trade_entry::BrokerSchedule &s) const
{
    OrderFees f;
    // The factor between amounts with and without tax: a tax of 10 gives 1.1.
    const double t = 1 + Read(s.tax, 2) / 100;
    // Goes through the money text and back, so the fee used in sums is the figure the box
    // displays.
    const auto cents = [this](double v) { return Read(Money2(v), 2); };
    if (s.brokerageSystem == 0 || s.brokerageSystem == 1) {
        f.brokerage = true;
        const double minimum = Read(s.minBrokerage, 2);
        // The schedule states its minimum with or without tax, so both forms are derived. At 10
        // percent tax, 22 including tax gives 22 and 20; 20 excluding tax gives the same pair.
        const double minInc = s.minFeeIncGST ? minimum : minimum * t;
        const double minEx = s.minFeeIncGST ? minimum / t : minimum;
        double inc = 0, ex = 0;
        if (s.brokerageSystem == 0) {
            const double pct = Read(s.percent, RatePlaces()) / 100;
            inc = value * (s.percentFeeIncGST ? pct : pct * t);
            ex = value * (s.percentFeeIncGST ? pct / t : pct);
        } else {
            // The contract fee follows the minimum's tax flag; the percentage above has a flag of
            // its own.
            inc = quantity * (s.minFeeIncGST ? s.contractFee : s.contractFee * t);
            ex = quantity * (s.minFeeIncGST ? s.contractFee / t : s.contractFee);
        }
        if (quantity > 0) {
            // One comparison, on the amounts including tax, picks both figures, so inc and ex come
            // from the same basis. At 0.5 percent excluding tax on 2000, with 10 percent tax, inc
            // is 11; against a minimum of 22 the fee becomes 22 and 20.
            const bool above = Above(inc, minInc);
            f.inc = cents(above ? inc : minInc);
            f.ex = cents(above ? ex : minEx);
            // Taken from the two rounded amounts, so ex and gst add up to inc.
            f.gst = f.inc - f.ex;
        }
    }

    if (!b.clearingEnabled || quantity <= 0)
        return f;
    const double c = trade_entry::ReadFull(s.clearingFees);
    double unitEx = 0, unitInc = 0, rateEx = 0, rateInc = 0;
    if (s.brokerageSystem == 0) {
        // A fee per unit of quantity.
        unitEx = s.ochGST ? RoundEven(c / t, 2) : c;
        unitInc = s.ochGST ? c : RoundEven(c * t, 2);
        f.ochEx = cents(quantity * unitEx);
        f.ochInc = cents(quantity * unitInc);
        f.ochGST = s.gstOCHRound ? RoundNumber((unitInc - unitEx) * quantity, 2) : f.ochInc - f.ochEx;
    } else if (s.brokerageSystem == 1) {
        // A rate on the value.
        rateInc = s.ochGST ? c : c * t;
        rateEx = s.ochGST ? c / t : c;
        f.ochEx = cents(value * rateEx);
        f.ochInc = cents(value * rateInc);
        f.ochGST = s.gstOCHRound ? RoundNumber((rateInc - rateEx) * value, 2) : f.ochInc - f.ochEx;
    } else {
        return f;
    }
    // Brings both ways of working out the tax to the cent, the plain difference with its binary
    // noise included.
    f.ochGST = cents(f.ochGST);
    f.clearing = true;
    return f;
}

// Shares each order fee separately by closed quantity, then rebuilds the sums per lot from the
// written cells. Expects `closed` to run parallel to the rows.
void CloseEngine::ShareFees(std::vector<CloseRow> &rows, const std::vector<double> &closed, const OrderFees &f,
                            CloseBoxes &b, const trade_entry::BrokerSchedule &s) const
{
    const std::vector<double> inc = SharesByQuantity(closed, f.inc);
    const std::vector<double> ex = SharesByQuantity(closed, f.ex);
    const std::vector<double> ochInc = SharesByQuantity(closed, f.ochInc);
    const std::vector<double> ochEx = SharesByQuantity(closed, f.ochEx);
    const std::vector<double> ochGST = SharesByQuantity(closed, f.ochGST);

    double sumInc = 0, sumEx = 0, sumGST = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        CloseRow &row = rows[i];
        row.cell[col::Brokerage] = row.cell[col::Tax] = QStringLiteral("0");
        // Without brokerage in the schedule the lots' brokerage cells keep what they hold, and the
        // sums below are made from those.
        if (f.brokerage) {
            row.cell[col::BrokerageInc] = Money2(inc[i]);
            row.cell[col::BrokerageEx] = Money2(ex[i]);
        }
        // The tax is the difference of the lot's own two shares, so each closing lot adds up. Fees
        // of 11 and 10 over three equal lots give 3.67 and 3.33 for the first, so its tax is 0.34;
        // sharing the tax of 1 separately would give 0.33 and miss by a cent.
        const double tax = Read(row.cell[col::BrokerageInc], 2) - Read(row.cell[col::BrokerageEx], 2);
        row.cell[col::BrokerageGST] = s.gstBrokerageRound ? Plain(RoundNumber(tax, 2)) : Money2(tax);
        if (f.clearing) {
            row.cell[col::OCHEx] = Money2(ochEx[i]);
            row.cell[col::OCHInc] = Money2(ochInc[i]);
            // Shared from the order's tax rather than taken as a difference, since the schedule
            // may round that tax by its own rule.
            row.cell[col::OCHGST] = Money2(ochGST[i]);
        }
        row.cell[col::GSTTotal] = Plain(Read(row.cell[col::OCHGST], 2) + Read(row.cell[col::BrokerageGST], 2));
        row.cell[col::Brokerage] = Plain(Read(row.cell[col::BrokerageInc], 2) + Read(row.cell[col::OCHInc], 2));
        row.cell[col::Tax] = Plain(Read(row.cell[col::BrokerageGST], 2) + Read(row.cell[col::OCHGST], 2));
        // Runs after the cells are filled, and the continue keeps a lot that closes nothing out of
        // the box sums.
        if (closed[i] == 0) {
            for (int c : {col::BrokerageGST, col::BrokerageEx, col::BrokerageInc, col::OCHGST, col::OCHInc,
                          col::Brokerage, col::Tax})
                row.cell[c] = QStringLiteral("0");
            continue;
        }
        sumInc += Read(row.cell[col::BrokerageInc], 2);
        sumEx += Read(row.cell[col::BrokerageEx], 2);
        sumGST += Read(row.cell[col::BrokerageGST], 2);
    }
    // The boxes show the one fee of the order.
    b.brokerageInc = Money2(sumInc);
    b.brokerageEx = Money2(sumEx);
    b.gst = Money2(sumGST);
    // With no clearing fee the boxes keep the 0 that CalcProfit gave them.
    if (f.clearing) {
        b.ochInc = Money2(f.ochInc);
        b.ochEx = Money2(f.ochEx);
        b.ochGST = Money2(f.ochGST);
    }
}

void CloseEngine::ClearFigures(std::vector<CloseRow> &rows, CloseBoxes &b, bool fees)
{
    // Quantities the trader typed into the lots are entries, not figures: they stay, with the share of the
    // lot's costs they close. A lot closing nothing shows its costs whole, as when it was listed.
    for (CloseRow &row : rows) {
        // Untyped quantities are a result of the allocation, so they go with the other figures,
        // and the costs go back to the whole lot.
        if (!b.allocation.typed) {
            row.cell[col::CloseQty].clear();
            if (row.costs)
                row.cell[col::Costs] = zv::FormatCurrency(zv::Variant(CostsAgainstLot(*row.costs)));
        }
        for (const int c : {col::ProfitLoss, col::ProfitLossPercent, col::Brokerage, col::Tax, col::TotalSellPrice,
                            col::BrokerageInc, col::BrokerageEx, col::BrokerageGST, col::OCHEx, col::OCHInc,
                            col::OCHGST, col::Total, col::GSTTotal, col::StampDuty})
            row.cell[c].clear();
    }
    // Emptied rather than set to 0: CheckClose refuses an empty brokerage but accepts a 0 as
    // entered.
    if (fees)
        b.brokerageInc = b.brokerageEx = b.gst = b.ochInc = b.ochEx = b.ochGST = QString();
}

// Takes the quantities from the Close Qty cells and does not allocate, so the rows must have been
// through an allocation or been typed. The fee boxes are read but not changed.
void CloseEngine::CalcManualBrokerage(std::vector<CloseRow> &rows, CloseBoxes &b) const
{
    const double n = Read(b.qty, 2);
    if (n == 0)
        return; // nothing to spread over
    const double price = Read(b.price, decimals_);

    std::vector<double> closed;
    closed.reserve(rows.size());
    for (const CloseRow &row : rows)
        closed.push_back(Read(row.cell[col::CloseQty], 2));
    // Each typed total shared by quantity so that the lots' shares add up to it.
    const std::vector<double> bInc = SharesByQuantity(closed, Read(b.brokerageInc, MoneyPlaces()));
    const std::vector<double> bEx = SharesByQuantity(closed, Read(b.brokerageEx, MoneyPlaces()));
    const std::vector<double> bGst = SharesByQuantity(closed, Read(b.gst, 2));
    const std::vector<double> oInc = SharesByQuantity(closed, Read(b.ochInc, 2));
    const std::vector<double> oEx = SharesByQuantity(closed, Read(b.ochEx, 2));
    const std::vector<double> oGst = SharesByQuantity(closed, Read(b.ochGST, 2));
    const std::vector<double> stamp = StampDutyShares(closed, Read(b.stampDuty, 2));

    for (std::size_t i = 0; i < rows.size(); ++i) {
        CloseRow &row = rows[i];
        row.cell[col::Brokerage] = row.cell[col::Tax] = QStringLiteral("0");
        row.cell[col::BrokerageInc] = Plain(bInc[i]);
        row.cell[col::BrokerageEx] = Plain(bEx[i]);
        row.cell[col::BrokerageGST] = Plain(bGst[i]);
        row.cell[col::OCHInc] = Plain(oInc[i]);
        row.cell[col::OCHEx] = Plain(oEx[i]);
        row.cell[col::OCHGST] = Plain(oGst[i]);
        row.cell[col::StampDuty] = Plain(stamp[i]);
        row.cell[col::Brokerage] = Plain(Read(row.cell[col::BrokerageInc], 2) + Read(row.cell[col::OCHInc], 2));
        row.cell[col::Tax] = Plain(Read(row.cell[col::BrokerageGST], 2) + Read(row.cell[col::OCHGST], 2));
        row.cell[col::GSTTotal] = Plain(Read(row.cell[col::OCHGST], 2) + Read(row.cell[col::BrokerageGST], 2));

        const double p = Read(row.cell[col::OpenPrice], decimals_);
        const double m = Read(row.cell[col::SharesPerContract], decimals_);
        // As in CalcProfit, the costs cell is brought to the closed quantity before it is read.
        ShowLotCosts(row, closed[i]);
        const double a = Read(row.cell[col::Costs], MoneyPlaces());
        const double q = Read(row.cell[col::CloseQty], decimals_);
        const double fees = Read(row.cell[col::BrokerageGST], 2) + Read(row.cell[col::BrokerageEx], 2) +
                            Read(row.cell[col::OCHGST], 2) + Read(row.cell[col::OCHEx], 2);
        const double duty = Read(row.cell[col::StampDuty], 2);
        const double cost = m > 0 ? p * q * m : p * q;
        const double worth = m > 0 ? q * price * m : q * price;
        double profit = 0;
        // Bought at 50 and sold at 60 with fees of 2 and duty of 1, a long lot makes 7 and totals
        // 57; a short lot makes -13 and totals 63.
        if (b.isLong) {
            profit = worth - cost - fees - duty;
            row.cell[col::Total] = Money(m > 0 ? RoundEven(worth, MoneyPlaces()) - duty - fees
                                               : RoundEven(worth - fees - duty, MoneyPlaces()));
        } else {
            profit = cost - duty - fees - worth;
            row.cell[col::Total] = Money(RoundEven(worth + fees + duty, MoneyPlaces()));
        }
        row.cell[col::ProfitLoss] = Money(profit + a);
    }
}

// With 22 typed and a tax of 10, ex becomes 20 and the tax 2. The boxes are rewritten even when no
// quantity is entered; just the spreading is then skipped.
void CloseEngine::SplitTypedBrokerage(std::vector<CloseRow> &rows, CloseBoxes &b,
                                      const trade_entry::BrokerSchedule &s) const
{
    const double r = Read(s.tax, 2);
    const double inc = Read(b.brokerageInc, 2);
    b.brokerageEx = Plain(inc / (r / 100 + 1));
    // Depends on ex having been written above, and takes the tax as the difference so the parts
    // add up to the typed fee.
    b.gst = Money2(Read(b.brokerageInc, 2) - Read(b.brokerageEx, 2));
    b.brokerageEx = Money2(Read(b.brokerageEx, 2));
    b.brokerageInc = Money2(Read(b.brokerageInc, 2));
    CalcManualBrokerage(rows, b);
}

// Rounds the fee per unit as the automatic fee does: 50 typed for 100 units at 10 percent tax is
// 0.50 and 0.45 a unit, so 45 and 5 of tax. The early return also avoids a division by 0 and
// leaves the boxes alone.
void CloseEngine::SplitTypedClearingFee(std::vector<CloseRow> &rows, CloseBoxes &b,
                                        const trade_entry::BrokerSchedule &s) const
{
    const double n = Read(b.qty, 2);
    if (n == 0)
        return; // no units to split the fee over
    const double inc = Read(b.ochInc, 2);
    const double r = Read(s.tax, 2);
    const double unitInc = inc / n;
    const double unitEx = RoundEven(unitInc / (r / 100 + 1), 2);
    b.ochEx = Plain(n * unitEx);
    b.ochGST = Money2(n * (unitInc - unitEx));
    b.ochEx = Money2(Read(b.ochEx, 2));
    b.ochInc = Money2(Read(b.ochInc, 2));
    CalcManualBrokerage(rows, b);
}

// Adds up the cell texts rather than recomputing, so the row agrees with the lots above it to the
// places shown.
CloseTotals CloseEngine::Totals(const std::vector<CloseRow> &rows) const
{
    double costs = 0, qty = 0, pl = 0, brokerage = 0, tax = 0, total = 0;
    for (const CloseRow &row : rows) {
        // A lot that closes nothing brings none of its figures, its costs included.
        const double closed = Read(row.cell[col::CloseQty], common::kQuantityPlaces);
        if (!(closed > 0))
            continue;
        costs += Read(row.cell[col::Costs], MoneyPlaces());
        qty += closed;
        pl += Read(row.cell[col::ProfitLoss], MoneyPlaces());
        brokerage += Read(row.cell[col::Brokerage], MoneyPlaces());
        tax += Read(row.cell[col::Tax], MoneyPlaces());
        total += Read(row.cell[col::Total], MoneyPlaces());
    }
    auto money = [](double v) { return zv::FormatCurrency(zv::Variant(v)); };
    return {money(costs), zv::FormatNumber(zv::Variant(qty), common::QuantityPlaces(qty), false),
            money(pl),    money(brokerage),
            money(tax),   money(total)};
}

// Allocate goes down the rows, so this order decides which lots are closed first; a quantity
// allocated before a sort has to be allocated again.
void CloseEngine::Sort(std::vector<CloseRow> &rows, LotOrder order)
{
    // Strict comparisons, as the sort requires: two equal keys must not each come before the
    // other.
    auto by = [order](const CloseRow &a, const CloseRow &b) {
        switch (order) {
        case LotOrder::OldestFirst: return a.openDay < b.openDay;
        case LotOrder::NewestFirst: return a.openDay > b.openDay;
        case LotOrder::HighestPrice: return a.openPrice > b.openPrice;
        case LotOrder::LowestPrice: return a.openPrice < b.openPrice;
        }
        return false;
    };
    std::stable_sort(rows.begin(), rows.end(), by);
}

} // namespace closing
