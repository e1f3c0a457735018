/*
 * Gives the current moment from the system clock, or from one value shared by the whole process
 * while it is set; a single mutex guards that value.
 */
#include "runtime/Clock.h"
#include <QDateTime>
#include <QMutex>
#include <cmath>
#include <optional>

namespace zv {

namespace {
QMutex &Lock()
{
    static QMutex m;
    return m;
}
std::optional<Date> &Fixed()
{
    static std::optional<Date> fixed;
    return fixed;
}
} // namespace

Date Clock::Now()
{
    {
        QMutexLocker lock(&Lock());
        if (Fixed())
            return *Fixed();
    }
    QDateTime now = QDateTime::currentDateTime();
    return Date::FromQDateTime(now); // whole seconds, as the original's Now
}

Date Clock::Today()
{
    // The whole day number has no fraction, so the time is midnight.
    return Date(static_cast<double>(Now().DayNumber()));
}

void Clock::SetFixed(const Date &now)
{
    QMutexLocker lock(&Lock());
    Fixed() = now;
}

void Clock::UseSystem()
{
    QMutexLocker lock(&Lock());
    Fixed().reset();
}

} // namespace zv
