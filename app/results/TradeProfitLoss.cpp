/*
 * Works out a lot's gain from its opening, current or closing amounts, then relates it to the
 * opening value after leverage and entry fees. The amount is returned, the percentage goes out by
 * reference.
 */
#include "results/TradeProfitLoss.h"

#include "common/Globals.h"
#include "common/modFunctions.h"
#include "runtime/Value.h"

namespace results {

double TradeProfitLoss(double O, double T, double F, bool isShort, bool isOpen, double E, double C, double X, double L,
                       bool includeFees, double &percent)
{
    percent = 0;
    // The base of the percentage: O 1000, L 0.1 and E 10 give 110 for a long and 90 for a short,
    // whether or not the amount counts fees.
    double B = L > 0 ? O * L : O;
    B = isShort ? B - E : B + E;
    const bool valued = T > 0;

    // A priced open lot takes E twice and leaves X out: long, T 1200, O 1000, E 10, F -5 gives
    // 175.
    double P = 0;
    if (isOpen && isShort)
        // Unpriced, a lot has cost its opening fees so far, whichever side it is on.
        P = valued ? (includeFees ? O - E - E - T + F : O - T) : (includeFees ? F - E : 0);
    else if (isOpen)
        P = valued ? (includeFees ? T - E - E - O + F : T - O) : (includeFees ? F - E : 0);
    else if (!isShort)
        P = includeFees ? C - O + F - E - X : C - O;
    else
        P = includeFees ? O - C + F - E - X : O - C;

    if (!isOpen && !isShort && B == 0)
        percent = 100;
    else if (isOpen && !isShort && valued && B == 0 && includeFees)
        percent = 100;
    else if (isOpen && !isShort && !valued)
        percent = O == 0 ? 0 : SafeDivide(B + F - E, B) * 100 - 100;
    else
        percent = SafeDivide(P, B) * 100;
    percent = zv::Round(percent, 2, zv::Rounding::HalfEven);
    return P;
}

double TradeProfitLoss(double O, double T, double F, bool isShort, bool isOpen, double E, double C, double X, double L,
                       double &percent)
{
    return TradeProfitLoss(O, T, F, isShort, isOpen, E, C, X, L, IncludeFees, percent);
}

} // namespace results
