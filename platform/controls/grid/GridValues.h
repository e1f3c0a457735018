#pragma once
// How the grid reads and writes numbers and dates in its texts: through the runtime's one parser and
// formatter, so a currency text the program wrote reads back as the amount it was (its plain forms by a
// short cut that reads them to the same value).
#include <QString>
#include <QStringView>

namespace zv::controls::detail {

bool ReadNumber(const QString &text, double &value);
bool ReadNumber(QStringView text, double &value);
bool ReadDate(QStringView text, double &serial);
// `format` is a format of the runtime's Format ("Currency", "#,##0.00" ...), the names without regard to
// case; "number" is a plain number: grouped, up to four decimals, no trailing zeros.
QString FormatNumber(double value, const QString &format);
QString FormatDateSerial(double serial, const QString &format);
// A picture made of day, month, year and time parts only ("dd.MM.yyyy", "mmm dd yyyy"), as DateFormat is;
// no named format is one.
bool IsDatePicture(const QString &format);
// "True", "-1" and numbers other than 0 are ticked.
bool ReadsTrue(QStringView text);

} // namespace zv::controls::detail
