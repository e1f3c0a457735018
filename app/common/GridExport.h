#pragma once
// The export of a window's grid to an Excel workbook: the file dialog, the overwrite question, the
// workbook written with its heading row, and the offer to open it.
#include <QString>
#include <vector>

class QWidget;

namespace zv::controls {
class Grid;
}

namespace GridExport {

// The name the export writes for the one chosen: ".xls" becomes ".xlsx" as the grid writes
// workbooks, and a name that then does not end in ".xlsx" (any case) gets ".xlsx" appended.
QString ExportFileName(const QString &chosen);

// Asks for a file (starting in the portfolio's folder) and writes the grid as shown, heading row
// included, but for the columns in `leaveOut`. Errors are logged under `formName` and `routineName`;
// a cancel does nothing.
void ExportGrid(const zv::controls::Grid &grid, const QString &formName,
                const QString &routineName = QStringLiteral("ctlTopBar_Exportreport"), QWidget *owner = nullptr,
                const std::vector<int> &leaveOut = {});

} // namespace GridExport
