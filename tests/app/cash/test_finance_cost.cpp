// The finance cost of a trade over a period.
#include "cash/FinanceCost.h"

#include <gtest/gtest.h>

namespace {

TEST(FinanceAmount, RateValueYearAndDaysWithTheProvidersSide)
{
    const zv::Date march1 = zv::Date::FromYMD(2024, 3, 1);
    const struct {
        const char *rate, *value, *year;
        zv::Date end;
        bool debit;
        std::optional<double> amount;
    } cases[] = {
        {"5.5", "10000", "365", zv::Date::FromYMD(2024, 3, 31), true, -45.21},
        {"5.5", "10000", "365", zv::Date::FromYMD(2024, 3, 31), false, 45.21},
        {"5.5", "10000", "365", march1, true, 0.0},
        {"5.5", "10000", "365", zv::Date::FromYMD(2024, 2, 20), false, -15.07},
        // Inputs are read at 2 places: 5.127 as 5.13, 1234.567 as 1234.57.
        {"5.127", "1234.567", "365", zv::Date::FromYMD(2024, 3, 31), false, 5.21},
        {"abc", "10000", "365", zv::Date::FromYMD(2024, 3, 31), true, 0.0},
        {"5.5", "10000", "0", zv::Date::FromYMD(2024, 3, 31), true, std::nullopt},
        {"5.5", "10000", "-365", zv::Date::FromYMD(2024, 3, 31), true, std::nullopt},
        {"5.5", "10000", "", zv::Date::FromYMD(2024, 3, 31), true, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto amount = cash::FinanceAmount({c.rate, c.value, c.year, march1, c.end, c.debit});
        ASSERT_EQ(amount.has_value(), c.amount.has_value()) << c.rate << " " << c.year;
        if (amount) {
            EXPECT_DOUBLE_EQ(*amount + 0.0, *c.amount) << c.rate << " " << c.year << " " << c.debit;
        }
    }
    EXPECT_EQ(cash::FinanceDays(march1, zv::Date::FromYMD(2024, 3, 31)), 30);
}

} // namespace
