#pragma once
// Every call of trade entry into the program's common routines goes through here, so that this
// folder depends on their signatures in one place only.
#include <QString>
#include <cstdint>

class QComboBox;

namespace trade_entry {

// The number in a box's text rounded to `places` (halves away from zero); "%" dropped, 0 when the
// text is not a number. Currency and grouped text read as numbers.
double PercentValue(QString text, int places);

// Halves rounded towards +infinity.
double RoundNumber(double value, int places);

// Fills `list` from the rows of `sql` (item data from `idColumn`) with nothing chosen afterwards: a combo box
// would otherwise choose its first item by itself.
void FillList(QComboBox *list, const QString &sql, const QString &idColumn, const QString &textColumn);
// The item data of the chosen item; 0 when nothing is chosen.
std::int32_t ChosenId(const QComboBox *list);

} // namespace trade_entry
