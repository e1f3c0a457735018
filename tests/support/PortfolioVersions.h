#pragma once
// Portfolio files of older schema versions for the upgrade tests. A file of version v is made from a new,
// current file by undoing, newest first, what each upgrade step from 45 down to v + 1 added, changed or
// dropped. The undoing is data, one entry per step (see PortfolioVersions.cpp); versions without an entry
// yet are refused.
#include <QString>

namespace zvtest {

// The oldest version MakePortfolioOfVersion can make at present.
int OldestBuildableVersion();

// Makes a portfolio of `version` (OldestBuildableVersion() to 45) at `path`, stamped with that version.
// Its reference rows are the current file's with the steps' rows taken out again. Below 45 the file is
// also shaped as the version-37 upgrade leaves a file, unlike a new one: no tblLog.Type, and the
// report catalogue numbered on from an older one (ids from 31), so that a row carries the id 41.
// Below 37 the file has the version-36 layout (older tables, columns and indexes back, the tables of
// version 37 gone) and the older report catalogue with the rows the steps up to `version` added,
// numbered from 1. Version 26 has the older columns step 27 moves and drops (tblPic.Pic among them, a
// picture's bytes stored there through db/Bytes.h) and the four older layout files beside it.
void MakePortfolioOfVersion(const QString &path, int version);

} // namespace zvtest
