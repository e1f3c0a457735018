#pragma once
// The upgrade object's interface as the program calls it. The program does not link the database
// library: it creates the class by id for one call and releases it afterwards,
//
//     auto update = zv::com::CreateObject<_clsUpdate>(zv::com::CLSID_clsUpdate);
//     update->UpdateDB(version, path);
#include "com/ClassIds.h"
#include "com/Com.h"

#include <QString>
#include <cstdint>

namespace upgrade {

// The last step of the chain UpdateDB runs from step `first` up to the release's version `current`;
// 0 when no chain starts there. A stored version short of it after the call means a step failed.
constexpr int ChainEnd(int first, int current)
{
    if (first < 27 || first > current)
        return 0;
    if (first <= 37)
        return 37;
    if (first <= 42)
        return 42;
    return first == 43 ? 43 : current;
}

} // namespace upgrade

class _clsUpdate : public zv::com::IUnknown {
public:
    static constexpr zv::com::Guid IID = zv::com::IID_clsUpdate;

    // Runs the chain of upgrade steps that starts at iVersion on the portfolio at strDBPath. On return
    // strDBPath holds the portfolio's path after the chain, which differs from the one passed in only
    // when a step moved the file. Each step commits with its own version stamp; a failing step is
    // rolled back, shows its own message and stops the chain. A failure to open the file, a failing
    // step without a message of its own (28, 44) and a version this release cannot upgrade raise.
    virtual void UpdateDB(std::int16_t &iVersion, QString &strDBPath) = 0;
};
