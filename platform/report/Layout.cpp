// Laying the bound rows out into pages. Bands have fixed heights, so a page's content does not
// depend on text measurement: one pass finds the page count, a second fills in {pages}.
#include "report/Internal.h"
#include "runtime/Clock.h"

#include "runtime/Error.h"
#include "runtime/Format.h"
#include "runtime/Regional.h"

#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace zv::report {

namespace detail {

// A mark is worked out for each side first, so values of different kinds are ordered by kind
// alone: the text "10" comes after the number 99. Two blanks, Null or Empty, are equal. FindGroups
// takes a result of 0 as "same group", so rows whose keys differ only in letter case fall into one
// group, and any change here moves group breaks as well as the sorting.
int Compare(const Variant &a, const Variant &b)
{
    auto rank = [](const Variant &v) {
        switch (v.Type()) {
        case VarType::Empty:
        case VarType::Null: return 0;
        case VarType::Date: return 2;
        case VarType::String: return 3;
        // Whatever is not blank, a date or a text is compared as a number, Booleans included.
        default: return 1;
        }
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0: return 0;
    case 1: {
        const double x = zv::CDbl(a), y = zv::CDbl(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
        const double x = a.AsDate().Serial(), y = b.AsDate().Serial();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default: {
        const int c = a.AsString().compare(b.AsString(), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

// The result is a real Date, not a label, so keys still sort by time and GroupLabel can word them
// later. Blank values, and texts that do not read as dates, come back unchanged and group by their
// own value.
Variant GroupKey(const Variant &value, DatePart by)
{
    if (by == DatePart::None || value.IsNull() || value.IsEmpty())
        return value;
    if (value.Type() != VarType::Date && !(value.Type() == VarType::String && zv::IsDate(value)))
        return value;
    const Date d = zv::CDate(value);
    switch (by) {
    case DatePart::Day: return Date::FromYMD(d.Year(), d.Month(), d.Day());
    // Weekday() counts from Sunday as 1, so a Wednesday (4) goes back 3 days and a Sunday none.
    // The day can come out as zero or less early in a month, which relies on FromYMD rolling back
    // into the month before.
    case DatePart::Week: return Date::FromYMD(d.Year(), d.Month(), d.Day() - (d.Weekday() - 1));
    // The days since Monday: Monday (2) gives 7 % 7 = 0, Wednesday (4) gives 9 % 7 = 2, Sunday (1)
    // gives 6.
    case DatePart::IsoWeek: return Date::FromYMD(d.Year(), d.Month(), d.Day() - (d.Weekday() + 5) % 7);
    case DatePart::Month: return Date::FromYMD(d.Year(), d.Month(), 1);
    // Integer division drops to the quarter's first month: August gives 7 / 3 * 3 + 1 = 7, July.
    case DatePart::Quarter: return Date::FromYMD(d.Year(), (d.Month() - 1) / 3 * 3 + 1, 1);
    case DatePart::Year: return Date::FromYMD(d.Year(), 1, 1);
    case DatePart::None: break;
    }
    return value;
}

} // namespace detail

// Turns the bound rows of one report into pages (Run) or into lines of cells for an export
// (DetailRows, SummaryLines). The group ends are worked out once, in the constructor, from the
// rows as they are then, so a Layout must not outlive a change to the bound rows or their keys. It
// holds references to the report and its template and owns neither.
class Layout {
public:
    // `counting`: only the number of pages is wanted, so no text is made.
    explicit Layout(Report &r, bool counting = false) : r_(r), t_(*r.t_), counting_(counting) { FindGroups(); }

    std::vector<Page> Run(int totalPages);
    // `files`: each figure in a file's own form (the CSV's), else as printed.
    std::vector<QStringList> DetailRows(bool files = false);
    // The pointers lead into the template's own detail band, so they hold only as long as the
    // template does.
    static std::vector<const Element *> DetailFields(const Template &t);
    // A report of totals alone: the group and report bands it prints, one line each in the order printed, a
    // column for each left edge their texts and fields start at. Empty when the report has detail fields
    // or its group and report bands hold no field.
    static std::vector<double> SummaryColumns(const Template &t);
    // One caption for each of SummaryColumns, in the same order. Call it only when that list is
    // not empty.
    static QStringList SummaryCaptions(const Template &t);
    std::vector<QStringList> SummaryLines();

private:
    // What a band or cell is made from: one row to show and a half-open range of rows, `from` up
    // to but not including `to`, to sum over. A row of -1 means there is none, and columns, record
    // numbers and group labels then come out empty.
    struct Context {
        int row = -1; // the bound row the band shows
        int from = 0, to = 0; // the rows its summaries cover
        int group = 0; // group bands: their level
    };

    void FindGroups();
    int GroupEnd(int level, int row) const; // level from 0
    QString Formula(const QString &name) const;
    QString Text(const Element &e, const Context &c) const;
    // A field's figure in a file's own form; none when the field shows no figure (a date, a word, a text).
    std::optional<QString> FileFigure(const Element &e, const Context &c) const;
    QString FileText(const Element &e, const Context &c) const;
    Context SummaryScope(const Element &e, const Context &c) const;
    double CalcValue(const Element &e, const Context &c) const;
    bool IsFigure(const Element &e, const Context &c) const;
    Variant Summary(const Element &e, const Context &c) const;
    QString Format(const Variant &v, const FormatSpec &f) const;
    QString GroupLabel(const Context &c, const Element &e) const;

    void StartPage(const Band *before = nullptr, const Context *context = nullptr);
    void FinishPage();
    void Place(const Band *band, const Context &c, double reserve = 0);
    void Emit(const Band &band, const Context &c, double top);

    Report &r_;
    const Template &t_;
    const bool counting_;
    // Filled for each row, not just a group's first, so GroupEnd(level, row - 1) == row asks
    // whether a group starts at the row.
    std::vector<std::vector<int>> groupEnd_; // [level][row]: the end of the group that starts at the row
    // The groups a band placed now belongs to, outermost first, with their headers' contexts: a page
    // that one of them runs onto opens with their captions again.
    std::vector<Context> open_;
    // How many entries of open_ count at the moment. Run changes it around its calls to Place,
    // which repeats just that many captions on a new page.
    std::size_t openCount_ = 0;
    // layout state
    std::vector<Page> pages_;
    // The page count that {pages} prints; while it is 0 the text is left blank, as in the exports,
    // which never set it.
    int total_ = 0;
    double y_ = 0;
    // True until a band of the body is placed on the page. Place never breaks an empty body, so a
    // band taller than the page is put down where it is rather than sending out blank pages.
    bool bodyEmpty_ = true;
    // The last band asked for a new page after it. The break waits for the next band, so nothing
    // blank follows when that band was the last.
    bool breakPending_ = false;
    // The highest row reached so far, from which page headers and footers take the row they show;
    // -1 before the first.
    int lastRow_ = -1;
    QSizeF size_;
};

void Layout::FindGroups()
{
    // The rows are walked from last to first, so the end of the current group is known before its
    // rows are met. With keys A, A, B: row 2 gets 3 and starts a group, so `end` becomes 2, and
    // rows 1 and 0 get 2.
    const int n = int(r_.bound_.size());
    const std::size_t levels = t_.groups.size();
    groupEnd_.assign(levels, std::vector<int>(std::size_t(n), n));
    for (std::size_t level = 0; level < levels; ++level) {
        int end = n;
        for (int row = n - 1; row >= 0; --row) {
            groupEnd_[level][std::size_t(row)] = end;
            // A change in an outer key starts the inner groups too, even when the inner key stays
            // the same. Run counts on this: where an outer group ends, those inside it end as
            // well.
            bool starts = row == 0;
            for (std::size_t l = 0; !starts && l <= level; ++l)
                starts = detail::Compare(r_.Key(row, int(l)), r_.Key(row - 1, int(l))) != 0;
            if (starts)
                end = row;
        }
    }
}

int Layout::GroupEnd(int level, int row) const
{
    return groupEnd_[std::size_t(level)][std::size_t(row)];
}

QString Layout::Formula(const QString &name) const
{
    // The name must be one of the template's formulas, as its index is used directly.
    return r_.formulas_[std::size_t(t_.FormulaIndex(name))];
}

// Blank values print as nothing under each kind of format. The value is otherwise formatted by the
// kind, with the pattern or the digits read from a formula where the format names one.
QString Layout::Format(const Variant &v, const FormatSpec &f) const
{
    if (v.IsNull() || v.IsEmpty())
        return QString();
    // A pattern or digit count starting with @ names a formula, and the formula's text takes its
    // place.
    auto arg = [&](const QString &s) { return s.startsWith(QLatin1Char('@')) ? Formula(s.mid(1)) : s; };
    // Takes 0 to 15; any other number, or a text that is no whole number, gives -1, which leaves
    // the choice to the formatting function.
    auto digits = [&] {
        bool ok = false;
        const int n = arg(f.digits).trimmed().toInt(&ok);
        return ok && n >= 0 && n <= 15 ? n : -1;
    };
    try {
        switch (f.kind) {
        case FormatSpec::Kind::Default: return zv::Format(v);
        case FormatSpec::Kind::Format: {
            const QString p = arg(f.pattern);
            // A date's "Short Date" goes through the report's own short date picture, the same one
            // that group labels and {print date} texts use.
            if (v.Type() == VarType::Date && p.compare(QLatin1String("Short Date"), Qt::CaseInsensitive) == 0)
                return zv::FormatPicture(v, r_.ShortDate());
            return zv::Format(v, p);
        }
        case FormatSpec::Kind::Picture: {
            const QString p = arg(f.pattern);
            return zv::FormatPicture(v, p.isEmpty() ? r_.ShortDate() : p);
        }
        case FormatSpec::Kind::Number: return zv::FormatNumber(v, digits());
        case FormatSpec::Kind::Currency: return zv::FormatCurrency(v, digits());
        case FormatSpec::Kind::Percent: return zv::FormatPercent(v, digits());
        }
    } catch (const zv::Error &) {
        // A text that is no number under a number format prints as it is.
    }
    return zv::CStr(v);
}

// Works over the rows c.from to c.to - 1, skipping blanks, and over an empty range gives 0 for a
// count, sum or average and Null for a minimum or maximum. The caller widens the range through
// SummaryScope first when the field asks for the whole report.
Variant Layout::Summary(const Element &e, const Context &c) const
{
    const auto &rows = r_.bound_;
    // A count of no particular column counts rows, blank ones too. The other kinds need a slot of
    // 0 or more, since it indexes the row below.
    if (e.summary == SummaryKind::Count && e.slot < 0)
        return Variant(long(c.to - c.from));
    long count = 0;
    double sum = 0;
    Variant best = Variant::Null();
    for (int i = c.from; i < c.to; ++i) {
        const Variant &v = rows[std::size_t(i)][std::size_t(e.slot)];
        if (v.IsNull() || v.IsEmpty())
            continue;
        switch (e.summary) {
        case SummaryKind::Count: ++count; break;
        case SummaryKind::Sum:
        case SummaryKind::Average:
            // Text that is no number is left out of the average's divisor as well as the sum: 10,
            // "n/a" and 20 average to 30 / 2 = 15. Dates count by their serial number.
            if (v.Type() != VarType::String || zv::IsNumeric(v)) {
                sum += zv::CDbl(v.Type() == VarType::Date ? Variant(v.AsDate().Serial()) : v);
                ++count;
            }
            break;
        case SummaryKind::Minimum:
        case SummaryKind::Maximum: {
            // Uses the report's sort order, so a column of mixed kinds still has a minimum and
            // maximum. Of equal values the first one stays.
            const int cmp = best.IsNull() ? 0 : detail::Compare(v, best);
            if (best.IsNull() || (e.summary == SummaryKind::Minimum ? cmp < 0 : cmp > 0))
                best = v;
            break;
        }
        }
    }
    switch (e.summary) {
    case SummaryKind::Count: return Variant(count);
    case SummaryKind::Sum: return Variant(sum);
    case SummaryKind::Average: return Variant(count ? sum / double(count) : 0.0);
    default: return best;
    }
}

QString Layout::GroupLabel(const Context &c, const Element &e) const
{
    // Outside the group bands c.group is 0, and the label is then that of the innermost group.
    // Levels count from 1 here, but from 0 in Key.
    const int level = c.group > 0 ? c.group : int(t_.groups.size());
    if (level < 1 || c.row < 0)
        return QString();
    const GroupSpec &g = t_.groups[std::size_t(level - 1)];
    const Variant &key = r_.Key(c.row, level - 1);
    // A format set on the field wins. Only a date key without one is worded by the way it was
    // grouped; a key that is no date prints as its value.
    if (e.format.kind != FormatSpec::Kind::Default || key.Type() != VarType::Date)
        return Format(key, e.format);
    const Date d = key.AsDate();
    switch (g.by) {
    case DatePart::Month: return zv::Format(key, QStringLiteral("mmmm yyyy"));
    // A key of 1 July 2024 gives 6 / 3 + 1 = 3, so "Q3 2024".
    case DatePart::Quarter: return QStringLiteral("Q%1 %2").arg((d.Month() - 1) / 3 + 1).arg(d.Year());
    case DatePart::Year: return QString::number(d.Year());
    default: return zv::FormatPicture(key, r_.ShortDate());
    }
}

QString Layout::Text(const Element &e, const Context &c) const
{
    // The page being filled is the last one in pages_. The exports make no pages, so there the
    // number is 0 and prints as nothing.
    const int page = pages_.empty() ? 0 : pages_.back().number;
    if (e.kind == Element::Kind::Text) {
        QString out;
        for (const Segment &s : e.segments) {
            switch (s.kind) {
            case Segment::Kind::Literal: out += s.text; break;
            case Segment::Kind::Formula: out += Formula(s.text); break;
            case Segment::Kind::Title: out += r_.title_; break;
            case Segment::Kind::Page: out += page > 0 ? QString::number(page) : QString(); break;
            case Segment::Kind::Pages: out += total_ > 0 ? QString::number(total_) : QString(); break;
            case Segment::Kind::PrintDate: out += zv::FormatPicture(Variant(zv::Clock::Today()), r_.ShortDate()); break;
            }
        }
        return out;
    }
    switch (e.value) {
    case Element::Value::Column:
        return c.row < 0 ? QString() : Format(r_.bound_[std::size_t(c.row)][std::size_t(e.slot)], e.format);
    case Element::Value::Formula: return Formula(e.column);
    case Element::Value::Title: return r_.title_;
    case Element::Value::Page: return page > 0 ? QString::number(page) : QString();
    case Element::Value::Pages: return total_ > 0 ? QString::number(total_) : QString();
    case Element::Value::RecordNumber: return c.row < 0 ? QString() : QString::number(c.row + 1);
    case Element::Value::Group: return GroupLabel(c, e);
    // The order matters: the scope is settled first, then the summary is taken over it, and only
    // the finished value is formatted.
    case Element::Value::Summary: return Format(Summary(e, SummaryScope(e, c)), e.format);
    case Element::Value::Calc: return Format(Variant(CalcValue(e, c)), e.format);
    }
    return QString();
}

Layout::Context Layout::SummaryScope(const Element &e, const Context &c) const
{
    // Only the range is widened; the row and the group level stay those of the band.
    Context whole = c;
    if (e.reportScope)
        whole.from = 0, whole.to = int(r_.bound_.size());
    return whole;
}

double Layout::CalcValue(const Element &e, const Context &c) const
{
    const Context whole = SummaryScope(e, c);
    // Evaluate asks for each reference by its text: past the first character it is a position in
    // e.parts, so one ending in 2 stands for e.parts[2]. The parts share one scope, and a blank
    // summary counts as 0 in the sum.
    return detail::Evaluate(*e.calc, [&](const Expr &ref) {
        return detail::Number(Summary(e.parts[std::size_t(ref.ref.mid(1).toInt())], whole));
    });
}

// First finds the raw value just as Text would, then writes it by the field's format. Each case
// that gives nothing makes FileText fall back to the printed text, so a case missed here shows up
// in the file as a printed figure, not as an empty cell.
std::optional<QString> Layout::FileFigure(const Element &e, const Context &c) const
{
    if (e.kind != Element::Kind::Field)
        return std::nullopt;
    Variant v;
    switch (e.value) {
    case Element::Value::Column:
        if (c.row < 0)
            return std::nullopt;
        v = r_.bound_[std::size_t(c.row)][std::size_t(e.slot)];
        break;
    case Element::Value::Summary: v = Summary(e, SummaryScope(e, c)); break;
    case Element::Value::Calc: v = Variant(CalcValue(e, c)); break;
    case Element::Value::RecordNumber:
        if (c.row < 0)
            return std::nullopt;
        v = Variant(long(c.row + 1));
        break;
    case Element::Value::Group: {
        // The same choice of level as in GroupLabel; the two must stay alike for a file to show
        // the group the page shows.
        const int level = c.group > 0 ? c.group : int(t_.groups.size());
        if (level < 1 || c.row < 0)
            return std::nullopt;
        v = r_.Key(c.row, level - 1);
        break;
    }
    default: return std::nullopt; // formulas, the title and page numbers are texts
    }
    auto arg = [&](const QString &s) { return s.startsWith(QLatin1Char('@')) ? Formula(s.mid(1)) : s; };
    // Unlike the digits in Format, a missing or unusable count is replaced here by the regional
    // one, because the percent case has to add to it.
    auto places = [&](int regional) {
        bool ok = false;
        const int n = arg(e.format.digits).trimmed().toInt(&ok);
        return ok && n >= 0 && n <= 15 ? n : regional;
    };
    const RegionalSettings &rs = RegionalSettings::Current();
    QString out;
    bool figure = false;
    switch (e.format.kind) {
    case FormatSpec::Kind::Default: figure = zv::FileFigure(v, QString(), out); break;
    case FormatSpec::Kind::Format: figure = zv::FileFigure(v, arg(e.format.pattern), out); break;
    case FormatSpec::Kind::Picture: break; // a date
    case FormatSpec::Kind::Number: figure = zv::FileFigure(v, places(rs.numberDigits), out); break;
    case FormatSpec::Kind::Currency: figure = zv::FileFigure(v, places(rs.currencyDigits), out); break;
    // The fraction the percent stands for: two places more.
    case FormatSpec::Kind::Percent: figure = zv::FileFigure(v, places(rs.numberDigits) + 2, out); break;
    }
    if (!figure)
        return std::nullopt;
    return out;
}

QString Layout::FileText(const Element &e, const Context &c) const
{
    // The figure is tried first, since the printed text may carry grouping marks or a currency
    // sign that a file's reader would not take as a number.
    if (std::optional<QString> figure = FileFigure(e, c))
        return *figure;
    return Text(e, c);
}

// A field that holds a number: its text is a figure, which is never cut.
bool Layout::IsFigure(const Element &e, const Context &c) const
{
    if (e.kind != Element::Kind::Field)
        return false;
    switch (e.value) {
    case Element::Value::Calc:
    case Element::Value::RecordNumber:
    case Element::Value::Page:
    case Element::Value::Pages: return true;
    // A minimum or maximum may be a date or a text, so it is not taken for a figure; counts, sums
    // and averages are numbers whatever the column holds.
    case Element::Value::Summary: return e.summary != SummaryKind::Minimum && e.summary != SummaryKind::Maximum;
    // Goes by the type of this row's value, not the column's, so the same field can be a figure in
    // one row and none in the next.
    case Element::Value::Column: {
        if (c.row < 0)
            return false;
        const Variant &v = r_.bound_[std::size_t(c.row)][std::size_t(e.slot)];
        switch (v.Type()) {
        case VarType::Empty:
        case VarType::Null:
        case VarType::Date:
        case VarType::String:
        case VarType::Boolean: return false;
        default: return true;
        }
    }
    default: return false;
    }
}

void Layout::Emit(const Band &band, const Context &c, double top)
{
    // Bands have fixed heights: what they hold never moves a page break.
    if (counting_)
        return;
    // Needs a page already begun by StartPage. Element rectangles are relative to their band, so
    // they are moved by the left margin and the band's top.
    Page &page = pages_.back();
    const double left = t_.margins.left();
    for (const Element &e : band.elements) {
        const QRectF rect = e.rect.translated(left, top);
        switch (e.kind) {
        case Element::Kind::Line:
            // The line runs from corner to corner, so a rectangle without height gives a level
            // line and one without width an upright one.
            page.lines.push_back({QLineF(rect.topLeft(), rect.bottomRight()), e.lineWidth, e.color});
            break;
        case Element::Kind::Box: page.boxes.push_back({rect, e.lineWidth, e.color, e.fill}); break;
        case Element::Kind::Text:
        case Element::Kind::Field: {
            PlacedText p;
            p.rect = rect;
            p.text = Text(e, c);
            // An element without a font or size of its own takes the template's.
            p.font = e.font.isEmpty() ? t_.font : e.font;
            p.size = e.size > 0 ? e.size : t_.fontSize;
            p.bold = e.bold;
            p.italic = e.italic;
            p.align = e.align;
            p.color = e.color;
            // A number formatted to words ("Long", "Yes") is no figure; one with digits is.
            if (IsFigure(e, c) && std::any_of(p.text.cbegin(), p.text.cend(), [](QChar ch) { return ch.isDigit(); }))
                detail::FitFigure(p);
            page.texts.push_back(std::move(p));
            break;
        }
        }
    }
}

// `before`: a band that goes above the page header (the report header on the first page).
void Layout::StartPage(const Band *before, const Context *context)
{
    // The page must be in pages_ before the first Emit, which draws on the last page and reads its
    // number for {page}.
    Page p;
    p.number = int(pages_.size()) + 1;
    p.size = size_;
    pages_.push_back(std::move(p));
    y_ = t_.margins.top();
    bodyEmpty_ = true;
    breakPending_ = false;
    if (before) {
        Emit(*before, *context, y_);
        y_ += before->height;
        // A report header that asks for a new page after it stands on a page of its own: that page
        // gets its footer but no page header. The inner call passes no `before`, so it goes no
        // deeper.
        breakPending_ = before->newPageAfter;
        if (breakPending_) {
            FinishPage();
            StartPage();
            return;
        }
    }
    if (const Band *h = t_.FindBand(BandKind::PageHeader)) {
        Context c;
        // The header shows the row after lastRow_, the next to come, or lastRow_ itself when no
        // row follows. Without rows it stays -1.
        c.row = lastRow_ + 1 < int(r_.bound_.size()) ? lastRow_ + 1 : lastRow_;
        c.to = int(r_.bound_.size());
        Emit(*h, c, y_);
        y_ += h->height;
    }
    // Under a report header the page counts as begun, so the first body band may still move to a
    // new page. A page header alone does not count.
    bodyEmpty_ = !before;
}

void Layout::FinishPage()
{
    // The footer sits against the bottom margin wherever the body ended; Place keeps its height
    // free on each page.
    if (const Band *f = t_.FindBand(BandKind::PageFooter)) {
        Context c;
        c.row = lastRow_;
        c.to = int(r_.bound_.size());
        Emit(*f, c, size_.height() - t_.margins.bottom() - f->height);
    }
}

// `reserve` is the height that must still fit below the band for it to stay on this page; it moves
// the break but takes no room itself. A band the template does not have is skipped, with no break
// and no change of state.
void Layout::Place(const Band *band, const Context &c, double reserve)
{
    if (!band)
        return;
    const Band *footer = t_.FindBand(BandKind::PageFooter);
    const double bottom = size_.height() - t_.margins.bottom() - (footer ? footer->height : 0);
    // With the bottom at 272 mm, a 6 mm band at 260 fits alone, but with a reserve of 8 it needs
    // 274 and moves on. The tiny allowance keeps rounding in the added heights from pushing out a
    // band that fits exactly.
    const bool full = y_ + band->height + reserve > bottom + 1e-9;
    if (!bodyEmpty_ && (full || breakPending_ || band->newPageBefore)) {
        FinishPage();
        StartPage();
        // The captions of the open groups are repeated without setting bodyEmpty_, and without a
        // check for room: the band that caused the break follows on this page in any case.
        for (std::size_t level = 0; level < openCount_; ++level)
            if (const Band *h = t_.FindBand(BandKind::GroupHeader, int(level) + 1)) {
                Emit(*h, open_[level], y_);
                y_ += h->height;
            }
    }
    Emit(*band, c, y_);
    y_ += band->height;
    bodyEmpty_ = false;
    breakPending_ = band->newPageAfter;
    // Set after any break above, so the footer of the page just closed shows its own last row and
    // not the one that moved on. It only goes up.
    if (c.row > lastRow_)
        lastRow_ = c.row;
}

// One pass over the rows: for each, the headers of the groups starting there, the detail band,
// then the footers of the groups ending there. The counting pass runs this same code with the text
// left out, so both passes break pages at the same rows. A cancel raised from a step leaves
// through here.
std::vector<Page> Layout::Run(int totalPages)
{
    total_ = totalPages;
    size_ = r_.PageSizeMm();
    pages_.clear();
    lastRow_ = -1;
    const int n = int(r_.bound_.size());
    const int levels = int(t_.groups.size());
    const Band *detailBand = t_.FindBand(BandKind::Detail);
    const Band *reportFooter = t_.FindBand(BandKind::ReportFooter);
    open_.assign(std::size_t(levels), Context{});
    openCount_ = 0;
    // A missing band takes no height, so it adds nothing to a reserve.
    auto height = [](const Band *b) { return b ? b->height : 0.0; };

    Context all;
    all.row = n > 0 ? 0 : -1;
    all.to = n;
    StartPage(t_.FindBand(BandKind::ReportHeader), &all);

    // The first row of each level's current group. groupEnd_ tells only where a group ends, and
    // the footers and detail summaries need its start too.
    std::vector<int> groupStart(std::size_t(levels), 0);
    for (int row = 0; row < n; ++row) {
        // Every 256th row reports progress. For 1000 rows the counting pass tells 0 to 768 and the
        // second 1000 to 1768, of the 2000 steps that Pages announced.
        if ((row & 255) == 0)
            detail::Work::StepOf(r_, counting_ ? row : n + row);
        // Headers of the groups that start here, outermost first.
        for (int level = 0; level < levels; ++level) {
            const bool starts = row == 0 || GroupEnd(level, row - 1) == row;
            if (!starts)
                continue;
            groupStart[std::size_t(level)] = row;
            // A header keeps room for the headers inside it and one detail row, so it is not left
            // alone at the foot of a page. With headers of 8 and 6 mm and a 5 mm detail, the outer
            // one asks for 8 + 11 = 19 mm.
            double reserve = height(detailBand);
            for (int inner = level + 1; inner < levels; ++inner)
                reserve += height(t_.FindBand(BandKind::GroupHeader, inner + 1));
            // The range runs to the group's end, so a header can show totals of rows not yet
            // printed.
            Context c{row, row, GroupEnd(level, row), level + 1};
            // Only the outer groups are open while this header is placed. Counting its own level
            // would print it twice after a break: once as a repeated caption, once as itself.
            openCount_ = std::size_t(level);
            Place(t_.FindBand(BandKind::GroupHeader, level + 1), c, reserve);
            open_[std::size_t(level)] = c;
        }
        openCount_ = std::size_t(levels);
        // A group's last row takes the totals after it along, so no total starts a page alone.
        double totals = 0;
        // The test asks whether the level's current group ends with this row. Several levels can
        // end at once, and their footers are then reserved together.
        for (int level = levels - 1; level >= 0; --level)
            if (GroupEnd(level, groupStart[std::size_t(level)]) == row + 1)
                totals += height(t_.FindBand(BandKind::GroupFooter, level + 1));
        if (row == n - 1)
            totals += height(reportFooter);
        // A summary in the detail band covers the innermost group, or the whole report when there
        // are no groups.
        Context d{row, levels ? groupStart[std::size_t(levels - 1)] : 0, levels ? GroupEnd(levels - 1, row) : n, 0};
        Place(detailBand, d, totals);
        // Place does nothing when there is no detail band, so the row is recorded here for the
        // page headers and footers.
        lastRow_ = row;
        // Footers of the groups that end here, innermost first. Each takes the totals after it along (the
        // outer groups' ending here, the report's after the last row): a report of totals alone has no
        // detail row to keep them with its last one.
        for (int level = levels - 1; level >= 0; --level) {
            const int start = groupStart[std::size_t(level)];
            if (GroupEnd(level, start) != row + 1)
                continue;
            double after = row == n - 1 ? height(reportFooter) : 0;
            for (int outer = level - 1; outer >= 0; --outer)
                if (GroupEnd(outer, groupStart[std::size_t(outer)]) == row + 1)
                    after += height(t_.FindBand(BandKind::GroupFooter, outer + 1));
            Context c{row, start, row + 1, level + 1};
            // The footer's own group still counts as open, so if the footer moves to a new page
            // its caption stands above it; the group is closed right after.
            openCount_ = std::size_t(level) + 1;
            Place(t_.FindBand(BandKind::GroupFooter, level + 1), c, after);
            openCount_ = std::size_t(level);
        }
    }
    // The report footer belongs to no group, so a page it opens repeats no captions.
    openCount_ = 0;
    all.row = n > 0 ? n - 1 : -1;
    Place(reportFooter, all);
    FinishPage();
    // pages_ is a member, so without the move the pages would be copied. Run clears it at the
    // start and does not depend on what is left.
    return std::move(pages_);
}

std::vector<const Element *> Layout::DetailFields(const Template &t)
{
    std::vector<const Element *> fields;
    if (const Band *d = t.FindBand(BandKind::Detail))
        for (const Element &e : d->elements)
            if (e.kind == Element::Kind::Field)
                fields.push_back(&e);
    // Columns follow the left edges on the page, not the order in the template; the stable sort
    // keeps the template's order for fields at the same edge. Captions and cells both use this
    // list, which keeps them in step.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const Element *a, const Element *b) { return a->rect.x() < b->rect.x(); });
    return fields;
}

std::vector<QStringList> Layout::DetailRows(bool files)
{
    const std::vector<const Element *> fields = DetailFields(t_);
    const int n = int(r_.bound_.size());
    const int levels = int(t_.groups.size());
    std::vector<QStringList> out;
    out.reserve(std::size_t(n));
    int start = 0;
    for (int row = 0; row < n; ++row) {
        if ((row & 255) == 0)
            detail::Work::StepOf(r_, row);
        // Follows the innermost group's first row, so summaries in the cells cover the same rows
        // as in Run's detail band.
        if (levels && (row == 0 || GroupEnd(levels - 1, row - 1) == row))
            start = row;
        Context c{row, levels ? start : 0, levels ? GroupEnd(levels - 1, start) : n, 0};
        QStringList cells;
        for (const Element *e : fields)
            cells << (files ? FileText(*e, c) : Text(*e, c));
        out.push_back(cells);
    }
    return out;
}

namespace {

// The bands a report of totals prints besides its headers and footers of pages: the group headers, outermost
// first, the group footers, innermost first, then the report footer.
std::vector<const Band *> SummaryBands(const Template &t)
{
    std::vector<const Band *> bands;
    const int levels = int(t.groups.size());
    for (int level = 1; level <= levels; ++level)
        if (const Band *b = t.FindBand(BandKind::GroupHeader, level))
            bands.push_back(b);
    for (int level = levels; level >= 1; --level)
        if (const Band *b = t.FindBand(BandKind::GroupFooter, level))
            bands.push_back(b);
    if (const Band *b = t.FindBand(BandKind::ReportFooter))
        bands.push_back(b);
    return bands;
}

bool Written(const Element &e)
{
    return e.kind == Element::Kind::Text || e.kind == Element::Kind::Field;
}

// Left edges a hundredth of a millimetre apart are one column's.
long long EdgeOf(const Element &e)
{
    // Whole hundredths compare exactly, which the sorting and merging of columns needs: 12.341 and
    // 12.344 both give 1234, while 12.346 gives 1235.
    return std::llround(e.rect.x() * 100);
}

} // namespace

std::vector<double> Layout::SummaryColumns(const Template &t)
{
    // A report with detail fields is exported row by row, so it has no summary columns; CsvLines
    // uses the empty list to choose between the two forms.
    if (!DetailFields(t).empty())
        return {};
    bool anyField = false;
    std::vector<long long> edges;
    for (const Band *b : SummaryBands(t))
        for (const Element &e : b->elements)
            if (Written(e)) {
                anyField = anyField || e.kind == Element::Kind::Field;
                edges.push_back(EdgeOf(e));
            }
    // Texts alone make no table: at least one field must stand in the bands.
    if (!anyField)
        return {};
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<double> columns;
    for (long long edge : edges)
        columns.push_back(double(edge) / 100);
    return columns;
}

QStringList Layout::SummaryCaptions(const Template &t)
{
    const std::vector<double> columns = SummaryColumns(t);
    QStringList given(qsizetype(columns.size())), fallback(qsizetype(columns.size()));
    for (const Band *b : SummaryBands(t))
        for (const Element &e : b->elements) {
            if (!Written(e))
                continue;
            // The search starts a little below the edge, so rounding in the division cannot make
            // it pass its own column. The columns were built from these same bands and elements,
            // so a match is there.
            const auto at = std::lower_bound(columns.begin(), columns.end(), double(EdgeOf(e)) / 100 - 0.001);
            const qsizetype i = qsizetype(at - columns.begin());
            // The first caption a band gives the column names it; else the first field's value.
            if (e.captioned && given[i].isEmpty())
                given[i] = e.caption;
            if (e.kind == Element::Kind::Field && fallback[i].isEmpty())
                fallback[i] = e.caption;
        }
    // A column with neither kind of caption keeps an empty one, so the list stays as long as the
    // columns.
    for (qsizetype i = 0; i < given.size(); ++i)
        if (given[i].isEmpty())
            given[i] = fallback[i];
    return given;
}

std::vector<QStringList> Layout::SummaryLines()
{
    const std::vector<double> columns = SummaryColumns(t_);
    const int n = int(r_.bound_.size());
    const int levels = int(t_.groups.size());
    std::vector<QStringList> out;
    if (columns.empty())
        return out;
    // Makes one line of cells for a band, or none when the template lacks it.
    auto line = [&](const Band *band, const Context &c) {
        if (!band)
            return;
        QStringList cells(qsizetype(columns.size()));
        for (const Element &e : band->elements) {
            if (!Written(e))
                continue;
            const auto at = std::lower_bound(columns.begin(), columns.end(), double(EdgeOf(e)) / 100 - 0.001);
            QString &cell = cells[qsizetype(at - columns.begin())];
            const QString text = FileText(e, c);
            // Pieces sharing a left edge within one band are joined in template order: "Total" and
            // then "12" give "Total 12".
            cell = cell.isEmpty() ? text : cell + QLatin1Char(' ') + text;
        }
        out.push_back(cells);
    };
    std::vector<int> groupStart(std::size_t(levels), 0);
    for (int row = 0; row < n; ++row) {
        if ((row & 255) == 0)
            detail::Work::StepOf(r_, row);
        for (int level = 0; level < levels; ++level) {
            // The headers and footers come in the order and with the contexts Run uses, so the
            // lines hold the same totals as the pages. A change to either loop belongs in both.
            if (row != 0 && GroupEnd(level, row - 1) != row)
                continue;
            groupStart[std::size_t(level)] = row;
            line(t_.FindBand(BandKind::GroupHeader, level + 1), Context{row, row, GroupEnd(level, row), level + 1});
        }
        for (int level = levels - 1; level >= 0; --level) {
            const int start = groupStart[std::size_t(level)];
            if (GroupEnd(level, start) == row + 1)
                line(t_.FindBand(BandKind::GroupFooter, level + 1), Context{row, start, row + 1, level + 1});
        }
    }
    // The report footer gives its line even when there are no rows; its summaries then run over an
    // empty range.
    Context all;
    all.row = n > 0 ? n - 1 : -1;
    all.to = n;
    line(t_.FindBand(BandKind::ReportFooter), all);
    return out;
}

// Lays out on the first call and hands back the kept pages afterwards. The reference is to the
// report's own list, which a later layout replaces.
const std::vector<Page> &Report::Pages()
{
    // Progress steps can let events run, and those may ask for the pages again. Such a call gets
    // the pages as they stand instead of starting a second layout inside the first.
    if (!laidOut_ && !laying_) {
        laying_ = true;
        try {
            // Two steps a row, one for each pass; Run numbers its steps to match.
            detail::Work::PhaseOf(*this, QStringLiteral("Laying out the pages"), 2 * int(bound_.size()));
            Layout counting(*this, true);
            // The page count must be known before any text is made, as {pages} may stand on the
            // first page.
            const int total = int(counting.Run(0).size());
            Layout layout(*this);
            // Built apart from pages_, so a cancel or an error part way leaves the earlier pages
            // as they were.
            std::vector<Page> fresh = layout.Run(total);
            // The pages laid out before are freed on a worker: a large report's took 60 ms in one piece,
            // between the layout's last events and the export's first page.
            if (!pages_.empty())
                QThreadPool::globalInstance()->start(
                    [gone = std::make_shared<std::vector<Page>>(std::move(pages_))] { gone->clear(); });
            pages_ = std::move(fresh);
            laidOut_ = true;
        } catch (...) {
            // Without this a cancelled layout would leave the report marked as busy, and no later
            // call would lay it out.
            laying_ = false;
            throw;
        }
        laying_ = false;
    }
    return pages_;
}

// False means the user cancelled, or that a layout was already running when this was called; other
// errors go on to the caller.
bool Report::Prepare()
{
    if (laidOut_)
        return true;
    try {
        // Must be in place before Pages, whose steps go to the report's current work and are
        // dropped when there is none.
        detail::Work work(*this, QStringLiteral("Laying out"));
        Pages();
    } catch (const zv::Error &e) {
        if (e.Number() == err::Cancelled)
            return false;
        throw;
    }
    return laidOut_;
}

// In the same order as the cells of DetailRows, as both come from DetailFields.
QStringList Report::DetailCaptions() const
{
    QStringList out;
    for (const Element *e : Layout::DetailFields(*t_))
        out << e->caption;
    return out;
}

// Works from the bound rows alone, so the pages need not be laid out first. Figures come as
// printed, unlike in CsvLines.
std::vector<QStringList> Report::DetailRows()
{
    detail::Work::PhaseOf(*this, QStringLiteral("Writing the rows"), int(bound_.size()));
    return Layout(*this).DetailRows();
}

// The first line holds the captions. A report of totals alone then gives a line for each group and
// report band, another report a line for each row, with figures in the file's own form.
std::vector<QStringList> Report::CsvLines()
{
    detail::Work::PhaseOf(*this, QStringLiteral("Writing the rows"), int(bound_.size()));
    std::vector<QStringList> lines;
    Layout layout(*this);
    // This check also makes sure there are columns before SummaryCaptions is called, which needs
    // them.
    if (!Layout::SummaryColumns(*t_).empty()) {
        lines.push_back(Layout::SummaryCaptions(*t_));
        for (QStringList &line : layout.SummaryLines())
            lines.push_back(std::move(line));
        return lines;
    }
    lines.push_back(DetailCaptions());
    for (QStringList &row : layout.DetailRows(true))
        lines.push_back(std::move(row));
    return lines;
}

} // namespace zv::report
