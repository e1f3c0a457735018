/*
 * Presents a grid's cells through Qt's table view and paints the cells itself where the style
 * alone is not enough. Storage, fonts, colours and the current cell stay in the grid, so the
 * model, headers and delegate keep only a pointer to it and convert between model and grid
 * coordinates by adding or subtracting the fixed rows and columns. User input goes the other way:
 * the view and the delegate turn Qt events into the grid's signals and state changes, and stay
 * quiet while the grid's syncing_ is set. Before each paint the view works out which subtotal
 * captions overflow, the delegate leaves their text out, and the view draws them last.
 */
#include "controls/grid/GridView.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace zv::controls::detail {

// ---------------------------------------------------------------- lists

std::vector<ComboItem> ParseComboList(const QString &list, bool *editable)
{
    // A leading bar marks the list editable and is dropped; the other bars separate items.
    // "|#1;One|Two" gives editable, then key "1" with text "One", then an empty key with text
    // "Two".
    std::vector<ComboItem> items;
    QString body = list;
    if (editable)
        *editable = body.startsWith(QLatin1Char('|'));
    if (body.startsWith(QLatin1Char('|')))
        body.remove(0, 1);
    // Splitting an empty string would yield one empty part, and so a single blank item instead of
    // none.
    if (body.isEmpty())
        return items;
    for (const QString &part : body.split(QLatin1Char('|'))) {
        ComboItem item;
        if (part.startsWith(QLatin1Char('#'))) {
            const int semi = part.indexOf(QLatin1Char(';'));
            if (semi > 0) {
                item.key = part.mid(1, semi - 1);
                item.text = part.mid(semi + 1);
            } else {
                // A '#' part without a semicolon serves as both key and text: "#5" becomes key
                // "5", text "5".
                item.key = part.mid(1);
                item.text = item.key;
            }
        } else {
            item.text = part;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// ---------------------------------------------------------------- model

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows. The clamp keeps the count from going
    // negative when there are more fixed rows than rows.
    return parent.isValid() ? 0 : std::max(0, grid_->Rows() - grid_->FixedRows());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(0, grid_->Cols() - grid_->FixedCols());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int r = index.row() + grid_->FixedRows();
    const int c = index.column() + grid_->FixedCols();
    // An index may lie past the grid's present size; the check has to come before cols_ and rows_
    // are subscripted below.
    if (r >= grid_->Rows() || c >= grid_->Cols())
        return QVariant();
    const Column &col = grid_->cols_[std::size_t(c)];
    switch (role) {
    // A boolean cell reports no text, so the style draws none beside the check box that the
    // delegate paints.
    case Qt::DisplayRole: return col.dataType == dtBoolean ? QVariant() : QVariant(grid_->TextDisplay(r, c));
    // The editor is filled from the stored string, not from the display text, which is asked for
    // separately and may differ.
    case Qt::EditRole: return grid_->rows_[std::size_t(r)].String(std::size_t(c));
    case Qt::TextAlignmentRole: return QVariant::fromValue(grid_->QtAlignment(r, c));
    case Qt::BackgroundRole: {
        const CellStyle *st = grid_->StyleOf(r, c);
        // Without a colour of its own the cell returns an empty value, which leaves the background
        // to the view's palette and style.
        if (st && st->back != kNoColor)
            return ToQColor(st->back);
        return QVariant();
    }
    case Qt::ForegroundRole: {
        const CellStyle *st = grid_->StyleOf(r, c);
        // A cell with only its own background still reports a text colour, the one CellFore works
        // out for it.
        if (st && (st->fore != kNoColor || st->back != kNoColor))
            return grid_->CellFore(r, c);
        return QVariant();
    }
    case Qt::FontRole: return grid_->StyleOf(r, c) ? QVariant(grid_->CellFont(r, c)) : QVariant();
    default: return QVariant();
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // This opens editing for the whole grid only; whether a particular cell may be edited is asked
    // of TryStartEdit in GridView::edit.
    if (grid_->editable_ != edNone)
        f |= Qt::ItemIsEditable;
    return f;
}

// ---------------------------------------------------------------- view

GridView::GridView(Grid *grid) : QTableView(grid), grid_(grid)
{
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Tab is not used to step between cells, so it stays free for moving the focus between
    // widgets.
    setTabKeyNavigation(false);
}

QModelIndex GridView::ModelIndex(int gridRow, int gridCol) const
{
    // A fixed row or column gives a negative model position, for which the model returns an
    // invalid index.
    return model()->index(gridRow - grid_->FixedRows(), gridCol - grid_->FixedCols());
}

// Asks the grid for leave before Qt opens an editor. TryStartEdit is called only when an editor
// would really be opened: the trigger must be enabled or come from the program, and no edit may be
// in progress.
bool GridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!index.isValid() || grid_->syncing_)
        return false;
    bool wanted = trigger == AllEditTriggers || (editTriggers() & trigger);
    // Qt's key trigger also arrives for keys that type nothing, such as a lone modifier; only a
    // printable character counts as a wish to edit.
    if (wanted && trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        wanted = !ke->text().isEmpty() && ke->text().at(0).isPrint();
    }
    // The base class handles both cases itself: it opens nothing for a disabled trigger and deals
    // with an editor already open. The grid is not asked in either case.
    if (!wanted || state() == EditingState)
        return QTableView::edit(index, trigger, event);
    const int r = index.row() + grid_->FixedRows();
    const int c = index.column() + grid_->FixedCols();
    if (!grid_->TryStartEdit(r, c))
        return false;
    return QTableView::edit(index, trigger == AllEditTriggers ? AllEditTriggers : trigger, event);
}

// Offers the key to the grid's listeners first, then handles the menu keys and the check box
// toggle, and leaves the rest to Qt. The order matters, as each stage can end the event before the
// next one sees it.
void GridView::keyPressEvent(QKeyEvent *event)
{
    int code = KeyCodeFromQt(event->key());
    emit grid_->KeyDown(code, ShiftFromQt(event->modifiers()));
    // A code of 0 after the signal swallows the key. Any other value lets the original event go on
    // unchanged; a changed code is not written back into it.
    if (code == 0) {
        event->accept();
        return;
    }
    // The keypad flag tells only where the key sits, so it is masked out before the exact
    // comparison of modifiers.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (state() != EditingState && ((event->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
                                    (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier))) {
        event->accept();
        grid_->MenuKey();
        return;
    }
    if (!event->text().isEmpty()) {
        int ascii = event->text().at(0).unicode();
        // Sent for any key that carries text, control characters such as Enter's included, and not
        // just for printable ones.
        emit grid_->KeyPress(ascii);
        if (ascii == 0) {
            event->accept();
            return;
        }
    }
    const int r = grid_->Row(), c = grid_->Col();
    // Space toggles a check box only in the scrollable area of an editable grid. The bounds on r
    // and c come first, since c is then used as a subscript into cols_.
    if (event->key() == Qt::Key_Space && state() != EditingState && r >= grid_->FixedRows() &&
        c >= grid_->FixedCols() && grid_->cols_[std::size_t(c)].dataType == dtBoolean && grid_->editable_ != edNone) {
        grid_->ToggleCheck(r, c);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void GridView::contextMenuEvent(QContextMenuEvent *event)
{
    // The window system's own menu request for the Menu key comes beside the key's press, which opens the
    // grid's menu; a right click's request stays unanswered, as before.
    if (event->reason() == QContextMenuEvent::Keyboard)
        event->accept();
    else
        event->ignore();
}

void GridView::keyReleaseEvent(QKeyEvent *event)
{
    int code = KeyCodeFromQt(event->key());
    emit grid_->KeyUp(code, ShiftFromQt(event->modifiers()));
    QTableView::keyReleaseEvent(event);
}

// Carries a move made in the view over to the grid's own current cell. Moves the grid makes itself
// run under syncing_ and are ignored here, so they raise no second round of signals.
void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (grid_->syncing_ || !current.isValid())
        return;
    const int r = current.row() + grid_->FixedRows();
    const int c = current.column() + grid_->FixedCols();
    if (r == grid_->row_ && c == grid_->col_)
        return;
    // LeaveCell goes out while row_ and col_ still name the old cell. RowColChange and EnterCell
    // follow once they name the new one, so listeners can rely on the position they read.
    emit grid_->LeaveCell();
    // Moving the current cell also collapses the grid's selection onto it; selectionChanged widens
    // it again.
    grid_->row_ = grid_->rowSel_ = r;
    grid_->col_ = grid_->colSel_ = c;
    emit grid_->RowColChange();
    emit grid_->EnterCell();
}

void GridView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    if (grid_->syncing_)
        return;
    const QItemSelection sel = selectionModel()->selection();
    for (const QItemSelectionRange &range : sel) {
        const int top = range.top() + grid_->FixedRows(), bottom = range.bottom() + grid_->FixedRows();
        const int left = range.left() + grid_->FixedCols(), right = range.right() + grid_->FixedCols();
        if (grid_->row_ < top || grid_->row_ > bottom)
            continue;
        // The current cell is one corner of the range, so the other end is the edge opposite it.
        // With rows 3 to 7 selected, row_ 3 gives rowSel_ 7 and row_ 7 gives rowSel_ 3.
        grid_->rowSel_ = grid_->row_ == top ? bottom : top;
        // The column end follows the range only in these two modes; in the others colSel_ keeps
        // its value.
        if (grid_->selectionMode_ == selFree || grid_->selectionMode_ == selByColumn)
            grid_->colSel_ = grid_->col_ == left ? right : left;
        break;
    }
    emit grid_->SelChange();
}

// ---------------------------------------------------------------- painting one cell

int OutlineIndent(const Grid &grid, int row, int col)
{
    (void)row;
    if (grid.OutlineBar() == outlineBarNone || col != grid.OutlineCol())
        return 0;
    // Each row of the outline column is indented, not just those with a box, so that their texts
    // line up.
    return 14;
}

QRect OutlineButtonRect(const Grid &grid, const QRect &cellRect, int row, int col)
{
    if (grid.OutlineBar() == outlineBarNone || col != grid.OutlineCol() || !grid.IsSubtotal(row))
        return QRect();
    const int size = 9;
    // The box covers pixels 3 to 11 from the cell's left edge, which keeps it clear of text
    // starting at 2 + 14 = 16.
    return QRect(cellRect.left() + 3, cellRect.center().y() - size / 2, size, size);
}

static void PaintOutlineButton(const Grid &grid, QPainter &p, const QRect &cellRect, int row, int col)
{
    const QRect box = OutlineButtonRect(grid, cellRect, row, col);
    if (box.isNull())
        return;
    p.save();
    p.setPen(QColor(96, 96, 96));
    p.setBrush(Qt::white);
    p.drawRect(box);
    const int cy = box.center().y();
    p.drawLine(box.left() + 2, cy, box.right() - 2, cy);
    // The level line alone reads as a minus; the upright one makes it a plus for a row that is not
    // fully expanded.
    if (grid.IsCollapsed(row) != outlineExpanded)
        p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
    p.restore();
}

// A cell's picture in the cell's text area, placed by its picture alignment; the other alignments
// leave it at the left: at the top, or halfway down when `centred`.
static void PaintPicture(QPainter &p, const QRect &inner, const QPixmap &pic, int alignment, bool centred)
{
    // The size is in logical pixels, so a high-resolution pixmap is not drawn too large. Width and
    // height are limited separately: a 100 by 20 picture in a 50 by 40 area is drawn 50 by 20.
    const QSize s = pic.deviceIndependentSize().toSize().boundedTo(inner.size());
    int x = inner.left(), y = centred ? inner.center().y() - s.height() / 2 : inner.top();
    if (alignment <= alignRightBottom) {
        // The alignments count down each column in turn, left, centre, right. Thus 5 gives h = 1
        // and v = 2, which is centre bottom.
        const int h = alignment / 3, v = alignment % 3;
        x = h == 0 ? inner.left() : h == 1 ? inner.center().x() - s.width() / 2 : inner.right() - s.width();
        y = v == 0 ? inner.top() : v == 1 ? inner.center().y() - s.height() / 2 : inner.bottom() - s.height();
    }
    p.drawPixmap(QRect(QPoint(x, y), s), pic);
}

static void PaintCheckBox(QPainter &p, const QRect &cell, bool checked, const QWidget *widget)
{
    QStyleOptionViewItem opt;
    opt.rect = QRect(cell.center().x() - 7, cell.center().y() - 7, 14, 14);
    opt.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &opt, &p, widget);
}

static QFont FontAt(const Grid &grid, int row, int col, int fontDpi)
{
    QFont font = grid.CellFont(row, col);
    // Points become pixels at 72 to the inch: 9 points at 96 dpi is 12 pixels. A font already
    // sized in pixels reports no positive point size and is left alone.
    if (fontDpi > 0 && font.pointSizeF() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * fontDpi / 72.0))));
    return font;
}

static bool BlankCell(const Grid &grid, int row, int col)
{
    // A boolean cell always shows a check box, so it is never blank and stops a caption from
    // running over it.
    return grid.ColDataType(col) != dtBoolean && grid.CellPicture(row, col).isNull() &&
           grid.TextDisplay(row, col).isEmpty();
}

// The scrollable columns the view and the printout draw, in their order.
static std::vector<int> BodyColumns(const Grid &grid)
{
    std::vector<int> cols;
    for (int c = grid.FixedCols(); c < grid.Cols(); ++c)
        if (!grid.ColHidden(c) && grid.ColWidthPx(c) > 0)
            cols.push_back(c);
    return cols;
}

// Measures with the same font and insets that the drawing uses, so both agree on whether the text
// fits. The tests run from cheap to costly, and each 0 leaves the caption to ordinary cell
// painting.
int CaptionRoom(const Grid &grid, const int row, const std::vector<int> &cols, std::size_t at, int height,
                const QPaintDevice *device, int fontDpi)
{
    if (at >= cols.size() || row < grid.FixedRows() || !grid.IsSubtotal(row))
        return 0;
    const int col = cols[at];
    if (col < grid.FixedCols() || grid.ColDataType(col) == dtBoolean || !grid.CellPicture(row, col).isNull())
        return 0;
    const QString text = grid.TextDisplay(row, col);
    if (text.isEmpty())
        return 0;
    const int own = grid.ColWidthPx(col);
    const QFontMetrics metrics(FontAt(grid, row, col, fontDpi), device);
    // The 4 is the margin of 2 on each side that PaintCaption and PaintCell also take off.
    const QRect inner(0, 0, own - 4 - OutlineIndent(grid, row, col), height - 2);
    if (metrics.horizontalAdvance(text) <= inner.width())
        return 0;
    // Must match the wrapping test in PaintCell, down to the one pixel of tolerance; otherwise a
    // caption could be wrapped in its cell and run on as well.
    if (grid.WordWrap() &&
        metrics.boundingRect(inner, int(grid.QtAlignment(row, col)) | Qt::TextWordWrap, text).height() <= height + 1)
        return 0;
    int room = own;
    // The run ends at the first cell with content. A caption 60 wide followed by two blank cells
    // of 80 and then a filled one gets 60 + 80 + 80 = 220.
    for (std::size_t i = at + 1; i < cols.size() && BlankCell(grid, row, cols[i]); ++i)
        room += grid.ColWidthPx(cols[i]);
    // When the very next cell is filled, or there is none, nothing was gained and the text stays
    // in its cell.
    return room > own ? room : 0;
}

void PaintCaption(const Grid &grid, QPainter &p, const QRect &room, int row, const std::vector<int> &cols,
                  std::size_t at, const QColor &pen, int fontDpi)
{
    const int col = cols[at];
    p.save();
    // Intersecting keeps a clip the caller has already set, so the caption cannot paint outside
    // it.
    p.setClipRect(room, Qt::IntersectClip);
    // The lines between the cells it runs over go, as the caption is one text.
    int x = room.left();
    for (std::size_t i = at; i < cols.size(); ++i) {
        x += grid.ColWidthPx(cols[i]);
        // x is the right edge of column i. At the last column of the room it passes room.right(),
        // so that column keeps its closing line.
        if (x >= room.right())
            break;
        // Covers the vertical line at each inner boundary with the caption cell's background; one
        // pixel less in height spares the line along the row's bottom.
        p.fillRect(QRectF(x - 1.5, room.top(), 2.0, room.height() - 1), grid.CellBack(row, col));
    }
    p.setFont(FontAt(grid, row, col, fontDpi));
    p.setPen(pen);
    const QRect inner = room.adjusted(2 + OutlineIndent(grid, row, col), 1, -2, -1);
    const QString text = p.fontMetrics().elidedText(grid.TextDisplay(row, col), Qt::ElideRight, inner.width());
    // The text always starts at the left, whatever the cell's horizontal alignment, because it
    // runs on to the right; only the vertical alignment is kept.
    p.drawText(inner, int(Qt::AlignLeft | (grid.QtAlignment(row, col) & Qt::AlignVertical_Mask)), text);
    p.restore();
}

// Paints in layers: background, picture, check box or text, outline box, grid lines. The lines
// come last so that nothing covers them, and the painter's state is restored at the end.
void PaintCell(const Grid &grid, QPainter &p, const QRect &rect, int row, int col, bool gridLines, int fontDpi,
               bool withText)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    p.save();
    p.setClipRect(rect);
    p.fillRect(rect, grid.CellBack(row, col));
    QRect inner = rect.adjusted(2, 1, -2, -1);
    const QPixmap pic = grid.CellPicture(row, col);
    if (!pic.isNull())
        PaintPicture(p, inner, pic, grid.Cell(cpPictureAlignment, row, col).toInt(), false);
    const int indent = OutlineIndent(grid, row, col);
    // Only the text moves in for the outline box; the picture above was placed in the full inner
    // area.
    if (indent)
        inner.setLeft(inner.left() + indent);
    // Fixed cells of a boolean column are headings, so they show their text and not a check box.
    const bool boolean = !(row < grid.FixedRows() || col < grid.FixedCols()) && grid.ColDataType(col) == dtBoolean;
    if (boolean) {
        PaintCheckBox(p, rect, grid.IsChecked(row, col), grid.View());
    } else if (withText) {
        p.setFont(FontAt(grid, row, col, fontDpi));
        p.setPen(grid.CellFore(row, col));
        int flags = int(grid.QtAlignment(row, col));
        QString text = grid.TextDisplay(row, col);
        const QFontMetrics metrics = p.fontMetrics();
        // Wrapped lines that fit the cell (their last line's leading may reach into its border).
        if (grid.WordWrap() &&
            metrics.boundingRect(inner, flags | Qt::TextWordWrap, text).height() <= rect.height() + 1)
            flags |= Qt::TextWordWrap;
        else if (metrics.horizontalAdvance(text) > inner.width())
            text = metrics.elidedText(text, Qt::ElideRight, inner.width()); // one line cut short, as the view shows it
        p.drawText(inner, flags, text);
    }
    PaintOutlineButton(grid, p, rect, row, col);
    if (gridLines) {
        p.setPen(QColor(160, 160, 160));
        // Only the right and bottom edges are drawn, so neighbouring cells share one line instead
        // of doubling it.
        p.drawLine(rect.topRight(), rect.bottomRight());
        p.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    p.restore();
}

bool GridView::CaptionRunsOn(int gridRow, int gridCol) const
{
    // captions_ is filled only for the duration of paintEvent, so outside a paint the answer is
    // no.
    return std::any_of(captions_.begin(), captions_.end(),
                       [&](const RunOnCaption &c) { return c.row == gridRow && captionCols_[c.at] == gridCol; });
}

// The cells first, then each total row's caption that runs on over the empty cells after it.
void GridView::paintEvent(QPaintEvent *event)
{
    captions_.clear();
    if (model() && model()->rowCount() > 0) {
        // rowAt gives -1 where there is no row. At the top that becomes row 0; at the bottom it
        // means the rows end above the viewport's edge, and the last row is taken.
        const int first = std::max(0, rowAt(0));
        int last = rowAt(viewport()->height() - 1);
        if (last < 0)
            last = model()->rowCount() - 1;
        captionCols_.clear();
        for (int mr = first; mr <= last; ++mr) {
            const int r = mr + grid_->FixedRows();
            if (isRowHidden(mr) || !grid_->IsSubtotal(r))
                continue;
            // Collected at the first subtotal row met, so a paint that shows none does not walk
            // the columns.
            if (captionCols_.empty())
                captionCols_ = BodyColumns(*grid_);
            // Starts at the first column even when that is scrolled out of sight, since its
            // caption may still reach into the visible part.
            for (std::size_t i = 0; i < captionCols_.size(); ++i) {
                const QRect cell = visualRect(model()->index(mr, captionCols_[i] - grid_->FixedCols()));
                if (const int room = CaptionRoom(*grid_, r, captionCols_, i, cell.height(), viewport()))
                    captions_.push_back({r, i, QRect(cell.left(), cell.top(), room, cell.height())});
            }
        }
    }
    // captions_ must be complete before this call: the delegate asks CaptionRunsOn for subtotal
    // cells while the base class paints them.
    QTableView::paintEvent(event);
    if (captions_.empty())
        return;
    // Opened only after the base class has finished its own painting, as a widget takes one active
    // painter at a time.
    QPainter p(viewport());
    for (const RunOnCaption &c : captions_) {
        const int col = captionCols_[c.at];
        const QModelIndex index = ModelIndex(c.row, col);
        const bool selected = selectionModel() && selectionModel()->isSelected(index);
        PaintCaption(*grid_, p, c.room, c.row, captionCols_, c.at,
                     selected ? palette().color(QPalette::HighlightedText) : grid_->CellFore(c.row, col));
    }
    // Dropped at once, so that a later call of the delegate outside this paint does not leave a
    // text out.
    captions_.clear();
}

// ---------------------------------------------------------------- headers

FixedRowsHeader::FixedRowsHeader(Grid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

QSize FixedRowsHeader::sizeHint() const
{
    // The header is as tall as its visible fixed rows together. paintSection must skip the same
    // hidden rows, or the cells would not fill this height.
    int h = 0;
    for (int r = 0; r < grid_->FixedRows() && r < grid_->Rows(); ++r)
        if (!grid_->rows_[std::size_t(r)].hidden)
            h += grid_->RowHeightPx(r);
    return QSize(QHeaderView::sizeHint().width(), h);
}

void FixedRowsHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // One section stands for one scrollable column, and its fixed cells are stacked in it from the
    // top down.
    const int c = logicalIndex + grid_->FixedCols();
    if (c >= grid_->Cols())
        return;
    int y = rect.top();
    for (int r = 0; r < grid_->FixedRows() && r < grid_->Rows(); ++r) {
        if (grid_->rows_[std::size_t(r)].hidden)
            continue;
        const int h = grid_->RowHeightPx(r);
        PaintCell(*grid_, *painter, QRect(rect.left(), y, rect.width(), h), r, c, true);
        y += h;
    }
}

FixedColsHeader::FixedColsHeader(Grid *grid) : QHeaderView(Qt::Vertical, grid), grid_(grid) {}

QSize FixedColsHeader::sizeHint() const
{
    // Adds up the widths of the visible fixed columns, the same ones that paintSection lays side
    // by side.
    int w = 0;
    for (int c = 0; c < grid_->FixedCols() && c < grid_->Cols(); ++c)
        if (!grid_->cols_[std::size_t(c)].hidden)
            w += grid_->ColWidthPx(c);
    return QSize(w, defaultSectionSize());
}

void FixedColsHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const int r = logicalIndex + grid_->FixedRows();
    if (r >= grid_->Rows())
        return;
    // The section's height comes from the view, so the fixed cells of a row match the height of
    // its scrollable cells.
    int x = rect.left();
    for (int c = 0; c < grid_->FixedCols() && c < grid_->Cols(); ++c) {
        if (grid_->cols_[std::size_t(c)].hidden)
            continue;
        const int w = grid_->ColWidthPx(c);
        PaintCell(*grid_, *painter, QRect(x, rect.top(), w, rect.height()), r, c, true);
        x += w;
    }
}

// ---------------------------------------------------------------- delegate

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int r = index.row() + grid_->FixedRows();
    const int c = index.column() + grid_->FixedCols();
    if (r >= grid_->Rows() || c >= grid_->Cols())
        return;
    // The option is copied because it arrives const, and the focus state and text are changed
    // below.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    if (grid_->FocusRect() == focusNone)
        opt.state &= ~QStyle::State_HasFocus;
    const bool boolean = grid_->cols_[std::size_t(c)].dataType == dtBoolean;
    const QPixmap pic = grid_->CellPicture(r, c);
    const int indent = OutlineIndent(*grid_, r, c);
    // A caption that runs on is drawn by the view over its cell and the empty ones after it.
    const bool runsOn = grid_->IsSubtotal(r) && grid_->view_->CaptionRunsOn(r, c);
    // Plain cells go entirely to Qt. Only a check box, a picture, the outline column or an
    // overflowing caption needs painting by hand.
    if (!boolean && pic.isNull() && indent == 0 && !runsOn) {
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    // Background and selection from the style, then the check box, picture and text ourselves.
    const QString text = opt.text;
    // With its text removed, the style draws just the background, selection and focus; the saved
    // text is drawn further down in its own place.
    opt.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    painter->save();
    QRect inner = opt.rect.adjusted(2, 1, -2, -1);
    if (!pic.isNull())
        PaintPicture(*painter, inner, pic, grid_->Cell(cpPictureAlignment, r, c).toInt(), true);
    if (boolean) {
        PaintCheckBox(*painter, opt.rect, grid_->IsChecked(r, c), opt.widget);
    } else if (!runsOn) {
        inner.setLeft(inner.left() + indent);
        painter->setFont(opt.font);
        const bool selected = opt.state & QStyle::State_Selected;
        painter->setPen(selected ? opt.palette.color(QPalette::HighlightedText) : grid_->CellFore(r, c));
        int flags = int(opt.displayAlignment);
        if (grid_->WordWrap())
            flags |= Qt::TextWordWrap;
        painter->drawText(inner, flags, text);
    }
    painter->restore();
    PaintOutlineButton(*grid_, *painter, opt.rect, r, c);
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int c = index.column() + grid_->FixedCols();
    // A list set on the grid itself takes precedence over the column's list; with neither, a plain
    // line edit is used.
    const QString list = grid_->comboList_.isEmpty() ? grid_->cols_[std::size_t(c)].comboList : grid_->comboList_;
    QWidget *editor = nullptr;
    if (!list.isEmpty()) {
        bool editable = false;
        auto items = ParseComboList(list, &editable);
        auto *combo = new QComboBox(parent);
        combo->setEditable(editable);
        for (const auto &item : items)
            combo->addItem(item.text, item.key);
        editor = combo;
    } else {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        editor = line;
    }
    editor->setObjectName(QStringLiteral("gridEditor"));
    // Makes the editor's key presses pass through eventFilter below. The cast is needed because
    // createEditor is const while a filter object may not be.
    editor->installEventFilter(const_cast<GridDelegate *>(this));
    (void)option;
    return editor;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The view refills an open editor on every change reported for its cell, style changes too; only
    // a new text of the cell may replace what the user has typed so far.
    static const char *const kFilledFrom = "gridEditorFilledFrom";
    const QString text = index.data(Qt::EditRole).toString();
    const QVariant filledFrom = editor->property(kFilledFrom);
    // The property is unset on the first fill, so an empty cell is still filled once; afterwards
    // only a different text gets through.
    if (filledFrom.isValid() && filledFrom.toString() == text)
        return;
    editor->setProperty(kFilledFrom, text);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        int found = -1;
        for (int i = 0; i < combo->count() && found < 0; ++i) {
            const QString key = combo->itemData(i).toString();
            // An item with a key matches by key alone, one without by its text. For "#1;One" the
            // stored value "1" selects the item, while "One" does not.
            if ((!key.isEmpty() && key == text) || (key.isEmpty() && combo->itemText(i) == text))
                found = i;
        }
        if (found >= 0)
            combo->setCurrentIndex(found);
        else if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(-1);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(text);
        // On the first fill the text is selected, so typing replaces it; on a refill the cursor
        // goes to the end with nothing selected.
        if (filledFrom.isValid())
            line->end(false);
        else
            line->selectAll();
    }
}

// Turns the editor's content into the string to store and hands it to the grid's FinishEdit
// instead of the model's setData.
void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    const int r = index.row() + grid_->FixedRows();
    const int c = index.column() + grid_->FixedCols();
    QString text;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int i = combo->currentIndex();
        const QString key = i >= 0 ? combo->itemData(i).toString() : QString();
        // In an editable box the current index can still point at an item after the user has typed
        // something else, so the texts are compared and the typed one wins.
        if (combo->isEditable() && (i < 0 || combo->currentText() != combo->itemText(i)))
            text = combo->currentText();
        else if (i < 0)
            text = index.data(Qt::EditRole).toString();
        else
            text = key.isEmpty() ? combo->itemText(i) : key;
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        text = line->text();
    }
    grid_->FinishEdit(r, c, text);
}

// Gives the grid's listeners each key before the editor sees it. Returning true drops the key;
// otherwise the base class goes on with its own handling, such as Enter, Tab and Escape closing
// the editor.
bool GridDelegate::eventFilter(QObject *editor, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        int code = KeyCodeFromQt(ke->key());
        emit grid_->KeyDownEdit(grid_->Row(), grid_->Col(), code, ShiftFromQt(ke->modifiers()));
        if (code == 0)
            return true;
        // Control characters are left out here, unlike in the view's keyPressEvent, so Enter or
        // Escape raises only KeyDownEdit.
        if (!ke->text().isEmpty() && ke->text().at(0).isPrint()) {
            int ascii = ke->text().at(0).unicode();
            emit grid_->KeyPressEdit(grid_->Row(), grid_->Col(), ascii);
            if (ascii == 0)
                return true;
        }
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

} // namespace zv::controls::detail
