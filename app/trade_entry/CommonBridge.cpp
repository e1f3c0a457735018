#include "trade_entry/CommonBridge.h"

#include "runtime/Format.h"
#include "runtime/Value.h"

namespace trade_entry {

double PercentValue(QString text, int places)
{
    text.remove(QLatin1Char('%'));
    double v = 0;
    if (!zv::TryParseNumber(text.trimmed(), v))
        return 0;
    return zv::Round(v, places, zv::Rounding::HalfAwayFromZero);
}

double RoundNumber(double value, int places)
{
    return zv::Round(value, places, zv::Rounding::HalfUp);
}

} // namespace trade_entry
