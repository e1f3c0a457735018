/*
 * Forwards number reading and rounding to the common routines, fills a combo box from a query and
 * reads back the item data of its choice.
 */
#include "trade_entry/CommonBridge.h"

#include "common/modFunctions.h"

#include <QComboBox>

namespace trade_entry {

double PercentValue(QString text, int places) { return ::PercentValue(text, static_cast<std::int16_t>(places)); }

// Without the leading :: this would call itself without end.
double RoundNumber(double value, int places) { return ::RoundNumber(value, places); }

void FillList(QComboBox *list, const QString &sql, const QString &idColumn, const QString &textColumn)
{
    list->clear();
    auto rs = OpenRS(sql);
    // A query that does not open leaves the list empty.
    if (rs && rs->IsOpen())
        AddRSToCombo(list, idColumn, textColumn, *rs);
    CloseRS(rs);
    list->setCurrentIndex(-1);
}

std::int32_t ChosenId(const QComboBox *list)
{
    const int i = list->currentIndex();
    return i < 0 ? 0 : static_cast<std::int32_t>(list->itemData(i).toLongLong());
}

} // namespace trade_entry
