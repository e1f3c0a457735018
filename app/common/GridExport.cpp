/*
 * Takes the user from a save dialog to a written workbook and an offer to open it. ExportGrid
 * passes the chosen name through ExportFileName before it looks at the disk, so the overwrite
 * question, the write and the opening all work on one path. A cancel or a refused overwrite
 * returns before SaveGrid is reached. A zv::Error from any of these steps lands in one handler,
 * which either explains it to the user or logs it.
 */
#include "common/GridExport.h"

#include "common/Globals.h"
#include "common/capplog.h"
#include "common/modFile.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "controls/grid/Grid.h"
#include "runtime/Error.h"
#include "ui/Desktop.h"
#include "ui/Ui.h"

#include <QCoreApplication>

namespace GridExport {

namespace {
// The grid raises it when another program holds the file.
constexpr long FileInUse = 70;
} // namespace

QString ExportFileName(const QString &chosen)
{
    QString name = zv::controls::Grid::ExcelFileName(chosen);
    // The test ignores case, so "Report.XLSX" gets no second ending here, while "report.csv"
    // becomes "report.csv.xlsx".
    if (!name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        name += QStringLiteral(".xlsx");
    return name;
}

void ExportGrid(const zv::controls::Grid &grid, const QString &formName, const QString &routineName, QWidget *owner,
                const std::vector<int> &leaveOut)
{
    try {
        zv::ui::FileRequest request;
        request.title = QStringLiteral("Select Export File Name");
        request.filter = QStringLiteral("Excel Files|*.xlsx");
        request.defaultExt = QStringLiteral(".xlsx");
        request.initialDir = GetFolderOfPath(PortfolioPath);
        request.owner = owner;
        const zv::ui::FileResult chosen = zv::ui::ShowSave(request);
        if (!chosen.accepted || chosen.fileName.isEmpty())
            return;

        const QString name = ExportFileName(chosen.fileName);
        // Asked about the final name, since the one that came back from the dialog may have lacked
        // the ending added above.
        if (FileExists(name)) {
            MessageText = QStringLiteral("The file ") + name +
                          QStringLiteral(" already exists. Do you wish to overwrite the file?");
            if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information) != zv::ui::result::Yes)
                return;
        }
        grid.SaveGrid(name, zv::controls::fileExcel, true, leaveOut);
        MessageText = QStringLiteral("Your data was saved to ") + name +
                      QStringLiteral("\r\n\r\nWould you like to open the file now?");
        // Lets waiting events, such as repaints, run before the question holds this routine up.
        QCoreApplication::processEvents();
        if (ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information) == zv::ui::result::Yes)
            zv::ui::OpenFile(name);
    } catch (const zv::Error &e) {
        if (e.Number() == FileInUse) {
            MessageText = QStringLiteral(
                "The file you tried to save is already being used by another application. Please ensure any programs "
                "that may be using it are closed before exporting the data.");
            ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
            return;
        }
        LogToAppLog(capplog::Form, formName, routineName, e);
    }
}

} // namespace GridExport
