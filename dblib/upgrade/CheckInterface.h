#pragma once
// The file check's interface as the program calls it: whether a file from outside (a backup to
// restore) is a whole portfolio of a version this release opens. Created by class id,
//
//     auto check = zv::com::CreateObject<_clsCheckDB>(zv::com::CLSID_clsCheckDB);
//     const QString fault = check->PortfolioFault(path);
#include "com/ClassIds.h"
#include "com/Com.h"

#include <QString>

class _clsCheckDB : public zv::com::IUnknown {
public:
    static constexpr zv::com::Guid IID = zv::com::IID_clsCheckDB;

    // "" when the closed file at strPath is a portfolio: kept in the rollback-journal mode, whole by the
    // database's own check, a db_version of plain digits from the oldest upgradable version up to the
    // current one, every table and column of that version's layout, and no trigger or view (the
    // program stores none). Otherwise one sentence saying what is wrong. Never raises; reads only.
    virtual QString PortfolioFault(const QString &strPath) = 0;
};
