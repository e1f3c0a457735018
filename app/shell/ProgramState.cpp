/*
 * Holds the program-wide variables with their starting values, and can put a portfolio's settings
 * back to defaults. As these are plain globals, static initialisers in other source files can't
 * count on them being set yet.
 */
#include "shell/ProgramState.h"

QString WorkingPath;
QString PortfolioFolderName = QStringLiteral("Zvdata/");
QString HelpFilePath;
zv::com::ComPtr<_clsHelp> AppHelp;

bool IncludeFees = false;
bool askNotes = false;
bool Save_as_BMP = false;
bool Include_fess_in_PL = false;
bool Enforce_rules = false;
QString Yourname;
bool IncludeOpenPositions = false;
QString TaxName = QStringLiteral("GST");
QString CurrencySymbol;
QString ClearingHouseName = QStringLiteral("ACH");
double MaxLoss = 0;
double trailing_stop = 0;
double TargetProfit = 0;
double ShortTarget = 0;
bool Notifications = false;
bool Notifications_Close = false;

std::int32_t DefaultAccountId = 0;
std::int32_t DefaultSystemId = 0;
std::int32_t DefaultInstrumentId = 0;
std::int32_t DefaultBrokerId = 0;
std::int32_t DefaultFinanceId = 0;

namespace ProgramState {

// "GST" and "ACH" stand both here and in the definitions above, so the two places must change
// together. WorkingPath, PortfolioFolderName, HelpFilePath and AppHelp are not touched.
void ResetPortfolioSettings()
{
    IncludeFees = askNotes = Save_as_BMP = Include_fess_in_PL = Enforce_rules = false;
    IncludeOpenPositions = Notifications = Notifications_Close = false;
    Default_Exchange = 0;
    Default_update = 0;
    Yourname.clear();
    TaxName = QStringLiteral("GST");
    DateFormat = QStringLiteral("dd/MM/yyyy");
    ClearingHouseName = QStringLiteral("ACH");
    MaxLoss = trailing_stop = TargetProfit = ShortTarget = 0;
    DefaultAccountId = DefaultSystemId = DefaultInstrumentId = DefaultBrokerId = DefaultFinanceId = 0;
}

} // namespace ProgramState
