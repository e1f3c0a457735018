/*
 * Checks the fixed clock and the system clock; the choice between them outlasts a test, so the
 * first test switches back at its end.
 */
#include "RegionalGuard.h"
#include "runtime/Clock.h"
#include <QDateTime>
#include <gtest/gtest.h>

using namespace zv;

TEST(Clock, AFixedClockGivesItsNowAndTodayWithoutTheTime)
{
    Clock::SetFixed(Date::FromYMDHMS(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(Clock::Now(), Date::FromYMDHMS(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(Clock::Today(), Date::FromYMD(2024, 2, 29));
    EXPECT_FALSE(Clock::Today().HasTime());
    Clock::UseSystem();
}

TEST(Clock, TheSystemClockIsTheLocalWallClockToTheSecond)
{
    Clock::UseSystem();
    QDateTime before = QDateTime::currentDateTime();
    Date now = Clock::Now();
    QDateTime after = QDateTime::currentDateTime();
    QDateTime wall = now.ToQDateTime();
    // Now has whole seconds, so the lower bound drops its milliseconds. Both bounds label local
    // time as UTC to compare without a zone shift.
    QDateTime lo(before.date(), QTime(before.time().hour(), before.time().minute(), before.time().second()), Qt::UTC);
    QDateTime hi(after.date(), after.time(), Qt::UTC);
    EXPECT_LE(lo, wall);
    EXPECT_LE(wall, hi.addSecs(1));
    EXPECT_EQ(Clock::Today().Serial(), static_cast<double>(now.DayNumber()));
}
