#pragma once
#include <QString>

namespace makedefault {

// Where the program looks for its portfolio when it starts without one named: the stored
// "DefaultPortfolio", else the working folder (stored "WorkingPath", else Documents) +
// "My Zorvane Portfolio/Zvdata/Zvdata.zvd".
QString DefaultPortfolioPath();

} // namespace makedefault
