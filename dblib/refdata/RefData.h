#pragma once
// The reference rows every portfolio holds, kept as data: the rows the version-37 upgrade writes
// (AddDefaultData), the rows the later upgrade steps add or change, and the rows of a current file,
// which are derived from the two so that there is only one copy of each row.
#include "runtime/Value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <span>

namespace refdata {

// Schema version of a file holding the current rows.
constexpr int CurrentVersion = 47;

struct ExchangeRow {
    int Exchange_ID;
    const char *ExchangeCountry;
    const char *ExchangeName;
    const char *ExchangeCode;
    const char *ExchangePrefix;
    const char *ExchnageURL;
    int ExchangeDelay;
};

struct ReportRow {
    const char *ShowName;
    const char *ReportName;
    const char *Description;
    bool HasDate;
    bool HasCode;
    int Group_ID;
    int IconIndex;
    const char *Key;
    int level;
    bool HasAccount;
    bool HasInstrument;
    bool HasSystem;
};

struct InstrumentRow {
    const char *Instrument;
    bool Multipler;
    bool Active;
    bool Default;
    bool CallPut;
};

struct AccountRow {
    const char *Accountname;
    const char *CompanyName;
    const char *Account_Number;
    int Account_Type_ID;
    bool Active;
    bool Default;
};

struct FinanceRow {
    const char *FinancerName;
    double Long_percent;
    double Short_Percent;
    double DaysInYear;
    bool Default_Finance;
    bool Active;
    bool Long_credit;
    bool Short_credit;
};

struct SystemRow {
    const char *SystemName;
    bool Active;
    bool Default;
};

struct AccountTypeRow {
    const char *Account_Type;
    int Tax_Rate;
};

// Rows written by AddDefaultData, in stored order (AutoNumber ids follow that order).
std::span<const char *const> BaseDividendTypes(); // tblType_Dividend.Dividend_Type
std::span<const AccountRow> BaseAccounts();
std::span<const FinanceRow> BaseFinance();
std::span<const InstrumentRow> BaseInstruments();
std::span<const ReportRow> BaseReports();
std::span<const char *const> BaseSectors(); // tblSector.Sector
std::span<const SystemRow> BaseSystems();
std::span<const AccountTypeRow> BaseAccountTypes();
std::span<const char *const> BaseDividendStatuses(); // tblType_Dividend_Status.Dividend_Status
std::span<const char *const> BaseIncomeTypes(); // tblType_Income.Income_Type
std::span<const char *const> BasePaymentTypes(); // tblType_Payment_Type.Payment_Type
std::span<const char *const> BaseTransactionTypes(); // tblType_Transaction.Transaction_Type
std::span<const ExchangeRow> BaseExchanges(); // ids 1 to 51

// What the upgrade steps after 37 add or change.
std::span<const ExchangeRow> Step39EditedExchanges(); // 52, 53: rewritten when present, else added
std::span<const ExchangeRow> Step39AddedExchanges(); // 54 to 57: added without a look-up
std::span<const ExchangeRow> Step40Exchanges(); // 58
std::span<const char *const> Step40Sectors(); // "Indices"
constexpr int Step41ReportId = 41; // its HasInstrument becomes False
const ReportRow &Step42Report(); // Key "27"
const ReportRow &Step43Report(); // Key "28"
constexpr int Step44MultiplerInstrumentId = 5; // its Multipler becomes True
const ReportRow &Step45Report(); // new values of the row with Key "22"

// One table's rows as they are written: columns set in this order, one list of values per row.
struct TableRows {
    QString table;
    QStringList columns;
    QList<QList<zv::Variant>> rows;
    bool emptyFirst = false; // every existing row is deleted before these are stored
};

// Catalogue and exchange rows in the form they are written, columns in the order they are set.
TableRows ReportTable(std::span<const ReportRow> rows);
TableRows ExchangeTable(std::span<const ExchangeRow> rows);

// The tables in the order AddDefaultData writes them.
QList<TableRows> BaseTables();
// The same tables as a file of the current version holds them: the base rows with the changes and
// additions of the upgrade steps applied in step order, as those steps would leave a fresh file.
QList<TableRows> CurrentTables();

} // namespace refdata
