#pragma once
// Every date box of the program treats a typed text alike: a date is taken, anything else is refused
// where it was typed, with a message naming the box, and the box keeps its last good date.
#include <functional>
#include <initializer_list>

class QString;

namespace zv::controls {
class DatePicker;
}

namespace DateBoxes {

// `caption` names the box in the message, as its label reads ("Open Date"); the box gets the focus back.
void RefuseNonDates(zv::controls::DatePicker *box, const QString &caption);

// Before a save or a sum: the first of the boxes (each one of RefuseNonDates) whose typed text was refused,
// and not replaced by a date since, is named in a message and gets the focus, so the last good date it
// shows instead is never taken unseen. A text typed and not yet taken (a save from the keyboard) is taken
// first. A disabled box, or none, is passed over. True when one was refused.
bool RefuseUnreadDates(std::initializer_list<zv::controls::DatePicker *> boxes);

// A picker standing over a grid cell: `caption` is asked when the text is refused (it names the cell),
// and the focus stays where it went, as the picker leaves the cell once it loses it.
void RefuseNonDatesInCell(zv::controls::DatePicker *box, std::function<QString()> caption);

} // namespace DateBoxes
