#pragma once
// The finance cost of a leveraged trade over a period: the provider's yearly rate for the trade's side on
// its value, per day of the provider's year.
#include "runtime/Value.h"

#include <QString>
#include <optional>

namespace cash {

struct FinanceInputs {
    QString rate; // yearly percentage
    QString value; // the trade's current value
    QString daysInYear;
    zv::Date start, end;
    bool debit = true; // the provider charges the side rather than paying it
};

// Whole calendar days from `start` to `end`; negative when the end comes first.
long FinanceDays(const zv::Date &start, const zv::Date &end);

// rate / 100 x value / days in year x days, the texts read at 2 places, rounded halves to even at 2 places,
// negative for a debit. Nothing when the days in year are 0 or less.
std::optional<double> FinanceAmount(const FinanceInputs &inputs);

} // namespace cash
