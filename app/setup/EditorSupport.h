#pragma once
// What the reference editors share: their boxes and lists, the number test on leaving a box, their
// messages, and keeping their placement.
#include <QString>
#include <QStringList>
#include <initializer_list>

class Keybox;
class QCloseEvent;
class QComboBox;
class QPushButton;
class ctlTopBar;
class QWidget;
namespace zv::controls {
class Grid;
}

namespace setup {

// The window's title and its title strip with that caption (no print icon).
ctlTopBar *TitleStrip(QWidget *window, const QString &caption);
QPushButton *Button(QWidget *parent, const char *name, const QString &caption);
// After the window's own close work: a close by its close box unloads it as the program does.
void UnloadOnClose(QWidget *window, QCloseEvent *event);

Keybox *TextBox(QWidget *parent, const char *name, int maxLength, int decimals = -1);
// A drop-down list of fixed entries, nothing chosen.
QComboBox *DropDownList(QWidget *parent, const char *name, const QStringList &entries);

// Appends the exchanges (item data Exchange_ID) or the industry groups (Sector_ID), by name.
void AddExchanges(QComboBox *list);
void AddSectors(QComboBox *list);

// A message of the editors (OK, the attention picture); the focus then goes to `focus` when given.
void Refuse(const QString &message, QWidget *focus = nullptr);

// A box holding text the number reader refuses (the regional settings' separators and currency sign
// allowed) is told, emptied and keeps the focus; an empty box passes. True when refused.
bool RefuseNotNumber(Keybox *box);
// Runs that test each time the box is left.
void CheckNumberOnLeave(Keybox *box);

// The editor into the main window's document area, and its placement under "Window Startup\<name>"
// restored (Saving false) or stored.
void KeepPlacement(QWidget *editor, bool saving, bool useSize, long width, long height);

// A list grid: its one header row (450 twips high), column 0 the hidden key, the last column "Edit"
// holding the edit picture of every row.
struct GridColumn {
    const char *header;
    int width; // twips; 0 the grid's default
    bool centred;
};
zv::controls::Grid *ListGrid(QWidget *parent, const char *name);
// Back to the header row alone, laid out by `columns`.
void LayoutGrid(zv::controls::Grid *grid, std::initializer_list<GridColumn> columns);
// Appends the tab-separated rows, each with the edit picture.
void FillGrid(zv::controls::Grid *grid, const QStringList &rows);
// The data row under the mouse; 0 on the header or below the last row.
int DataRowUnderMouse(const zv::controls::Grid *grid);

} // namespace setup
