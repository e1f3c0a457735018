#pragma once
// Where the program keeps portfolios, header-only so the install tool finds the very folder start-up
// looks in without linking the program.
#include <QString>

namespace PortfolioFolders {

// The working folder for a stored working path W: W + "/My Zorvane Portfolio/".
inline QString WorkingFolderFor(const QString &storedWorkingPath)
{
    return storedWorkingPath.endsWith(QLatin1Char('/')) ? storedWorkingPath + QStringLiteral("My Zorvane Portfolio/")
                                                        : storedWorkingPath + QStringLiteral("/My Zorvane Portfolio/");
}

// The default portfolio inside a working folder.
inline QString DefaultPortfolioIn(const QString &workingFolder)
{
    return workingFolder + QStringLiteral("Zvdata/Zvdata.zvd");
}

} // namespace PortfolioFolders
