#pragma once
// Program-wide values that several parts of the program share. (The logger AppLog, the settings
// AppRegistry, MessageText and LoadedForm are declared with the code that owns them.)
#include "db/Connection.h"

#include <QString>
#include <memory>

// The connection to the open portfolio; nullptr before start-up creates it and after shut-down.
extern std::unique_ptr<zv::db::Connection> PortfolioConnection;
// The full path of the open portfolio file; empty until one is chosen.
extern QString PortfolioPath;

// The program's identity, from its build.
namespace App {
QString Title();          // "Zorvane"
QString ProductName();
int Major();
int Minor();
int Revision();
QString Version();        // "major.minor.revision"
QString Path();           // the program folder
} // namespace App
