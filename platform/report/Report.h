#pragma once
// The report engine: a template (".rpt", see README.md) filled with rows, formula values and a
// title, laid out once into pages of placed texts, lines and boxes, then drawn on the viewer, a
// printer or a PDF, or written out as PDF, CSV or HTML.
//
//   auto report = zv::report::Report::Open(folder + "/Reports/rptNotes.rpt");
//   report->SetDataSource(rs);                        // a zv::db::Recordset, copied once
//   report->SetFormulaText("DateFormat", "dd/MM/yyyy");
//   report->PrintOut();                               // the default printer, no dialog
#include "report/Page.h"
#include "report/Rows.h"

#include <QPageSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace zv::db {
class Recordset;
}

namespace zv::report {

namespace err {
constexpr long BadTemplate = 321; // the runtime's "Invalid file format": damaged, newer or foreign
constexpr long TemplateMissing = 53; // "File not found"
constexpr long UnknownFormula = 9; // "Subscript out of range": no formula at that position or name
constexpr long MissingColumn = 3265; // the rows lack a column the template names
constexpr long PrintFailed = 75; // the printer could not be started or failed
constexpr long ExportFailed = -2147190908; // the export file could not be written
constexpr long Cancelled = 18; // the runtime's "User interrupt occurred": stopped from its progress window
} // namespace err

enum class ExportFormat { Pdf = 1, Csv = 2, Html = 3 };

struct Template;
namespace detail {
class Work;
}

// Told how far a long layout, print or export has gone: what it is doing, and `done` of `total`
// steps of it; false stops it.
using ProgressFn = std::function<bool(const QString &what, int done, int total)>;

class Report {
public:
    // Reads the template file whole, so the file may change or go afterwards.
    static std::shared_ptr<Report> Open(const QString &path);
    // The same from template text; `origin` names it in a refusal.
    static std::shared_ptr<Report> FromText(const QString &text, const QString &origin = QString());
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    QString FileName() const { return fileName_; }

    // The title: the template's until set; {title} in texts and value=title fields show it.
    QString Title() const { return title_; }
    void SetTitle(const QString &title);

    // The picture of the report's short dates: {printdate}, fields formatted "Short Date" or with an
    // empty picture, and groups by day. The regional short date while none is given.
    QString ShortDate() const;
    void SetShortDate(const QString &picture);

    // Formula fields, in the template's order: positions count from 1, names without regard to
    // case. A value is plain text, printed as given (quotes, braces and line breaks included) and
    // never evaluated. An unknown position or name raises err::UnknownFormula.
    int FormulaCount() const;
    QString FormulaName(int position) const;
    QString FormulaText(int position) const;
    QString FormulaText(const QString &name) const;
    void SetFormulaText(int position, const QString &text);
    void SetFormulaText(const QString &name, const QString &text);

    // The rows, copied; a column the template names and the rows lack raises err::MissingColumn
    // and leaves the report's rows as they were. The recordset is read from its first row (its
    // filter applies) and left on its first row.
    void SetDataSource(zv::db::Recordset &rs);
    void SetDataSource(RowTable rows);
    // The rows as given, in their own order.
    RowTable Rows() const;

    // Laying out, printing and exporting a report that takes more than a moment show their progress in a
    // window with Cancel, and keep the program's windows painting meanwhile; cancelled, they raise
    // err::Cancelled and leave no file. A hook set here is told instead (null: the window again).
    void SetProgress(ProgressFn progress) { progress_ = std::move(progress); }
    // Lays the report out now, with its progress; false when cancelled.
    bool Prepare();

    // The laid-out pages (laid out on first use and again after a change). Sizes in mm.
    const std::vector<Page> &Pages();
    int PageCount() { return int(Pages().size()); }
    QSizeF PageSizeMm() const;
    // Draws page `index` (from 0) with its top-left corner at the painter's origin.
    void RenderPage(QPainter &painter, int index, double pixelsPerMm);
    // The detail rows as printed: one list of texts per row, the detail band's fields left to right.
    QStringList DetailCaptions() const;
    std::vector<QStringList> DetailRows();

    // The report's printer: the default printer until print setup changes it.
    QPrinter &Printer();
    // Prints every page; with `prompt` the print dialog comes first (false when it, or the printing's
    // progress, is cancelled).
    bool PrintOut(bool prompt = false, QWidget *owner = nullptr);
    // The print-setup dialog; the choice stays with the report and lays it out again.
    bool PrinterSetup(QWidget *owner = nullptr);
    // Prints on a printer of the caller's (its page range applies), in the report's page size.
    void PrintTo(QPrinter &printer);

    // Asks for format and file through the save dialog and writes it; false when the dialog or the
    // export's progress is cancelled. The dialog opens in `folder` (given: the toolkit's own choice),
    // proposing ExportName(); `written`, when given, gets the file written.
    bool Export(QWidget *owner = nullptr, const QString &folder = QString(), QString *written = nullptr);
    // The name an export proposes: the title, each character a file name may not hold on any system
    // ('/', '\\', ':', '*', '?', '"', '<', '>', '|' and controls) a '-', without blanks or dots at its ends;
    // the template's file name without its extension for a title that leaves nothing, else "Report".
    QString ExportName() const;
    // Writes the file; a failed write raises err::ExportFailed and leaves no partial file.
    void ExportTo(const QString &fileName, ExportFormat format);

private:
    explicit Report(std::unique_ptr<Template> t);
    void Bind(RowTable rows);
    void Invalidate() { laidOut_ = false; }
    void AdoptPrinterPage();
    void RenewPrinter();

    std::unique_ptr<Template> t_;
    QString fileName_;
    QString title_;
    QString shortDate_;
    std::vector<QString> formulas_;
    RowTable columns_; // the given rows' columns; their values live in bound_
    std::vector<std::size_t> given_; // bound_[i] is given row given_[i]
    std::vector<std::vector<Variant>> bound_; // rows in report order, their computed values after the columns
    std::vector<Variant> keys_; // each bound row's group keys, outermost first, row after row
    const Variant &Key(int row, int level) const; // level from 0
    std::unique_ptr<QPrinter> printer_;
    QPageSize pageSize_;
    int orientation_ = 0;
    std::vector<Page> pages_;
    bool laidOut_ = false;
    ProgressFn progress_;
    detail::Work *work_ = nullptr; // the long piece of work under way
    bool laying_ = false; // a layout is under way: a window painting meanwhile gets the pages as they were

    friend class Layout;
    friend class detail::Work;
};

// Told the folder of each PDF a print writes to a file: before its work file is made there (`begun`), and
// once the print is over, whole or not (`begun` false). A folder told begun and never over holds the work file
// of a print stopped midway, which a later print there, or RemoveStaleWorkFiles (db/Files.h), removes.
using WorkFolderFn = std::function<void(const QString &folder, bool begun)>;
void SetWorkFolderHook(WorkFolderFn hook);

// A long piece of work on a report made of several calls, shown as one from its start: reading the rows
// (SetDataSource), ordering them and laying them out (Prepare), with a phase of the caller's own before
// them (running the query) told too. Its progress window comes once the task has run for a moment,
// whichever call is under way, and each call's phase is told in it; a call cancelled from it raises
// err::Cancelled (Prepare gives false). The report's progress hook, when set, is told instead.
//
//   zv::report::Task task(*report, "Preparing");
//   task.Phase("Running the query");
//   rs.Open(...);
//   report->SetDataSource(rs);
//   if (!report->Prepare()) return;
class Task {
public:
    Task(Report &report, const QString &what);
    ~Task();
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;

    // What is being done now, of how many steps (0: not counted).
    void Phase(const QString &label, int total = 0);
    void Step(int done);

private:
    Report &report_;
    std::unique_ptr<detail::Work> work_; // begun while another runs on the report: that one keeps the steps
};

} // namespace zv::report
