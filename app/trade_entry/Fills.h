#pragma once
// Fills of an order at several prices: their total quantity and quantity-weighted average price.
#include <QString>
#include <vector>

namespace trade_entry {

struct FillText {
    QString price;
    QString qty;
};

struct FillTotals {
    QString contracts; // lblContracts: the total as a whole number
    QString averagePrice; // lblPrice: "" when there is no average
    bool fractionalQty = false; // some fill has a fraction of a unit, which cannot be stored
};

// Fill rows as they stand in the grid (a command row's text would read as 0).
FillTotals TotalFills(const std::vector<FillText> &rows);

// The quantity of a fill must be whole: fills are stored as whole units.
bool IsWholeQuantity(const QString &qtyText);
QString FractionalFillMessage();

} // namespace trade_entry
