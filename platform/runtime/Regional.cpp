#include "runtime/Regional.h"

namespace zv {

namespace {
RegionalSettings &Store()
{
    static RegionalSettings s;
    return s;
}
} // namespace

// Set once at start-up (and by tests) on the user-interface thread, before anything formats.
const RegionalSettings &RegionalSettings::Current()
{
    return Store();
}

void RegionalSettings::SetCurrent(const RegionalSettings &settings)
{
    Store() = settings;
}

} // namespace zv
