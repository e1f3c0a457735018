/*
 * Turns a lot's price, quantity, contract size and leverage into its value, its margin and the
 * cash of its opening, by plain arithmetic with no stored state.
 */
#include "common/LotMoney.h"

namespace lot_money {

bool CountsContractSize(double contractSize)
{
    return contractSize > 0;
}

double Value(double price, double qty, double contractSize)
{
    // In the order trade entry multiplies, so an unchanged price gives the cost to the cent.
    return CountsContractSize(contractSize) ? price * contractSize * qty : price * qty;
}

std::optional<double> KnownValue(double price, double qty, double contractSize)
{
    // The negated test also turns away a NaN price, for which `price <= 0` would be false.
    if (!(price > 0))
        return std::nullopt;
    return Value(price, qty, contractSize);
}

double Margin(double amount, double leverage)
{
    return amount * leverage / 100;
}

bool OpeningIsCredit(double leverage, bool isShort)
{
    return isShort && !(leverage > 0);
}

Cash OpeningCash(double position, double leverage, bool isShort, double fees)
{
    // With fees of 5, a position of 1,000 at 20 percent is a debit of 205; an unleveraged short is
    // a credit of 995.
    const double value = leverage > 0 ? Margin(position, leverage) : position;
    Cash c;
    if (OpeningIsCredit(leverage, isShort))
        c.credit = value - fees;
    else
        c.debit = value + fees;
    return c;
}

} // namespace lot_money
