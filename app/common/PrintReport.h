#pragma once
// One template of the program folder's "Reports" folder filled with the rows of one query, kept as
// CurrentReport (Globals.h) and shown, printed or exported.
#include "runtime/Value.h"

#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace zv {
class Error;
}
namespace zv::report {
class Report;
}

namespace printreport {
// What PrintReport does with the report once it is built.
enum Mode : short { Prepare = 0, View = 1, Print = 2, Export = 3 };
} // namespace printreport

// Opens `Sql` with `params` bound to its `?` marks as OpenRS binds them. No rows: "No data availiable to
// view." and nothing else. A template missing from "Reports": the not-found message, and CurrentReport
// stays as it was. Otherwise the template is filled, its formulas "DateFormat" and "decimals" get
// DateFormat and Decimals as plain text, and the report becomes CurrentReport; then by `Mode`: 1 the
// report viewer, 2 the default printer without a dialog, 3 the export dialog, any other value nothing.
// Failures are logged under "PrintReport", never passed back.
void PrintReport(const QString &ReportFile, const QString &Sql, short Mode,
                 const std::vector<zv::Variant> &params = {});

namespace printreport {
// "<program folder>/Reports/<file>".
QString TemplatePath(const QString &reportFile);
// The template at `path`, its short dates (the print date among them) in the portfolio's date format.
std::shared_ptr<zv::report::Report> OpenTemplate(const QString &path);
// Tells the user that a report's template is not in the "Reports" folder, with the support address.
void TellMissingTemplate();

// The trade grid's two summaries: the query of each, with one `?` for the lot's Buy_ID or the
// strategy's Write_ID, and the template it fills.
inline const QString TradeSummaryFile = QStringLiteral("rptViewTrade.rpt");
inline const QString StrategySummaryFile = QStringLiteral("rptViewStratgey.rpt");
QString TradeSummarySql();
QString StrategySummarySql();

// The folder a report's export dialog opens in: the one the last export was written to while it is
// there, else the portfolio's; "" without either.
QString ExportFolder();
// The report's export dialog (Report::Export) in ExportFolder(), proposing the report's name; the folder
// of the file written is kept for the next export. False when nothing was written.
bool ExportReport(zv::report::Report &report, QWidget *owner = nullptr);

// At the program's start: removes the work files that prints to PDF stopped midway (the program killed)
// left in the folders they were writing to, as each print there does too, and from now on keeps the
// folder of each print to PDF under way, so that the next start finds it.
void WatchPrintWorkFiles();

// Hands a failure of a report command to the logger under `module` and `routine`. A printer that
// could not print is told as such: the logger would read its number as an unwritable portfolio.
void LogFailure(int moduleType, const QString &module, const QString &routine, const zv::Error &error);
} // namespace printreport
