/*
 * Reads a page's address from the settings on each call, with a built-in address as the fallback,
 * so a value stored under "Config" replaces the page without a change here.
 */
#include "shell/ProductPages.h"

#include "common/SettingsStore.h"

namespace ProductPages {

QString WebSite()
{
    return Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("WebSiteURL"),
                                 QStringLiteral("https://www.zorvane.com/"));
}

QString TutorialsPage()
{
    return Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("TutorialsURL"),
                                 QStringLiteral("https://www.zorvane.com/tutorials"));
}

QString ReferFriendPage()
{
    return Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("ReferFriendURL"),
                                 QStringLiteral("https://www.zorvane.com/refer-a-friend"));
}

} // namespace ProductPages
