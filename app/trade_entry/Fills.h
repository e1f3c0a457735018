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

// What is wrong with one cell of fill `fill` (1 = the first) as typed: a price that is no number, a
// quantity of 0 or less, or a number its column cannot hold; empty when it can be taken. An empty
// cell passes here (a fill is typed one cell at a time).
QString FillCellRefusal(int fill, int column, const QString &text);
// The first fill that cannot be stored: as a cell, or a price without a quantity. Empty rows pass, and
// so does a quantity without a price (the entry window then asks for the price).
QString FillRefusal(const std::vector<FillText> &rows);
// Empty when the fills' total quantity fits the trade's whole-unit count; otherwise the message.
QString FillTotalRefusal(const std::vector<FillText> &rows);

} // namespace trade_entry
