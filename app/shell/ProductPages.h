#pragma once
// The product's web pages: "Config" values with the program's own defaults.
#include <QString>

namespace ProductPages {

QString WebSite();
QString TutorialsPage();
QString ReferFriendPage();

} // namespace ProductPages
