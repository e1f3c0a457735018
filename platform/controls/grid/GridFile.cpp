// The grid's own file (".zsf"): UTF-8 text, one record per line, fields separated by tabs. Inside a
// field a backslash escapes itself, a tab (\t), a line feed (\n) and a carriage return (\r).
//
//   ZSF <version>                                   first line; version 1
//   grid <rows> <cols> <fixedRows> <fixedCols>
//   set <name> <value>                              grid-wide settings (WordWrap, ExplorerBar ...)
//   col <index> <key> <width> <hidden> <dataType> <alignment> <format> <comboList> <merge>
//   row <index> <height> <hidden> <merge> <subtotal> <level> <collapsed>     rows with a setting only
//   fmt <id> <back> <fore> <align> <picAlign> <bold> <italic> <underline> <strike> <size> <font>
//       <format> <picture>                          a cell format; picture as base64 PNG
//   cell <row> <col> <text> <fmt id>                cells with a text or a format only, row by row
//   end                                             last line: a file without it is incomplete
//
// Widths and heights are twips (-1 the default), colours the colour numbers (-1 not set), flags 0/1,
// font flags -1 (as the grid), 0 or 1, settings within their enumerations (OutlineCol a column), a font
// size from 0 to 1000 in its shortest exact form. Numbers have no sign but a minus and no leading zero;
// the text is valid UTF-8. Each column, row, cell and setting has at most one line; a file with formats
// has a line for every column and every setting; formats are numbered from 1 in the order written; row,
// format and cell lines are written only when they set something.
//
// Limits (a count beyond them is refused before anything is allocated): 1,048,576 rows, 16,384 columns,
// 4,194,304 cells; a cell picture at most 4096 pixels a side, the pictures of one file 16,777,216 pixels
// in all. A file that does not follow this form is not a grid file (error 321), and loading it leaves the
// grid as it was; a grid beyond the limits is not saved either.
//
// A layout file is the same form with the fixed rows only (rows = fixedRows). Loading a layout from a
// file with rows reads its columns and fixed rows: the rows below are checked for their form but not
// kept, their cells need not fit the cell limit, and the pictures only they use are not decoded.
#include "controls/grid/Grid.h"

#include "controls/grid/GridView.h"
#include "runtime/Beside.h"
#include "runtime/Error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <unordered_map>

namespace zv::controls {

namespace {

constexpr int kVersion = 1;
// Counts beyond any grid the program saves, so a damaged count is refused before anything is allocated.
// Rows and columns: the spreadsheet limits (a larger grid could not be exported either). Cells: the trade
// view at its largest, 32,766 lots each with a subtotal row, the header and the total, by 42 columns, is
// 2.75 million.
constexpr long long kMaxRows = 1'048'576;
constexpr long long kMaxCols = 16'384;
constexpr long long kMaxCells = 4'194'304;
// Cell pictures are icons; these bound what a damaged picture can make the decoder allocate.
constexpr int kMaxPictureSide = 4096;
constexpr long long kMaxPicturePixels = 16'777'216;

QString Escape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar ch : s) {
        switch (ch.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += ch;
        }
    }
    return out;
}

bool Unescape(QStringView s, QString &out)
{
    if (!s.contains(QLatin1Char('\\')) && !s.contains(QLatin1Char('\r'))) {
        out = s.toString();
        return true;
    }
    out.clear();
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch == QLatin1Char('\r'))
            return false; // written escaped
        if (ch != QLatin1Char('\\')) {
            out += ch;
            continue;
        }
        if (++i >= s.size())
            return false;
        switch (s[i].unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        default: return false;
        }
    }
    return true;
}

[[noreturn]] void NotAGridFile(const QString &why)
{
    zv::Raise(zv::err::NotAGridFile, QStringLiteral("Invalid file format (%1)").arg(why));
}

QString RealText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// One record split at its tabs; a record never has more fields than the longest kind ("fmt").
struct Fields {
    static constexpr int kMax = 16;
    std::array<QStringView, kMax> raw;
    int n = 0;

    explicit Fields(QStringView line)
    {
        qsizetype from = 0;
        for (;;) {
            const qsizetype tab = line.indexOf(QLatin1Char('\t'), from);
            if (n == kMax)
                NotAGridFile(QStringLiteral("too many fields"));
            raw[std::size_t(n++)] = line.mid(from, tab < 0 ? -1 : tab - from);
            if (tab < 0)
                break;
            from = tab + 1;
        }
    }
    int Size() const { return n; }
    QStringView Kind() const { return raw[0]; }
    QString Text(int i) const
    {
        QString out;
        if (i >= n || !Unescape(raw[std::size_t(i)], out))
            NotAGridFile(QStringLiteral("bad text field"));
        return out;
    }
    // Whole numbers as this file writes them: an optional minus and up to eighteen digits, no leading zero.
    long long Number(int i, long long lo, long long hi) const
    {
        if (i >= n)
            NotAGridFile(QStringLiteral("missing number field"));
        const QStringView f = raw[std::size_t(i)];
        qsizetype k = 0;
        const bool negative = f.startsWith(QLatin1Char('-'));
        if (negative)
            ++k;
        if (k >= f.size() || f.size() - k > 18 || (f[k] == QLatin1Char('0') && (negative || f.size() - k > 1)))
            NotAGridFile(QStringLiteral("bad number field"));
        long long v = 0;
        for (; k < f.size(); ++k) {
            const char16_t ch = f[k].unicode();
            if (ch < u'0' || ch > u'9')
                NotAGridFile(QStringLiteral("bad number field"));
            v = v * 10 + (ch - u'0');
        }
        if (negative)
            v = -v;
        if (v < lo || v > hi)
            NotAGridFile(QStringLiteral("number out of range"));
        return v;
    }
    // A font size from 0 to 1000 in the shortest form that reads back exactly ("nan" is no size).
    double Real(int i) const
    {
        bool ok = false;
        const double v = i < n ? raw[std::size_t(i)].toDouble(&ok) : 0;
        if (!ok || !(v >= 0 && v <= 1000) || RealText(v) != raw[std::size_t(i)])
            NotAGridFile(QStringLiteral("bad size field"));
        return v;
    }
};

// A format whose only setting is the program's cell data, which the file does not keep, is not written.
bool SavesNothing(const detail::CellStyle &st)
{
    detail::CellStyle kept = st;
    kept.data = QVariant();
    return kept.IsPlain();
}

QString PictureText(const QPixmap &pm)
{
    if (pm.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pm.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

struct GridFileIo {
    static void Save(const Grid &g, const QString &fileName, int setting);
    static void Load(Grid &g, const QString &fileName, int setting);
};

void GridFileIo::Save(const Grid &g, const QString &fileName, int setting)
{
    const bool withText = setting != fileFormat;
    const bool withFormat = setting != fileData;
    const int rows = setting == fileLayout ? std::min(g.fixedRows_, g.Rows()) : g.Rows();
    // What the reader would refuse is not written: it would lose the file at the next load.
    if ((long long)rows * std::max(1, g.Cols()) > kMaxCells || rows > kMaxRows || g.Cols() > kMaxCols)
        zv::Raise(zv::err::InvalidCall,
                  QStringLiteral("The grid is too large to save (%1 rows, %2 columns)").arg(rows).arg(g.Cols()));
    QString out;
    auto line = [&out](std::initializer_list<QString> fields) {
        bool first = true;
        for (const QString &f : fields) {
            if (!first)
                out += QLatin1Char('\t');
            out += f;
            first = false;
        }
        out += QLatin1Char('\n');
    };
    auto num = [](long long v) { return QString::number(v); };
    line({QStringLiteral("ZSF"), num(kVersion)});
    line({QStringLiteral("grid"), num(rows), num(g.Cols()), num(g.fixedRows_), num(g.fixedCols_)});
    std::unordered_map<const detail::CellStyle *, int> ids;
    if (withFormat) {
        const std::pair<const char *, int> settings[] = {{"WordWrap", g.wordWrap_ ? 1 : 0},
                                                         {"ExplorerBar", g.explorerBar_},
                                                         {"SelectionMode", g.selectionMode_},
                                                         {"FocusRect", g.focusRect_},
                                                         {"MergeCells", g.mergeCells_},
                                                         {"MergeCompare", g.mergeCompare_},
                                                         {"AllowUserResizing", g.allowUserResizing_},
                                                         {"Editable", g.editable_},
                                                         {"OutlineCol", g.outlineCol_},
                                                         {"OutlineBar", g.outlineBar_},
                                                         {"SubtotalPosition", g.subtotalPosition_}};
        for (const auto &[name, value] : settings)
            line({QStringLiteral("set"), QString::fromLatin1(name), num(value)});
        for (int c = 0; c < g.Cols(); ++c) {
            const detail::Column &col = g.cols_[std::size_t(c)];
            line({QStringLiteral("col"), num(c), Escape(col.key), num(col.width), num(col.hidden), num(col.dataType),
                  num(col.alignment), Escape(col.format), Escape(col.comboList), num(col.merge)});
        }
        for (int r = 0; r < rows; ++r) {
            const detail::Row &row = g.rows_[std::size_t(r)];
            if (row.height < 0 && !row.hidden && !row.merge && !row.subtotal && row.level == 0 &&
                row.collapsed == outlineExpanded)
                continue;
            line({QStringLiteral("row"), num(r), num(row.height), num(row.hidden), num(row.merge), num(row.subtotal),
                  num(row.level), num(row.collapsed)});
        }
        for (int r = 0; r < rows; ++r)
            for (const auto &cell : g.rows_[std::size_t(r)].cells) {
                const detail::CellStyle *st = cell.style.get();
                if (!st || SavesNothing(*st) || ids.count(st))
                    continue;
                const int id = int(ids.size()) + 1;
                ids.emplace(st, id);
                line({QStringLiteral("fmt"), num(id), num(st->back), num(st->fore), num(st->alignment),
                      num(st->pictureAlignment), num(st->bold), num(st->italic), num(st->underline), num(st->strike),
                      RealText(st->fontSize), Escape(st->fontName), Escape(st->format), PictureText(st->picture)});
            }
    }
    for (int r = 0; r < rows; ++r) {
        const detail::Row &row = g.rows_[std::size_t(r)];
        for (int c = 0; c < g.Cols(); ++c) {
            const detail::Cell &cell = row.cells[std::size_t(c)];
            const QString text = withText ? row.String(std::size_t(c)) : QString();
            int id = 0;
            if (withFormat && cell.style) {
                auto it = ids.find(cell.style.get());
                if (it != ids.end())
                    id = it->second;
            }
            if (text.isEmpty() && id == 0)
                continue;
            line({QStringLiteral("cell"), num(r), num(c), Escape(text), num(id)});
        }
    }
    line({QStringLiteral("end")});

    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.absoluteDir().exists())
        zv::Raise(zv::err::PathNotFound, QStringLiteral("Path not found: %1").arg(fileName));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        zv::Raise(zv::err::FileAccess, QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    const QByteArray bytes = out.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        zv::Raise(zv::err::FileAccess, QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

namespace {

// What a file holds, read and checked in full before the grid's storage is allocated.
struct ColRecord {
    int index;
    detail::Column col;
};
struct RowRecord {
    int index;
    detail::Row row; // settings only, no cells
};
struct CellRecord {
    int row, col;
    QString text;
    int fmt;
};
struct FileContent {
    long long rows = 0, cols = 0;
    int fixedRows = 0, fixedCols = 0;
    std::map<QString, int> settings;
    std::vector<ColRecord> cols_;
    std::vector<RowRecord> rows_;
    std::vector<detail::StylePtr> styles; // fmt id n at n - 1
    std::vector<QString> pictures; // a layout's: each format's picture field, decoded once a kept cell uses it
    std::vector<CellRecord> cells;
};

// Grid-wide settings and their ranges; OutlineCol is bounded by the columns.
struct SettingRange {
    const char *name;
    int lo, hi;
};
constexpr SettingRange kSettings[] = {
    {"WordWrap", 0, 1},
    {"ExplorerBar", ebNone, ebSortAndMove},
    {"SelectionMode", selFree, selListBox},
    {"FocusRect", focusNone, focusHeavy},
    {"MergeCells", mergeNever, mergeRestrictAll},
    {"MergeCompare", mcExact, mcIncludeNulls},
    {"AllowUserResizing", resizeNone, resizeBoth},
    {"Editable", edNone, edKbdMouse},
    {"OutlineCol", 0, 0},
    {"OutlineBar", outlineBarNone, outlineBarSimple},
    {"SubtotalPosition", stBelow, stAbove},
};

QPixmap ReadPicture(QStringView field, long long &pixelsLeft)
{
    const QByteArray base64 = field.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.toBase64() != base64)
        NotAGridFile(QStringLiteral("bad picture"));
    QBuffer buffer;
    buffer.setData(decoded.decoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    // The size is read from the header, before any pixel is decoded.
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        (long long)size.width() * size.height() > pixelsLeft)
        NotAGridFile(QStringLiteral("picture too large"));
    pixelsLeft -= (long long)size.width() * size.height();
    const QImage image = reader.read();
    if (image.isNull() || image.size() != size)
        NotAGridFile(QStringLiteral("bad picture"));
    return QPixmap::fromImage(image);
}

// `layoutOnly`: the rows below the fixed ones are checked but not kept (the file's row count becomes the
// fixed rows').
FileContent ReadContent(const QByteArray &bytes, bool layoutOnly)
{
    if (!bytes.startsWith("ZSF\t"))
        NotAGridFile(QStringLiteral("not a grid file"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString content = utf8.decode(bytes);
    if (utf8.hasError())
        NotAGridFile(QStringLiteral("not UTF-8 text"));
    FileContent file;
    std::vector<char> colSeen, rowSeen;
    std::array<bool, std::size(kSettings)> settingSeen{};
    long long pixelsLeft = kMaxPicturePixels;
    bool ended = false;
    long long kept = 0; // the rows kept: all, or the fixed ones of a layout
    int lastRow = -1, lastCol = -1; // the last cell record, kept or not
    const QStringView all(content);
    qsizetype from = 0;
    for (int i = 0; from <= all.size(); ++i) {
        const qsizetype nl = all.indexOf(QLatin1Char('\n'), from);
        const QStringView ln = all.mid(from, nl < 0 ? -1 : nl - from);
        from = nl < 0 ? all.size() + 1 : nl + 1;
        if (ended) {
            if (!ln.isEmpty())
                NotAGridFile(QStringLiteral("text after the end"));
            continue;
        }
        const Fields f(ln);
        const QStringView kind = f.Kind();
        if (i == 0) {
            const long long version = f.Number(1, 1, 1'000'000);
            if (version > kVersion)
                NotAGridFile(QStringLiteral("written by a newer version"));
            if (f.Size() != 2)
                NotAGridFile(QStringLiteral("bad first line"));
            continue;
        }
        if (i == 1) {
            if (kind != QLatin1String("grid") || f.Size() != 5)
                NotAGridFile(QStringLiteral("no grid line"));
            file.rows = f.Number(1, 0, kMaxRows);
            file.cols = f.Number(2, 0, kMaxCols);
            file.fixedRows = int(f.Number(3, 0, file.rows));
            kept = layoutOnly ? file.fixedRows : file.rows;
            if (kept * std::max(1LL, file.cols) > kMaxCells)
                NotAGridFile(QStringLiteral("too many cells"));
            file.fixedCols = int(f.Number(4, 0, file.cols));
            colSeen.assign(std::size_t(file.cols), 0);
            rowSeen.assign(std::size_t(file.rows), 0);
            continue;
        }
        if (kind == QLatin1String("end")) {
            if (f.Size() != 1)
                NotAGridFile(QStringLiteral("bad end"));
            ended = true;
        } else if (kind == QLatin1String("set")) {
            if (f.Size() != 3)
                NotAGridFile(QStringLiteral("bad setting"));
            const QString name = f.Text(1);
            std::size_t k = 0;
            while (k < std::size(kSettings) && name != QLatin1String(kSettings[k].name))
                ++k;
            if (k == std::size(kSettings) || settingSeen[k])
                NotAGridFile(QStringLiteral("bad setting"));
            settingSeen[k] = true;
            const bool outlineCol = name == QLatin1String("OutlineCol");
            file.settings[name] =
                int(f.Number(2, kSettings[k].lo, outlineCol ? std::max(0LL, file.cols - 1) : kSettings[k].hi));
        } else if (kind == QLatin1String("col")) {
            if (f.Size() != 10 || file.cols == 0)
                NotAGridFile(QStringLiteral("bad column"));
            ColRecord rec{int(f.Number(1, 0, file.cols - 1)), {}};
            if (colSeen[std::size_t(rec.index)]++)
                NotAGridFile(QStringLiteral("column twice"));
            rec.col.key = f.Text(2);
            rec.col.width = int(f.Number(3, -1, 10'000'000));
            rec.col.hidden = f.Number(4, 0, 1);
            rec.col.dataType = int(f.Number(5, 0, 8192));
            rec.col.alignment = int(f.Number(6, 0, 11));
            rec.col.format = f.Text(7);
            rec.col.comboList = f.Text(8);
            rec.col.merge = f.Number(9, 0, 1);
            file.cols_.push_back(std::move(rec));
        } else if (kind == QLatin1String("row")) {
            if (f.Size() != 8 || file.rows == 0)
                NotAGridFile(QStringLiteral("bad row"));
            RowRecord rec{int(f.Number(1, 0, file.rows - 1)), {}};
            if (rowSeen[std::size_t(rec.index)]++)
                NotAGridFile(QStringLiteral("row twice"));
            detail::Row &row = rec.row;
            row.height = int(f.Number(2, -1, 10'000'000));
            row.hidden = f.Number(3, 0, 1);
            row.merge = f.Number(4, 0, 1);
            row.subtotal = f.Number(5, 0, 1);
            row.level = int(f.Number(6, -1, 100000));
            row.collapsed = int(f.Number(7, 0, 2));
            if (row.height < 0 && !row.hidden && !row.merge && !row.subtotal && row.level == 0 &&
                row.collapsed == outlineExpanded)
                NotAGridFile(QStringLiteral("row without a setting"));
            if (rec.index < kept)
                file.rows_.push_back(std::move(rec));
        } else if (kind == QLatin1String("fmt")) {
            if (f.Size() != 14)
                NotAGridFile(QStringLiteral("bad format"));
            // Formats are numbered from 1 in the order written.
            f.Number(1, (long long)file.styles.size() + 1, (long long)file.styles.size() + 1);
            auto st = detail::StylePtr::Make();
            st->back = long(f.Number(2, -1, 0xFFFFFFFFLL));
            st->fore = long(f.Number(3, -1, 0xFFFFFFFFLL));
            st->alignment = int(f.Number(4, -1, 11));
            st->pictureAlignment = int(f.Number(5, -1, 11));
            st->bold = static_cast<signed char>(f.Number(6, -1, 1));
            st->italic = static_cast<signed char>(f.Number(7, -1, 1));
            st->underline = static_cast<signed char>(f.Number(8, -1, 1));
            st->strike = static_cast<signed char>(f.Number(9, -1, 1));
            st->fontSize = f.Real(10);
            st->fontName = f.Text(11);
            st->format = f.Text(12);
            if (layoutOnly)
                file.pictures.push_back(f.raw[13].toString());
            else if (!f.raw[13].isEmpty())
                st->picture = ReadPicture(f.raw[13], pixelsLeft);
            if (st->IsPlain() && (!layoutOnly || f.raw[13].isEmpty()))
                NotAGridFile(QStringLiteral("format without a setting"));
            file.styles.push_back(std::move(st));
        } else if (kind == QLatin1String("cell")) {
            if (f.Size() != 5 || file.rows == 0 || file.cols == 0)
                NotAGridFile(QStringLiteral("bad cell"));
            CellRecord rec{int(f.Number(1, 0, file.rows - 1)), int(f.Number(2, 0, file.cols - 1)), f.Text(3),
                           int(f.Number(4, 0, (long long)file.styles.size()))};
            if (rec.text.isEmpty() && rec.fmt == 0)
                NotAGridFile(QStringLiteral("cell without text or format"));
            // Cells come row by row, left to right, so one comparison finds a cell written twice.
            if (std::tie(rec.row, rec.col) <= std::tie(lastRow, lastCol))
                NotAGridFile(QStringLiteral("cell out of order"));
            lastRow = rec.row;
            lastCol = rec.col;
            if (rec.row < kept)
                file.cells.push_back(std::move(rec));
        } else {
            NotAGridFile(QStringLiteral("unknown record"));
        }
    }
    if (!ended)
        NotAGridFile(QStringLiteral("incomplete file"));
    // A file with formats has one line for each column and each setting: a count its lines do not
    // carry is damage.
    if (!file.cols_.empty() && (long long)file.cols_.size() != file.cols)
        NotAGridFile(QStringLiteral("columns missing"));
    if (!file.settings.empty() && file.settings.size() != std::size(kSettings))
        NotAGridFile(QStringLiteral("settings missing"));
    if (layoutOnly) {
        file.rows = kept;
        std::vector<char> used(file.styles.size(), 0);
        for (const CellRecord &cell : file.cells)
            if (cell.fmt != 0)
                used[std::size_t(cell.fmt - 1)] = 1;
        for (std::size_t i = 0; i < file.styles.size(); ++i)
            if (used[i] && !file.pictures[i].isEmpty())
                file.styles[i]->picture = ReadPicture(file.pictures[i], pixelsLeft);
    }
    return file;
}

} // namespace

void GridFileIo::Load(Grid &g, const QString &fileName, int setting)
{
    QFile file(fileName);
    if (!QFileInfo::exists(fileName))
        zv::Raise(zv::err::FileNotFound, QStringLiteral("File not found: %1").arg(fileName));
    if (!file.open(QIODevice::ReadOnly))
        zv::Raise(zv::err::FileAccess, QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    // Everything is read and checked first; the grid's storage is made, and the grid changed, only then.
    FileContent in = ReadContent(file.readAll(), setting == fileLayout);
    std::vector<detail::Column> cols(std::size_t(in.cols));
    for (ColRecord &rec : in.cols_)
        cols[std::size_t(rec.index)] = std::move(rec.col);
    std::vector<detail::Row> rows(std::size_t(in.rows));
    for (RowRecord &rec : in.rows_)
        rows[std::size_t(rec.index)] = std::move(rec.row);
    for (detail::Row &row : rows)
        row.cells.resize(std::size_t(in.cols));
    for (CellRecord &rec : in.cells) {
        detail::Row &row = rows[std::size_t(rec.row)];
        row.PutText(std::size_t(rec.col), rec.text);
        detail::Cell &cell = row.cells[std::size_t(rec.col)];
        if (rec.fmt != 0)
            cell.style = in.styles[std::size_t(rec.fmt - 1)];
    }
    for (const auto &style : in.styles)
        if (style)
            detail::HoldPicture(g.heldPictures_, style->picture);
    const int fixedRows = in.fixedRows, fixedCols = in.fixedCols;
    const std::map<QString, int> &settings = in.settings;

    const int redraw = g.redraw_;
    if (redraw != redrawNone)
        g.SetRedraw(redrawNone);
    if (setting == fileData) {
        // Only the texts: the grid keeps its layout and formats, sized to the file's cells.
        g.SetCols(int(cols.size()));
        g.SetRows(int(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < cols.size(); ++c)
                g.rows_[r].PutText(c, rows[r].Text(c).view());
    } else {
        if (setting == fileFormat) {
            // Layout and formats only: the grid keeps its texts where the cell still exists.
            for (std::size_t r = 0; r < rows.size() && r < g.rows_.size(); ++r)
                for (std::size_t c = 0; c < cols.size() && c < g.rows_[r].cells.size(); ++c)
                    rows[r].PutText(c, g.rows_[r].Text(c).view());
        }
        std::vector<detail::Row> old = std::move(g.rows_);
        g.rows_ = std::move(rows);
        g.KeepRelease(detail::ReleaseRows(std::move(old), g.heldPictures_));
        g.cols_ = std::move(cols);
        g.fixedRows_ = fixedRows;
        g.fixedCols_ = fixedCols;
        auto get = [&](const char *name, int fallback) {
            auto it = settings.find(QString::fromLatin1(name));
            return it == settings.end() ? fallback : it->second;
        };
        g.SetWordWrap(get("WordWrap", g.wordWrap_) != 0);
        g.explorerBar_ = get("ExplorerBar", g.explorerBar_);
        g.SetSelectionMode(get("SelectionMode", g.selectionMode_));
        g.focusRect_ = get("FocusRect", g.focusRect_);
        g.mergeCells_ = get("MergeCells", g.mergeCells_);
        g.mergeCompare_ = get("MergeCompare", g.mergeCompare_);
        g.allowUserResizing_ = get("AllowUserResizing", g.allowUserResizing_);
        g.SetEditable(get("Editable", g.editable_));
        g.outlineCol_ =
            settings.empty() ? std::clamp(g.outlineCol_, 0, std::max(0, g.Cols() - 1)) : get("OutlineCol", 0);
        g.outlineBar_ = get("OutlineBar", g.outlineBar_);
        g.subtotalPosition_ = get("SubtotalPosition", g.subtotalPosition_);
        g.ApplyHeaderModes();
    }
    const int lastRow = std::max(0, g.Rows() - 1), lastCol = std::max(0, g.Cols() - 1);
    g.row_ = std::clamp(g.fixedRows_, 0, lastRow);
    g.col_ = std::clamp(g.fixedCols_, 0, lastCol);
    g.rowSel_ = g.row_;
    g.colSel_ = g.col_;
    g.SetRedraw(redraw == redrawNone ? redrawBuffered : redraw);
    if (redraw == redrawNone)
        g.SetRedraw(redrawNone);
}

namespace detail {

// The writer links libxlsxwriter (and through it OpenSSL's libcrypto), which nothing else needs: it lives
// in libzvgridexcel.so beside this library and is loaded with the first export.
void SaveExcel(const Grid &grid, const QString &fileName, bool fixedCells, const std::vector<int> &leaveOut)
{
    using Writer = void (*)(const Grid &, const QString &, bool, const std::vector<int> &);
    static QString why;
    static const Writer write = reinterpret_cast<Writer>(zv::EntryBeside(
        reinterpret_cast<const void *>(&SaveExcel), QStringLiteral("libzvgridexcel.so"), "zvGridWriteExcel", &why));
    if (!write)
        zv::Raise(zv::err::FileAccess, QStringLiteral("Cannot write %1: %2").arg(fileName, why));
    write(grid, fileName, fixedCells, leaveOut);
}

} // namespace detail

void Grid::SaveGrid(const QString &fileName, int setting, bool fixedCells, const std::vector<int> &leaveOut) const
{
    if (setting == fileExcel) {
        detail::SaveExcel(*this, ExcelFileName(fileName), fixedCells, leaveOut);
        return;
    }
    if (setting != fileAll && setting != fileData && setting != fileFormat && setting != fileLayout)
        zv::Raise(zv::err::InvalidCall, QStringLiteral("Unsupported save setting %1").arg(setting));
    GridFileIo::Save(*this, fileName, setting);
}

void Grid::LoadGrid(const QString &fileName, int setting)
{
    if (setting != fileAll && setting != fileData && setting != fileFormat && setting != fileLayout)
        zv::Raise(zv::err::InvalidCall, QStringLiteral("Unsupported load setting %1").arg(setting));
    GridFileIo::Load(*this, fileName, setting);
}

QString Grid::ExcelFileName(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return fileName + QLatin1Char(fileName.endsWith(QLatin1String(".XLS")) ? 'X' : 'x');
    return fileName;
}

} // namespace zv::controls
