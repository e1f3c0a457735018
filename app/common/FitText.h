#pragma once
// The windows' design sizes were drawn for a narrower font than the program's: at a window's first
// showing each control gets the room its text needs, never less than it has, and the window grows to
// hold its content.
class QWidget;

namespace FitText {

// Lists get their longest entry, date pickers their longest date, boxes, labels and buttons their
// text, grids' columns their header and first rows. A control in a layout gets that as its minimum;
// a control placed by hand grows into the free room beside it.
void Window(QWidget *window);

// Runs Window once, when `window` is first shown.
void AtFirstShow(QWidget *window);

// A grid whose window gives its columns their widths as its rows come (and keeps them in its layout
// file) is left as it is: a widening at the first showing alone would depend on the rows shown then.
void OwnColumns(QWidget *grid);

} // namespace FitText
