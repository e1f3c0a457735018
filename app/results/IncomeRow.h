#pragma once
// The row calculator of the "Income" list: one dividend gives the texts of the Income layout's 16 keyed
// cells.
#include "results/ResultRecord.h"

#include <QString>
#include <array>

namespace results {

inline constexpr int kIncomeKeys = 16;

// Key 8 is the reinvested amount for this type, the dividend for every other.
inline constexpr int kReinvestmentType = 4;

// The texts by key, the figures and the date also their values.
void CalculateIncomeRow(const ResultRecord &rec, const QString &dateFormat, std::array<QString, kIncomeKeys> &text,
                        RowFigures<kIncomeKeys> &value);

} // namespace results
