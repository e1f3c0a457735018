#include "results/HeldLots.h"

namespace results {

QString HeldAtEndCondition()
{
    // Bound as the day after, so a time on the last day still counts as that day.
    return QStringLiteral("(tblBuy.BuyDate < ? AND (tblBuy.TradeOpen = True OR tblBuy.SoldDate >= ?))");
}

std::vector<zv::Variant> HeldAtEndValues(const QDate &day)
{
    const zv::Variant after(zv::Date::FromQDate(day.addDays(1)));
    return {after, after};
}

bool HeldAtEnd(const ResultRecord &lot, const QDate &day)
{
    zv::Date bought, sold;
    if (!lot.DateOf("BuyDate", bought) || bought.ToQDate() > day)
        return false;
    return lot.Flag("TradeOpen") || (lot.DateOf("SoldDate", sold) && sold.ToQDate() > day);
}

} // namespace results
