#pragma once
// The broker's fee schedule as the trade windows show it: read by id, its four figures in their labels.
#include "common/Globals.h"
#include "trade_entry/TradeQueries.h"

#include <QLabel>

namespace trade_entry {

struct ScheduleLabels {
    QLabel *percent, *minBrokerage, *clearingFees, *tax;
};

// Reads the schedule of `brokerId` into `schedule` and shows it; false (labels unchanged) when there is none.
inline bool ShowBrokerSchedule(std::int32_t brokerId, BrokerSchedule &schedule, const ScheduleLabels &labels)
{
    if (!ReadBrokerSchedule(Globals::Portfolio(), brokerId, schedule))
        return false;
    labels.percent->setText(schedule.percent);
    labels.minBrokerage->setText(schedule.minBrokerage);
    labels.clearingFees->setText(schedule.clearingFees);
    labels.tax->setText(schedule.tax);
    return true;
}

} // namespace trade_entry
