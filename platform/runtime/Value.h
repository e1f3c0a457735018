#pragma once
// The program's value types: Currency (64-bit, scaled by 10,000), Date (serial day number, day 0 =
// 30 December 1899, time as the fraction) and Variant (Empty, Null, Boolean, Integer, Long, Double,
// Currency, Date, Text) with the original runtime's conversions and their errors
// (13 type mismatch, 6 overflow, 11 division by zero, 94 invalid use of Null).
#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

namespace zv {

class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency FromScaled(std::int64_t scaled)
    {
        Currency c;
        c.scaled_ = scaled;
        return c;
    }
    // Halves to even at the 4th decimal, decimal-correct (0.00005 ties as written in decimal); 6 when out of range.
    static Currency FromDouble(double value);
    static Currency FromLong(std::int64_t units);

    constexpr std::int64_t Scaled() const { return scaled_; }
    double ToDouble() const;
    // Shortest decimal text without grouping or symbol: "-1234.5", "0.0001".
    QString ToString() const;

    Currency operator+(Currency o) const; // 6 on overflow
    Currency operator-(Currency o) const;
    Currency operator-() const;
    Currency operator*(Currency o) const; // result rounded halves to even at 4 places
    Currency operator*(double o) const;
    Currency &operator+=(Currency o) { return *this = *this + o; }
    Currency &operator-=(Currency o) { return *this = *this - o; }
    constexpr auto operator<=>(const Currency &) const = default;

private:
    std::int64_t scaled_ = 0;
};

class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double serial) : serial_(serial) {}
    static Date FromYMD(int year, int month, int day); // DateSerial: months and days roll over
    static Date FromYMDHMS(int year, int month, int day, int hour, int minute, int second);
    static Date FromQDate(const QDate &d);
    static Date FromQDateTime(const QDateTime &dt);

    constexpr double Serial() const { return serial_; }
    // Whole days. As in the original, the day is the serial truncated towards zero and the time is
    // the fraction's absolute value (-1.25 is 29 December 1899, 06:00); the time is rounded to the second.
    long DayNumber() const;
    QDate ToQDate() const;
    QDateTime ToQDateTime() const; // the wall-clock fields, as UTC so no daylight-saving shift moves them
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Weekday() const; // 1 = Sunday ... 7 = Saturday
    bool HasTime() const;

    Date AddDays(double days) const { return Date(serial_ + days); }
    constexpr auto operator<=>(const Date &) const = default;

private:
    double serial_ = 0;
};

enum class VarType { Empty, Null, Boolean, Integer, Long, Double, Currency, Date, String };

class Variant {
public:
    Variant() = default; // Empty
    Variant(bool v);
    Variant(std::int16_t v);
    Variant(int v); // Long
    Variant(long v); // Long: 6 when outside 32 bits
    Variant(long long v); // Long: 6 when outside 32 bits
    Variant(double v);
    Variant(Currency v);
    Variant(Date v);
    Variant(const QString &v);
    Variant(const char *v);
    static Variant Null();

    VarType Type() const { return type_; }
    bool IsEmpty() const { return type_ == VarType::Empty; }
    bool IsNull() const { return type_ == VarType::Null; }
    bool IsNumeric() const; // a number, or text that reads as one
    bool IsDate() const; // a date, or text that reads as one

    // Raw access; only valid for the matching type.
    bool AsBool() const { return b_; }
    std::int32_t AsLong() const { return static_cast<std::int32_t>(i_); }
    double AsDouble() const { return d_; }
    Currency AsCurrency() const { return Currency::FromScaled(i_); }
    Date AsDate() const { return Date(d_); }
    const QString &AsString() const { return s_; }

    // For Qt models and the database layer.
    QVariant ToQVariant() const;
    static Variant FromQVariant(const QVariant &v);

    bool operator==(const Variant &o) const; // same type and value (Null equals Null here)

private:
    VarType type_ = VarType::Empty;
    bool b_ = false;
    std::int64_t i_ = 0;
    double d_ = 0;
    QString s_;
};

// Conversions as the original runtime does them. Text is read with the regional settings
// (grouping, decimal, currency symbol, negative forms, dates day- or month-first).
// Null raises 94 (except CStr(Null) is 94 too, as in the original); Empty converts as 0 / "" / false.
bool CBool(const Variant &v); // 13 for text that is neither a number nor True/False
std::int16_t CInt(const Variant &v); // halves to even; 6 outside -32768..32767
std::int32_t CLng(const Variant &v); // halves to even; 6 outside 32 bits
double CDbl(const Variant &v); // 13 for text that is not a number; 6 for "1e400"
Currency CCur(const Variant &v); // halves to even at 4 places
Date CDate(const Variant &v); // 13 for text that is not a date
QString CStr(const Variant &v); // numbers in the shortest form ("0.1", "1E+20" as the original)

// Val(): the leading number of a text ("1,250" gives 1, "12abc" 12, "" 0, "&H10" 16), "." always the
// decimal point; only a number beyond a Double ("1e400") raises 6, as in the original.
double Val(const QString &text);
bool IsNumeric(const Variant &v);
bool IsDate(const Variant &v);

// Whether `value` converts to `type` without error 6: Integer, Long and Currency by their ranges
// (halves rounded to even first), any other type as a finite Double.
bool Fits(double value, VarType type);

// Division for amounts: error 11 when the divisor is 0, never inf or NaN.
double Div(double a, double b);

// The three rounding rules; ties are decided in decimal (1.005 to 2 places is a tie).
enum class Rounding { HalfEven, HalfAwayFromZero, HalfUp /* towards +infinity: -2.5 -> -2 */ };
double Round(double value, int places, Rounding rule);

} // namespace zv

Q_DECLARE_METATYPE(zv::Currency)
Q_DECLARE_METATYPE(zv::Date)
