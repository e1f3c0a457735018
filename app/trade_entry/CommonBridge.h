#pragma once
// Every call of trade entry into the program's common routines goes through here, so that this
// folder depends on their signatures in one place only.
#include <QString>

namespace trade_entry {

// The number in a box's text rounded to `places` (halves away from zero); "%" dropped, 0 when the
// text is not a number. Currency and grouped text read as numbers.
double PercentValue(QString text, int places);

// Halves rounded towards +infinity.
double RoundNumber(double value, int places);

} // namespace trade_entry
