#pragma once
// Whether a box's number fits the column it is stored in, told by the box's caption; the amounts
// the program stores are Currency (+-922,337,203,685,477.5807), Double, Long or Integer columns.
#include "runtime/Value.h"

#include <QString>
#include <limits>

namespace common {

// The range of a column's type as a user reads it: "-32,768 to 32,767".
QString RangeText(zv::VarType column);

// Empty when the box's text reads as a number its column holds, and for an empty box or a text that
// is no number (other checks tell those); otherwise the message naming `caption`. The text is read
// whole when it is a number ("$1,250.00"), else by its leading number as Val reads it.
QString OutOfRange(const QString &caption, const QString &text, zv::VarType column);

// The same for a number the program worked out from the boxes (a quantity times its price).
QString OutOfRange(const QString &caption, double value, zv::VarType column);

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
// message naming `caption`. The text is read as OutOfRange reads it.
QString OutsideBounds(const QString &caption, const QString &text, const Bounds &bounds);

} // namespace common
