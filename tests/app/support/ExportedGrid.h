#pragma once
// A grid's export read back as a spreadsheet program reads it, against the grid on screen: each figure the
// grid shows is a number cell holding that figure, and each total row holds the sum of the cells above it.
#include "Workbook.h"

#include <QStringList>
#include <map>

namespace zv::controls {
class Grid;
}

namespace zvtest {

// What disagrees, a line each; empty when the sheet reads as the grid. The sheet's first row is the grid's
// header row, its columns the grid's shown ones under the same captions. Figures are read as a user of the
// regional settings reads them.
QStringList SheetDisagreements(const std::map<QString, SheetCell> &sheet, const zv::controls::Grid &grid);

// "A1" for column 0, row 1; "AB7" for column 27, row 7.
QString CellRef(int col, int row);

} // namespace zvtest
