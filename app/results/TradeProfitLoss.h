#pragma once
// The profit or loss of one lot and its percentage, as every list of the trade view shows them.
namespace results {

// O opening value, T current value (0 or less: none), F finance total (signed), E entry fees, C closing
// value, X exit fees, L leverage factor (0 or less: none). `percent` gets the percentage rounded to 2
// places, halves to even. With `includeFees` fees and finance count in the amount.
double TradeProfitLoss(double O, double T, double F, bool isShort, bool isOpen, double E, double C, double X, double L,
                       bool includeFees, double &percent);
// The same under the portfolio's IncludeFees.
double TradeProfitLoss(double O, double T, double F, bool isShort, bool isOpen, double E, double C, double X, double L,
                       double &percent);

} // namespace results
