#pragma once
// Pins the regional settings and the clock for one test and puts them back after it.
#include "runtime/Clock.h"
#include "runtime/Regional.h"

struct RegionalGuard {
    explicit RegionalGuard(const zv::RegionalSettings &rs = zv::RegionalSettings::Defaults())
    {
        zv::RegionalSettings::SetCurrent(rs);
        zv::Clock::SetFixed(zv::Date::FromYMDHMS(2024, 6, 15, 9, 30, 0));
    }
    ~RegionalGuard()
    {
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
        zv::Clock::UseSystem();
    }
};

inline zv::RegionalSettings MonthFirst()
{
    zv::RegionalSettings rs;
    rs.dayFirst = false;
    rs.shortDate = QStringLiteral("M/d/yyyy");
    return rs;
}
