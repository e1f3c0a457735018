// Values at the layer's boundary: what a column of each kind stores and how it reads back.
#include "db/Internal.h"

#include <cmath>
#include <cstring>

namespace zv::db {

// `text` between two `quote`s, each quote inside doubled.
static QString Quoted(QStringView text, QLatin1Char quote)
{
    QString out;
    out.reserve(text.size() + 2);
    out += quote;
    for (QChar c : text) {
        if (c == quote)
            out += quote;
        out += c;
    }
    out += quote;
    return out;
}

// An inner double quote is doubled, so the name a"b comes out as "a""b" and does not end the
// identifier early.
QString QuoteIdent(QStringView name)
{
    return Quoted(name, QLatin1Char('"'));
}

QString QuoteText(QStringView text)
{
    return Quoted(text, QLatin1Char('\''));
}

// Days since 1899-12-30 of a civil date, and back (proleptic Gregorian).
static long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no later month. 1970-01-01 becomes y 1969, era 4, yoe 369,
    // doy 306 and doe 135080, hence 584388 + 135080 - 719468 + 25569 = 25569.
    y -= m <= 2;
    // Division cuts towards zero; taking 399 off first makes it round down for negative years,
    // which keeps yoe within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468 + 25569; // 25569: 1970-01-01 as a serial
}

static void CivilFromDays(long long serial, int &y, int &m, int &d)
{
    // Walks DaysFromCivil's steps backwards: z counts days from 0000-03-01, in eras of 400 years
    // or 146097 days.
    long long z = serial - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the era's leap days so far, or the last day of a leap year would already count as
    // the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

// Writes the date, with the time unless it is midnight, and returns the length without the closing
// zero: 10 or 19 for years 0 to 9999. BindValue and ResultVariant store dates in this form, and
// ParseDateText reads it.
int DateChars(const Date &date, char (&out)[DateCharsSize])
{
    int y, m, day, h, mi, s;
    const double serial = date.Serial();
    if (serial >= 0 && serial < 2958466) {
        long long days = static_cast<long long>(serial);
        long long secs = std::llround((serial - static_cast<double>(days)) * 86400.0);
        // Rounding to whole seconds can fill the day: a fraction of 0.999999 is 86399.9 seconds,
        // rounds to 86400 and must become midnight of the next day, not hour 24.
        if (secs >= 86400) {
            ++days;
            secs -= 86400;
        }
        CivilFromDays(days, y, m, day);
        h = static_cast<int>(secs / 3600);
        mi = static_cast<int>(secs / 60 % 60);
        s = static_cast<int>(secs % 60);
    } else {
        y = date.Year(), m = date.Month(), day = date.Day();
        h = date.Hour(), mi = date.Minute(), s = date.Second();
    }
    // Written digit by digit: a bulk write binds a date a row, and the general formatter would be most of it.
    if (y >= 0 && y <= 9999) {
        // Good for 0 to 99 only, which is why the year goes in as two halves.
        const auto two = [&out](int at, int v) {
            out[at] = char('0' + v / 10);
            out[at + 1] = char('0' + v % 10);
        };
        two(0, y / 100);
        two(2, y % 100);
        out[4] = '-';
        two(5, m);
        out[7] = '-';
        two(8, day);
        if (h == 0 && mi == 0 && s == 0) {
            out[10] = '\0';
            return 10;
        }
        out[10] = ' ';
        two(11, h);
        out[13] = ':';
        two(14, mi);
        out[16] = ':';
        two(17, s);
        out[19] = '\0';
        return 19;
    }
    if (h == 0 && mi == 0 && s == 0)
        return std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, day);
    return std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", y, m, day, h, mi, s);
}

QString DateText(const Date &date)
{
    char buf[DateCharsSize];
    const int n = DateChars(date, buf);
    return QString::fromLatin1(buf, n);
}

static bool digits(const char *p, int n, int &out)
{
    out = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        out = out * 10 + (p[i] - '0');
    }
    return true;
}

// Takes only the two shapes DateChars writes for four-digit years; on false `serial` is left
// untouched. As an example, 1900-01-01 12:00:00 gives 2 + 43200 / 86400 = 2.5.
bool ParseDateText(const char *t, int len, double &serial)
{
    int y, m, d, h = 0, mi = 0, s = 0;
    if (len != 10 && len != 19)
        return false;
    if (!digits(t, 4, y) || t[4] != '-' || !digits(t + 5, 2, m) || t[7] != '-' || !digits(t + 8, 2, d))
        return false;
    if (len == 19 && (t[10] != ' ' || !digits(t + 11, 2, h) || t[13] != ':' || !digits(t + 14, 2, mi) || t[16] != ':' ||
                      !digits(t + 17, 2, s)))
        return false;
    if (m < 1 || m > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
        return false;
    const long long days = DaysFromCivil(y, unsigned(m), unsigned(d));
    int cy, cm, cd;
    // A day past the month's end rolls into the next month: 2023-04-31 has the day number of
    // 2023-05-01, which comes back as day 1 and is refused.
    CivilFromDays(days, cy, cm, cd);
    if (cd != d || cm != m)
        return false; // 31 April and the like
    if (days >= 0 && y >= 100)
        serial = static_cast<double>(days) + (h * 3600 + mi * 60 + s) / 86400.0;
    else
        serial = Date::FromYMDHMS(y, m, d, h, mi, s).Serial();
    return true;
}

// Matches whole type names, except that VARCHAR and CHAR match as prefixes because a size may
// follow: varchar(50) gives Text with size 50. Either pointer may be null; both outputs are reset
// first, so a type without a size reports 0.
Kind KindOfDecl(const QString &declIn, int *size, bool *fixed)
{
    const QString decl = declIn.trimmed().toUpper();
    if (size)
        *size = 0;
    if (fixed)
        *fixed = false;
    auto sizeOf = [&](void) {
        const int open = decl.indexOf(QLatin1Char('('));
        const int close = decl.indexOf(QLatin1Char(')'));
        if (size && open > 0 && close > open)
            *size = decl.mid(open + 1, close - open - 1).trimmed().toInt();
    };
    if (decl == QLatin1String("INT") || decl == QLatin1String("INTEGER"))
        return Kind::Long;
    if (decl.startsWith(QLatin1String("VARCHAR"))) {
        sizeOf();
        return Kind::Text;
    }
    if (decl.startsWith(QLatin1String("CHAR"))) {
        sizeOf();
        if (fixed)
            *fixed = true;
        return Kind::Text;
    }
    if (decl == QLatin1String("TEXT"))
        return Kind::Memo;
    if (decl == QLatin1String("CURRENCY"))
        return Kind::Currency;
    if (decl == QLatin1String("DOUBLE"))
        return Kind::Double;
    if (decl == QLatin1String("DATETEXT"))
        return Kind::Date;
    if (decl == QLatin1String("BOOLEAN"))
        return Kind::YesNo;
    return Kind::Other;
}

DataType TypeOfKind(Kind kind, bool fixed)
{
    switch (kind) {
    case Kind::Long: return adInteger;
    case Kind::Text: return fixed ? adWChar : adVarWChar;
    case Kind::Memo: return adLongVarWChar;
    case Kind::Currency: return adCurrency;
    case Kind::Double: return adDouble;
    case Kind::Date: return adDate;
    case Kind::YesNo: return adBoolean;
    case Kind::Other: break;
    }
    return adEmpty;
}

Currency CurrencyOfStored(double d)
{
    // Amounts written by the layer are 4-decimal values; those come back exactly without the
    // decimal conversion. Anything else is rounded as the runtime rounds.
    if (std::fabs(d) < 9.0e11) {
        // Below 9e11 the scaled figure stays under 2^53, where doubles hold whole numbers exactly.
        // 0.30000000000000004 scales to about 3000.0000000000005, within the tolerance, and gives
        // 3000 ten-thousandths; 1.23456 scales to 12345.6 and goes to FromDouble.
        const double x = d * 10000.0;
        const double r = std::nearbyint(x);
        if (std::fabs(x - r) < 1e-6)
            return Currency::FromScaled(static_cast<std::int64_t>(r));
    }
    return Currency::FromDouble(d);
}

// Normaliser falls back on this for values its short cuts do not take, and turns a zv::Error
// raised here into an SQL error.
Variant NormaliseFor(Kind kind, const Variant &value, int)
{
    // A yes/no column holds no Null, so a missing value becomes False.
    if (value.IsNull() || value.IsEmpty())
        return kind == Kind::YesNo ? Variant(false) : Variant::Null();
    switch (kind) {
    case Kind::Long: return Variant(static_cast<int>(CLng(value)));
    case Kind::Text:
    case Kind::Memo: return value.Type() == VarType::String ? value : Variant(CStr(value));
    case Kind::Currency: return Variant(CCur(value));
    case Kind::Double: return Variant(CDbl(value));
    case Kind::Date: return Variant(CDate(value));
    case Kind::YesNo: return Variant(CBool(value));
    case Kind::Other: break;
    }
    return value;
}

// Goes by the value's own type and knows nothing of the column: text meant for a date column is
// bound as it stands. ResultVariant must produce the same forms.
void BindValue(sqlite3_stmt *st, int i, const Variant &v)
{
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: sqlite3_bind_null(st, i); break;
    case VarType::Boolean: sqlite3_bind_int(st, i, v.AsBool() ? -1 : 0); break;
    case VarType::Integer:
    case VarType::Long: sqlite3_bind_int64(st, i, v.AsLong()); break;
    case VarType::Double: sqlite3_bind_double(st, i, v.AsDouble()); break;
    case VarType::Currency: {
        const std::int64_t scaled = v.AsCurrency().Scaled();
        // Whole amounts go in as integers, the rest as doubles: 3 is scaled 30000 and binds as the
        // integer 3, 1.25 is 12500 and binds as 1.25.
        if (scaled % 10000 == 0)
            sqlite3_bind_int64(st, i, scaled / 10000);
        else
            sqlite3_bind_double(st, i, static_cast<double>(scaled) / 10000.0);
        break;
    }
    case VarType::Date: {
        char t[DateCharsSize];
        // DateChars fills t and returns its length before the bind runs. SQLITE_TRANSIENT makes
        // SQLite copy the text, since t is gone at the end of this block.
        sqlite3_bind_text(st, i, t, DateChars(v.AsDate(), t), SQLITE_TRANSIENT);
        break;
    }
    case VarType::String: {
        const QByteArray t = v.AsString().toUtf8();
        sqlite3_bind_text(st, i, t.constData(), t.size(), SQLITE_TRANSIENT);
        break;
    }
    }
}

// Tells whether BindValue already writes what the function named by NormalisedSql would make of
// the value. Kinds which that function leaves bare are true for any value.
bool InColumnsForm(Kind kind, const Variant &v)
{
    switch (kind) {
    case Kind::Date:
        // Within the years DateChars writes digit by digit, which the date call reads back unchanged.
        return v.IsNull() || v.IsEmpty() ||
               (v.Type() == VarType::Date && v.AsDate().Serial() >= 0 && v.AsDate().Serial() < 2958466);
    case Kind::Long:
        return v.IsNull() || v.IsEmpty() || v.Type() == VarType::Integer || v.Type() == VarType::Long ||
               v.Type() == VarType::Boolean;
    case Kind::Currency:
        // Up to 10^11 units a Currency binds as a whole number or as the double nearest its 4 decimals.
        return v.IsNull() || v.IsEmpty() || v.Type() == VarType::Integer || v.Type() == VarType::Long ||
               (v.Type() == VarType::Currency && v.AsCurrency().Scaled() > -1000000000000000 &&
                v.AsCurrency().Scaled() < 1000000000000000);
    // Null does not pass here, since NormaliseFor turns it into False.
    case Kind::YesNo: return v.Type() == VarType::Boolean;
    default: return true;
    }
}

// ---- SQL functions ---------------------------------------------------------------------------

namespace {

Variant FromSqlValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        if (i >= INT32_MIN && i <= INT32_MAX)
            return Variant(static_cast<int>(i));
        return Variant(static_cast<double>(i));
    }
    case SQLITE_FLOAT: return Variant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return Variant(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    default: return Variant::Null();
    }
}

void ResultError(sqlite3_context *ctx, const zv::Error &e)
{
    // The number travels inside the text because sqlite3_result_error takes a message only; error
    // 13 starts with #13#. The description is added after arg(), so a % in it stays as it is.
    const QByteArray m = (QStringLiteral("#%1#").arg(e.Number()) + e.Description()).toUtf8();
    sqlite3_result_error(ctx, m.constData(), m.size());
}

void ResultVariant(sqlite3_context *ctx, const Variant &v)
{
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: sqlite3_result_null(ctx); break;
    case VarType::Boolean: sqlite3_result_int(ctx, v.AsBool() ? -1 : 0); break;
    case VarType::Integer:
    case VarType::Long: sqlite3_result_int64(ctx, v.AsLong()); break;
    case VarType::Double: sqlite3_result_double(ctx, v.AsDouble()); break;
    case VarType::Currency: {
        const std::int64_t s = v.AsCurrency().Scaled();
        if (s % 10000 == 0)
            sqlite3_result_int64(ctx, s / 10000);
        else
            sqlite3_result_double(ctx, static_cast<double>(s) / 10000.0);
        break;
    }
    case VarType::Date: {
        char t[DateCharsSize];
        sqlite3_result_text(ctx, t, DateChars(v.AsDate(), t), SQLITE_TRANSIENT);
        break;
    }
    case VarType::String: {
        const QByteArray t = v.AsString().toUtf8();
        sqlite3_result_text(ctx, t.constData(), t.size(), SQLITE_TRANSIENT);
        break;
    }
    }
}

constexpr sqlite3_int64 kCurrencyUnits = 922337203685477; // the whole units a Currency holds

// Body of the one-argument conversion functions. A value already in stored form goes back without
// the detour through Variant; the others take NormaliseFor.
template <Kind K>
void Normaliser(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A C++ exception must not pass through SQLite's C frames, so a zv::Error ends here as an
    // error of the statement.
    try {
        sqlite3_value *a = argv[0];
        if constexpr (K == Kind::Date) {
            if (sqlite3_value_type(a) == SQLITE_TEXT) {
                double serial;
                if (ParseDateText(reinterpret_cast<const char *>(sqlite3_value_text(a)), sqlite3_value_bytes(a),
                                  serial)) {
                    sqlite3_result_value(ctx, a);
                    return;
                }
            }
        }
        if constexpr (K == Kind::Currency) {
            // A whole number, or the nearest double to a figure of at most 4 decimals (and 15 digits), is
            // already what the conversion would store: it reads that figure back exactly.
            const int type = sqlite3_value_type(a);
            if (type == SQLITE_INTEGER) {
                const sqlite3_int64 i = sqlite3_value_int64(a);
                if (i >= -kCurrencyUnits && i <= kCurrencyUnits) {
                    sqlite3_result_value(ctx, a);
                    return;
                }
            } else if (type == SQLITE_FLOAT) {
                const double d = sqlite3_value_double(a);
                if (std::fabs(d) < 1e11) {
                    const double k = std::nearbyint(d * 10000.0);
                    // Dividing back must give the same double. 0.1 + 0.2 gives k 3000, but 3000 /
                    // 10000 is 0.3, a different double, so it takes the full conversion; 2.0
                    // passes and becomes the integer 2, as BindValue would store it.
                    if (k / 10000.0 == d) {
                        if (std::fmod(k, 10000.0) == 0)
                            sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(k / 10000.0));
                        else
                            sqlite3_result_double(ctx, d);
                        return;
                    }
                }
            }
        }
        if constexpr (K == Kind::Long) {
            if (sqlite3_value_type(a) == SQLITE_INTEGER) {
                const sqlite3_int64 i = sqlite3_value_int64(a);
                if (i >= INT32_MIN && i <= INT32_MAX) {
                    sqlite3_result_value(ctx, a);
                    return;
                }
            }
        }
        ResultVariant(ctx, NormaliseFor(K, FromSqlValue(a)));
    } catch (const zv::Error &e) {
        ResultError(ctx, e);
    }
}

// First/Last: the value of the row with the lowest/highest row id in the group.
struct Pick {
    bool has;
    sqlite3_int64 rowid;
    sqlite3_value *value;
};

template <bool Last>
void PickStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // SQLite hands out this block zeroed on a group's first row, so `has` starts false and `value`
    // null. The pointer is null when memory runs out.
    auto *p = static_cast<Pick *>(sqlite3_aggregate_context(ctx, sizeof(Pick)));
    if (!p)
        return;
    const sqlite3_int64 rowid = sqlite3_value_int64(argv[1]);
    // Rows may arrive in any order: for row ids 7, 3 and 9 First ends with 3 and Last with 9. On
    // equal ids the one met first stays.
    if (!p->has || (Last ? rowid > p->rowid : rowid < p->rowid)) {
        if (p->value)
            sqlite3_value_free(p->value);
        // The argument lives only as long as this call, so a copy is kept; the copy it replaces
        // was freed just above.
        p->value = sqlite3_value_dup(argv[0]);
        p->rowid = rowid;
        p->has = true;
    }
}

void PickFinal(sqlite3_context *ctx)
{
    // Size 0 asks for the block without making one, so a group without rows gets a null pointer
    // and the result is Null.
    auto *p = static_cast<Pick *>(sqlite3_aggregate_context(ctx, 0));
    if (!p || !p->value) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_value(ctx, p->value);
    sqlite3_value_free(p->value);
    p->value = nullptr;
}

} // namespace

// SQL functions belong to one connection, so this must run on a connection before it prepares SQL
// that names them. The converters are marked deterministic, as their result depends on the
// argument alone.
void RegisterFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "zv_date", 1, flags, nullptr, Normaliser<Kind::Date>, nullptr, nullptr);
    sqlite3_create_function(db, "zv_bool", 1, flags, nullptr, Normaliser<Kind::YesNo>, nullptr, nullptr);
    sqlite3_create_function(db, "zv_cur", 1, flags, nullptr, Normaliser<Kind::Currency>, nullptr, nullptr);
    sqlite3_create_function(db, "zv_long", 1, flags, nullptr, Normaliser<Kind::Long>, nullptr, nullptr);
    sqlite3_create_function(db, "zv_first", 2, SQLITE_UTF8, nullptr, nullptr, PickStep<false>, PickFinal);
    sqlite3_create_function(db, "zv_last", 2, SQLITE_UTF8, nullptr, nullptr, PickStep<true>, PickFinal);
}

// The SQL side of NormaliseFor, for expressions SQLite evaluates itself. `expr` goes in as it
// stands, so a + b for a Long becomes zv_long(a + b). Text, Memo, Double and Other get no
// conversion here.
QString NormalisedSql(Kind kind, const QString &expr)
{
    switch (kind) {
    case Kind::Date: return QStringLiteral("zv_date(%1)").arg(expr);
    case Kind::YesNo: return QStringLiteral("zv_bool(%1)").arg(expr);
    case Kind::Currency: return QStringLiteral("zv_cur(%1)").arg(expr);
    case Kind::Long: return QStringLiteral("zv_long(%1)").arg(expr);
    default: return expr;
    }
}

} // namespace zv::db
