#pragma once
// Program-wide state the common routines read. The shell fills it in when a portfolio is opened and
// when the preferences are saved. (PortfolioConnection and PortfolioPath: modGlobals.h; MessageText:
// modMessage.h.)
#include "common/modGlobals.h"
#include "common/modMessage.h"
#include "db/Connection.h"

#include <QString>
#include <cstdint>
#include <memory>

// The last statement handed to OpenRS (or run by a common routine), kept for the error log.
extern QString SqlText;

// Decimal places for prices ("Decimals" setting, 4 when missing).
extern std::int16_t Decimals;

// The portfolio's defaults for a new security code: its exchange and its price-update method
// (0 DDE link, 1 web quote).
extern std::int32_t Default_Exchange;
extern std::int16_t Default_update;

// The portfolio's display date format, for example "dd/MM/yyyy".
extern QString DateFormat;

namespace Globals {
// The open portfolio connection; error 91 when there is none.
zv::db::Connection &Portfolio();
// True while the portfolio connection has a transaction open (the caller's, for a common routine).
bool InTransaction();
} // namespace Globals
