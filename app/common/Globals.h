#pragma once
// The program-wide state, declared in one place. Start-up and the portfolio open fill it in; the
// preferences change it; every other part of the program reads it from here.
#include "addon/help/HelpInterface.h"
#include "common/PortfolioFolders.h"
#include "db/Connection.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

class capplog;
class SettingsStore;
class QWidget;
namespace zv::report {
class Report;
}

// ---- the objects every part of the program uses

// The connection to the open portfolio; nullptr before start-up creates it and after shut-down.
extern std::unique_ptr<zv::db::Connection> PortfolioConnection;
// The full path of the open portfolio file; empty until one is chosen.
extern QString PortfolioPath;
// The program's one logger (capplog.h); nullptr before start-up creates it and after shut-down.
extern std::unique_ptr<capplog> AppLog;
// The program-wide settings object (SettingsStore.h); nullptr before start-up sets it and after shut-down.
extern std::unique_ptr<SettingsStore> AppRegistry;
// The text of the next message; callers fill it just before ShowMessage and pass it as the text.
extern QString MessageText;
// The window left by the last IsLoaded that found one, or the last IsFormLoaded (modForms.h; defined
// with the windows).
extern QPointer<QWidget> LoadedForm;
// The last statement handed to OpenRS (or run by a common routine), kept for the error log.
extern QString SqlText;
// The report last built (PrintReport.h, the report catalogue): File > "Print" and the report viewer
// work on it. Empty until the first report is built.
extern std::shared_ptr<zv::report::Report> CurrentReport;

// ---- the working folder and help

// The working folder "<stored working path>/My Zorvane Portfolio/"; always ends with "/".
extern QString WorkingPath;
// The open portfolio's folder name under WorkingPath (its file title); "Zvdata/" before the first open.
extern QString PortfolioFolderName;
extern QString HelpFilePath;
extern zv::com::ComPtr<_clsHelp> AppHelp;

// ---- the open portfolio's settings, copied from tblGlobal by the portfolio open

// Decimal places for prices ("Decimals" setting, 4 when missing).
extern std::int16_t Decimals;

// The trade grid's cell under the mouse at the last right-click that composed its menu.
extern std::int16_t PopupRow;
extern std::int16_t PopupCol;
// The portfolio's defaults for a new security code: its exchange and its price-update method
// (0 DDE link, 1 web quote).
extern std::int32_t Default_Exchange;
extern std::int16_t Default_update;
// The portfolio's display date format, for example "dd/MM/yyyy".
extern QString DateFormat;
// What the program shows for a user without a decimals setting; the preferences window preselects the
// same, so that saving it unchanged changes nothing a user sees.
inline const QString DefaultDecimals = QStringLiteral("4");
// The stored date format, or, for a portfolio without one (Null or empty), the user's regional short
// date, so that the same file shows each user's own form.
QString DateFormatOr(const QString &stored);
extern bool IncludeFees;
extern bool askNotes;
extern bool Save_as_BMP;
extern bool Include_fess_in_PL;
extern bool Enforce_rules;
extern QString Yourname;
extern bool IncludeOpenPositions;
extern QString TaxName;
extern QString CurrencySymbol;
// A caption or sentence the program writes with "$" standing for the currency, in the regional symbol:
// "P & L $" reads "P & L €" where the euro is the user's currency. Texts already stored are not passed here.
QString InCurrency(QString text);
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

namespace Globals {
// The open portfolio connection; error 91 when there is none.
zv::db::Connection &Portfolio();
// True while the portfolio connection has a transaction open (the caller's, for a common routine).
bool InTransaction();
// The open portfolio's own folder (WorkingPath + PortfolioFolderName) and its folders there, each
// with a closing "/". Every part of the program that files something of the portfolio asks here.
QString PortfolioFolder();
QString PortfolioFolder(PortfolioFolders::Own what);
} // namespace Globals

namespace ProgramState {
// Puts every copied setting and default id back to what a portfolio without them gives, so nothing
// of one portfolio is used for the next.
void ResetPortfolioSettings();
} // namespace ProgramState

// The program's identity, from its build.
namespace App {
QString Title(); // "Zorvane"
QString ProductName();
int Major();
int Minor();
int Revision();
QString Version(); // "major.minor.revision"
QString Path(); // the program folder
// The support address: the "Config" value "SupportEmail", the logger's default when unset.
QString SupportEmail();
} // namespace App
