/*
 * Works out how large a trade may be and writes the answer as text. Two functions add up balances
 * and open trades from the database; CalculateSize touches no database and works on numbers
 * already read, choosing units, position size and risk by model and then building the result
 * lines. Amounts and database totals pass through Checked, so an overflow raises an error instead
 * of giving a partial outcome.
 */
#include "options/PositionSize.h"

#include "common/NumberRange.h"
#include "common/modFunctions.h"
#include "options/Worksheet.h"

#include "db/Recordset.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "runtime/Value.h"

#include <cmath>

namespace options {

namespace {

// A sum beyond a double is an overflow error rather than an endless amount on screen.
double Checked(double value)
{
    if (!std::isfinite(value))
        zv::Raise(zv::err::Overflow);
    return value;
}

QString Amount(double value, int digits)
{
    return Money(Checked(value), digits);
}

QString WholeUnits(double units)
{
    // Halves go to the even neighbour: 2.5 units read 2 and 3.5 read 4.
    const double whole = zv::Round(Checked(units), 0, zv::Rounding::HalfEven);
    return QString::number(whole == 0 ? 0.0 : whole, 'f', 0);
}

double NumberOrZero(const zv::Variant &value)
{
    const zv::Variant v = FieldValue(value);
    return zv::CDbl(v);
}

} // namespace

QStringList MoneyModelNames()
{
    return {QStringLiteral("No Model"), QStringLiteral("Fixed Dollar"), QStringLiteral("Fixed Dollar Risk"),
            QStringLiteral("Fixed Percent Risk")};
}

ModelBoxes EnabledBoxes(int model)
{
    switch (static_cast<MoneyModel>(model)) {
    case MoneyModel::None: return {true, false, false, false};
    case MoneyModel::FixedDollar: return {false, false, true, false};
    case MoneyModel::FixedDollarRisk: return {false, false, false, true};
    case MoneyModel::FixedPercentRisk: return {false, true, true, false};
    }
    return {};
}

double ReadBox(const QString &text)
{
    // 2.125 becomes 2.13 and -2.125 becomes -2.13.
    return zv::Round(common::NumberOrZero(text), 2, zv::Rounding::HalfAwayFromZero);
}

QString MaxTradePercentText(zv::db::Connection &db)
{
    zv::db::Recordset rs;
    rs.SetIndex(QStringLiteral("PrimaryKey"));
    rs.Open(QStringLiteral("tblGlobal"), db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly,
            zv::db::adCmdTableDirect);
    if (rs.Eof())
        return {};
    return NullfieldText(rs.Value("MaxTradePercent"));
}

double TotalCapital(zv::db::Connection &db)
{
    zv::db::Recordset accounts;
    accounts.Open(QStringLiteral("SELECT Account_ID FROM tblAccount WHERE Active = True ORDER BY Account_ID"), db,
                  zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
    double total = 0;
    for (; !accounts.Eof(); accounts.MoveNext()) {
        // The last row by date, then by id, is the first one in the reverse order.
        zv::db::Recordset last;
        last.SetMaxRecords(1);
        last.Open(QStringLiteral("SELECT Balance FROM tblLog WHERE Account_ID = ? ORDER BY Log_date DESC, log_ID DESC"),
                  db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
                  {accounts.Value("Account_ID")});
        if (!last.Eof())
            total += NumberOrZero(last.Value("Balance"));
    }
    return Checked(total);
}

double OpenLongPositions(zv::db::Connection &db, bool include)
{
    if (!include)
        return 0;
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT tempValue, TotalCost FROM tblBuy WHERE TradeOpen = True AND [Long] = True"), db,
            zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
    const int digits = zv::RegionalSettings::Current().currencyDigits;
    double total = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        // Rounded before the test, so a value of 0.004 with 2 currency digits counts as none and
        // the trade's cost is added instead. A negative value falls back to the cost as well.
        const double value = zv::Round(NumberOrZero(rs.Value("tempValue")), digits, zv::Rounding::HalfAwayFromZero);
        total += value > 0 ? value : NumberOrZero(rs.Value("TotalCost"));
    }
    return Checked(total);
}

SizeOutcome CalculateSize(const SizeInputs &in)
{
    SizeOutcome out;
    const double Q = in.qty, P = in.price, SL = in.stopLoss, TG = in.target, L = in.leverage;
    const double Cap = in.capital, DR = in.dollarRisk, pct = in.percent;
    const int D = in.decimals;
    if (L > 100) {
        out.leverageRefused = true;
        return out;
    }
    const bool leveraged = L > 0;
    // Leverage 50 gives a factor of 0.5; 0 or below means unleveraged and a factor of 1.
    const double f = leveraged ? L / 100 : 1;

    double units = Q;
    QString size, risk;
    // A model works from the price and its boxes; one holding no number leaves nothing to work out.
    const bool known = in.model >= int(MoneyModel::None) && in.model <= int(MoneyModel::FixedPercentRisk);
    bool refused = known && !in.complete;
    // The -1 sends a refusal to the default branch, which leaves the switch and reaches the
    // missing-data text below.
    switch (refused ? -1 : in.model) {
    case int(MoneyModel::None):
        size = Amount(Q * P * f, -1);
        risk = Amount(std::abs((P - SL) * Q), 2);
        break;
    case int(MoneyModel::FixedDollar):
        if (Cap <= 0 || P <= 0) {
            refused = true;
            break;
        }
        // Dividing by the factor gives more units for the same capital: 1000 at a price of 10
        // gives 100 units, and 200 with leverage 50. The check above keeps the price from being a
        // zero divisor.
        units = Checked(leveraged ? (Cap / f) / P : Cap / P);
        size = Amount(leveraged ? Cap : units * P, 2);
        risk = Amount(std::abs(P - SL) * units * f, -1);
        break;
    case int(MoneyModel::FixedDollarRisk):
        if (DR == 0 || P == SL) {
            refused = true;
            break;
        }
        // Risk divided by the loss per unit: 200 at price 10 with stop 8 gives 100 units. The
        // absolute value makes a stop above the price work the same way.
        units = Checked(std::abs(DR / (P - SL)));
        size = Amount(units * P * f, -1);
        risk = Amount(DR, -1);
        break;
    case int(MoneyModel::FixedPercentRisk):
        if (Cap <= 0 || P == SL) {
            refused = true;
            break;
        }
        // Rounded to whole units before the size is taken, while the risk still comes from capital
        // and percent. With 10000, 2 percent, price 10, stop 7 and no leverage, 66.67 units become
        // 67, the size is 670 and the risk stays 200.
        units = zv::Round(Checked(std::abs(Cap * pct / 100 / (P - SL))), 0, zv::Rounding::HalfEven);
        size = Amount(units * P * f, D);
        risk = Amount(std::abs(Cap * pct / 100), D);
        break;
    default:
        if (refused)
            break;
        // No known model is chosen: the result stays unset and only the units are passed back.
        out.units = WholeUnits(Q);
        return out;
    }
    if (refused) {
        out.result = kMissingData;
        out.units = WholeUnits(Q);
        return out;
    }

    QStringList lines;
    // Only the text is shortened to whole units; the loss and gain below use the count as the
    // model left it.
    lines << zv::FormatNumber(zv::Variant(units), 0) + QStringLiteral(" units at ") + Amount(P, D);
    lines << QStringLiteral("Total position size = ") + size + QStringLiteral("      Risk = ") + risk;
    if (SL > 0)
        lines << QStringLiteral("Stop loss = ") + Amount(SL, D) + QStringLiteral("     Potential Loss: ") +
                     Amount(std::abs(P - SL) * units, -1);
    if (L > 0)
        lines << QStringLiteral("Leverage = ") + PlainNumber(L) + QStringLiteral("%");
    // The ratio keeps its signs, so a short trade comes out positive too: price 10, stop 12,
    // target 6 gives -4 / -2 = 2. A price equal to the stop would divide by 0, and a target of 0
    // counts as none.
    if (TG - P != 0 && P - SL != 0 && TG != 0) {
        const int places = in.model == int(MoneyModel::None) ? D : 2;
        const double ratio = zv::Round(Checked((TG - P) / (P - SL)), places, zv::Rounding::HalfEven);
        lines << QStringLiteral("Risk Reward Ratio = 1 : ") + PlainNumber(ratio) +
                     QStringLiteral("     Potential Gain: ") + Amount(std::abs(P - TG) * units, -1);
    }
    out.result = lines.join(QStringLiteral("\r\n"));
    out.units = WholeUnits(units);
    return out;
}

QString PlainNumber(double value)
{
    return zv::CStr(zv::Variant(value == 0 ? 0.0 : value));
}

} // namespace options
