// Spreadsheet export (libzvgridexcel.so, loaded by the grid with the first export): the rows and
// columns on show, as the grid draws them. Texts that read as
// numbers go out as numbers (the exact figure where the cell holds one), dates as dates, each with
// a number format that shows them as the grid does. A column that a total row totals goes out as
// shown: its total adds up the figures the grid shows, so its cells hold those figures and the sheet
// adds up to the same total.
#include "controls/grid/GridValues.h"
#include "controls/grid/GridView.h"
#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"
#include "runtime/Value.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <xlsxwriter.h>

namespace zv::controls::detail {

namespace {

// What a number's text shows of it: the parts of the number format that shows it so.
struct NumberLook {
    bool percent = false, currency = false, grouped = false;
    int decimals = 0;
};

NumberLook LookOf(const QString &text)
{
    const auto &rs = zv::RegionalSettings::Current();
    const QString t = text.trimmed();
    NumberLook look;
    look.percent = t.endsWith(QLatin1Char('%'));
    look.currency = !rs.currencySymbol.isEmpty() && t.contains(rs.currencySymbol);
    look.grouped = !rs.grouping.isEmpty() && t.contains(rs.grouping);
    const int dot = rs.decimal.isEmpty() ? -1 : int(t.lastIndexOf(rs.decimal));
    if (dot >= 0)
        for (int i = dot + 1; i < t.size() && t[i].isDigit(); ++i)
            ++look.decimals;
    return look;
}

// The number format of a look; empty when it is no plain amount.
QString NumberFormatFor(const NumberLook &look)
{
    const auto &rs = zv::RegionalSettings::Current();
    QString body = (look.grouped || look.currency) ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (look.decimals > 0)
        body += QLatin1Char('.') + QString(look.decimals, QLatin1Char('0'));
    if (look.percent)
        return body + QLatin1Char('%');
    if (look.currency) {
        // The regional form of each sign, the symbol quoted where it stands.
        const QString sym = QLatin1String("\"") + rs.currencySymbol + QLatin1String("\"");
        auto section = [&](bool negative) {
            QString form = zv::CurrencyForm(negative);
            const qsizetype at = form.indexOf(QLatin1String("1.00"));
            return form.left(at).replace(QLatin1Char('$'), sym) + body +
                   form.mid(at + 4).replace(QLatin1Char('$'), sym);
        };
        return section(false) + QLatin1Char(';') + section(true);
    }
    if (!look.grouped && look.decimals == 0)
        return QString();
    return body;
}

// One format for each column's amounts (and one for its percentages), so a total or a figure that
// happens to show fewer digits reads as the rest of its column: every digit any of them shows, the
// grouping and the currency where any shows them.
struct ColumnLook {
    NumberLook amounts, percents;
    void Add(const NumberLook &look)
    {
        NumberLook &into = look.percent ? percents : amounts;
        into.percent = look.percent;
        into.currency = into.currency || look.currency;
        into.grouped = into.grouped || look.grouped;
        into.decimals = std::max(into.decimals, look.decimals);
    }
    const NumberLook &For(const NumberLook &look) const { return look.percent ? percents : amounts; }
};

// A figure a rounding leftover away from a whole ten-thousandth, the scale of the money type, goes out
// as that amount: sums of doubles leave 8720.24000000002 where the amounts add up to 8720.24.
double AsKept(double v)
{
    if (!(std::fabs(v) < 1e14))
        return v;
    const double kept = zv::Currency::FromDouble(v).ToDouble(); // the nearest double to the amount
    return std::fabs(kept - v) <= std::max(1e-11, std::fabs(v) * 1e-12) ? kept : v;
}

// The date format that shows `serial` as `text` shows it; empty when none of the usual ones does.
// Spreadsheet date formats read as the runtime's date pictures. `last`, the one found before, is
// tried first: a column's dates share theirs.
QString DateFormatFor(const QString &text, double serial, QString &last)
{
    const QString shown = text.trimmed();
    if (!last.isEmpty() && FormatDateSerial(serial, last) == shown)
        return last;
    static const char *const pictures[] = {"dd/mm/yyyy", "d/m/yyyy",    "mm/dd/yyyy", "m/d/yyyy",  "yyyy-mm-dd",
                                           "dd-mm-yyyy", "d-m-yyyy",    "dd.mm.yyyy", "d.m.yyyy",  "yyyy/mm/dd",
                                           "dd/mm/yy",   "d/m/yy",      "mm/dd/yy",   "m/d/yy",    "dd-mmm-yyyy",
                                           "d-mmm-yyyy", "dd mmm yyyy", "d mmm yyyy", "dd-mmm-yy", "d-mmm-yy"};
    for (const char *picture : pictures) {
        const QString format = QString::fromLatin1(picture);
        if (FormatDateSerial(serial, format) == shown)
            return last = format;
    }
    return QString();
}

// A date read from its text alone whose day and month could trade places ("05/06/2024"): the
// grid's own reading may not be the writer's, so it goes out as the text it is.
bool MayReadEitherWay(double serial, const QString &format)
{
    if (format.startsWith(QLatin1String("yyyy")) || format.contains(QLatin1String("mmm")))
        return false;
    const zv::Date d(serial);
    return d.Day() <= 12 && d.Day() != d.Month();
}

class FormatCache {
public:
    explicit FormatCache(lxw_workbook *wb) : wb_(wb) {}
    lxw_format *Get(bool bold, long back, long fore, const QString &numberFormat)
    {
        const auto key = std::make_tuple(bold, back, fore, numberFormat);
        auto it = cache_.find(key);
        if (it != cache_.end())
            return it->second;
        lxw_format *f = nullptr;
        if (bold || back != kNoColor || fore != kNoColor || !numberFormat.isEmpty()) {
            f = workbook_add_format(wb_);
            if (bold)
                format_set_bold(f);
            if (back != kNoColor) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, Rgb(back));
            }
            if (fore != kNoColor)
                format_set_font_color(f, Rgb(fore));
            if (!numberFormat.isEmpty())
                format_set_num_format(f, numberFormat.toUtf8().constData());
        }
        cache_.emplace(key, f);
        return f;
    }

private:
    static lxw_color_t Rgb(long color)
    {
        const QColor c = ToQColor(color);
        return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue());
    }
    lxw_workbook *wb_;
    std::map<std::tuple<bool, long, long, QString>, lxw_format *> cache_;
};

void WriteExcel(const Grid &g, const QString &fileName, bool fixedCells, const std::vector<int> &leaveOut)
{
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.absoluteDir().exists())
        zv::Raise(zv::err::PathNotFound, QStringLiteral("Path not found: %1").arg(fileName));
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook *wb = workbook_new(path.constData());
    if (!wb)
        zv::Raise(zv::err::FileAccess, QStringLiteral("Cannot write %1").arg(fileName));
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    FormatCache formats(wb);

    std::vector<int> cols;
    for (int c = fixedCells ? 0 : g.FixedCols(); c < g.Cols(); ++c)
        if (!g.ColHidden(c) && std::find(leaveOut.begin(), leaveOut.end(), c) == leaveOut.end())
            cols.push_back(c);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // Spreadsheet widths count characters of about seven pixels.
        const double chars = std::max(1.0, TwipsToPixels(g.ColWidth(cols[i])) / 7.0);
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), chars, nullptr);
    }
    lxw_row_t out = 0;
    QString lastDateFormat;
    const std::vector<char> shown = g.RowsShown();
    const int firstRow = fixedCells ? 0 : g.FixedRows();
    const int firstData = std::max(firstRow, g.FixedRows());
    // Which cells go out as numbers, as read below.
    const auto numberText = [&](int r, int c, QString &text) {
        if (g.ColDataType(c) == dtBoolean || g.ColDataType(c) == dtDate)
            return false;
        text = g.TextDisplay(r, c);
        double v = 0;
        return !text.isEmpty() && ReadNumber(text, v);
    };
    std::vector<ColumnLook> looks(cols.size());
    std::vector<char> totalled(cols.size(), 0);
    for (int r = firstData; r < g.Rows(); ++r) {
        if (!shown[std::size_t(r)])
            continue;
        const bool total = g.IsSubtotal(r);
        QString text;
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (numberText(r, cols[i], text)) {
                looks[i].Add(LookOf(text));
                totalled[i] = totalled[i] || total;
            }
    }
    for (int r = firstRow; r < g.Rows(); ++r) {
        if (!shown[std::size_t(r)])
            continue;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const int c = cols[i];
            const bool fixed = r < g.FixedRows() || c < g.FixedCols();
            // A fixed column's rows hold data as the others do (an id, a date); the headings are text.
            const bool heading = r < g.FixedRows();
            const bool bold = g.CellFont(r, c).bold();
            const long back = fixed ? kNoColor : g.CellBackColor(r, c);
            long fore = g.CellForeColor(r, c);
            if (back != kNoColor) {
                // The colour the grid draws where the one set would not read on the fill.
                const long drawn = FromQColor(g.CellFore(r, c));
                if (drawn !=
                    (fore != kNoColor ? FromQColor(ToQColor(fore)) : FromQColor(ToQColor(syscolor::WindowText))))
                    fore = drawn;
            }
            const lxw_col_t xc = lxw_col_t(i);
            if (!heading && g.ColDataType(c) == dtBoolean) {
                worksheet_write_boolean(ws, out, xc, g.IsChecked(r, c), formats.Get(bold, back, fore, QString()));
                continue;
            }
            const QString text = g.TextDisplay(r, c);
            if (text.isEmpty()) {
                if (back != kNoColor)
                    worksheet_write_blank(ws, out, xc, formats.Get(bold, back, fore, QString()));
                continue;
            }
            // A figure goes out whole (the shown text may round it), a date as a date; the number
            // format shows either as the grid does.
            std::optional<double> exact;
            if (!heading && !(totalled[i] && g.ColDataType(c) != dtDate))
                exact = g.ExactValue(r, c);
            double v = 0;
            if (!heading && g.ColDataType(c) == dtDate) {
                const QString dateFormat =
                    (exact || ReadDate(text, v)) ? DateFormatFor(text, exact.value_or(v), lastDateFormat) : QString();
                if (!dateFormat.isEmpty() && (exact || !MayReadEitherWay(v, dateFormat))) {
                    worksheet_write_number(ws, out, xc, exact.value_or(v), formats.Get(bold, back, fore, dateFormat));
                    continue;
                }
            } else if (!heading && ReadNumber(text, v)) {
                worksheet_write_number(ws, out, xc, AsKept(exact.value_or(v)),
                                       formats.Get(bold, back, fore, NumberFormatFor(looks[i].For(LookOf(text)))));
                continue;
            }
            worksheet_write_string(ws, out, xc, text.toUtf8().constData(), formats.Get(bold, back, fore, QString()));
        }
        ++out;
    }
    const lxw_error err = workbook_close(wb);
    if (err == LXW_ERROR_CREATING_XLSX_FILE || err == LXW_ERROR_CREATING_TMPFILE)
        zv::Raise(70, QStringLiteral("Permission denied: %1").arg(fileName));
    if (err != LXW_NO_ERROR)
        zv::Raise(zv::err::FileAccess,
                  QStringLiteral("Cannot write %1: %2").arg(fileName, QString::fromUtf8(lxw_strerror(err))));
}

} // namespace

} // namespace zv::controls::detail

extern "C" Q_DECL_EXPORT void zvGridWriteExcel(const zv::controls::Grid &grid, const QString &fileName, bool fixedCells,
                                               const std::vector<int> &leaveOut)
{
    zv::controls::detail::WriteExcel(grid, fileName, fixedCells, leaveOut);
}
