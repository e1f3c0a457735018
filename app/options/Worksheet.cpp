/*
 * Recalculates the legs grid and its totals from the typed cells, and holds the small text and
 * number helpers the window uses around it. CalculateSheet first refuses figures out of range,
 * then runs Leg over each series, which rewrites the leg's cells and adds to a shared Sums.
 * Brokerage is worked out next, and the totals are formed last because income needs the costs.
 * Cells hold formatted text, so each step reads back through Read or a number parser what an
 * earlier one wrote with Money.
 */
#include "options/Worksheet.h"

#include "common/NumberRange.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"

#include "runtime/Format.h"
#include "ui/Ui.h"

#include <algorithm>
#include <numeric>

namespace options {

namespace {

// Overflow in one step is passed over: the calculation goes on with the next.
template <typename Step>
void PassOverflow(Step &&step)
{
    try {
        step();
    } catch (const zv::Error &e) {
        if (e.Number() != zv::err::Overflow)
            throw;
    }
}

void Empty(Sheet &sheet, int col, std::initializer_list<int> rows)
{
    for (int r : rows)
        sheet[r][col].clear();
}

// Counts calendar days from the opening date, so an opening on 3 June with expiry on 20 June gives
// 17, and an expiry before the opening gives a negative number.
void DaysToExpiry(Sheet &sheet, int col, const zv::Date &opened)
{
    QString expiry = sheet[row::Expiry][col];
    const QString stored = FormatDate(expiry, false);
    zv::Date end;
    if (!zv::TryParseDate(stored, end))
        return; // a blank expiry keeps the days it had
    QString again = sheet[row::Expiry][col];
    zv::Date to;
    if (!zv::TryParseDate(FormatDate(again, false), to))
        return;
    sheet[row::Days][col] = QString::number(to.DayNumber() - opened.DayNumber());
}

struct Sums {
    // Debits are summed as negative amounts; net holds both directions, before costs.
    zv::Currency net, credits, debits;
    // Starts at zero because the divisor of 0 and n is n, so the first option leg sets it.
    // Quantities of 10, 20 and 10 give 10; with stock legs alone it remains 0.
    std::int32_t contracts = 0; // the greatest common divisor of the option legs' quantities
};

// The steps build on each other: amount, then sign, then sums. Each is guarded separately, so an
// overflow in one does not stop the others or the remaining legs.
void Leg(Sheet &sheet, int col, const SheetContext &c, Sums &sums)
{
    const int D = c.decimals;
    PassOverflow([&] { DaysToExpiry(sheet, col, c.opened); });

    const QString &type = sheet[row::Type][col];
    // A quantity of 2.5 counts as 2 and 3.5 as 4, while 0.5 becomes 0 and clears the leg. This
    // conversion stands outside the guarded steps and relies on the range check made before the
    // legs are worked out.
    const std::int32_t Q = zv::CLng(zv::Variant(Read(sheet[row::Qty][col], 2))); // halves to even
    const zv::Currency P = zv::Currency::FromDouble(Read(sheet[row::Price][col], D));
    // Without a quantity and a price there is nothing to calculate, so old results must not
    // linger. Brokerage and margin are cleared too, even if typed; type, code, strike, expiry and
    // days stay.
    if (Q <= 0 || P <= zv::Currency()) {
        Empty(sheet, col,
              {row::OchInc, row::OchEx, row::OchTax, row::BrokerageEx, row::Value, row::BrokerageTax, row::Margin,
               row::Brokerage, row::Total});
        return;
    }

    PassOverflow([&] {
        const bool stock = IsStockLeg(type);
        if (c.schedule.roundOptionPrice) {
            QString text;
            if (stock) {
                text = Money(RoundNumber(P.ToDouble(), 2) * Q, -1);
            } else {
                // The price per contract is rounded to a whole unit before the quantity counts.
                const double m1 = common::NumberOrZero(c.multiplier);
                // With a price of 1.234, a multiplier of 100 and 10 contracts, 123.4 is rounded to
                // 123 and the total is 1230. The unrounded branch below gives 1234.
                text = Money(RoundNumber(P.ToDouble() * m1, 0) * Q, 3);
            }
            sheet[row::Total][col] = text;
            sheet[row::Value][col] = text;
        } else {
            const zv::Currency pq = P * static_cast<double>(Q);
            const double v = stock ? pq.ToDouble() : pq.ToDouble() * Read(c.multiplier, 2);
            sheet[row::Total][col] = Money(v, -1);
            sheet[row::Value][col] = zv::FormatNumber(zv::Variant(v), -1);
        }
    });

    PassOverflow([&] {
        // Gives the total its direction: plus for a short leg, which brings money in, minus for a
        // long leg, which costs money. The sums below sort by this sign. A leg without a type
        // loses its amounts, so it adds nothing.
        if (IsShortLeg(type)) {
            // Both sides show the same decimals, so the row reads as one column of figures.
            const double t = Read(sheet[row::Total][col], D);
            sheet[row::Total][col] = Money(t < 0 ? -t : t, D);
        } else if (IsLongLeg(type)) {
            sheet[row::Total][col] = Money(-Read(sheet[row::Total][col], 2), D);
        } else if (IsEmptyLeg(type)) {
            Empty(sheet, col,
                  {row::Brokerage, row::Total, row::OchInc, row::OchEx, row::OchTax, row::BrokerageEx, row::Value,
                   row::BrokerageTax});
        }
    });

    PassOverflow([&] {
        // A leg without value is kept out of the sums, and its quantity out of the common divisor.
        if (Read(sheet[row::Value][col], 2) == 0)
            return;
        double total = 0;
        zv::TryParseNumber(sheet[row::Total][col], total);
        sums.net += zv::Currency::FromDouble(zv::Round(total, D, zv::Rounding::HalfAwayFromZero));
        const double t = Read(sheet[row::Total][col], D);
        if (t < 0)
            sums.debits += zv::Currency::FromDouble(t);
        else
            sums.credits += zv::Currency::FromDouble(t);
        // Shares are no contracts: 100 shares held against 5 options must not affect the number of
        // strategy units.
        if (!IsStockLeg(type))
            sums.contracts = std::gcd(sums.contracts, Q);
    });
}

} // namespace

// PercentValue is given a copy, so the caller's cell keeps its text whatever happens to the
// argument.
double Read(const QString &text, int places)
{
    QString t = text;
    return PercentValue(t, static_cast<std::int16_t>(places));
}

QString Money(double value, int digits)
{
    return zv::FormatCurrency(zv::Variant(value), digits);
}

// The match is exact, including case, so the type texts must be spelled here as PresetTypes spells
// them.
bool IsShortLeg(const QString &type)
{
    return type == QLatin1String("Short Call") || type == QLatin1String("Short Put") ||
           type == QLatin1String("Short Stock");
}

bool IsLongLeg(const QString &type)
{
    return type == QLatin1String("Long Call") || type == QLatin1String("Long Put") ||
           type == QLatin1String("Long Stock");
}

bool IsStockLeg(const QString &type)
{
    return type == QLatin1String("Short Stock") || type == QLatin1String("Long Stock");
}

// A cell with a single space counts as blank as well.
bool IsEmptyLeg(const QString &type)
{
    return type.isEmpty() || type == QLatin1String(" ");
}

namespace {

// The typed number cells of a leg, by the column they are stored in; a leg counts whole units and its price
// goes into currency amounts.
struct NumberCell {
    int row;
    const char *name;
    zv::VarType column;
    common::Sign sign;
    // Only quantity and price are checked before each recalculation; strike and margin are checked
    // when typed.
    bool calculated; // read by the worksheet's arithmetic
};
constexpr NumberCell kNumberCells[] = {
    {row::Qty, "quantity", zv::VarType::Long, common::Sign::NotNegative, true},
    {row::Price, "opening price", zv::VarType::Currency, common::Sign::NotNegative, true},
    {row::Strike, "strike price", zv::VarType::Currency, common::Sign::NotNegative, false},
    {row::Margin, "margin", zv::VarType::Currency, common::Sign::NotNegative, false},
};

QString CellOutOfRange(const NumberCell &cell, int col, const QString &text)
{
    return common::OutOfRange(QStringLiteral("The %1 of series %2").arg(QString::fromLatin1(cell.name)).arg(col), text,
                              cell.column, cell.sign);
}

} // namespace

// Looks at every series, including those with a blank type, since Leg converts their quantity and
// price too.
QString SheetOutOfRange(const Sheet &sheet)
{
    for (int k = kFirstLeg; k <= kLastLeg; ++k)
        for (const NumberCell &cell : kNumberCells)
            if (cell.calculated)
                if (QString range = CellOutOfRange(cell, k, sheet[cell.row][k]); !range.isEmpty())
                    return range;
    return QString();
}

// Rows that are not in the number table are accepted as they are, with an empty answer.
QString TypedCellRefusal(int r, int col, const QString &text)
{
    for (const NumberCell &cell : kNumberCells)
        if (cell.row == r)
            return CellOutOfRange(cell, col, text);
    return QString();
}

// False means either that a figure was out of range, with sheet and totals untouched, or that an
// error went to the sink, with the cells done so far already rewritten.
bool CalculateSheet(Sheet &sheet, SheetTotals &totals, const SheetContext &c)
{
    if (const QString range = SheetOutOfRange(sheet); !range.isEmpty()) {
        ShowMessage(range, zv::ui::buttons::OK, zv::ui::icon::Information);
        return false;
    }
    try {
        Sums sums;
        // Reset before the brokerage step, so costs of an earlier calculation cannot carry over
        // into the income.
        totals.costs = QStringLiteral("0");
        totals.gst = QStringLiteral("0");
        for (int col = kFirstLeg; col <= kLastLeg; ++col)
            Leg(sheet, col, c, sums);

        CalcBrokerage(sheet, totals, c.schedule, c.decimals, c.sink);

        PassOverflow([&] {
            totals.credits = Money(sums.credits.ToDouble(), -1);
            totals.debits = Money(sums.debits.ToDouble(), -1);
        });
        const double credits = zv::Round(sums.credits.ToDouble(), 2, zv::Rounding::HalfAwayFromZero);
        // Turned positive here, so that the spread can be taken as credits minus debits.
        const double debits = zv::Round(-sums.debits.ToDouble(), 2, zv::Rounding::HalfAwayFromZero);
        PassOverflow([&] {
            // Per share of one unit of the strategy: five condors net what one does, a share.
            const double shares = Read(c.multiplier, 2) * std::max<std::int32_t>(sums.contracts, 1);
            // Only stock legs have a value without a multiplier: their spread per share is not defined.
            if (credits != 0 && debits != 0 && shares != 0)
                totals.spread = Money((credits - debits) / shares, 2);
            else
                totals.spread = Money(0, 2);
        });
        PassOverflow([&] {
            // Legs netting 1000 with costs of 60 leave an income of 940.
            const zv::Currency costs = zv::Currency::FromDouble(Read(totals.costs, 2));
            totals.income = Money((sums.net - costs).ToDouble(), 2);
        });
        PassOverflow([&] {
            double costs = 0;
            zv::TryParseNumber(totals.costs, costs);
            totals.costs = Money(costs, 2);
        });
        return true;
    } catch (const zv::Error &e) {
        if (c.sink)
            c.sink(QStringLiteral("CalculateSheet"), e);
        return false;
    }
}

// Brings a typed cell into the form its row shows: codes in capitals, strikes as money, quantities
// without decimals, prices and margins as plain numbers. Other rows keep the text as typed.
QString AfterEditText(int r, const QString &text, int decimals)
{
    switch (r) {
    case row::OptionCode: return text.toUpper();
    case row::Strike: {
        return Money(common::NumberOrZero(text), decimals);
    }
    case row::Qty: return zv::FormatNumber(zv::Variant(Read(text, 2)), 0);
    case row::Price:
    case row::Margin: return zv::CStr(zv::Variant(Read(text, decimals)));
    default: return text;
    }
}

// The sample form is cut around its "1.00", and the fee takes that place. Only the parts before
// and after it have "$" replaced, so the currency symbol lands on the side the regional form uses.
QString BrokerEntryText(const QString &company, const zv::Variant &fee, const QString &currencySymbol)
{
    // The symbol where the regional money form puts it: "$29.95", "29,95 €".
    const QString form = zv::CurrencyForm(false);
    const qsizetype at = form.indexOf(QLatin1String("1.00"));
    const QString symbol = QStringLiteral("$");
    // The 4 is the length of "1.00"; what follows it is the form's tail, such as a blank and the
    // symbol.
    return company + QLatin1Char(' ') + QString(form.left(at)).replace(symbol, currencySymbol) +
           zv::Format(FieldValue(fee), QStringLiteral("####.00")) +
           QString(form.mid(at + 4)).replace(symbol, currencySymbol);
}

QString CentreText(const QString &text)
{
    return zv::CStr(zv::Variant(Read(text, 2)));
}

// Moves by one increment in either direction: 25.00 with an increment of 0.50 gives 25.50 up and
// 24.50 down, shown as money.
QString MovedCentre(const QString &centre, const QString &increment, bool up, int decimals)
{
    const double step = Read(increment, 2);
    return Money(Read(centre, 2) + (up ? step : -step), decimals);
}

// The limit itself is allowed: 100 passes and 100.5 is too high.
bool VolatilityTooHigh(const QString &text)
{
    return Read(text, 2) > 100;
}

} // namespace options
