/*
 * Forwards trade entry's number reading and rounding to the common routines.
 */
#include "trade_entry/Rounding.h"

#include "common/NumberRange.h"
#include "common/modFunctions.h"

#include "runtime/Format.h"

namespace trade_entry {

double PercentValue(QString text, int places)
{
    return ::PercentValue(text, static_cast<std::int16_t>(places));
}

double ReadFull(const QString &text)
{
    return common::NumberOrZero(text);
}

double RoundNumber(double value, int places)
{
    // Without the leading ::, this would call itself without end.
    return ::RoundNumber(value, places);
}

} // namespace trade_entry
