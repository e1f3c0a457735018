#pragma once
// Tells whether a closed file is a portfolio of a version this release opens (CheckInterface.h).
#include "upgrade/CheckInterface.h"

#include "com/Server.h"

class clsCheckDB final : public zv::com::Object<clsCheckDB, _clsCheckDB> {
public:
    clsCheckDB() = default;
    QString FileFault(const QString &strPath) override;
    QString PortfolioFault(const QString &strPath) override;

private:
    ~clsCheckDB() override = default;
};
