#pragma once
// What the reference editors share: their boxes and lists, the number test on leaving a box, their
// messages, and keeping their placement.
#include <QString>
#include <QStringList>

class Keybox;
class QComboBox;
class QWidget;

namespace setup {

Keybox *TextBox(QWidget *parent, const char *name, int maxLength, int decimals = -1);
// A drop-down list of fixed entries, nothing chosen.
QComboBox *DropDownList(QWidget *parent, const char *name, const QStringList &entries);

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

} // namespace setup
