#include "trade_entry/Fills.h"

#include "runtime/Format.h"
#include "runtime/Value.h"

#include <cmath>

namespace trade_entry {

FillTotals TotalFills(const std::vector<FillText> &rows)
{
    FillTotals out;
    double sum = 0;
    std::int32_t total = 0;
    for (const FillText &r : rows) {
        const double q = zv::Val(r.qty);
        const double p = zv::Val(r.price);
        sum += p * q;
        total = zv::CLng(zv::Variant(total + q));
        if (!IsWholeQuantity(r.qty))
            out.fractionalQty = true;
    }
    out.contracts = QString::number(total);
    if (sum > 0 && total > 0)
        out.averagePrice = zv::Format(zv::Variant(sum / total), QStringLiteral("####,##0.00#####"));
    return out;
}

bool IsWholeQuantity(const QString &qtyText)
{
    const double q = zv::Val(qtyText);
    return q == std::trunc(q);
}

QString FractionalFillMessage()
{
    return QStringLiteral("Fills are stored as whole units. Please enter the quantity of each fill without a "
                          "fraction.");
}

} // namespace trade_entry
