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

// What a portfolio keeps in its own folder.
enum class Own { ScreenShots, Strategies, Layouts };

// A portfolio's own folder under a working folder, with a closing "/". The folder name is the
// portfolio's file title, taken with or without its separator (start-up holds "Zvdata/", an open
// portfolio its bare title).
inline QString PortfolioFolderIn(const QString &workingFolder, QString folderName)
{
    while (folderName.endsWith(QLatin1Char('/')))
        folderName.chop(1);
    QString folder = workingFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + folderName + QLatin1Char('/');
}

// One of a portfolio's own folders, with a closing "/".
inline QString OwnFolderIn(const QString &portfolioFolder, Own what)
{
    switch (what) {
    case Own::ScreenShots: return portfolioFolder + QStringLiteral("Screen Shots/");
    case Own::Strategies: return portfolioFolder + QStringLiteral("Strategies/");
    case Own::Layouts: return portfolioFolder + QStringLiteral("Layouts/");
    }
    return portfolioFolder;
}

} // namespace PortfolioFolders
