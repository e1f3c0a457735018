#pragma once
// The Qt side of the grid: a table model over the grid's storage, the view, the two headers that draw
// the fixed rows and columns, and the delegate that draws pictures, check boxes and the outline.
// Model row 0 is the first row below the fixed rows; model column 0 the first right of the fixed columns.
#include "controls/grid/Grid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

namespace zv::controls::detail {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(Grid *grid) : QAbstractTableModel(grid), grid_(grid) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void BeginInsert(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    void EndInsert() { endInsertRows(); }
    void BeginRemove(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void EndRemove() { endRemoveRows(); }
    void Changed(int row1, int col1, int row2, int col2) { emit dataChanged(index(row1, col1), index(row2, col2)); }

private:
    Grid *grid_;
};

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(Grid *grid);
    using QTableView::edit;
    // Starts an edit of `index` as the program asks for one; a refused edit is no fault to report.
    bool EditByProgram(const QModelIndex &index) { return edit(index, AllEditTriggers, nullptr); }
    void RefreshGeometry() { updateGeometries(); }
    bool Editing() const { return state() == EditingState; }
    QModelIndex ModelIndex(int gridRow, int gridCol) const;
    // Whether the paint under way draws the caption at (gridRow, gridCol) itself, run on over the
    // empty cells after it: its cell is then drawn without its text.
    bool CaptionRunsOn(int gridRow, int gridCol) const;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    struct RunOnCaption {
        int row; // the grid's
        std::size_t at; // in captionCols_
        QRect room;
    };
    Grid *grid_;
    std::vector<int> captionCols_; // the scrollable columns drawn, in order
    std::vector<RunOnCaption> captions_; // of the paint under way
};

// Draws the fixed rows above each scrollable column.
class FixedRowsHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit FixedRowsHeader(Grid *grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    Grid *grid_;
};

// Draws the fixed columns left of each scrollable row.
class FixedColsHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit FixedColsHeader(Grid *grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    Grid *grid_;
};

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(Grid *grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    bool eventFilter(QObject *editor, QEvent *event) override;

private:
    Grid *grid_;
};

// Paints one cell as the grid draws it, for the fixed headers and the printout. With `fontDpi` the
// cell fonts are sized in the painter's own units as a screen of that resolution shows them (a
// printer painter scaled to screen pixels would otherwise size them at the printer's resolution
// and then scale them once more).
void PaintCell(const Grid &grid, QPainter &painter, const QRect &rect, int row, int col, bool gridLines,
               int fontDpi = 0, bool withText = true);
// A total row's caption too wide for its cell runs on over the empty cells drawn after it: `cols` are
// the columns in the order they are drawn, `at` the caption's place among them, `height` the row's in
// pixels. The room it has then, in pixels, or 0 when it stays in its cell (it fits, or its wrapped lines
// do); drawn by PaintCaption over its cell and the empty ones, without the lines between them.
int CaptionRoom(const Grid &grid, int row, const std::vector<int> &cols, std::size_t at, int height,
                const QPaintDevice *device, int fontDpi = 0);
void PaintCaption(const Grid &grid, QPainter &painter, const QRect &room, int row, const std::vector<int> &cols,
                  std::size_t at, const QColor &pen, int fontDpi = 0);
// The outline box of a subtotal row in the outline column (empty when there is none).
QRect OutlineButtonRect(const Grid &grid, const QRect &cellRect, int row, int col);
int OutlineIndent(const Grid &grid, int row, int col);

// A list item of a drop-down list: the key is empty in a plain list.
struct ComboItem {
    QString key;
    QString text;
};
std::vector<ComboItem> ParseComboList(const QString &list, bool *editable = nullptr);

// The spreadsheet export of the rows and columns on show.
void SaveExcel(const Grid &grid, const QString &fileName, bool fixedCells, const std::vector<int> &leaveOut);

} // namespace zv::controls::detail
