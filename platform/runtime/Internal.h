#pragma once
// Pieces shared by the runtime's own files; not part of its interface.
#include "runtime/Value.h"
#include <cstdint>
#include <string>

namespace zv::detail {

// A double as the decimal it stands for: 15 significant digits, the precision the original's
// decimal conversions keep, so that 1.005 is a tie and 0.1 + 0.2 is 0.3.
struct Dec15 {
    bool negative = false;
    std::int64_t mantissa = 0; // < 10^15; 0 for zero
    int exponent = 0; // value = mantissa x 10^exponent
};
Dec15 ToDec15(double value); // value must be finite
Dec15 ToDec15ByText(double value); // the same through the shortest text of 15 digits; the check of the above

// Correctly rounded double of digits x 10^exponent (digits: ASCII, no sign). False on overflow;
// underflow gives 0.
bool DecimalToDouble(const std::string &digits, long long exponent, bool negative, double &out);

// A number read from text, kept in decimal so that currency conversion stays exact.
struct ParsedNumber {
    bool negative = false;
    std::string digits; // significant digits, no leading zeros ("" for zero)
    long long exponent = 0; // value = digits x 10^exponent
};

enum class ParseResult { Ok, NotANumber, Overflow };
ParseResult ParseNumber(const QString &text, ParsedNumber &out);
// Text as a double: NotANumber, Overflow (beyond a Double) or Ok.
ParseResult ParseDouble(const QString &text, double &out);

// Scaled currency from decimal digits, halves to even at the 4th place; false beyond the range.
bool DecimalToCurrency(const ParsedNumber &n, std::int64_t &scaled);

// Serial of a calendar date and time of day (no rollover, fields valid).
double SerialOf(const QDate &date, int secondsOfDay);
// Splits a serial into its day and seconds of day, rounded to the second.
void SplitSerial(double serial, long &day, int &seconds);

constexpr double MinDateSerial = -657434.0; // 1 January 100
constexpr double MaxDateSerial = 2958466.0; // 1 January 10000, the first serial past the range

int WidenYear(int twoDigitYear); // by the regional two-digit-year window

} // namespace zv::detail
