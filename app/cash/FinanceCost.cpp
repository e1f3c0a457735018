#include "cash/FinanceCost.h"

#include "common/modFunctions.h"

namespace cash {

namespace {

double Read(const QString &text)
{
    QString copy = text;
    return PercentValue(copy, 2);
}

} // namespace

long FinanceDays(const zv::Date &start, const zv::Date &end)
{
    return end.DayNumber() - start.DayNumber();
}

std::optional<double> FinanceAmount(const FinanceInputs &in)
{
    const double daysInYear = Read(in.daysInYear);
    // A provider without a year would divide by zero; a negative year means nothing either.
    if (daysInYear <= 0)
        return std::nullopt;
    const double days = static_cast<double>(FinanceDays(in.start, in.end));
    const double amount =
        zv::Round(Read(in.rate) / 100 * Read(in.value) / daysInYear * days, 2, zv::Rounding::HalfEven);
    return in.debit ? -amount : amount;
}

} // namespace cash
