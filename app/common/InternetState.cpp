/*
 * Answers from one static override while SetForTest has set it, and asks the system only when it
 * is unset.
 */
#include "common/InternetState.h"

#include "net/Online.h"

namespace {

std::optional<bool> &Forced()
{
    static std::optional<bool> forced;
    return forced;
}

} // namespace

bool GetInternetConnectedState()
{
    if (Forced())
        return *Forced();
    return zv::net::SystemReportsOnline();
}

namespace InternetState {

void SetForTest(std::optional<bool> online)
{
    Forced() = online;
}

} // namespace InternetState
