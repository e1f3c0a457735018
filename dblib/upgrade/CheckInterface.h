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

    // What can be told from the file's header and what lies beside it, without opening it: "" when it
    // is a database file in the rollback-journal mode whose length is the pages its header gives, with
    // no journal of an unfinished change beside it, nor anything but a file at the journal's name.
    // Otherwise one sentence saying what is wrong. Reads only its first 100 bytes and the journal's
    // first 8, and opens nothing that could keep it waiting (a pipe).
    virtual QString FileFault(const QString &strPath) = 0;
    // "" when the closed file at strPath is a portfolio: FileFault finds nothing, whole by the
    // database's own check, one tblGlobal row whose db_version is plain digits (no leading zero) from
    // the oldest upgradable version up to the current one, every table and column of that version's
    // layout with the kinds and keys known of it, nothing declared that the program never declares (a
    // constraint, a table option, an index on an expression or part of a table, a unique index or, in a
    // file of the current version, a column the schema lacks), and no trigger or view (the program stores
    // none).
    // Otherwise one sentence saying what is wrong. Never raises; reads only.
    virtual QString PortfolioFault(const QString &strPath) = 0;
};
