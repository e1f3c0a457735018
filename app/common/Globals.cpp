/*
 * Holds the program-wide variables: the portfolio connection, its paths, its settings and default
 * ids, with small functions that read them. Their starting values serve until other code assigns
 * them, and ResetPortfolioSettings puts the portfolio's settings back between two portfolios. The
 * folder functions work from the globals at each call, so a changed WorkingPath or
 * PortfolioFolderName shows at once.
 */
#include "common/Globals.h"

#include "common/SettingsStore.h"
#include "runtime/Error.h"
#include "runtime/Regional.h"
#include "runtime/Version.h"
#include "ui/Paths.h"

std::unique_ptr<zv::db::Connection> PortfolioConnection;
QString PortfolioPath;
QString SqlText;
std::shared_ptr<zv::report::Report> CurrentReport;
std::int16_t Decimals = 4;
std::int16_t PopupRow = 0;
std::int16_t PopupCol = 0;
std::int32_t Default_Exchange = 0;
std::int16_t Default_update = 0;
QString DateFormat = QStringLiteral("dd/MM/yyyy");

QString DateFormatOr(const QString &stored)
{
    // Blanks alone count as no format, while any other text is returned exactly as stored,
    // untrimmed.
    return stored.trimmed().isEmpty() ? zv::RegionalSettings::Current().shortDate : stored;
}

namespace Globals {

zv::db::Connection &Portfolio()
{
    // Only the object's existence is tested here; a connection that exists but is closed is still
    // returned.
    if (!PortfolioConnection)
        zv::Raise(zv::err::ObjectNotSet);
    return *PortfolioConnection;
}

bool InTransaction()
{
    // The null test comes first, so without a connection this answers false where Portfolio()
    // would raise.
    return PortfolioConnection && PortfolioConnection->IsOpen() && PortfolioConnection->TransactionLevel() > 0;
}

QString PortfolioFolder()
{
    return PortfolioFolders::PortfolioFolderIn(WorkingPath, PortfolioFolderName);
}

QString PortfolioFolder(PortfolioFolders::Own what)
{
    return PortfolioFolders::OwnFolderIn(PortfolioFolder(), what);
}

} // namespace Globals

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

QString InCurrency(QString text)
{
    // Before a portfolio has set it, the regional settings' own.
    const QString &symbol = CurrencySymbol.isEmpty() ? zv::RegionalSettings::Current().currencySymbol : CurrencySymbol;
    // Every "$" is replaced, so a text must pass here only once: with the symbol "R$", "$ 5"
    // becomes "R$ 5", and a second pass would make it "RR$ 5".
    return text.replace(QLatin1Char('$'), symbol);
}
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

// A setting left out here keeps the last portfolio's value until something assigns it. The "GST"
// and "ACH" texts repeat the starting values above, so change both places together.
void ResetPortfolioSettings()
{
    IncludeFees = askNotes = Save_as_BMP = Include_fess_in_PL = Enforce_rules = false;
    IncludeOpenPositions = Notifications = Notifications_Close = false;
    Default_Exchange = 0;
    Default_update = 0;
    Yourname.clear();
    TaxName = QStringLiteral("GST");
    // An empty format gives the user's regional short date, not the "dd/MM/yyyy" the variable
    // starts with.
    DateFormat = DateFormatOr(QString());
    ClearingHouseName = QStringLiteral("ACH");
    MaxLoss = trailing_stop = TargetProfit = ShortTarget = 0;
    DefaultAccountId = DefaultSystemId = DefaultInstrumentId = DefaultBrokerId = DefaultFinanceId = 0;
}

} // namespace ProgramState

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
    return zv::version::Major;
}

int Minor()
{
    return zv::version::Minor;
}

int Revision()
{
    return zv::version::Revision;
}

QString Version()
{
    return zv::version::Full();
}

QString Path()
{
    return zv::ui::ProgramFolder();
}

QString SupportEmail()
{
    return Settings().GetSetting(QStringLiteral("Config"), QStringLiteral("SupportEmail"),
                                 QStringLiteral("support@zorvanesoftware.com"));
}

} // namespace App
