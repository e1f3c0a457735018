#pragma once
// The lots held at the end of a day: bought on or before it and not closed by then, whether they are
// still open or were closed on a later day. What a period's end holds is read through these two, so a
// query and a lot read back agree on it.
#include "results/ResultRecord.h"

#include <QDate>
#include <QString>
#include <vector>

namespace results {

// A condition on tblBuy (to be joined with AND) and the values it binds, in order.
QString HeldAtEndCondition();
std::vector<zv::Variant> HeldAtEndValues(const QDate &day);

// The same for one lot read back; it reads TradeOpen, BuyDate and SoldDate.
bool HeldAtEnd(const ResultRecord &lot, const QDate &day);

} // namespace results
