#pragma once
// What the three calculators are built of: right-aligned number boxes, sunken result figures and the
// frames' grids.
class Keybox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QWidget;

namespace options::widgets {

// A number box with `decimals` places, in the currency look when `currency`.
Keybox *Box(QWidget *parent, const char *name, int decimals, bool currency = false);
// A sunken, right-aligned result the user can select and copy.
QLabel *Figure(QWidget *parent, const char *name, int minimumWidth = 0, bool bold = false);
// The grid inside a frame, with the calculators' margins.
QGridLayout *FrameGrid(QGroupBox *frame, int horizontalSpacing);

} // namespace options::widgets
