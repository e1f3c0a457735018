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
//   cell <row> <col> <text> <fmt id>                cells with a text or a format only
//   end                                             last line: a file without it is incomplete
//
// Widths and heights are twips (-1 the default), colours the colour numbers (-1 not set), flags 0/1,
// font flags -1 (as the grid), 0 or 1. A file that does not follow this form is not a grid file
// (error 321), and loading it leaves the grid as it was.
#include "controls/grid/Grid.h"

#include "controls/grid/GridView.h"
#include "runtime/Error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <array>
#include <map>
#include <unordered_map>

namespace zv::controls {

namespace {

constexpr int kVersion = 1;
constexpr long long kMaxCells = 50'000'000;   // far beyond any grid of the program; guards against a damaged count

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
    if (!s.contains(QLatin1Char('\\'))) {
        out = s.toString();
        return true;
    }
    out.clear();
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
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
    // Whole numbers as this file writes them: an optional minus and up to eighteen digits.
    long long Number(int i, long long lo, long long hi) const
    {
        if (i >= n)
            NotAGridFile(QStringLiteral("missing number field"));
        const QStringView f = raw[std::size_t(i)];
        qsizetype k = 0;
        const bool negative = f.startsWith(QLatin1Char('-'));
        if (negative)
            ++k;
        if (k >= f.size() || f.size() - k > 18)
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
    double Real(int i) const
    {
        bool ok = false;
        const double v = i < n ? raw[std::size_t(i)].toDouble(&ok) : 0;
        if (!ok || v < 0 || v > 1000)
            NotAGridFile(QStringLiteral("bad size field"));
        return v;
    }
};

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
    const bool withText = setting == fileAll || setting == fileData;
    const bool withFormat = setting == fileAll || setting == fileFormat;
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
    line({QStringLiteral("grid"), num(g.Rows()), num(g.Cols()), num(g.fixedRows_), num(g.fixedCols_)});
    std::unordered_map<const detail::CellStyle *, int> ids;
    if (withFormat) {
        const std::pair<const char *, int> settings[] = {
            {"WordWrap", g.wordWrap_ ? 1 : 0}, {"ExplorerBar", g.explorerBar_},     {"SelectionMode", g.selectionMode_},
            {"FocusRect", g.focusRect_},       {"MergeCells", g.mergeCells_},       {"MergeCompare", g.mergeCompare_},
            {"AllowUserResizing", g.allowUserResizing_}, {"Editable", g.editable_}, {"OutlineCol", g.outlineCol_},
            {"OutlineBar", g.outlineBar_},     {"SubtotalPosition", g.subtotalPosition_}};
        for (const auto &[name, value] : settings)
            line({QStringLiteral("set"), QString::fromLatin1(name), num(value)});
        for (int c = 0; c < g.Cols(); ++c) {
            const detail::Column &col = g.cols_[std::size_t(c)];
            line({QStringLiteral("col"), num(c), Escape(col.key), num(col.width), num(col.hidden), num(col.dataType),
                  num(col.alignment), Escape(col.format), Escape(col.comboList), num(col.merge)});
        }
        for (int r = 0; r < g.Rows(); ++r) {
            const detail::Row &row = g.rows_[std::size_t(r)];
            if (row.height < 0 && !row.hidden && !row.merge && !row.subtotal && row.level == 0 &&
                row.collapsed == outlineExpanded)
                continue;
            line({QStringLiteral("row"), num(r), num(row.height), num(row.hidden), num(row.merge), num(row.subtotal),
                  num(row.level), num(row.collapsed)});
        }
        for (int r = 0; r < g.Rows(); ++r)
            for (const auto &cell : g.rows_[std::size_t(r)].cells) {
                const detail::CellStyle *st = cell.style.get();
                if (!st || st->IsPlain() || ids.count(st))
                    continue;
                const int id = int(ids.size()) + 1;
                ids.emplace(st, id);
                line({QStringLiteral("fmt"), num(id), num(st->back), num(st->fore), num(st->alignment),
                      num(st->pictureAlignment), num(st->bold), num(st->italic), num(st->underline), num(st->strike),
                      QString::number(st->fontSize), Escape(st->fontName), Escape(st->format), PictureText(st->picture)});
            }
    }
    for (int r = 0; r < g.Rows(); ++r) {
        const auto &cells = g.rows_[std::size_t(r)].cells;
        for (int c = 0; c < g.Cols(); ++c) {
            const detail::Cell &cell = cells[std::size_t(c)];
            const QString text = withText ? cell.text : QString();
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

void GridFileIo::Load(Grid &g, const QString &fileName, int setting)
{
    QFile file(fileName);
    if (!QFileInfo::exists(fileName))
        zv::Raise(zv::err::FileNotFound, QStringLiteral("File not found: %1").arg(fileName));
    if (!file.open(QIODevice::ReadOnly))
        zv::Raise(zv::err::FileAccess, QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("ZSF\t"))
        NotAGridFile(QStringLiteral("not a grid file"));
    const QString content = QString::fromUtf8(bytes);
    // Everything is read into a new grid state first; the grid changes only when the whole file read.
    std::vector<detail::Row> rows;
    std::vector<detail::Column> cols;
    int fixedRows = 0, fixedCols = 0;
    std::map<QString, int> settings;
    std::map<int, std::shared_ptr<detail::CellStyle>> styles;
    bool haveGrid = false, ended = false;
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
            continue;
        }
        if (kind == QLatin1String("end")) {
            ended = true;
            continue;
        }
        if (kind == QLatin1String("grid")) {
            const long long nr = f.Number(1, 0, kMaxCells), nc = f.Number(2, 0, 100000);
            if (nr * std::max(1LL, nc) > kMaxCells)
                NotAGridFile(QStringLiteral("too many cells"));
            fixedRows = int(f.Number(3, 0, nr));
            fixedCols = int(f.Number(4, 0, nc));
            cols.assign(std::size_t(nc), detail::Column());
            detail::Row blank;
            blank.cells.resize(std::size_t(nc));
            rows.assign(std::size_t(nr), blank);
            haveGrid = true;
            continue;
        }
        if (!haveGrid)
            NotAGridFile(QStringLiteral("no grid line"));
        if (kind == QLatin1String("set")) {
            if (f.Size() != 3)
                NotAGridFile(QStringLiteral("bad setting"));
            settings[f.Text(1)] = int(f.Number(2, -1, 1'000'000));
        } else if (kind == QLatin1String("col")) {
            if (f.Size() != 10 || cols.empty())
                NotAGridFile(QStringLiteral("bad column"));
            detail::Column &col = cols[std::size_t(f.Number(1, 0, (long long)cols.size() - 1))];
            col.key = f.Text(2);
            col.width = int(f.Number(3, -1, 10'000'000));
            col.hidden = f.Number(4, 0, 1);
            col.dataType = int(f.Number(5, 0, 8192));
            col.alignment = int(f.Number(6, 0, 11));
            col.format = f.Text(7);
            col.comboList = f.Text(8);
            col.merge = f.Number(9, 0, 1);
        } else if (kind == QLatin1String("row")) {
            if (f.Size() != 8 || rows.empty())
                NotAGridFile(QStringLiteral("bad row"));
            detail::Row &row = rows[std::size_t(f.Number(1, 0, (long long)rows.size() - 1))];
            row.height = int(f.Number(2, -1, 10'000'000));
            row.hidden = f.Number(3, 0, 1);
            row.merge = f.Number(4, 0, 1);
            row.subtotal = f.Number(5, 0, 1);
            row.level = int(f.Number(6, -1, 100000));
            row.collapsed = int(f.Number(7, 0, 2));
        } else if (kind == QLatin1String("fmt")) {
            if (f.Size() != 14)
                NotAGridFile(QStringLiteral("bad format"));
            auto st = std::make_shared<detail::CellStyle>();
            const int id = int(f.Number(1, 1, kMaxCells));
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
            if (!f.raw[13].isEmpty()) {
                if (!st->picture.loadFromData(QByteArray::fromBase64(f.raw[13].toLatin1()), "PNG"))
                    NotAGridFile(QStringLiteral("bad picture"));
            }
            styles[id] = std::move(st);
        } else if (kind == QLatin1String("cell")) {
            if (f.Size() != 5 || rows.empty() || cols.empty())
                NotAGridFile(QStringLiteral("bad cell"));
            const int r = int(f.Number(1, 0, (long long)rows.size() - 1));
            const int c = int(f.Number(2, 0, (long long)cols.size() - 1));
            detail::Cell &cell = rows[std::size_t(r)].cells[std::size_t(c)];
            cell.text = f.Text(3);
            const int id = int(f.Number(4, 0, kMaxCells));
            if (id != 0) {
                auto it = styles.find(id);
                if (it == styles.end())
                    NotAGridFile(QStringLiteral("unknown format"));
                cell.style = it->second;
            }
        } else {
            NotAGridFile(QStringLiteral("unknown record"));
        }
    }
    if (!ended)
        NotAGridFile(QStringLiteral("incomplete file"));

    const int redraw = g.redraw_;
    if (redraw != redrawNone)
        g.SetRedraw(redrawNone);
    if (setting == fileData) {
        // Only the texts: the grid keeps its layout and formats, sized to the file's cells.
        g.SetCols(int(cols.size()));
        g.SetRows(int(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < cols.size(); ++c)
                g.rows_[r].cells[c].text = rows[r].cells[c].text;
    } else {
        if (setting == fileFormat) {
            // Layout and formats only: the grid keeps its texts where the cell still exists.
            for (std::size_t r = 0; r < rows.size() && r < g.rows_.size(); ++r)
                for (std::size_t c = 0; c < cols.size() && c < g.rows_[r].cells.size(); ++c)
                    rows[r].cells[c].text = g.rows_[r].cells[c].text;
        }
        g.rows_ = std::move(rows);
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
        g.outlineCol_ = std::clamp(get("OutlineCol", g.outlineCol_), 0, std::max(0, g.Cols() - 1));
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

void Grid::SaveGrid(const QString &fileName, int setting, bool fixedCells) const
{
    if (setting == fileExcel) {
        detail::SaveExcel(*this, ExcelFileName(fileName), fixedCells);
        return;
    }
    if (setting != fileAll && setting != fileData && setting != fileFormat)
        zv::Raise(zv::err::InvalidCall, QStringLiteral("Unsupported save setting %1").arg(setting));
    GridFileIo::Save(*this, fileName, setting);
}

void Grid::LoadGrid(const QString &fileName, int setting)
{
    if (setting != fileAll && setting != fileData && setting != fileFormat)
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
