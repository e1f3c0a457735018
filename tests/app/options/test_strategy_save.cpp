/*
 * Checks the sentence LegDescription words for a strategy leg, by comparing it with fixed texts
 * for short and long puts, a short call, stock and an unknown type.
 */
#include "options/StrategySave.h"

#include "runtime/Regional.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(StrategySave, LedgerDescriptions)
{
    // The expected texts hold dollar signs and grouping commas, so the regional settings are put
    // at their defaults here; this test has no fixture that does it.
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
    const zv::Date march = zv::Date::FromYMD(2027, 3, 19);
    struct Case {
        options::LegLedger leg;
        // Places of the opening price only: 0.45 at 3 reads $0.450, while the strike and the total
        // keep two places, as in $12.50 and $2,240.00.
        int decimals;
        const char *expect;
    } cases[] = {
        {{"Short Call", true, 5, "(code)", 12.5, march, 0.45, 2240},
         3,
         "Sell to open 5 Option (code) $12.50 Mar call(s) @ $0.450 for a total of $2,240.00"},
        {{"Short Put", true, 2, "BHPX", 25, march, 1, 1960},
         2,
         "Sell to open 2 Option BHPX $25.00 Mar put(s) @ $1.00 for a total of $1,960.00"},
        {{"Long Put", false, 1200, "BHPY", 24, march, 0.4, 440},
         2,
         "Buy to open 1,200 Option BHPY $24.00 Mar puts(s) @ $0.40 for a total of -$440.00"},
        // Another type text is stored as a long put and worded as one.
        {{"Straddle", false, 1, "BHPZ", 24, march, 0.4, 440},
         2,
         "Buy to open 1 Option BHPZ $24.00 Mar puts(s) @ $0.40 for a total of -$440.00"},
        {{"Short Stock", true, 100, "", 0, {}, 5.5, 540},
         2,
         "Sell to open 100 Share BHP @ $5.50 for a total of $540.00"},
        {{"Long Stock", false, 100, "", 0, {}, 5.5, 560},
         3,
         "Buy to open 100 Share BHP @ $5.500 for a total of -$560.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(options::LegDescription(c.leg, "BHP", c.decimals), c.expect);
}

} // namespace
