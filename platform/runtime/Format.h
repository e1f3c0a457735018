#pragma once
// The two formatters and the parser that reads their output back.
//  Format():        the original's format strings: "yyyy/mm/dd", "mmmm yyyy", "d/m/yyyy h:nn",
//                   "####,##0.00#####", "###0.00#", "#,##0.####", "Currency", "Percent", "Fixed",
//                   "Standard", "General Number", "Short Date", "Long Date", "Yes/No", "True/False" ...
//                   ("m" is the month, "n" the minute; "mm" after "h" is the minute).
//  FormatPicture(): the date picker's and DateFormat's strings: "MM" month, "mm" minute, "dd", "yyyy",
//                   "ddd", "dddd", "MMM", "MMMM", "hh" (24h), "h", "tt".
#include "runtime/Value.h"

namespace zv {

QString Format(const Variant &value, const QString &fmt = QString());
QString FormatPicture(const Variant &value, const QString &fmt);

// The regional number forms with a number of decimals (-1: the regional default), halves away
// from zero, leading zero, grouping; Null and Empty give "". FormatCurrency uses the symbol and
// the negative form of the regional settings; FormatNumber and FormatPercent a leading "-".
QString FormatCurrency(const Variant &value, int digits = -1);
QString FormatNumber(const Variant &value, int digits = -1, bool grouping = true);
QString FormatPercent(const Variant &value, int digits = -1);
// The regional currency form of a sign as a sample, "$" standing for the symbol and "1.00" for the
// number: "$1.00" and "-$1.00", "1.00 $" and "-1.00 $". What writes money in another program's terms
// (a spreadsheet's number format) builds it from this.
QString CurrencyForm(bool negative);

// A figure as the formatters above show it, in a file's own form whatever the regional settings: a point for the
// decimal, no grouping, no symbol and no other text, a leading "-" ("-1234.56"), rounded as shown (halves away
// from zero, no minus for a figure that shows as zero). False, `out` left as it was, when the value shows no
// figure: Null, Empty, a text that is no number, or a format that shows it as a date, a text or a word ("Yes",
// "Long"). What a spreadsheet reads whatever its locale: a CSV file's numbers, for one.
//  FileFigure(value, places, out): as FormatNumber and FormatCurrency show it with `places` decimals;
//                                  AllPlaces: every digit the value has (15 significant at most).
//  FileFigure(value, fmt, out):    as Format(value, fmt) shows it; a percent is the fraction it stands for
//                                  ("0.00%" showing 12.50% gives 0.1250), as a spreadsheet holds it.
constexpr int AllPlaces = -1;
bool FileFigure(const Variant &value, int places, QString &out);
bool FileFigure(const Variant &value, const QString &fmt, QString &out);

// The same texts written over `out`, whose memory is kept: a row worked out again and again (a grid's
// hundred thousand lots) reuses its texts' room instead of making each text anew.
void FormatPictureTo(QString &out, const Variant &value, const QString &fmt);
void FormatCurrencyTo(QString &out, const Variant &value, int digits = -1);
void FormatNumberTo(QString &out, const Variant &value, int digits = -1, bool grouping = true);
// Empties `out` and keeps its memory when it is its own (not shared, not a literal).
void Rewind(QString &out);
// Appends a whole number's digits, a leading "-" when negative.
void AppendWhole(QString &out, long long v);

// Reads a number as the program writes it: grouping, decimal, currency symbol, the negative forms
// ("-$1.00", "($1.00)", "$-1.00", "1.00-"), percent, exponent. False when the text is not a number.
bool TryParseNumber(const QString &text, double &out);
// The program's own plain forms only ("-$1,234.56", "1,234.5678", "12"), read as TryParseNumber reads
// them and faster; false for any other text, which TryParseNumber may still read.
bool TryParsePlainNumber(const QString &text, double &out);
// Reads a date as typed or written (day- or month-first by the regional settings, ISO "yyyy-mm-dd",
// "yyyy/m/d", month names, an optional time). False when the text is not a date.
bool TryParseDate(const QString &text, Date &out);
// The same with the day and month of a number-only date in the order given: a box that shows its dates in
// a format of its own reads what is typed into it in that format's order.
bool TryParseDate(const QString &text, Date &out, bool dayFirst);

} // namespace zv
