/*
 * Finds the item whose whole month is the given range and selects it, or selects nothing.
 */
#include "common/PeriodList.h"

#include <QComboBox>
#include <QDate>

namespace PeriodList {

bool NameTheRange(QComboBox *list, const QDate &start, const QDate &end, const std::function<QDate(int item)> &monthOf)
{
    int named = -1;
    for (int item = 0; item < list->count() && named < 0; ++item) {
        const QDate month = monthOf(item);
        if (!month.isValid())
            continue;
        // For February 2024 the end must be the 29th: the 1st plus 29 - 1 days.
        const QDate first(month.year(), month.month(), 1);
        if (start == first && end == first.addDays(first.daysInMonth() - 1))
            named = item;
    }
    list->setPlaceholderText(QStringLiteral("Custom"));
    list->setCurrentIndex(named);
    return named >= 0;
}

} // namespace PeriodList
