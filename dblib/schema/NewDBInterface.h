#pragma once
// The new-portfolio object's interface as the program calls it. The program does not link the
// database library: it creates the class by id,
//
//     auto newDB = zv::com::CreateObject<_clsNewDB>(zv::com::CLSID_clsNewDB);
//
// and calls it through this interface.
#include "com/ClassIds.h"
#include "com/Com.h"

#include <QString>

class _clsNewDB : public zv::com::IUnknown {
public:
    static constexpr zv::com::Guid IID = zv::com::IID_clsNewDB;

    // Creates an empty portfolio file at strPath (folder, name and extension) with every table and
    // index. Each failure is shown in a message box, never raised. Returns the number of the first
    // error met, 0 when the file is complete: a caller must not take a file with a non-zero result
    // for a portfolio.
    virtual long CreateMDB(const QString &strPath) = 0;
};
