#pragma once
// Every date box of the program treats a typed text alike: a date is taken, anything else is refused
// where it was typed, with a message naming the box, and the box keeps its last good date.
#include <functional>

class QString;

namespace zv::controls {
class DatePicker;
}

namespace DateBoxes {

// `caption` names the box in the message, as its label reads ("Open Date"); the box gets the focus back.
void RefuseNonDates(zv::controls::DatePicker *box, const QString &caption);

// A picker standing over a grid cell: `caption` is asked when the text is refused (it names the cell),
// and the focus stays where it went, as the picker leaves the cell once it loses it.
void RefuseNonDatesInCell(zv::controls::DatePicker *box, std::function<QString()> caption);

} // namespace DateBoxes
