/*
 * Fills a report template with the rows of a query and shows, prints or exports it. PrintReport
 * runs the query, finds the template and fills it before it replaces CurrentReport, so an empty
 * result or a missing template leaves the report already there. ExportFolder and ExportReport pass
 * the last export folder from one export to the next through the settings store.
 * WatchPrintWorkFiles keeps in the same store the folders with a print to PDF under way, so that
 * the next start can clear what a stopped print left.
 */
#include "common/PrintReport.h"

#include "common/Globals.h"
#include "common/SettingsStore.h"
#include "common/capplog.h"
#include "common/faces/frmViewerFace.h"
#include "common/modFile.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "db/Files.h"
#include "report/Report.h"
#include "ui/Ui.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace {

const QString kModule = QStringLiteral("modFunctions");
const QString kRoutine = QStringLiteral("PrintReport");
const QString kSettings = QStringLiteral("Settings");
const QString kExportFolder = QStringLiteral("ReportExportPath");
// The folders of the prints to PDF under way, each under a key made from its path.
const QString kPrintFolders = QStringLiteral("Print Work Folders");

// The same path gives the same key, so the end of a print deletes the entry its beginning saved.
// The key is never empty, which matters because DeleteSetting with an empty key deletes the whole
// section.
QString FolderKey(const QString &folder)
{
    return QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex());
}

void tell(const QString &text, const QString &footer = QString())
{
    MessageText = text;
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information, QString(), QString(), footer);
}

} // namespace

namespace printreport {

QString TemplatePath(const QString &reportFile)
{
    QString folder = App::Path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Reports/") + reportFile;
}

std::shared_ptr<zv::report::Report> OpenTemplate(const QString &path)
{
    std::shared_ptr<zv::report::Report> report = zv::report::Report::Open(path);
    report->SetShortDate(DateFormat);
    return report;
}

void TellMissingTemplate()
{
    const QString support = App::SupportEmail();
    tell(QStringLiteral("The report file was not found. Please check your installation. You may be required "
                        "to re-install ") +
             App::ProductName() + QStringLiteral("\r\n\r\n") +
             QStringLiteral("If your experience problems or need assistance please contact ") + support,
         support);
}

// The LEFT JOIN keeps a lot that has no finance entries; a lot with several comes back as one row
// per entry. The other joins are inner, so a lot whose Broker_ID_out matches no broker gives no
// row at all. tblBroker is joined twice, for Broker_ID and for Broker_ID_out.
QString TradeSummarySql()
{
    return QStringLiteral(
        "SELECT tblBuy.*, tblBuy.Buy_ID, tblCodes.*, tblAccount.*, tblBroker.*, tblSystem.*, tblFinance.*, "
        "tblInstruments.*, tblBroker_1.*, tblFinance_Log.Finance_Amount, tblFinance_Log.Finance_Valid_Date, "
        "tblFinance_Log.Total_Trade_Value, tblFinance_Log.Trade_Price, tblFinance_Log.Trade_Qty, "
        "tblFinance_Log.Finance_Rate, tblFinance_Log.Finance_Days"
        " FROM (((((((tblBuy INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID) INNER JOIN tblAccount ON "
        "tblBuy.Account_ID = tblAccount.Account_ID) INNER JOIN tblBroker ON tblBuy.Broker_ID = tblBroker.Broker_ID) "
        "INNER JOIN tblFinance ON tblBuy.Finance_ID = tblFinance.Finance_ID) INNER JOIN tblInstruments ON "
        "tblBuy.Instrument_ID = tblInstruments.Instrument_ID) INNER JOIN tblSystem ON tblBuy.System_ID = "
        "tblSystem.System_ID) INNER JOIN tblBroker AS tblBroker_1 ON tblBuy.Broker_ID_out = tblBroker_1.Broker_ID) "
        "LEFT JOIN tblFinance_Log ON tblBuy.Buy_ID = tblFinance_Log.Trade_ID"
        " WHERE (((tblBuy.Buy_ID)=?));");
}

// One row for each lot of the strategy; a strategy without lots gives no row.
QString StrategySummarySql()
{
    return QStringLiteral(
        "SELECT tblWrite.Write_ID, tblBuy.*, tblWrite.*, tblInstruments.Instrument, tblAccount.Accountname, "
        "tblSystem.SystemName, tblCodes.Code, tblCodes.Company"
        " FROM ((((tblBuy INNER JOIN tblWrite ON tblBuy.Write_ID = tblWrite.Write_ID) INNER JOIN tblCodes ON "
        "tblBuy.Code_ID = tblCodes.Code_ID) INNER JOIN tblInstruments ON tblBuy.Instrument_ID = "
        "tblInstruments.Instrument_ID) INNER JOIN tblAccount ON tblBuy.Account_ID = tblAccount.Account_ID) INNER JOIN "
        "tblSystem ON tblBuy.System_ID = tblSystem.System_ID"
        " WHERE (((tblWrite.Write_ID)=?));");
}

QString ExportFolder()
{
    const QString last = Settings().GetSetting(kSettings, kExportFolder);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    // "-1" stands here for a path without a folder and must not reach the export dialog as a
    // folder name.
    const QString portfolio = GetFolderOfPath(PortfolioPath);
    return portfolio == QLatin1String("-1") ? QString() : portfolio;
}

bool ExportReport(zv::report::Report &report, QWidget *owner)
{
    QString written;
    if (!report.Export(owner, ExportFolder(), &written))
        return false;
    // Reached only after a file was written, so an export that wrote nothing leaves the remembered
    // folder as it was.
    Settings().SaveSetting(kSettings, kExportFolder, QFileInfo(written).absolutePath());
    return true;
}

void WatchPrintWorkFiles()
{
    // An entry goes when its folder is empty, is no longer there, or RemoveStaleWorkFiles returns
    // 0 for it; otherwise it stays for the next start to try again.
    for (const auto &[key, folder] : Settings().GetAllSettings(kPrintFolders))
        if (folder.isEmpty() || !QFileInfo(folder).isDir() || zv::db::RemoveStaleWorkFiles(folder) == 0)
            Settings().DeleteSetting(kPrintFolders, key);
    // Set after the loop above, so that loop sees only the entries of earlier runs.
    zv::report::SetWorkFolderHook([](const QString &folder, bool begun) {
        if (begun)
            Settings().SaveSetting(kPrintFolders, FolderKey(folder), folder);
        else
            Settings().DeleteSetting(kPrintFolders, FolderKey(folder));
    });
}

void LogFailure(int moduleType, const QString &module, const QString &routine, const zv::Error &error)
{
    // Comes before any message, so that the user does not answer it under a wait cursor.
    modWindows::ClearWaitCursors();
    if (error.Number() == zv::report::err::PrintFailed) {
        LogToAppLog(moduleType, module, routine, error, false);
        tell(error.Description());
        return;
    }
    LogToAppLog(moduleType, module, routine, error);
}

} // namespace printreport

void PrintReport(const QString &ReportFile, const QString &Sql, short Mode, const std::vector<zv::Variant> &params)
{
    modWindows::WaitCursor hourglass;
    try {
        std::unique_ptr<zv::db::Recordset> rs =
            OpenRS(Sql, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, params);
        // Tested before the template is looked for, so a query without rows gives only this
        // message.
        if (rs->Eof()) {
            tell(QStringLiteral("No data availiable to view."));
            return;
        }
        const QString path = printreport::TemplatePath(ReportFile);
        if (!FileExists(path)) {
            printreport::TellMissingTemplate();
            return;
        }
        // Kept only once it is filled: a template that refuses the rows must not replace the report that
        // File > "Print" and the viewer work on.
        std::shared_ptr<zv::report::Report> report = printreport::OpenTemplate(path);
        report->SetDataSource(*rs);
        // Plain values: the engine prints formula text as given, so quotes would print too.
        report->SetFormulaText(QStringLiteral("DateFormat"), DateFormat);
        report->SetFormulaText(QStringLiteral("decimals"), QString::number(Decimals));
        // Replaces the shared pointer only: a report that another holder still uses lives on until
        // that holder lets it go.
        CurrentReport = report;
        switch (Mode) {
        case printreport::View: frmViewerFace::ShowReport(report, kModule, kRoutine); break;
        case printreport::Print: report->PrintOut(false); break;
        case printreport::Export: printreport::ExportReport(*report); break;
        // Prepare ends here too, with the filled report left in CurrentReport.
        default: break;
        }
    } catch (const zv::Error &e) {
        printreport::LogFailure(capplog::Module, kModule, kRoutine, e);
    }
}
