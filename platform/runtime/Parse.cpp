// The one reader of numbers and dates in text, used by the conversions and by callers directly.
#include "runtime/Clock.h"
#include "runtime/Format.h"
#include "runtime/Internal.h"
#include "runtime/Regional.h"
#include <vector>

namespace zv {

namespace detail {

namespace {

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x00A0) || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

class Cursor {
public:
    explicit Cursor(const QString &t) : t_(t) {}
    void SkipBlanks()
    {
        while (pos_ < t_.size() && IsBlank(t_[pos_]))
            ++pos_;
    }
    bool AtEnd() const { return pos_ >= t_.size(); }
    QChar Peek() const { return AtEnd() ? QChar() : t_[pos_]; }
    bool Take(const QString &s)
    {
        if (!s.isEmpty() && t_.mid(pos_, s.size()) == s) {
            pos_ += s.size();
            return true;
        }
        return false;
    }
    bool Take(QChar c)
    {
        if (Peek() == c && !AtEnd()) {
            ++pos_;
            return true;
        }
        return false;
    }
    qsizetype pos_ = 0;
    const QString &t_;
};

// Digits, grouping, decimal and exponent; the sign and decorations are the caller's.
bool ReadDigits(Cursor &c, const RegionalSettings &rs, ParsedNumber &out)
{
    std::string digits;
    long long exponent = 0;
    bool any = false, point = false;
    const QString &dec = rs.decimal.isEmpty() ? QStringLiteral(".") : rs.decimal;
    const QString &grp = rs.grouping;
    while (!c.AtEnd()) {
        QChar ch = c.Peek();
        if (IsDigit(ch)) {
            any = true;
            if (!(digits.empty() && ch == QLatin1Char('0')))
                digits += static_cast<char>(ch.unicode());
            if (point)
                --exponent;
            ++c.pos_;
            continue;
        }
        if (!point && c.Take(dec)) {
            point = true;
            continue;
        }
        // grouping only between digits of the whole part
        if (!point && any && !grp.isEmpty() && grp != dec && c.t_.mid(c.pos_, grp.size()) == grp &&
            c.pos_ + grp.size() < c.t_.size() && IsDigit(c.t_[c.pos_ + grp.size()])) {
            c.pos_ += grp.size();
            continue;
        }
        break;
    }
    if (!any)
        return false;
    if (c.Peek() == QLatin1Char('e') || c.Peek() == QLatin1Char('E')) {
        qsizetype save = c.pos_;
        ++c.pos_;
        bool neg = false;
        if (c.Peek() == QLatin1Char('+') || c.Peek() == QLatin1Char('-')) {
            neg = c.Peek() == QLatin1Char('-');
            ++c.pos_;
        }
        long long e = 0;
        bool edigits = false;
        while (!c.AtEnd() && IsDigit(c.Peek())) {
            edigits = true;
            if (e < 1000000000LL)
                e = e * 10 + (c.Peek().unicode() - '0');
            ++c.pos_;
        }
        if (!edigits) {
            c.pos_ = save;
            return false;
        }
        exponent += neg ? -e : e;
    }
    // trailing zeros into the exponent, so digits stay short
    size_t last = digits.find_last_not_of('0');
    if (last == std::string::npos) {
        digits.clear();
        exponent = 0;
    } else {
        exponent += static_cast<long long>(digits.size() - 1 - last);
        digits.resize(last + 1);
    }
    out.digits = std::move(digits);
    out.exponent = exponent;
    return true;
}

bool ReadRadix(const QString &t, ParsedNumber &out)
{
    // "&H1F", "&O17": the original's hexadecimal and octal literals
    if (t.size() < 3 || t[0] != QLatin1Char('&'))
        return false;
    QChar kind = t[1].toUpper();
    int base = kind == QLatin1Char('H') ? 16 : kind == QLatin1Char('O') ? 8 : 0;
    if (!base)
        return false;
    unsigned long long v = 0;
    for (qsizetype i = 2; i < t.size(); ++i) {
        int d = -1;
        char16_t ch = t[i].unicode();
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        if (d < 0 || d >= base)
            return false;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (v > 0xFFFFFFFFull)
            return false;
    }
    long long signedValue = (base == 16 && t.size() <= 6 && v <= 0xFFFF)
                                ? static_cast<std::int16_t>(static_cast<std::uint16_t>(v))
                                : static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    out.negative = signedValue < 0;
    unsigned long long mag =
        out.negative ? static_cast<unsigned long long>(-signedValue) : static_cast<unsigned long long>(signedValue);
    out.digits = mag ? std::to_string(mag) : std::string();
    out.exponent = 0;
    return true;
}

// A run of digits grouped between digits of the whole part, with an optional decimal and fraction, no more
// than 15 digits, as the number over a power of ten: the nearest double to the decimal, which is what the
// full reader makes of it. False for anything else in [p, end).
bool ReadPlainDigits(const QChar *p, const QChar *end, QChar decimal, QChar grouping, double &value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false, any = false;
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        if (c >= u'0' && c <= u'9') {
            if (mantissa != 0 || c != u'0')
                ++digits;
            mantissa = mantissa * 10 + (c - u'0');
            if (point)
                ++fraction;
            any = true;
            if (digits > 15 || fraction > 15)
                return false;
        } else if (*p == decimal && !point) {
            point = true;
        } else if (!grouping.isNull() && *p == grouping && !point && any && p + 1 < end && p[1].isDigit() &&
                   p[1].unicode() <= u'9') {
        } else {
            return false;
        }
    }
    if (!any)
        return false;
    value = double(mantissa) / kPowers[fraction];
    return true;
}

// The texts the currency formatter writes before and after the digits of each sign, where the full reader
// takes them as decorations only ("-", "(", ")", blanks and the symbol): "-" and " €" around "1.234,56" in a
// German setting. Worked out again only when the settings change.
struct PlainWraps {
    std::uint64_t generation = 0;
    bool made = false;
    QString before[2], after[2]; // [negative]
    bool usable[2] = {};
};

bool IsDecoration(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('(') || c == QLatin1Char(')') || IsBlank(c);
}

// `text` holds decorations only, the symbol at most once.
bool OnlyDecorations(QString text, const QString &symbol, QChar decimal, QChar grouping)
{
    if (!symbol.isEmpty()) {
        const qsizetype at = text.indexOf(symbol);
        if (at >= 0)
            text.remove(at, symbol.size());
    }
    for (const QChar c : text)
        if (!IsDecoration(c) || c == decimal || c == grouping)
            return false;
    return true;
}

const PlainWraps &PlainWrapsOf(const RegionalSettings &rs, QChar decimal, QChar grouping)
{
    thread_local PlainWraps wraps;
    const std::uint64_t generation = RegionalSettings::Generation();
    if (wraps.made && wraps.generation == generation)
        return wraps;
    wraps = PlainWraps();
    wraps.generation = generation;
    wraps.made = true;
    const QString &symbol = rs.currencySymbol;
    // The symbol must not read as part of the number or as another decoration.
    for (const QChar c : symbol)
        if (IsDigit(c) || c == decimal || c == grouping || IsDecoration(c) || c == QLatin1Char('+') ||
            c == QLatin1Char('%') || c == QLatin1Char('&'))
            return wraps;
    for (const bool negative : {false, true}) {
        const QString form = CurrencyForm(negative);
        const qsizetype at = form.indexOf(QLatin1String("1.00"));
        if (at < 0)
            continue;
        QString before = form.left(at).replace(QLatin1Char('$'), symbol);
        QString after = form.mid(at + 4).replace(QLatin1Char('$'), symbol);
        if (!OnlyDecorations(before + after, symbol, decimal, grouping))
            continue;
        // The decorations read as the full reader reads them, whatever the digits between: the sign is the
        // form's and nothing is left over (a symbol of letters straight after the digits reads as an exponent).
        QString sample = before + QLatin1Char('1');
        if (!grouping.isNull())
            sample += grouping;
        sample += QStringLiteral("234") + decimal + QLatin1Char('5') + after;
        ParsedNumber n;
        if (ParseNumber(sample, n) != ParseResult::Ok || n.negative != negative || n.digits != "12345" ||
            n.exponent != -1)
            continue;
        wraps.before[negative] = std::move(before);
        wraps.after[negative] = std::move(after);
        wraps.usable[negative] = true;
    }
    return wraps;
}

// The texts the program writes itself: "-$1,234.56", "1,234.5678", "12", and the regional currency forms
// ("-1.234,56 €", "($1.00)"): an optional minus, an optional currency symbol, or the currency form's texts
// of a sign around the digits; whole digits grouped between digits, an optional regional decimal and
// fraction, no more than 15 digits. Read to the same value as the full reader reads them. False for any
// other text, which the full reader then reads.
bool ReadPlainNumber(const QString &text, const RegionalSettings &rs, double &value)
{
    if (!rs.decimal.isEmpty() && rs.decimal.size() != 1)
        return false;
    const QChar decimal = rs.decimal.size() == 1 ? rs.decimal[0] : QLatin1Char('.');
    const QChar grouping = rs.grouping.size() == 1 ? rs.grouping[0] : QChar();
    if (!rs.grouping.isEmpty() && (rs.grouping.size() != 1 || grouping == decimal))
        return false;
    const QChar *p = text.constData(), *end = p + text.size();
    if (p == end)
        return false;
    // A text ending in a digit or the decimal has nothing after its digits: the minus and symbol before.
    if (IsDigit(end[-1]) || end[-1] == decimal) {
        const QChar *q = p;
        const bool negative = *q == QLatin1Char('-');
        if (negative)
            ++q;
        const QString &symbol = rs.currencySymbol;
        if (!symbol.isEmpty() && end - q > symbol.size() && QStringView(q, symbol.size()) == symbol)
            q += symbol.size();
        if (ReadPlainDigits(q, end, decimal, grouping, value)) {
            if (negative && value != 0)
                value = -value;
            return true;
        }
    }
    const PlainWraps &wraps = PlainWrapsOf(rs, decimal, grouping);
    // The few characters of a form compared in place.
    const auto at = [](const QChar *p, const QString &form) {
        for (qsizetype i = 0; i < form.size(); ++i)
            if (p[i] != form[i])
                return false;
        return true;
    };
    for (const bool negative : {true, false}) {
        if (!wraps.usable[negative])
            continue;
        const QString &before = wraps.before[negative], &after = wraps.after[negative];
        if (end - p <= before.size() + after.size() || !at(p, before) || !at(end - after.size(), after))
            continue;
        if (ReadPlainDigits(p + before.size(), end - after.size(), decimal, grouping, value)) {
            if (negative && value != 0)
                value = -value;
            return true;
        }
    }
    return false;
}

} // namespace

ParseResult ParseNumber(const QString &text, ParsedNumber &out)
{
    const RegionalSettings &rs = RegionalSettings::Current();
    out = ParsedNumber();
    QString t = text;
    // trim without touching inner characters
    qsizetype b = 0, e = t.size();
    while (b < e && IsBlank(t[b]))
        ++b;
    while (e > b && IsBlank(t[e - 1]))
        --e;
    t = t.mid(b, e - b);
    if (t.isEmpty())
        return ParseResult::NotANumber;
    if (ReadRadix(t, out))
        return ParseResult::Ok;

    Cursor c(t);
    int signs = 0, symbols = 0;
    bool negative = false, openParen = false, closeParen = false, percent = false;
    const QString &sym = rs.currencySymbol;
    // a sign or the currency symbol: each may come once, before or after the digits
    auto takeSignOrSymbol = [&] {
        if (c.Take(QLatin1Char('-'))) {
            ++signs;
            negative = true;
        } else if (c.Take(QLatin1Char('+'))) {
            ++signs;
        } else if (!sym.isEmpty() && c.Take(sym)) {
            ++symbols;
        } else {
            return false;
        }
        return true;
    };
    // leading decorations in any order: sign, currency symbol, "("
    for (;;) {
        c.SkipBlanks();
        if (!takeSignOrSymbol()) {
            if (openParen || !c.Take(QLatin1Char('(')))
                break;
            openParen = true;
        }
        if (signs > 1 || symbols > 1)
            return ParseResult::NotANumber;
    }
    if (!ReadDigits(c, rs, out))
        return ParseResult::NotANumber;
    for (;;) {
        c.SkipBlanks();
        if (c.AtEnd())
            break;
        if (!takeSignOrSymbol()) {
            if (openParen && !closeParen && c.Take(QLatin1Char(')')))
                closeParen = true;
            else if (!percent && c.Take(QLatin1Char('%')))
                percent = true;
            else
                return ParseResult::NotANumber;
        }
        if (signs > 1 || symbols > 1)
            return ParseResult::NotANumber;
    }
    if (openParen != closeParen || (openParen && signs))
        return ParseResult::NotANumber;
    out.negative = (negative || openParen) && !out.digits.empty();
    if (percent && !out.digits.empty())
        out.exponent -= 2;
    // beyond any Double: report it here so the exponent arithmetic below stays small
    long long magnitude = out.exponent + static_cast<long long>(out.digits.size()) - 1;
    if (!out.digits.empty() && magnitude > 400)
        return ParseResult::Overflow;
    if (!out.digits.empty() && magnitude < -400) {
        out.digits.clear();
        out.exponent = 0;
        out.negative = false;
    }
    return ParseResult::Ok;
}

ParseResult ParseDouble(const QString &text, double &out)
{
    if (ReadPlainNumber(text, RegionalSettings::Current(), out))
        return ParseResult::Ok;
    ParsedNumber n;
    ParseResult r = ParseNumber(text, n);
    if (r != ParseResult::Ok)
        return r;
    if (!DecimalToDouble(n.digits, n.exponent, n.negative, out))
        return ParseResult::Overflow;
    return ParseResult::Ok;
}

} // namespace detail

bool TryParsePlainNumber(const QString &text, double &out)
{
    return detail::ReadPlainNumber(text, RegionalSettings::Current(), out);
}

bool TryParseNumber(const QString &text, double &out)
{
    double d = 0;
    if (detail::ParseDouble(text, d) != detail::ParseResult::Ok)
        return false;
    out = d;
    return true;
}

// ---------------------------------------------------------------- dates

namespace {

struct Token {
    enum Kind { Number, Word, Sep } kind;
    QString text;
    int value = 0; // numbers
    int digits = 0; // numbers: how many were written
};

const char *const MonthNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                  "july",    "august",   "september", "october", "november", "december"};
const char *const DayNames[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// A word as it is compared with the names: lower case, without accents ("März", "marz" and "MÄRZ" alike).
QString Folded(const QString &word)
{
    const QString decomposed = word.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (!c.isMark())
            out += c;
    return out;
}

// The regional language's month and day names, folded: the full ones (which may be typed shortened) and
// the short ones (typed whole, without their point), and the words the long date writes between its parts
// ("de" of "5 de diciembre de 2026"). Made once for each language and long date, on each thread that reads.
struct LocalNames {
    QLocale locale = QLocale::c();
    QString longDate;
    bool made = false;
    bool english = true;
    std::vector<std::pair<QString, int>> monthsFull, monthsShort; // name, month
    QStringList daysFull, daysShort, between;
};

const LocalNames &NamesOf(const RegionalSettings &rs)
{
    thread_local LocalNames names;
    const QLocale &l = rs.dateNames;
    if (names.made && names.locale == l && names.longDate == rs.longDate)
        return names;
    names = LocalNames();
    names.made = true;
    names.locale = l;
    names.longDate = rs.longDate;
    names.english = l.language() == QLocale::C;
    if (names.english)
        return names;
    auto shortName = [](const QString &name) {
        QString f = Folded(name);
        while (f.endsWith(QLatin1Char('.')))
            f.chop(1);
        return f;
    };
    for (int m = 1; m <= 12; ++m) {
        names.monthsFull.emplace_back(Folded(l.monthName(m, QLocale::LongFormat)), m);
        names.monthsFull.emplace_back(Folded(l.standaloneMonthName(m, QLocale::LongFormat)), m);
        names.monthsShort.emplace_back(shortName(l.monthName(m, QLocale::ShortFormat)), m);
        names.monthsShort.emplace_back(shortName(l.standaloneMonthName(m, QLocale::ShortFormat)), m);
    }
    for (int d = 1; d <= 7; ++d) {
        names.daysFull << Folded(l.dayName(d, QLocale::LongFormat));
        names.daysShort << shortName(l.dayName(d, QLocale::ShortFormat));
    }
    const QStringList quoted = rs.longDate.split(QLatin1Char('\''));
    for (qsizetype i = 1; i < quoted.size(); i += 2) {
        QString word;
        for (const QChar c : quoted[i] + QLatin1Char(' ')) {
            if (c.isLetter()) {
                word += c;
            } else if (!word.isEmpty()) {
                names.between << Folded(word);
                word.clear();
            }
        }
    }
    return names;
}

// The month a word of the regional language names, 0 for none: a name whole, or a full name's start of
// three letters or more that no other month's shares.
int LocalMonthOf(const LocalNames &names, const QString &folded)
{
    for (const auto &[name, m] : names.monthsFull)
        if (name == folded)
            return m;
    for (const auto &[name, m] : names.monthsShort)
        if (name == folded)
            return m;
    if (folded.size() < 3)
        return 0;
    int found = 0;
    for (const auto &[name, m] : names.monthsFull) {
        if (!name.startsWith(folded))
            continue;
        if (found && found != m)
            return 0;
        found = m;
    }
    return found;
}

int MonthOf(const QString &word, const LocalNames &local)
{
    if (!local.english)
        if (const int m = LocalMonthOf(local, Folded(word)))
            return m;
    QString w = word.toLower();
    if (w.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        QString full = QLatin1String(MonthNames[i]);
        if (full.startsWith(w))
            return i + 1;
    }
    if (w == QLatin1String("sept"))
        return 9;
    return 0;
}

bool IsDayName(const QString &word, const LocalNames &local)
{
    if (!local.english) {
        const QString f = Folded(word);
        if (local.daysFull.contains(f) || local.daysShort.contains(f))
            return true;
        if (f.size() >= 3)
            for (const QString &day : local.daysFull)
                if (day.startsWith(f))
                    return true;
    }
    QString w = word.toLower();
    if (w.size() < 3)
        return false;
    for (const char *d : DayNames)
        if (QString::fromLatin1(d).startsWith(w))
            return true;
    return false;
}

bool Tokenize(const QString &t, std::vector<Token> &out)
{
    for (qsizetype i = 0; i < t.size();) {
        QChar c = t[i];
        char16_t u = c.unicode();
        if (u >= '0' && u <= '9') {
            qsizetype j = i;
            long long v = 0;
            while (j < t.size() && t[j].unicode() >= '0' && t[j].unicode() <= '9') {
                if (v < 100000)
                    v = v * 10 + (t[j].unicode() - '0');
                ++j;
            }
            if (j - i > 5)
                return false;
            out.push_back({Token::Number, t.mid(i, j - i), static_cast<int>(v), static_cast<int>(j - i)});
            i = j;
        } else if (c.isLetter()) {
            // Letters of any language: a month may be named in the user's.
            qsizetype j = i;
            while (j < t.size() && (t[j].isLetter() || t[j].isMark()))
                ++j;
            if (j - i > 20)
                return false;
            out.push_back({Token::Word, t.mid(i, j - i)});
            i = j;
        } else if (u == '/' || u == '-' || u == '.' || u == ',' || u == ':' || u == ' ' || u == '\t' || u == 0x00A0 ||
                   u == 0x202F) {
            QString s = (u == '\t' || u == 0x00A0 || u == 0x202F) ? QStringLiteral(" ") : QString(c);
            out.push_back({Token::Sep, s});
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

bool ValidDay(int y, int m, int d)
{
    return y >= 100 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= QDate(y, m, 1).daysInMonth();
}

int FullYear(const Token &t)
{
    return t.digits <= 2 ? detail::WidenYear(t.value) : t.value;
}

bool IsYearLike(const Token &t)
{
    return t.digits >= 3 || t.value > 31;
}

} // namespace

bool TryParseDate(const QString &text, Date &out)
{
    return TryParseDate(text, out, RegionalSettings::Current().dayFirst);
}

bool TryParseDate(const QString &text, Date &out, bool dayFirst)
{
    QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 80)
        return false;
    std::vector<Token> toks;
    if (!Tokenize(t, toks))
        return false;

    // Time: "h:nn[:ss]" with an optional AM/PM, or "h AM". ISO's "T" between date and time too.
    int hour = -1, minute = 0, second = 0;
    std::vector<const Token *> rest; // the date part
    std::vector<QString> restSeps;
    int ampm = 0; // 1 AM, 2 PM
    for (size_t i = 0; i < toks.size(); ++i) {
        const Token &k = toks[i];
        if (k.kind == Token::Number && i + 2 < toks.size() && toks[i + 1].text == QLatin1String(":") &&
            toks[i + 2].kind == Token::Number) {
            if (hour >= 0)
                return false;
            hour = k.value;
            minute = toks[i + 2].value;
            if (k.digits > 2 || toks[i + 2].digits > 2)
                return false;
            i += 2;
            if (i + 2 < toks.size() && toks[i + 1].text == QLatin1String(":") && toks[i + 2].kind == Token::Number) {
                if (toks[i + 2].digits > 2)
                    return false;
                second = toks[i + 2].value;
                i += 2;
                // fractions of a second are dropped
                if (i + 2 < toks.size() && toks[i + 1].text == QLatin1String(".") && toks[i + 2].kind == Token::Number)
                    i += 2;
            }
            continue;
        }
        if (k.kind == Token::Word) {
            QString w = k.text.toUpper();
            if (w == QLatin1String("AM") || w == QLatin1String("PM") || w == QLatin1String("A") ||
                w == QLatin1String("P")) {
                if (ampm)
                    return false;
                ampm = w.startsWith(QLatin1Char('A')) ? 1 : 2;
                if (hour < 0) {
                    // "10 AM": the number before is the hour
                    if (rest.empty() || rest.back()->kind != Token::Number)
                        return false;
                    hour = rest.back()->value;
                    rest.pop_back();
                    restSeps.pop_back();
                }
                continue;
            }
            if (w == QLatin1String("T") && hour < 0)
                continue;
        }
        if (k.kind == Token::Sep) {
            if (!rest.empty() && restSeps.size() == rest.size())
                restSeps.back() += k.text;
            continue;
        }
        rest.push_back(&k);
        restSeps.emplace_back();
    }
    if (ampm) {
        if (hour < 1 || hour > 12)
            return false;
        if (ampm == 1 && hour == 12)
            hour = 0;
        else if (ampm == 2 && hour != 12)
            hour += 12;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;

    // Date part: numbers, at most one month name, a leading weekday name ignored.
    std::vector<const Token *> nums;
    int monthName = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        const Token *k = rest[i];
        if (k->kind == Token::Number) {
            nums.push_back(k);
        } else {
            const LocalNames &local = NamesOf(RegionalSettings::Current());
            int m = MonthOf(k->text, local);
            if (m && !monthName) {
                monthName = m;
            } else if (IsDayName(k->text, local) && i == 0) {
                continue;
            } else if (!local.between.isEmpty() && local.between.contains(Folded(k->text))) {
                continue;
            } else {
                return false;
            }
        }
    }
    int y = 0, m = 0, d = 0;
    const int thisYear = Clock::Today().Year();
    if (monthName) {
        m = monthName;
        if (nums.size() == 2) {
            if (IsYearLike(*nums[0]) && !IsYearLike(*nums[1])) {
                y = FullYear(*nums[0]);
                d = nums[1]->value;
            } else {
                d = nums[0]->value;
                y = FullYear(*nums[1]);
            }
        } else if (nums.size() == 1) {
            if (IsYearLike(*nums[0])) {
                y = FullYear(*nums[0]);
                d = 1;
            } else {
                d = nums[0]->value;
                y = thisYear;
            }
        } else {
            return false;
        }
    } else if (nums.size() == 3) {
        if (IsYearLike(*nums[0])) {
            y = FullYear(*nums[0]);
            m = nums[1]->value;
            d = nums[2]->value;
        } else {
            int a = nums[0]->value, b = nums[1]->value;
            y = FullYear(*nums[2]);
            d = dayFirst ? a : b;
            m = dayFirst ? b : a;
            if (m > 12 && d <= 12) // read the other way round when only that makes a date
                std::swap(d, m);
        }
    } else if (nums.size() == 2) {
        if (IsYearLike(*nums[0])) {
            y = FullYear(*nums[0]);
            m = nums[1]->value;
            d = 1;
        } else if (IsYearLike(*nums[1])) {
            m = nums[0]->value;
            y = FullYear(*nums[1]);
            d = 1;
        } else {
            int a = nums[0]->value, b = nums[1]->value;
            y = thisYear;
            d = dayFirst ? a : b;
            m = dayFirst ? b : a;
            if (m > 12 && d <= 12)
                std::swap(d, m);
        }
    } else if (nums.empty()) {
        if (hour < 0)
            return false;
        out = Date(detail::SerialOf(QDate(1899, 12, 30), hour * 3600 + minute * 60 + second));
        return true;
    } else {
        return false;
    }
    if (!ValidDay(y, m, d))
        return false;
    int secs = hour < 0 ? 0 : hour * 3600 + minute * 60 + second;
    out = Date(detail::SerialOf(QDate(y, m, d), secs));
    return true;
}

} // namespace zv
