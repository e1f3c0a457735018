#pragma once
// A lot's money, worked out the same way wherever it is shown, stored or posted: its value at a
// price, and the cash its opening takes from or brings into the account.
#include <optional>

namespace lot_money {

// Whether a lot's money counts its contract size. Trade entry multiplies the cost by the contract
// size whenever the lot has one, whatever its instrument's flag says (a CFD is flagged without one),
// so its value at any later price must do the same.
bool CountsContractSize(double contractSize);

// The lot's value at `price`: price x quantity, times the contract size when its cost counted it.
double Value(double price, double qty, double contractSize);
// The lot's value at the last price known for it; none while no price above 0 is known, so an
// unpriced lot is never valued at its cost or at a price it was opened at.
std::optional<double> KnownValue(double price, double qty, double contractSize);

// The share of `amount` a leveraged lot puts up: its margin at `leverage` percent.
double Margin(double amount, double leverage);

// The cash of an opening: exactly one side carries the amount.
struct Cash {
    double credit = 0;
    double debit = 0;
    // Credit positive, debit negative: the figure the trade window shows as its total.
    double Signed() const { return credit - debit; }
};

// `position` is the lot's value before leverage, `fees` everything paid on opening. A leveraged
// lot pays its share of the value to the broker as margin, short or long, so only an unleveraged
// short brings cash in (its value less fees); every other opening takes value plus fees out.
Cash OpeningCash(double position, double leverage, bool isShort, double fees);
// Whether that opening brings cash in: the side its position and total are shown with.
bool OpeningIsCredit(double leverage, bool isShort);

} // namespace lot_money
