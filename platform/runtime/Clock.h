#pragma once
// Every "today" and "now" of the program comes from here, so tests can set it.
#include "runtime/Value.h"

namespace zv {

class Clock {
public:
    static Date Now();
    static Date Today(); // Now without the time
    static void SetFixed(const Date &now); // tests: freeze the clock
    static void UseSystem();
};

} // namespace zv
