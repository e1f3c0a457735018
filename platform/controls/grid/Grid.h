#pragma once
// The data grid: rows and columns of texts with per-cell formatting, fixed header rows and columns,
// column keys, check-box and drop-down columns, merging, sorting, subtotals with an outline, files of
// its own (".zsf"), spreadsheet export and printing. The cells live in the grid (a model behind a
// QTableView), so a grid of tens of thousands of rows stays fluid.
//
// Rows and columns are numbered from 0 including the fixed ones, as the windows address them.
#include "controls/grid/GridData.h"
#include "controls/grid/GridTypes.h"

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class QMenu;
class QPrinter;
class QTableView;

namespace zv::controls {

namespace detail {
class GridModel;
class GridView;
class FixedRowsHeader;
class FixedColsHeader;
class GridDelegate;
} // namespace detail

class Grid : public QWidget {
    Q_OBJECT
public:
    explicit Grid(QWidget *parent = nullptr);
    ~Grid() override;

    // ---- Structure
    int Rows() const;
    void SetRows(int rows);
    int Cols() const;
    void SetCols(int cols); // 0 wipes every column setting
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int rows);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int cols);
    void Clear(int where = clearEverywhere, int what = clearEverything);
    const QString &Tag() const { return tag_; }
    void SetTag(const QString &tag) { tag_ = tag; }
    // A row from tab-separated text, one field per column from column 0; at the end or before `index`.
    void AddItem(const QString &item, int index = -1);
    void RemoveItem(int index);
    int TopRow() const;
    void SetTopRow(int row);
    int LeftCol() const;
    void SetLeftCol(int col);
    int BottomRow() const;

    // ---- Cells
    QString TextMatrix(int row, int col) const;
    // The same text without a string made for it: a reader of every cell (on several threads) keeps the
    // heap out of it; its view() lasts while the copy does.
    detail::CellText CellText(int row, int col) const;
    // The columns of `row` whose texts hold one of the ASCII characters of `set`, in their order, into
    // `cols`: found without a copy of any text, so a reader of every cell passes over the many that cannot
    // be what it looks for.
    void ColsHolding(int row, std::string_view set, std::vector<int> &cols) const;
    void SetTextMatrix(int row, int col, const QString &text);
    // The text and the exact figure it shows in one step, as SetTextMatrix then cpValue; NaN: none.
    // While drawing is off (redrawNone) and no row or column comes or goes, several threads may set
    // the texts of different rows this way at once, beside this thread setting other rows' styles.
    void SetTextMatrix(int row, int col, const QString &text, double exact);
    // Texts of one row in one step, each with the exact figure it shows (NaN: none), as the four-argument
    // SetTextMatrix of each: `texts[i]` goes into column `cols[i]`, the row's room for them made at once.
    // A column below 0 is passed over, and an empty text leaves its cell as it was. Threads may call it as
    // they may that SetTextMatrix.
    void SetRowTexts(int row, std::span<const int> cols, std::span<const QString> texts, std::span<const double> exact);
    QString Text() const { return TextMatrix(row_, col_); }
    void SetText(const QString &text); // the current cell
    QVariant Cell(int setting, int row1 = -1, int col1 = -1) const;
    void SetCell(int setting, int row1, int col1, int row2, int col2, const QVariant &value);
    void SetCell(int setting, int row, int col, const QVariant &value) { SetCell(setting, row, col, row, col, value); }
    // Any value a setting takes: colour numbers (long), flags, sizes, texts, pictures.
    template <typename T>
    void SetCell(int setting, int row1, int col1, int row2, int col2, const T &value)
    {
        SetCell(setting, row1, col1, row2, col2, ToCellValue(value));
    }
    template <typename T>
    void SetCell(int setting, int row, int col, const T &value)
    {
        SetCell(setting, row, col, row, col, ToCellValue(value));
    }
    // A style setting on scattered cells, each given as {row, col}: as one range, cells that shared a
    // style before share the changed one after.
    void SetCells(int setting, const std::vector<std::pair<int, int>> &cells, const QVariant &value);
    QString TextDisplay(int row, int col) const;
    QPixmap CellPicture(int row, int col) const;
    long CellBackColor(int row, int col) const; // the colour number as set (kNoColor when not set)
    long CellForeColor(int row, int col) const;
    static bool SamePicture(const QPixmap &a, const QPixmap &b);
    // How a cell is drawn (the view, the fixed rows and columns, the printout and the export agree).
    int EffectiveAlignment(int row, int col) const;
    Qt::Alignment QtAlignment(int row, int col) const;
    QFont CellFont(int row, int col) const;
    QColor CellBack(int row, int col) const;
    QColor CellFore(int row, int col) const;
    bool IsChecked(int row, int col) const; // a check-box cell reads True
    // The exact figure behind the cell's text, when one was set with cpValue after the text.
    std::optional<double> ExactValue(int row, int col) const;

    int Row() const { return row_; }
    void SetRow(int row);
    int Col() const { return col_; }
    void SetCol(int col);
    int RowSel() const { return rowSel_; }
    void SetRowSel(int row);
    int ColSel() const { return colSel_; }
    void SetColSel(int col);
    void Select(int row, int col, int rowSel = -1, int colSel = -1);
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }
    // The current cell's rectangle in twips relative to the grid.
    int CellLeft() const;
    int CellTop() const;
    int CellWidth() const;
    int CellHeight() const;
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int pointer);

    // ---- Columns and rows
    QString ColKey(int col) const;
    void SetColKey(int col, const QString &key);
    int ColIndex(const QString &key) const; // first column with the key, -1 when none
    bool ColHidden(int col) const;
    void SetColHidden(int col, bool hidden);
    int ColDataType(int col) const;
    void SetColDataType(int col, int type);
    int ColAlignment(int col) const;
    void SetColAlignment(int col, int alignment);
    int ColWidth(int col) const; // twips
    int ColWidthPx(int col) const; // pixels, as drawn
    void SetColWidth(int col, int twips); // -1 the default
    // Widens each shown column too narrow for the text of its header rows, of the first `rows` rows
    // after them and of its grand totals, and for its widest figure (a text read as a number, not a date)
    // in any row, as it is drawn; a text spread over merged cells has their room. Never narrows. With
    // `unsizedOnly`, only the columns still of the default width.
    void WidenColumnsToText(int rows = 30, bool unsizedOnly = false);
    QString ColFormat(int col) const;
    void SetColFormat(int col, const QString &format);
    // "a|b|c" a plain list; "#1;First|#2;Second" a keyed list: the cell holds the key and shows the text.
    QString ColComboList(int col) const;
    void SetColComboList(int col, const QString &list);
    static QString BuildComboList(const QList<QPair<QString, QString>> &keyedItems);
    QVariant ColData(int col) const;
    void SetColData(int col, const QVariant &data);
    bool MergeCol(int col) const;
    void SetMergeCol(int col, bool merge);
    // Moves column `col` to `position`; its key and settings go with it.
    void SetColPosition(int col, int position);

    int RowHeight(int row) const; // twips
    void SetRowHeight(int row, int twips);
    bool RowHidden(int row) const;
    void SetRowHidden(int row, bool hidden);
    bool MergeRow(int row) const;
    void SetMergeRow(int row, bool merge);
    QVariant RowData(int row) const;
    void SetRowData(int row, const QVariant &data);
    bool RowIsVisible(int row) const; // neither hidden nor folded away by the outline
    std::vector<char> RowsShown() const; // RowIsVisible of every row, in one pass

    // ---- Grid-wide
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wrap);
    int ExplorerBar() const { return explorerBar_; }
    void SetExplorerBar(int setting);
    int SelectionMode() const { return selectionMode_; }
    void SetSelectionMode(int mode);
    int FocusRect() const { return focusRect_; }
    void SetFocusRect(int setting);
    int MergeCells() const { return mergeCells_; }
    void SetMergeCells(int setting);
    int MergeCompare() const { return mergeCompare_; }
    void SetMergeCompare(int setting);
    int Redraw() const { return redraw_; }
    void SetRedraw(int setting);
    QString ToolTipText() const { return toolTip_; }
    void SetToolTipText(const QString &text);
    int AllowUserResizing() const { return allowUserResizing_; }
    void SetAllowUserResizing(int setting);
    int Editable() const { return editable_; }
    void SetEditable(int setting);
    // The list of the edit about to start (set from BeforeEdit); empty: the column's list or a text box.
    QString ComboList() const { return comboList_; }
    void SetComboList(const QString &list) { comboList_ = list; }
    void EditCell(); // starts an edit of the current cell
    // Starts an edit of the current cell holding `typed`, as a key typed on the cell starts one.
    void EditCellWith(const QString &typed);
    bool IsEditing() const;
    QString EditText() const;

    // ---- Sort, subtotals, outline
    // Sorts the rows Row..RowSel (all scrollable rows when one row is selected) on columns Col..ColSel.
    void SetSort(int order);
    void Subtotal(int function, int groupOn = -1, int totalOn = -1, const QString &format = QString(),
                  long backColor = kNoColor, long foreColor = kNoColor, int bold = -1,
                  const QString &caption = QString(), int matchFrom = -1);
    // The same totals on several columns, in one pass over the rows: as many calls, one per column.
    void Subtotal(int function, int groupOn, const std::vector<int> &totalOn, const QString &format,
                  long backColor = kNoColor, long foreColor = kNoColor, int bold = -1,
                  const QString &caption = QString(), int matchFrom = -1);
    // Several Subtotal calls of one grouping, made in one pass over the rows: each comes out as it would
    // on its own, the calls one after another.
    struct SubtotalCall {
        int function = stSum;
        std::vector<int> totalOn;
        QString format;
        long backColor = kNoColor;
        long foreColor = kNoColor;
        int bold = -1;
        QString caption;
    };
    void Subtotal(int groupOn, int matchFrom, const std::vector<SubtotalCall> &calls);
    int SubtotalPosition() const { return subtotalPosition_; }
    void SetSubtotalPosition(int position) { subtotalPosition_ = position; }
    int OutlineCol() const { return outlineCol_; }
    void SetOutlineCol(int col);
    int OutlineBar() const { return outlineBar_; }
    void SetOutlineBar(int setting);
    bool IsSubtotal(int row) const;
    void SetIsSubtotal(int row, bool subtotal);
    int RowOutlineLevel(int row) const;
    void SetRowOutlineLevel(int row, int level);
    int IsCollapsed(int row) const;
    void SetIsCollapsed(int row, int state);
    void Outline(int level);

    // ---- Files and output
    // fileAll: layout, formats and cells; fileData: the cells' texts; fileFormat: layout and formats;
    // fileLayout: the columns, settings and fixed rows, without the rows below them (loading a file
    // with rows takes its columns and fixed rows and leaves the rest unread);
    // fileExcel: an .xlsx workbook of the rows and columns on show (fixed cells when `fixedCells`), but
    // for the columns in `leaveOut`.
    void SaveGrid(const QString &fileName, int setting = fileAll, bool fixedCells = false,
                  const std::vector<int> &leaveOut = {}) const;
    void LoadGrid(const QString &fileName, int setting = fileAll);
    static QString ExcelFileName(const QString &fileName); // ".xls" becomes ".xlsx"
    // Prints the rows and columns on show, the fixed rows repeated on every page. Orientation 1
    // portrait, 2 landscape; margins in twips. With `showDialog` the print dialog of the program's
    // dialog seam is asked first; false when the user cancels it.
    bool PrintGrid(const QString &docName = QString(), bool showDialog = false, int orientation = 0, int marginLR = -1,
                   int marginTB = -1);
    bool PrintGrid(QPrinter &printer, const QString &docName = QString(), int orientation = 0, int marginLR = -1,
                   int marginTB = -1);
    // Pops the menu up where MenuPlace says.
    void PopupMenu(QMenu *menu);
    // Where a menu the right button's press raises belongs, in screen coordinates: at the mouse, or, while
    // the press comes from the menu keys (the Menu key, Shift+F10, as a right click on the current cell),
    // just below the current cell, beside its row.
    QPoint MenuPlace() const;

    QTableView *View() const;

signals:
    void BeforeEdit(int row, int col, bool &cancel);
    void StartEdit(int row, int col, bool &cancel);
    void ValidateEdit(int row, int col, bool &cancel);
    void AfterEdit(int row, int col);
    void KeyPressEdit(int row, int col, int &keyAscii);
    void KeyDownEdit(int row, int col, int &keyCode, int shift);
    void BeforeMouseDown(int button, int shift, double x, double y, bool &cancel);
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void Click();
    void DblClick();
    void EnterCell();
    void LeaveCell();
    void RowColChange();
    void SelChange();
    void BeforeSort(int col, int &order);
    void AfterSort(int col, int &order);
    void BeforeMoveColumn(int col, int &position);
    void AfterMoveColumn(int col, int &position);
    void BeforeScroll(int oldTopRow, int oldLeftCol, int newTopRow, int newLeftCol, bool &cancel);
    void AfterScroll(int oldTopRow, int oldLeftCol, int newTopRow, int newLeftCol);
    void BeforeUserResize(int row, int col, bool &cancel);
    void AfterUserResize(int row, int col);
    void BeforeCollapse(int row, int state, bool &cancel);
    void AfterCollapse(int row, int state);
    void KeyDown(int &keyCode, int shift);
    void KeyPress(int &keyAscii);
    void KeyUp(int &keyCode, int shift);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class detail::GridModel;
    friend class detail::GridView;
    friend class detail::FixedRowsHeader;
    friend class detail::FixedColsHeader;
    friend class detail::GridDelegate;
    friend struct GridFileIo;
    friend struct GridPrinter;

    using CellStyle = detail::CellStyle;

    // The advance of the widest figure each of `columns` holds in any row, hidden ones included; 0 none.
    std::vector<int> WidestFigures(const std::vector<int> &columns) const;

    template <typename T>
    static QVariant ToCellValue(const T &v)
    {
        if constexpr (std::is_same_v<T, QVariant>)
            return v;
        else if constexpr (std::is_same_v<T, bool>)
            return QVariant(v);
        else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
            return QVariant(qlonglong(v));
        else if constexpr (std::is_floating_point_v<T>)
            return QVariant(double(v));
        else if constexpr (std::is_convertible_v<T, QString>)
            return QVariant(QString(v));
        else
            return QVariant::fromValue(v);
    }

    void CheckCell(int row, int col) const;
    void CheckRow(int row) const;
    void CheckCol(int col) const;
    detail::Cell &CellAt(int row, int col) { return rows_[std::size_t(row)].cells[std::size_t(col)]; }
    const detail::Cell &CellAt(int row, int col) const { return rows_[std::size_t(row)].cells[std::size_t(col)]; }
    // A copy of the cell's text.
    detail::CellText TextAt(int row, int col) const { return rows_[std::size_t(row)].Text(std::size_t(col)); }
    CellStyle &WritableStyle(detail::Cell &cell);
    const CellStyle *StyleOf(int row, int col) const;
    void SetCellValue(detail::Cell &cell, int setting, const QVariant &value);
    class SharedRestyle;
    // The last changes of a style by a setting, so rows styled one after another (a colour, a picture a
    // row) share one style each instead of a style a row. Each holds both styles, so neither is changed in
    // place nor its number given to another while it is remembered.
    struct Restyled {
        int setting;
        QVariant value;
        detail::StylePtr from, to;
    };
    std::vector<Restyled> restyled_;
    const detail::StylePtr *RecentRestyle(const detail::StylePtr &from, int setting, const QVariant &value);
    void RememberRestyle(const detail::StylePtr &from, int setting, const QVariant &value, const detail::StylePtr &to);

    bool IsFixedCell(int row, int col) const { return row < fixedRows_ || col < fixedCols_; }
    int RowHeightPx(int row) const;
    bool Comparable(QStringView a, QStringView b) const; // the merge comparison

    // Edits started by the user or EditCell; BeforeEdit and StartEdit may refuse them.
    bool TryStartEdit(int row, int col);
    void FinishEdit(int row, int col, const QString &text);
    bool ToggleCheck(int row, int col);

    // Every change of the rows, the columns or the fixed ones goes through these two: the model hears of
    // it before `change` alters the storage and again after, as its views and their selection expect, and
    // the fixed rows and columns and the current cell are kept within the grid.
    // `change` inserts (`insert`) or removes `count` rows from `first`.
    void ChangeRows(bool insert, int first, int count, const std::function<void()> &change);
    // Any other change of the structure: the model starts over around it and the view is laid out again.
    void Reshape(const std::function<void()> &change);
    void KeepWithinGrid();
    void CellsChanged(int row1, int col1, int row2, int col2);
    void Relayout(); // the view's mirror rebuilt, the structure as it is
    void SyncSizes();
    void SyncHidden();
    void SyncSpans();
    void SyncCurrent();
    void ScheduleSpans();
    bool Batching() const { return redraw_ == redrawNone; }
    void ComputeOutlineHidden(std::vector<char> &hidden) const;
    // The first row past the group a subtotal row closes (totals below) or opens (totals above).
    int GroupEdge(int row) const;
    void SortRows(int first, int last, int colFrom, int colTo, int order);
    int CaptionColumn(int groupOn) const;
    void MapPoint(const QPoint &gridPos, int &row, int &col) const;
    void UpdateMouse(const QPoint &gridPos);
    void ToggleOutlineAt(int row);
    void MenuKey();
    void ApplyHeaderModes();
    void ColumnDragged(int logical, int oldVisual, int newVisual);
    void ScrollChanged();

    // The release of the last rows let go; a small build holds it back until the window idles.
    void KeepRelease(detail::Release release);
    void HoldRelease();
    void LetReleaseGo();
    // Rows let go: freed on a worker unless few, held while batching when this thread wrote all their texts.
    void ReleaseGone(std::vector<detail::Row> &&gone);

    std::vector<detail::Row> rows_;
    detail::HeldPictures heldPictures_;
    detail::Release release_;
    QMetaObject::Connection releaseAtIdle_;
    // Texts written by other threads since the rows were last let go (SetRowTexts).
    std::atomic<bool> writtenElsewhere_{false};
    // A large build under way: what this thread writes of its rows is packed (detail::RowMemory), until
    // the batch ends.
    bool packing_ = false;
    void EndPacking();
    std::vector<detail::Column> cols_;
    int fixedRows_ = 1; // never more than the rows
    int fixedCols_ = 1; // never more than the columns
    int row_ = 1, col_ = 1, rowSel_ = 1, colSel_ = 1;
    int mouseRow_ = -1, mouseCol_ = -1;
    int mousePointer_ = mpDefault;
    QString tag_;
    QString toolTip_;
    QString comboList_;
    bool wordWrap_ = false;
    int explorerBar_ = ebNone;
    int selectionMode_ = selFree;
    int focusRect_ = focusLight;
    int mergeCells_ = mergeNever;
    int mergeCompare_ = mcExact;
    int redraw_ = redrawBuffered;
    int allowUserResizing_ = resizeColumns;
    int editable_ = edNone;
    int subtotalPosition_ = stBelow;
    int outlineCol_ = 0;
    int outlineBar_ = outlineBarNone;
    int sortColumnByHeader_ = -1;
    int sortOrderByHeader_ = sortNone;

    detail::GridModel *model_ = nullptr;
    detail::GridView *view_ = nullptr;
    detail::FixedRowsHeader *topHeader_ = nullptr;
    detail::FixedColsHeader *leftHeader_ = nullptr;
    detail::GridDelegate *delegate_ = nullptr;
    QWidget *corner_ = nullptr;

    bool syncing_ = false; // the grid itself is moving the view: no user events
    bool spansPending_ = false;
    int lastTop_ = 0, lastLeft_ = 0;
    int pressRow_ = -1, pressCol_ = -1;
    bool menuByKey_ = false; // the right button's press under way is the menu keys'
    QPoint menuPlace_;
    int editRow_ = -1, editCol_ = -1;
    bool editAllowed_ = false; // the edit now starting passed BeforeEdit and StartEdit
};

} // namespace zv::controls
