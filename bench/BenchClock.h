#pragma once
// The clocks every benchmark reads: the wall clock in milliseconds, and the processor time of the whole
// process (every thread, user and system), which is what a busy machine or one of two cores makes the
// trader wait for.
#include <chrono>
#include <ctime>

namespace zvbench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace zvbench
