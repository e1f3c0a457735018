#pragma once
// The two rounding rules of trade entry, over the common routines: read a typed percentage or amount,
// and round a computed one.
#include <QString>

namespace trade_entry {

// The number in a box's text rounded to `places` (halves away from zero); "%" dropped, 0 when the
// text is not a number. Currency and grouped text read as numbers.
double PercentValue(QString text, int places);

// The number in a rate's text with all its digits ("%" dropped, 0 when not a number): a clearing fee
// per unit can be far below a cent.
double ReadFull(const QString &text);

// Halves rounded towards +infinity.
double RoundNumber(double value, int places);

} // namespace trade_entry
