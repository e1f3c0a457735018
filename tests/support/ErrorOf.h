#pragma once
// The number of the runtime error a call raises, for tests that expect a failure.
#include "runtime/Error.h"

namespace zvtest {

// Runs `f` and gives the number of the zv::Error it raised, 0 when none.
template <typename F>
long ErrorOf(F &&f)
{
    try {
        f();
    } catch (const zv::Error &e) {
        return e.Number();
    }
    return 0;
}

} // namespace zvtest
