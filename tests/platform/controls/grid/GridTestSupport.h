#pragma once
// A grid shown offscreen at a fixed size, and clicks on its cells.
#include "controls/grid/Grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <memory>

namespace gridtest {

using zv::controls::Grid;

inline std::unique_ptr<Grid> ShownGrid(int rows, int cols)
{
    auto g = std::make_unique<Grid>();
    g->resize(800, 500);
    g->SetCols(cols);
    g->SetRows(rows);
    g->show();
    QApplication::processEvents();
    return g;
}

// The centre of a scrollable cell in the view's viewport.
inline QPoint CellCentre(Grid &g, int row, int col)
{
    QTableView *v = g.View();
    const QModelIndex idx = v->model()->index(row - g.FixedRows(), col - g.FixedCols());
    return v->visualRect(idx).center();
}

inline void ClickCell(Grid &g, int row, int col, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(g.View()->viewport(), button, Qt::NoModifier, CellCentre(g, row, col));
    QApplication::processEvents();
}

} // namespace gridtest
