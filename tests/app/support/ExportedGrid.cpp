#include "ExportedGrid.h"

#include "controls/grid/Grid.h"
#include "runtime/Regional.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace zvtest {

namespace {

struct Figure {
    double value = 0;
    int places = 0;
};

// The figure a text shows to a reader of the regional settings: the symbol, spaces and grouping left
// out, a leading minus or brackets the sign, a trailing "%" hundredths. Dates and words are no figures.
std::optional<Figure> ShownFigure(QString t)
{
    static const QRegularExpression date(QStringLiteral("^\\d{1,4}[./-]\\d{1,2}[./-]\\d{1,4}$"));
    static const QRegularExpression plain(QStringLiteral("^\\d+(\\.(\\d+))?$"));
    const auto &rs = zv::RegionalSettings::Current();
    t = t.trimmed();
    if (date.match(t).hasMatch())
        return std::nullopt;
    t.remove(rs.currencySymbol);
    const bool percent = t.endsWith(QLatin1Char('%'));
    t.remove(QLatin1Char('%'));
    for (const QChar space : {QChar(' '), QChar(0x00A0), QChar(0x202F)})
        t.remove(space);
    if (!rs.grouping.trimmed().isEmpty())
        t.remove(rs.grouping);
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    } else if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t = t.mid(1);
    }
    t.replace(rs.decimal, QStringLiteral("."));
    const QRegularExpressionMatch m = plain.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    Figure f{t.toDouble() * (negative ? -1 : 1), int(m.capturedLength(2))};
    if (percent) {
        f.value /= 100;
        f.places += 2;
    }
    return f;
}

} // namespace

QString CellRef(int col, int row)
{
    QString letters(QChar('A' + col % 26));
    if (col >= 26)
        letters.prepend(QChar('A' + col / 26 - 1));
    return letters + QString::number(row);
}

QStringList SheetDisagreements(const std::map<QString, SheetCell> &sheet, const zv::controls::Grid &grid)
{
    QStringList found;
    // The sheet's columns are the grid's shown ones in their order, less those the export leaves out.
    QStringList headings;
    for (int c = 0; sheet.count(CellRef(c, 1)); ++c)
        headings << sheet.at(CellRef(c, 1)).value;
    const std::vector<char> shown = grid.RowsShown();
    int sheetCol = 0;
    for (int c = 0; c < grid.Cols() && sheetCol < headings.size(); ++c) {
        if (grid.ColHidden(c) || grid.TextMatrix(0, c) != headings[sheetCol])
            continue;
        const QString heading = headings[sheetCol];
        const int column = sheetCol++;
        // The sums of the figures above: since the last total row, and of every row.
        double group = 0, all = 0;
        int sheetRow = 0; // the header row is the sheet's first
        for (int r = 0; r < grid.Rows(); ++r) {
            if (!shown[std::size_t(r)])
                continue;
            ++sheetRow;
            if (r < grid.FixedRows())
                continue;
            const QString text = grid.TextDisplay(r, c);
            const std::optional<Figure> figure = ShownFigure(text);
            if (!figure)
                continue;
            const QString ref = CellRef(column, sheetRow);
            const auto cell = sheet.find(ref);
            const QString where = ref + QStringLiteral(" (") + heading + QStringLiteral(") shows ") + text;
            if (cell == sheet.end() || cell->second.type != QLatin1String("n")) {
                found << where + QStringLiteral(", holds no number");
                continue;
            }
            const double held = cell->second.value.toDouble();
            // As shown: to half the last place shown.
            if (std::fabs(held - figure->value) > 0.5 * std::pow(10.0, -figure->places) + 1e-9)
                found << where + QStringLiteral(", holds ") + cell->second.value;
            if (!grid.IsSubtotal(r)) {
                group += held;
                all += held;
                continue;
            }
            if (std::fabs(held - group) > 1e-6 && std::fabs(held - all) > 1e-6)
                found << where + QStringLiteral(", the cells above add up to %1").arg(group, 0, 'f', 4);
            group = 0;
        }
    }
    return found;
}

} // namespace zvtest
