// Opening a template, its formula values and title, and binding rows: each name the template
// uses is looked up once, computed fields are worked out per row, and the rows are put in the
// order of the groups and sorts.
#include "report/Report.h"

#include "report/Internal.h"
#include "report/Template.h"

#include "db/Recordset.h"
#include "runtime/Error.h"
#include "runtime/Regional.h"
#include "ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QStringDecoder>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <numeric>

namespace zv::report {

// The title, formula texts and page setup are copied out of the template, so the setters change
// the report's own copies and the template keeps what it was opened with.
Report::Report(std::unique_ptr<Template> t) : t_(std::move(t))
{
    title_ = t_->title;
    for (const Formula &f : t_->formulas)
        formulas_.push_back(f.text);
    pageSize_ = t_->pageSize;
    orientation_ = t_->orientation;
    // Rows stored in the template go through the same Bind as rows given later, so computed
    // fields, groups and sorts work on them too. Their cells start as text; detail::Number reads
    // the numeric ones as numbers where a computed field uses them.
    if (t_->hasData) {
        RowTable stored;
        for (const QString &c : t_->dataColumns)
            stored.AddColumn(c);
        for (const QStringList &cells : t_->dataRows) {
            std::vector<Variant> row;
            for (const QString &c : cells)
                row.emplace_back(c);
            stored.AddRow(std::move(row));
        }
        // Bind speaks of rows given to the report, but here nobody gave any: the mismatch lies
        // within the template, so the error is raised again as a bad template with Bind's
        // description kept.
        try {
            Bind(std::move(stored));
        } catch (const zv::Error &e) {
            zv::Raise(err::BadTemplate,
                      QStringLiteral("The report template's own rows do not fit it: ") + e.Description());
        }
    }
    // Until rows are given the report has none, and no name needs to be found.
}

Report::~Report() = default;

std::shared_ptr<Report> Report::Open(const QString &path)
{
    QFile f(path);
    // Asked before opening, so that a missing file and one that cannot be opened raise different
    // errors. A folder of that name counts as missing.
    if (!QFileInfo(path).isFile())
        zv::Raise(err::TemplateMissing, QStringLiteral("The report template \"%1\" was not found.").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        zv::Raise(zv::err::FileAccess,
                  QStringLiteral("The report template \"%1\" cannot be opened: %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder runs when its result is turned into a QString. Keeping the type spelled out here
    // makes the decoding happen before hasError is asked; with `auto` it would be put off and the
    // check would see nothing.
    const QString text = utf8(bytes);
    if (utf8.hasError())
        zv::Raise(err::BadTemplate, QStringLiteral("The report template \"%1\" cannot be read: it is not UTF-8 text")
                                        .arg(QFileInfo(path).fileName()));
    auto r = FromText(text, QFileInfo(path).fileName());
    // Kept as an absolute path, so a later change of the working folder does not matter.
    // ExportName falls back on it; a report made by FromText alone has none.
    r->fileName_ = QFileInfo(path).absoluteFilePath();
    return r;
}

std::shared_ptr<Report> Report::FromText(const QString &text, const QString &origin)
{
    auto t = std::make_unique<Template>(ParseTemplate(text, origin));
    return std::shared_ptr<Report>(new Report(std::move(t)));
}

void Report::SetTitle(const QString &title)
{
    title_ = title;
    Invalidate();
}

QString Report::ShortDate() const
{
    // With no picture of its own, the report reads the regional setting at each call rather than
    // keeping a copy. Setting an empty picture returns to that.
    return shortDate_.isEmpty() ? zv::RegionalSettings::Current().shortDate : shortDate_;
}

void Report::SetShortDate(const QString &picture)
{
    shortDate_ = picture;
    Invalidate();
}

int Report::FormulaCount() const
{
    return int(formulas_.size());
}

namespace {

[[noreturn]] void NoFormula(const QString &what)
{
    zv::Raise(err::UnknownFormula, QStringLiteral("The report has no formula field %1.").arg(what));
}

// Turns a position counted from 1 into an index from 0, or raises. With three formulas, 1 to 3
// give 0 to 2, while 0 and 4 raise. The index serves both formulas_ and the template's formulas,
// which the constructor fills in step.
int CheckedPosition(int position, int count)
{
    if (position < 1 || position > count)
        NoFormula(QString::number(position));
    return position - 1;
}

} // namespace

QString Report::FormulaName(int position) const
{
    return t_->formulas[std::size_t(CheckedPosition(position, FormulaCount()))].name;
}

QString Report::FormulaText(int position) const
{
    return formulas_[std::size_t(CheckedPosition(position, FormulaCount()))];
}

QString Report::FormulaText(const QString &name) const
{
    const int i = t_->FormulaIndex(name);
    if (i < 0)
        NoFormula(QStringLiteral("\"%1\"").arg(name));
    return formulas_[std::size_t(i)];
}

void Report::SetFormulaText(int position, const QString &text)
{
    formulas_[std::size_t(CheckedPosition(position, FormulaCount()))] = text;
    Invalidate();
}

void Report::SetFormulaText(const QString &name, const QString &text)
{
    const int i = t_->FormulaIndex(name);
    if (i < 0)
        NoFormula(QStringLiteral("\"%1\"").arg(name));
    formulas_[std::size_t(i)] = text;
    Invalidate();
}

void Report::SetDataSource(zv::db::Recordset &rs)
{
    // Outside a long piece of work `read` stays an empty function, and no steps are told.
    std::function<void(int)> read;
    if (work_) {
        detail::Work::PhaseOf(*this, QStringLiteral("Reading the rows"), int(rs.RecordCount()));
        read = [this](int done) { detail::Work::StepOf(*this, done); };
    }
    Bind(RowTable::FromRecordset(rs, int(t_->computed.size()), read));
}

void Report::SetDataSource(RowTable rows)
{
    Bind(std::move(rows));
}

namespace detail {

// The number a cell counts as in a computed field: empty, null and text that is not numeric count
// as 0, so "12" gives 12 and "n/a" gives 0 instead of stopping the binding.
double Number(const Variant &v)
{
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: return 0;
    case VarType::String: return zv::IsNumeric(v) ? zv::CDbl(v) : 0;
    default: return zv::CDbl(v);
    }
}

} // namespace detail

namespace {

// Works out one expression for one row. The slots must have been resolved, and the row must
// already hold the computed values the expression refers to.
double Evaluate(const Expr &e, const std::vector<Variant> &row)
{
    return detail::Evaluate(e, [&row](const Expr &r) { return detail::Number(row[std::size_t(r.slot)]); });
}

// Every name the template uses, with the place its slot goes; `computedBefore` is the number of
// computed fields a name may refer to (those defined earlier; all of them outside the computed fields).
void ForEachName(Template &t, const std::function<void(const QString &, int &, int computedBefore)> &fn)
{
    const int all = int(t.computed.size());
    // The limit passes unchanged down the expression tree, so a name deep inside computed field i
    // has the same reach as one at its top.
    std::function<void(Expr &, int)> walk = [&](Expr &e, int before) {
        if (e.op == Expr::Op::Ref)
            fn(e.ref, e.slot, before);
        if (e.a)
            walk(*e.a, before);
        if (e.b)
            walk(*e.b, before);
    };
    // Computed field i may refer only to fields 0 to i - 1. This rules out circles and lets Bind
    // work the fields out in one pass, in the order defined.
    for (int i = 0; i < all; ++i)
        walk(*t.computed[std::size_t(i)].expr, i);
    for (GroupSpec &g : t.groups)
        fn(g.column, g.slot, all);
    for (SortSpec &s : t.sorts)
        fn(s.column, s.slot, all);
    for (Band &b : t.bands)
        for (Element &e : b.elements)
            if (e.kind == Element::Kind::Field) {
                // A summary may come without a column; it then has no name to look up, and its
                // slot is left alone.
                if (e.value == Element::Value::Column || (e.value == Element::Value::Summary && !e.column.isEmpty()))
                    fn(e.column, e.slot, all);
                for (Element &part : e.parts)
                    if (!part.column.isEmpty())
                        fn(part.column, part.slot, all);
            }
}

} // namespace

// Resolves the names, works out computed fields, sorts and then stores the rows. The work is done
// on local tables, and the row members are replaced only at the end.
void Report::Bind(RowTable rows)
{
    const int ncols = rows.ColumnCount();
    // Computed fields sit behind the given columns: with 5 columns, the third computed field has
    // slot 7. They are looked up first, so one hides a column of the same name. Within its own
    // expression it is not yet in reach, so there that name still means the column.
    auto resolve = [&](const QString &name, int computedBefore) {
        for (int i = 0; i < computedBefore; ++i)
            if (t_->computed[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
                return ncols + i;
        return rows.Find(name);
    };
    QStringList missing;
    // A first pass only collects the missing names, so the error lists them together, each once
    // whatever its case, and no slot has been written when it is raised.
    ForEachName(*t_, [&](const QString &name, int &, int before) {
        if (resolve(name, before) < 0 && !missing.contains(name, Qt::CaseInsensitive))
            missing << name;
    });
    if (!missing.isEmpty())
        zv::Raise(err::MissingColumn,
                  QStringLiteral("The rows given to the report lack the column%1 %2.")
                      .arg(missing.size() > 1 ? QStringLiteral("s") : QString(), missing.join(QStringLiteral(", "))));
    ForEachName(*t_, [&](const QString &name, int &slot, int before) { slot = resolve(name, before); });

    // The rows are moved, not copied: a large report holds them once. Under a long piece of work the passes
    // over them tell their steps, a row of each pass or a comparison of the sort (some n log2 n of them) a
    // step; a cancel leaves the report's rows as they were.
    std::vector<std::vector<Variant>> bound = rows.TakeRows();
    const qint64 n = qint64(bound.size());
    const bool sorted = !t_->groups.empty() || !t_->sorts.empty();
    // An estimate for the progress display: 1000 rows give 1000 × 10 comparisons, and with
    // computed fields three passes of 1000 more, 13000 in all. Fewer than two rows need no
    // comparison, and the logarithm of 0 must not be taken.
    const qint64 comparisons = sorted && n > 1 ? n * qint64(std::ceil(std::log2(double(n)))) : 0;
    const qint64 total = std::min<qint64>((t_->computed.empty() ? 2 : 3) * n + comparisons, INT_MAX);
    qint64 done = 0;
    auto step = [&] {
        // Progress is told once every 4096 steps, to keep the sort's inner loop cheap. The count
        // is held to the total because the sort may make more comparisons than estimated.
        if ((++done & 4095) == 0 && work_)
            detail::Work::StepOf(*this, int(std::min(done, total)));
    };
    if (work_)
        detail::Work::PhaseOf(*this, QStringLiteral("Ordering the rows"), int(total));
    if (!t_->computed.empty())
        for (std::vector<Variant> &row : bound) {
            step();
            row.reserve(row.size() + t_->computed.size());
            // Values are appended in the order defined, which is what puts field i at slot ncols +
            // i and lets a later field read an earlier one from the same row.
            for (const Computed &c : t_->computed)
                row.emplace_back(Evaluate(*c.expr, row));
        }

    // Groups first, outermost first, then the sorts; rows that tie keep the query's order.
    const std::size_t levels = t_->groups.size();
    // One flat table of group keys, worked out once per row instead of at each comparison. Row r's
    // key for group g is at r * levels + g: with two groups, row 3 has entries 6 and 7.
    std::vector<Variant> keys;
    keys.reserve(bound.size() * levels);
    for (std::size_t r = 0; r < bound.size(); ++r) {
        step();
        for (const GroupSpec &g : t_->groups)
            keys.push_back(detail::GroupKey(bound[r][std::size_t(g.slot)], g.by));
    }
    // Positions are sorted, not the rows: rows and keys must stay where they are while the
    // comparisons look them up by their first position.
    std::vector<std::size_t> order(bound.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        step();
        for (std::size_t g = 0; g < t_->groups.size(); ++g) {
            const int c = detail::Compare(keys[a * levels + g], keys[b * levels + g]);
            if (c != 0)
                return t_->groups[g].descending ? c > 0 : c < 0;
        }
        for (const SortSpec &s : t_->sorts) {
            const int c = detail::Compare(bound[a][std::size_t(s.slot)], bound[b][std::size_t(s.slot)]);
            if (c != 0)
                return s.descending ? c > 0 : c < 0;
        }
        // Equal rows must compare as false both ways, as the sort requires; being stable, it then
        // keeps their given order.
        return false;
    });
    std::vector<std::vector<Variant>> ordered;
    std::vector<Variant> orderedKeys;
    ordered.reserve(order.size());
    orderedKeys.reserve(keys.size());
    for (std::size_t i : order) {
        step();
        // `order` holds each position once, so no row or key is moved from twice.
        ordered.push_back(std::move(bound[i]));
        for (std::size_t g = 0; g < levels; ++g)
            orderedKeys.push_back(std::move(keys[i * levels + g]));
    }
    bound_ = std::move(ordered);
    keys_ = std::move(orderedKeys);
    // given_[i] is the place, from 0, at which the row now standing at i was given. Rows() needs
    // it to restore that order.
    given_ = std::move(order);
    columns_ = std::move(rows);
    Invalidate();
}

RowTable Report::Rows() const
{
    RowTable out;
    for (int i = 0; i < columns_.ColumnCount(); ++i)
        out.AddColumn(columns_.ColumnAt(i).name, columns_.ColumnAt(i).qualified);
    // Turns given_ around: if given_ is 2, 0, 1, then `at` becomes 1, 2, 0, and the row given
    // first is found at bound_[1]. The copies are then cut to the given columns, leaving the
    // computed values out.
    std::vector<std::size_t> at(given_.size());
    for (std::size_t i = 0; i < given_.size(); ++i)
        at[given_[i]] = i;
    for (std::size_t i : at) {
        const std::vector<Variant> &row = bound_[i];
        out.AddRow(std::vector<Variant>(
            row.begin(), row.begin() + std::min<std::ptrdiff_t>(columns_.ColumnCount(), std::ptrdiff_t(row.size()))));
    }
    return out;
}

QSizeF Report::PageSizeMm() const
{
    const QSizeF s = pageSize_.size(QPageSize::Millimeter);
    // The page size itself is kept upright, and turning is left to the orientation: A4 gives 210
    // by 297 mm, or 297 by 210 in landscape.
    return orientation_ == QPageLayout::Landscape ? s.transposed() : s;
}

// Made at first use and then kept, so choices made in the setup dialog still hold when the report
// is printed.
QPrinter &Report::Printer()
{
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageSize(pageSize_);
        printer_->setPageOrientation(QPageLayout::Orientation(orientation_));
        if (!title_.isEmpty())
            printer_->setDocName(title_);
    }
    return *printer_;
}

// A printer whose start failed can stay active and refuse every later change (a PDF file chosen in the
// print dialog among them): the report takes a new one with the same choices.
void Report::RenewPrinter()
{
    if (!printer_)
        return;
    const QPrinter &old = *printer_;
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (old.outputFormat() == QPrinter::NativeFormat && !old.printerName().isEmpty())
        fresh->setPrinterName(old.printerName());
    else if (old.outputFormat() != QPrinter::NativeFormat)
        fresh->setOutputFormat(old.outputFormat());
    if (!old.outputFileName().isEmpty())
        fresh->setOutputFileName(old.outputFileName());
    fresh->setPageLayout(old.pageLayout());
    fresh->setDocName(old.docName());
    fresh->setCopyCount(old.copyCount());
    fresh->setCollateCopies(old.collateCopies());
    fresh->setColorMode(old.colorMode());
    fresh->setDuplex(old.duplex());
    fresh->setPrintRange(old.printRange());
    fresh->setFromTo(old.fromPage(), old.toPage());
    // Replaced last, since `old` refers to the printer that goes away here. References handed out
    // by Printer() before end with it.
    printer_ = std::move(fresh);
}

void Report::AdoptPrinterPage()
{
    const QPageLayout layout = Printer().pageLayout();
    // Sizes are compared by their measures, not their names, so a dialog closed with the page
    // unchanged does not invalidate the report.
    if (!layout.pageSize().isEquivalentTo(pageSize_) || int(layout.orientation()) != orientation_) {
        pageSize_ = layout.pageSize();
        orientation_ = int(layout.orientation());
        Invalidate();
    }
}

bool Report::PrinterSetup(QWidget *owner)
{
    zv::ui::PrintRequest request;
    request.printer = &Printer();
    request.owner = owner;
    if (!zv::ui::ShowPrintSetup(request))
        return false;
    AdoptPrinterPage();
    return true;
}

bool Report::PrintOut(bool prompt, QWidget *owner)
{
    QPrinter &printer = Printer();
    if (prompt) {
        zv::ui::PrintRequest request;
        request.printer = &printer;
        request.owner = owner;
        if (!zv::ui::ShowPrinter(request))
            return false;
        // Must come before PrintTo, which sets the printer's page from the report's own size and
        // orientation and would otherwise undo the choice made in the dialog.
        AdoptPrinterPage();
    }
    try {
        PrintTo(printer);
    } catch (const zv::Error &e) {
        // `printer` refers to the replaced object from here on, so both ways out leave without
        // using it. A cancel is answered with false, like a closed dialog; other errors go on to
        // the caller.
        RenewPrinter();
        if (e.Number() == err::Cancelled)
            return false;
        throw;
    }
    // A report printed to a file leaves nothing on paper: the user is told where the file went.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        zv::ui::Show(QStringLiteral("Saved to %1")
                         .arg(QDir::toNativeSeparators(QFileInfo(printer.outputFileName()).absoluteFilePath())),
                     zv::ui::buttons::OK, zv::ui::icon::Information);
    return true;
}

QString Report::ExportName() const
{
    QString name = title_;
    for (QChar &c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"/\\:*?\"<>|").contains(c))
            c = QLatin1Char('-');
    auto trimmed = [](QString text) {
        while (!text.isEmpty() && (text.front().isSpace() || text.front() == QLatin1Char('.')))
            text.remove(0, 1);
        while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char('.')))
            text.chop(1);
        return text;
    };
    // Signs not allowed in file names have become dashes, and dots and spaces go from both ends:
    // "Sales 3/2024." gives "Sales 3-2024". A title of dots alone ends up empty and gives way to
    // the template's file name, then to "Report".
    name = trimmed(name);
    if (name.isEmpty() && !fileName_.isEmpty())
        name = trimmed(QFileInfo(fileName_).completeBaseName());
    return name.isEmpty() ? QStringLiteral("Report") : name;
}

bool Report::Export(QWidget *owner, const QString &folder, QString *written)
{
    zv::ui::FileRequest request;
    request.title = QStringLiteral("Export Report");
    request.filter = QStringLiteral("PDF Files (*.pdf)|*.pdf|CSV Files (*.csv)|*.csv|HTML Files (*.html)|*.html;*.htm");
    request.flags = zv::ui::fileflag::OverwritePrompt | zv::ui::fileflag::PathMustExist;
    request.owner = owner;
    request.initialDir = folder;
    request.fileName = ExportName();
    const zv::ui::FileResult chosen = zv::ui::ShowSave(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return false;
    // The index counts from 1 in the order of the filter text above, so the two must change
    // together. Any other index means PDF.
    const ExportFormat format = chosen.filterIndex == 2   ? ExportFormat::Csv
                                : chosen.filterIndex == 3 ? ExportFormat::Html
                                                          : ExportFormat::Pdf;
    QString file = chosen.fileName;
    const QString suffix = QFileInfo(file).suffix().toLower();
    const bool known = format == ExportFormat::Pdf ? suffix == QLatin1String("pdf")
                       : format == ExportFormat::Csv
                           ? suffix == QLatin1String("csv")
                           : (suffix == QLatin1String("html") || suffix == QLatin1String("htm"));
    // An ending is added only where there is none. One typed by the user stays, even if it does
    // not match: "list.txt" saved as CSV keeps its name.
    if (!known && suffix.isEmpty())
        file += format == ExportFormat::Pdf   ? QStringLiteral(".pdf")
                : format == ExportFormat::Csv ? QStringLiteral(".csv")
                                              : QStringLiteral(".html");
    try {
        ExportTo(file, format);
    } catch (const zv::Error &e) {
        if (e.Number() == err::Cancelled)
            return false;
        throw;
    }
    // Set only after the export succeeded, with the ending that may have been added, so after a
    // cancel the caller's string is untouched.
    if (written)
        *written = file;
    return true;
}

} // namespace zv::report
