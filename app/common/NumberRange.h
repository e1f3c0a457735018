#pragma once
// Whether a box's number fits the column it is stored in, told by the box's caption; the amounts
// the program stores are Currency (+-922,337,203,685,477.5807), Double, Long or Integer columns.
// Every price, quantity and rate in a Double column ends up in an amount, so a box stored as a
// Double takes what an amount can hold.
#include "runtime/Value.h"

#include <QString>
#include <limits>
#include <optional>

namespace common {

// Whether a box takes negative figures. One that takes none gives its range from 0, up to the column's
// largest whole number: a quantity or a fee is never a fraction of a hundredth beyond 922 trillion.
enum class Sign { Any, NotNegative };

// The range of a column's type as a user reads it, with the program's symbols: "-32,768 to 32,767"; "0 to
// 32,767" for a box that takes no negative figure.
QString RangeText(zv::VarType column, Sign sign = Sign::Any);

// A box's text read whole as the number the user sees: the program's number and currency forms, its
// grouping only where the program puts it ("1,000,000.00"; "1,00" is no number), every "%" dropped as
// the save drops it. Nothing for an empty box, NaN for a text that holds no number, infinity beyond a
// Double.
std::optional<double> BoxNumber(const QString &text);

// True when the box's text holds a number (an empty box holds none).
bool HoldsNumber(const QString &text);

// The number of a box its checks have passed, as BoxNumber reads it; 0 for an empty box.
double BoxValue(const QString &text);

// A text read as BoxNumber reads it, 0 for a text that holds no number (or none a Double holds): a
// figure is worked out from what the box shows or from nothing, never from a part of it.
double NumberOrZero(const QString &text);

// How a number is typed into a box stored in `column`, with the program's symbols: "1,234.56" ("1.234,56"
// with a decimal comma), "1,234" for a whole number. A box that holds no number is refused with it.
QString NumberForm(zv::VarType column);

// Empty when the box's text reads as a number its column holds, and for an empty box (the required
// checks tell those); otherwise the message naming `caption`: the range for a number beyond it, the
// form to type for a text that holds no number.
// The range told is the one of `sign`; a negative figure in a box that takes none is left to its own check.
QString OutOfRange(const QString &caption, const QString &text, zv::VarType column, Sign sign = Sign::Any);

// The same for a number the program worked out from the boxes (a quantity times its price).
QString OutOfRange(const QString &caption, double value, zv::VarType column, Sign sign = Sign::Any);

// The places a box's figure is kept to where it is stored: a quantity (the units of a managed fund, a trust or
// a currency are fractions), a price per unit, a dividend rate per share (paid to 6 places).
constexpr int kQuantityPlaces = 6;
constexpr int kPricePlaces = 7;
constexpr int kRatePlaces = 6;

// The fewest places from `least` up to `most` that show `value` as it is kept at `most` places.
int PlacesKept(double value, int least, int most);

// The places a quantity is shown with: those it has, up to the places it is kept with (35.125 units of a
// fund are no 35); none for whole units.
int QuantityPlaces(double quantity);

// Empty when the box's number has no more than `places` decimals (and for a text that holds no number, which
// the range check names); otherwise the message naming `caption`: the box keeps every place it takes.
QString MorePlacesThanKept(const QString &caption, const QString &text, int places);

// A stored amount per unit (a dividend rate) as currency with the decimals it has, at least 2 and at most
// the places a rate is kept with: 0.075 is "$0.075", 0.5 "$0.50".
QString AmountAsKept(double value);

// A price per unit as currency with the decimals it is kept with, at least `least`: 5.1479 is "$5.1479",
// 6 "$6.00" (with 2).
QString PriceAsKept(double value, int least);

// The numbers a box takes as a trader or lender sets them (a stop loss % from 0 to below 100, a margin of
// 0 or more), beside the column that stores them.
struct Bounds {
    double low = 0;
    double high = std::numeric_limits<double>::infinity();
    bool lowIncluded = true;
    bool highIncluded = true;
};

// "from 0 to below 100", "above 0 up to 1,000", "of 0 or more", "above 0".
QString BoundsText(const Bounds &bounds);

// Empty when the box's text reads as a number within `bounds`, and for an empty box; otherwise the
// message naming `caption`. The text is read as OutOfRange reads it, a text with no number refused alike.
QString OutsideBounds(const QString &caption, const QString &text, const Bounds &bounds);

// What a save says when the figures it would store were not worked out from the boxes as they stand
// (their calculation failed): storing them would put old figures beside the new entries.
QString FiguresNotWorkedOut();

} // namespace common
