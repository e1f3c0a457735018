#pragma once
// Program-wide state that start-up and the portfolio open set: the working folder, the open
// portfolio's settings copied from tblGlobal and its default row ids. Every other window reads the
// portfolio's settings from here.
#include "addon/help/HelpInterface.h"
#include "common/Globals.h"

#include <QString>
#include <cstdint>

// The working folder "<stored working path>/My Zorvane Portfolio/"; always ends with "/".
extern QString WorkingPath;
// The open portfolio's folder name under WorkingPath (its file title); "Zvdata/" before the first open.
extern QString PortfolioFolderName;
extern QString HelpFilePath;
extern zv::com::ComPtr<_clsHelp> AppHelp;

// Copied from tblGlobal by the portfolio open (with Default_Exchange, Default_update, DateFormat and
// Decimals of common/Globals.h).
extern bool IncludeFees;
extern bool askNotes;
extern bool Save_as_BMP;
extern bool Include_fess_in_PL;
extern bool Enforce_rules;
extern QString Yourname;
extern bool IncludeOpenPositions;
extern QString TaxName;
extern QString CurrencySymbol;
extern QString ClearingHouseName;
extern double MaxLoss;
extern double trailing_stop;
extern double TargetProfit;
extern double ShortTarget;
extern bool Notifications;
extern bool Notifications_Close;

// Ids of the portfolio's default rows; 0 when the portfolio marks none.
extern std::int32_t DefaultAccountId;
extern std::int32_t DefaultSystemId;
extern std::int32_t DefaultInstrumentId;
extern std::int32_t DefaultBrokerId;
extern std::int32_t DefaultFinanceId;

namespace ProgramState {
// Puts every copied setting and default id back to what a portfolio without them gives, so nothing
// of one portfolio is used for the next.
void ResetPortfolioSettings();
} // namespace ProgramState
