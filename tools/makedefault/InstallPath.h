#pragma once
#include <QString>

namespace makedefault {

// Where the program looks for its portfolio when it starts without one named: the stored
// "DefaultPortfolio", else the working folder (stored "WorkingPath", else Documents) +
// "My Zorvane Portfolio/Zvdata/Zvdata.zvd".
QString DefaultPortfolioPath();

enum class InstallResult { Installed, AlreadyThere };

// Copies `source` to `target` unless something is already there. The copy appears whole or not at
// all, and an existing file is never replaced, even one created while the copy runs.
// Raises zv::Error when the folder cannot be made or the copy fails.
InstallResult InstallPortfolio(const QString &source, const QString &target);

} // namespace makedefault
