#pragma once
// A list of months beside a From and a To picker names the range the pickers hold, however it was set.
#include <functional>

class QComboBox;
class QDate;

namespace PeriodList {

// Shows the item whose month runs exactly from `start` to `end`, else no item, and the list reads
// "Custom". `monthOf` gives the month an item stands for (any day of it), or an invalid date for an item
// that is none ("All Trades"). Only what the list shows changes: no item's click follows. Returns whether a
// month is named.
bool NameTheRange(QComboBox *list, const QDate &start, const QDate &end, const std::function<QDate(int item)> &monthOf);

} // namespace PeriodList
