/*
 * Defines the connection and path that the whole program shares, and answers identity queries from
 * fixed texts, the build's version macros and the folder the UI layer reports.
 */
#include "common/modGlobals.h"

#include "ui/Paths.h"

std::unique_ptr<zv::db::Connection> PortfolioConnection;
QString PortfolioPath;

namespace App {

QString Title()
{
    return QStringLiteral("Zorvane");
}

QString ProductName()
{
    return QStringLiteral("Zorvane");
}

int Major()
{
    return ZV_VERSION_MAJOR;
}

int Minor()
{
    return ZV_VERSION_MINOR;
}

int Revision()
{
    return ZV_VERSION_PATCH;
}

QString Version()
{
    return QStringLiteral("%1.%2.%3").arg(Major()).arg(Minor()).arg(Revision());
}

QString Path()
{
    return zv::ui::ProgramFolder();
}

} // namespace App
