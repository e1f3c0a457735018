/*
 * Holds the reference rows of a portfolio as constant arrays and turns them into TableRows, the
 * column names and cell values that WriteTables stores. BaseTables passes the base arrays straight
 * on; CurrentTables copies four of them and applies the changes of steps 39 to 45 to the copies.
 * Both end in the same Tables function, so their results can differ just in instruments, reports,
 * sectors and exchanges. Row order matters: where rows carry no key, ids used elsewhere count on a
 * row's position.
 */
#include "refdata/RefData.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace refdata {
namespace {

// The order decides the ids in a table numbered from 1: Interim 1, Final 2, Special 3, DRP 4. A
// new name belongs at the end, or the names after it move to other ids.
const char *const kBaseDividendTypes[] = {"Interim", "Final", "Special", "DRP"};

// The 1 is an Account_Type_ID and points by position to the first row of kBaseAccountTypes,
// Natural Person. Tables lists tblAccount ahead of tblType_Account, so in a new file this id is
// stored before the row it refers to.
const AccountRow kBaseAccounts[] = {
    {"Default Account", "", "", 1, true, true},
};

// In the column order of FinanceTable this reads Long_percent 5.5, Short_Percent 2.5, DaysInYear
// 365, then Default_Finance and Active on, Long_credit off and Short_credit on. With four flags
// side by side, a swapped pair still compiles.
const FinanceRow kBaseFinance[] = {
    {"Default Finance", 5.5, 2.5, 365, true, true, false, true},
};

// Instrument, Multipler, Active, Default, CallPut. Ids 1 (Option), 2 (Share) and 5 (Future) are relied on.
const InstrumentRow kBaseInstruments[] = {
    {"Option", true, true, false, true},   {"Share", false, true, true, false},
    {"Warrant", false, true, false, true}, {"CFD", false, true, false, false},
    {"Future", false, true, false, false}, {"ISF", false, true, false, false},
    {"Trust", false, true, false, false},  {"Managed Fund", false, true, false, false},
    {"Forex", false, true, false, false},
};

// The flags are Active, then Default. kBaseFinance has them the other way round, so do not copy a
// row's flags from one to the other.
const SystemRow kBaseSystems[] = {
    {"Default System", true, true},
};

// Natural Person has to stay first, because the default account refers to type 1. The number is
// the Tax_Rate; the 30 for Company_Tax is not kept here but in the settings row that
// AddSettingsRow writes.
const AccountTypeRow kBaseAccountTypes[] = {
    {"Natural Person", 0},
    {"Company", 0},
    {"SMSF", 0},
    {"Trust", 0},
};

// In a table numbered from 1, Paid gets id 1 and Forecast id 2.
const char *const kBaseDividendStatuses[] = {"Paid", "Forecast"};
const char *const kBaseIncomeTypes[] = {"Dividend", "Trust Distribution"};
// The same two names as kBaseIncomeTypes, but for a table of its own, tblType_Payment_Type; a name
// added to one list does not reach the other.
const char *const kBasePaymentTypes[] = {"Dividend", "Trust Distribution"};

// The ledger's type codes 1 to 13.
const char *const kBaseTransactionTypes[] = {
    "Credit",
    "Debit",
    "Interest",
    "Fees",
    "Trading Expense",
    "Tax Payment",
    "Interest Expense",
    "Auto Trade Transaction",
    "Dividend",
    "Code Change",
    "Stock Split",
    "Capital Return",
    "Dividend Reinvestment",
};

// Oddities ("Sao Paolo", code "NYSE" and "SWK", the blank before " Not Listed") are data, kept as is.
const ExchangeRow kBaseExchanges[] = {
    {1, "United States", "American Stock Exchange (ASE)", "ASE", "", "", 20},
    {2, "United States", "NASDAQ Stock Exchange (NAS)", "NAS", "", "", 15},
    {3, "United States", "NYSE Stock Exchanges (NYS)", "NYSE", "", "", 20},
    {4, "United States", "OTC Bulletin Board Market (ORB)", "ORB", ".OB", "", 20},
    {5, "United States", "Pink Sheets", "PS", ".PK", "", 15},
    {6, "Argentina", "Buenos Aires Stock Exchange (BUE)", "BUE", ".BA", "", 30},
    {7, "Austria", "Vienna Stock Exchange (VIE)", "VIE", ".VA", "", 15},
    {8, "Australia", "Australian Stock Exchange (ASX)", "ASX", ".AX", "", 20},
    {9, "Brazil", "Sao Paolo Stock Exchange (SAO)", "SAO", ".SA", "", 15},
    {10, "Canada", "Toronto Stock Exchange (TOR)", "TOR", ".TO", "", 15},
    {11, "Canada", "TSX Venture Exchange (CVE)", "CVE", ".V", "", 15},
    {12, "China", "Shanghai Stock Exchange (SHH)", "SHH", ".SS", "", 30},
    {13, "China", "Shenzhen Stock Exchange (SHZ)", "SHZ", ".SZ", "", 30},
    {14, "Denmark", "Copenhagen Stock Exchange (CPH)", "CPH", ".CO", "", 15},
    {15, "France", "Paris Stock Exchange (PAR)", "PAR", ".PA", "", 15},
    {16, "Germany", "Berlin Stock Exchange (BER)", "BER", ".BE", "", 15},
    {17, "Germany", "Bremen Stock Exchange (BRE)", "BRE", ".BM", "", 15},
    {18, "Germany", "Dusseldorf Stock Exchange (DUS)", "DUS", ".D", "", 15},
    {19, "Germany", "Frankfurt Stock Exchange (FRA)", "FRA", ".F", "", 15},
    {20, "Germany", "Hamburg Stock Exchange (HAM)", "HAM", ".H", "", 15},
    {21, "Germany", "Hanover Stock Exchange (HAN)", "HAN", ".HA", "", 15},
    {22, "Germany", "Munich Stock Exchange (MUN)", "MUN", ".MU", "", 15},
    {23, "Germany", "Stuttgart Stock Exchange (STU)", "STU", ".SG", "", 15},
    {24, "Germany", "XETRA Stock Exchange (GER)", "GER", ".DE", "", 15},
    {25, "Hong Kong", "Hong Kong Stock Exchange (HKG)", "HKG", ".HK", "", 60},
    {26, "India", "Bombay Stock Exchange (BSE)", "BSE", ".BO", "", 15},
    {27, "India", "Calcutta Stock Exchange (CAL)", "CAL", ".CL", "", 20},
    {28, "India", "National Stock Exchange of India (NSI)", "NSI", ".NA", "", 15},
    {29, "Indonesia", "Jakarta Stock Exchange (JKT)", "JKT", ".JK", "", 10},
    {30, "Israel", "Tel Aviv Stock Exchange (TLV)", "TLV", ".TA", "", 20},
    {31, "Italy", "Milan Stock Exchange (MIL)", "MIL", ".MI", "", 15},
    {32, "Korea", "Korea Stock Exchange (KSC)", "KSC", ".KS", "", 20},
    {33, "Korea", "KOSDAQ (KOE)", "KOE", ".KQ", "", 20},
    {34, "Malaysia", "Kuala Lumpur Stock Exchange (KLS)", "KLS", ".KL", "", 20},
    {35, "Mexico", "Mexico Stock Exchange (MEX)", "MEX", ".MX", "", 20},
    {36, "New Zealand", "New Zealand Stock Exchange (NZE)", "NZE", ".NZ", "", 20},
    {37, "Netherlands", "Amsterdam Stock Exchange (AEX)", "AEX", ".AS", "", 15},
    {38, "Norway", "Oslo Stock Exchange (OSL)", "OSL", ".OL", "", 15},
    {39, "Singapore", "Singapore Stock Exchange (SES)", "SES", ".SI", "", 20},
    {40, "Spain", "Barcelona Stock Exchange (BAR)", "BAR", ".BC", "", 15},
    {41, "Spain", "Bilbao Stock Exchange (BIL)", "BIL", ".BI", "", 15},
    {42, "Spain", "Madrid Fixed Income Market", "MFI", ".MF", "", 15},
    {43, "Spain", "Madrid SE C.A.T.S. (MCE)", "MCE", ".MC", "", 15},
    {44, "Spain", "Madrid Stock Exchange (MAD)", "MAD", ".MA", "", 15},
    {45, "Sweden", "Stockholm Stock Exchange (STO)", "STO", ".ST", "", 15},
    {46, "Switzerland", "Swiss Exchange (SWX)", "SWK", ".S", "", 15},
    {47, "Taiwan", "Taiwan OTC Exchange (TWO)", "TWO", ".TWO", "", 20},
    {48, "Taiwan", "Taiwan Stock Exchange (TAI)", "TAI", ".TW", "", 20},
    {49, "Thailand", "Stock Exchange of Thailand (SET)", "SET", ".BK", "", 15},
    {50, "United Kingdom", "London Stock Exchange (LSE)", "LSE", ".L", "", 20},
    {51, "N/A", " Not Listed (N/A)", "-----", "*N/A*", "", 0},
};

// ShowName, ReportName, Description, HasDate, HasCode, Group_ID, IconIndex, Key, level,
// HasAccount, HasInstrument, HasSystem
const ReportRow kBaseReports[] = {
    {"Ex-dividend dates", "rptCompanyList.rpt",
     "A listing of all the companies on file and their Ex-Dividend dates. Report is sorted by Ex-Dividend Dates.",
     false, false, 4, 1, "1", 20, false, false, false},
    {"Trade Analysis by Week", "rptTradeAnalysisW.rpt",
     "This report will give you analysis such as number of trades, percent of profitable trades and average profit. "
     "This report is done on a weekly basis",
     true, true, 2, 1, "3", 2, true, true, true},
    {"Banking Transactions", "rptBankTransactions.rpt",
     "View a list of bank transactions that have been processed for a selected period.", true, false, 3, 1, "5", 15,
     true, false, false},
    {"Ex-dividend Dates by Company", "rptCompanyListC.rpt",
     "A listing of all the companies on file and their Ex-Dividend dates. Report is sorted by company name.", false,
     false, 4, 1, "6", 21, false, false, false},
    {"Closing Trades", "rptSellOrders.rpt", "A list of closing orders that have been completed for a selected period",
     true, true, 1, 1, "7", 8, true, true, true},
    {"Trade Analysis by Month", "rptTradeAnalysisM.rpt",
     "This report will give you analysis such as number of trades, percent of profitable trades and average profit. "
     "This report is done on a monthly basis",
     true, true, 2, 1, "8", 3, true, true, true},
    {"Profit && Loss", "rptProfitLoss.rpt", "Shows the profit/loss for a selected period grouped by months.", true,
     true, 1, 1, "9", 1, true, true, true},
    {"Opening Trades", "rptBuyOrders.rpt", "A list of opening orders that have been completed for a selected period",
     true, true, 1, 1, "10", 7, true, true, true},
    {"Options Bought for Insurance", "rptInsurance.rpt",
     "If you bought any options for insurance this will give you a listing and all related expenses.", true, true, 1, 1,
     "11", 6, true, true, true},
    {"Trade Analysis by Quarter", "rptTradeAnalysisQ.rpt",
     "This report will give you analysis such as number of trades, percent of profitable trades and average profit. "
     "This report is done on a quarterly basis",
     true, true, 2, 1, "12", 4, true, true, true},
    {"Trading Costs Closed", "rptTradingCosts.rpt",
     "Want to know how much your spending on brokerage and Tax this will let you know.", true, true, 1, 1, "13", 4,
     true, true, true},
    {"Trading Overview", "rptYearlyOverview.rpt",
     "This report will detail your month by month turnover, brokerage and % profit/loss. Use the options below to "
     "refine your results.",
     true, true, 1, 1, "14", 6, true, true, true},
    {"Banking", "rptBanking.rpt",
     "This report will list all transactions that have been done by you in the specified period. It includes banking "
     "transactions as well as trading transactions",
     true, false, 3, 1, "15", 16, true, false, false},
    {"Current Open Positions", "rptOpenTrades.rpt", "View and print a list of your current open positions", false,
     false, 2, 1, "17", 5, true, true, true},
    {"Trade Planner", "rptTradeplan.rpt", "Use to plan your trade before you enter the market", false, false, 2, 1,
     "19", 6, false, false, false},
    {"Interest and Fees", "rptInterestandfees.rpt", "View and print a list of your interest payments and trading fees",
     true, false, 3, 1, "21", 17, true, false, false},
    {"Trading Costs Open && Closed", "rptTradingCosts.rpt",
     "Want to know how much your spending on brokerage and Tax this will let you know. This report includes open "
     "positions",
     true, true, 1, 1, "22", 5, true, true, true},
    {"Profit && Loss Detail", "rptProfitLossDetail.rpt",
     "Shows the profit/loss for a selected period on a trade by trade basis.", true, true, 1, 1, "23", 2, true, true,
     true},
    {"Dividend Income", "rptDividends.rpt", "Shows a list of dividends paid", true, true, 1, 1, "25", 3, true, true,
     true},
    {"Trade Analysis", "rptTradeAnalysis.rpt",
     "This report will give you analysis such as number of trades, percent of profitable trades and average profit.",
     true, true, 2, 1, "26", 1, true, true, true},
};

// Twenty-three names, stored without ids. Step 40 puts Indices after them as the twenty-fourth, so
// a name inserted here would shift Indices and the sectors behind the new one to other ids.
const char *const kBaseSectors[] = {
    "Automobile & Components",
    "Banks",
    "Capital Goods",
    "Commercial Services & Supplies",
    "Consumer Durables & Apparel",
    "Diversified Financials",
    "Energy",
    "Food & Staples Retailing",
    "Food Beverage & Tobacco",
    "Health Care Equipment & Services",
    "Hotels Restaurants & Leisure",
    "Household & Personal Products",
    "Insurance",
    "Materials",
    "Media",
    "Pharmaceuticals & Biotechnology",
    "Real Estate",
    "Retailing",
    "Semiconductors & Semiconductor Equipment",
    "Software & Services",
    "Technology Hardware & Equipment",
    "Telecommunication Services",
    "Utilities",
};

// Names of 54 to 57 carry two blanks after the dash; their countries one.
const ExchangeRow kStep39EditedExchanges[] = {
    {52, "Commodities - CMX", "Commodities - CMX", "CMX", ".CMX", "", 20},
    {53, "Currency", "Currency", "X", "=X", "", 20},
};

// These ids clash neither with the base rows, which end at 51, nor with 52 and 53 above, so
// CurrentTables appends them without a search.
const ExchangeRow kStep39AddedExchanges[] = {
    {54, "Commodities - NYM", "Commodities -  NYM", "NYM", ".NYM", "", 20},
    {55, "Commodities - CBT", "Commodities -  CBT", "CBT", ".CBT", "", 20},
    {56, "Commodities - CME", "Commodities -  CME", "CME", ".CME", "", 20},
    {57, "Commodities - NYB", "Commodities -  NYB", "NYB", ".NYB", "", 20},
};

// The next free id after the 57 of step 39. It shares its name with the sector of the same step,
// yet the two are separate rows in separate tables.
const ExchangeRow kStep40Exchanges[] = {
    {58, "Indices", "Indices", "", "", "", 20},
};

// An array even for one name, so that it travels as a span through the same Append as the longer
// lists.
const char *const kStep40Sectors[] = {"Indices"};

// In the column order of ReportTable: HasDate on, HasCode off, Group_ID 2, IconIndex 1, Key 27,
// level 5, then account, instrument and system on. Group and level equal those of Current Open
// Positions, Key 17, which has HasDate off. The base Keys stop at 26, so 27 is new.
const ReportRow kStep42Report = {"Current Open Positions By Date",
                                 "rptOpenTradesByDate.rpt",
                                 "View and print a list of your current open positions at a specific date.",
                                 true,
                                 false,
                                 2,
                                 1,
                                 "27",
                                 5,
                                 true,
                                 true,
                                 true};

// Takes the Key after step 42's. Group 1 and level 2 are also those of Profit && Loss Detail, Key
// 23, so group and level alone do not put these two reports in a definite order.
const ReportRow kStep43Report = {"Profit && Loss by Strategy",
                                 "rptProfitLossStrategies.rpt",
                                 "Shows the profit/loss for a selected period on a strategy by strategy basis.",
                                 true,
                                 true,
                                 1,
                                 1,
                                 "28",
                                 2,
                                 true,
                                 true,
                                 true};

// Carries the Key of the base row it replaces, 22, which is what CurrentTables matches on. The one
// value that differs is ReportName: rptTradingCosts.rpt, which the report with Key 13 uses too,
// becomes rptTradingCostsOpenAndClosed.rpt. With a Key that matches no row, the old row would stay
// and no error would be raised.
const ReportRow kStep45Report = {"Trading Costs Open && Closed",
                                 "rptTradingCostsOpenAndClosed.rpt",
                                 "Want to know how much your spending on brokerage and Tax this will let you know. "
                                 "This report includes open positions",
                                 true,
                                 true,
                                 1,
                                 1,
                                 "22",
                                 5,
                                 true,
                                 true,
                                 true};

// Decodes the literal as UTF-8 into a QString of its own, so the cell holds text and not the
// pointer. Text cells in the builders below go through here; numbers and flags are put into a row
// directly.
zv::Variant Text(const char *s)
{
    return zv::Variant(QString::fromUtf8(s));
}

// Serves the tables that need a single text column. No key is written, so the table numbers the
// rows in the order of `names`. An empty span gives an entry with its column and no rows, for
// which StoreRows opens the table and adds nothing.
TableRows NameTable(const char *table, const char *column, std::span<const char *const> names)
{
    TableRows t{table, {column}, {}};
    for (const char *n : names)
        t.rows.append({Text(n)});
    return t;
}

// The column list and the cell list must stay in step, since StoreRows pairs them by index: a cell
// added or moved in one needs the same change in the other. This holds for the other builders too.
TableRows AccountTable(std::span<const AccountRow> rows)
{
    TableRows t{
        "tblAccount", {"Accountname", "CompanyName", "Account_Number", "Account_Type_ID", "Active", "Default"}, {}};
    for (const auto &r : rows)
        t.rows.append(
            {Text(r.Accountname), Text(r.CompanyName), Text(r.Account_Number), r.Account_Type_ID, r.Active, r.Default});
    return t;
}

// Column names reach the recordset as they are written here, mixed case included (Long_percent
// beside Short_Percent), so a name may change only together with the schema.
TableRows FinanceTable(std::span<const FinanceRow> rows)
{
    TableRows t{"tblFinance",
                {"FinancerName", "Long_percent", "Short_Percent", "DaysInYear", "Default_Finance", "Active",
                 "Long_credit", "Short_credit"},
                {}};
    for (const auto &r : rows)
        t.rows.append({Text(r.FinancerName), r.Long_percent, r.Short_Percent, r.DaysInYear, r.Default_Finance, r.Active,
                       r.Long_credit, r.Short_credit});
    return t;
}

// No id is written. Option gets 1, Share 2 and Future 5 only if the table is empty, numbers from 1
// and receives the rows in array order. Multipler is the column's name as the recordset is asked
// for it, so the spelling has to stay.
TableRows InstrumentTable(std::span<const InstrumentRow> rows)
{
    TableRows t{"tblInstruments", {"Instrument", "Multipler", "Active", "Default", "CallPut"}, {}};
    for (const auto &r : rows)
        t.rows.append({Text(r.Instrument), r.Multipler, r.Active, r.Default, r.CallPut});
    return t;
}

// Stores no id either, so the default system's id is whatever the table gives its first row.
TableRows SystemTable(std::span<const SystemRow> rows)
{
    TableRows t{"tblSystem", {"SystemName", "Active", "Default"}, {}};
    for (const auto &r : rows)
        t.rows.append({Text(r.SystemName), r.Active, r.Default});
    return t;
}

// Tax_Rate is stored just as the row gives it, with no scaling.
TableRows AccountTypeTable(std::span<const AccountTypeRow> rows)
{
    TableRows t{"tblType_Account", {"Account_Type", "Tax_Rate"}, {}};
    for (const auto &r : rows)
        t.rows.append({Text(r.Account_Type), r.Tax_Rate});
    return t;
}

// Adds copies at the end and keeps their order. The vector may reallocate, so an iterator or
// reference taken into `to` beforehand must not be used afterwards, and `rows` must not be a view
// of `to` itself.
template <typename T>
void Append(std::vector<T> &to, std::span<const T> rows)
{
    to.insert(to.end(), rows.begin(), rows.end());
}

// The table order of AddDefaultData; the report catalogue is emptied just before its rows.
QList<TableRows> Tables(std::span<const InstrumentRow> instruments, std::span<const ReportRow> reports,
                        std::span<const char *const> sectors, std::span<const ExchangeRow> exchanges)
{
    // Four tables come in as parameters; the other nine are read from the Base functions, so a
    // change to one of those arrays reaches both AddDefaultData and AddCurrentData. WriteTables
    // stores the list from front to back. The cells are built before this returns, so the spans
    // need to stay valid just for the call.
    return {
        NameTable("tblType_Dividend", "Dividend_Type", BaseDividendTypes()),
        AccountTable(BaseAccounts()),
        FinanceTable(BaseFinance()),
        InstrumentTable(instruments),
        ReportTable(reports),
        NameTable("tblSector", "Sector", sectors),
        SystemTable(BaseSystems()),
        AccountTypeTable(BaseAccountTypes()),
        NameTable("tblType_Dividend_Status", "Dividend_Status", BaseDividendStatuses()),
        NameTable("tblType_Income", "Income_Type", BaseIncomeTypes()),
        NameTable("tblType_Payment_Type", "Payment_Type", BasePaymentTypes()),
        NameTable("tblType_Transaction", "Transaction_Type", BaseTransactionTypes()),
        ExchangeTable(exchanges),
    };
}

} // namespace

// The closing true marks the table emptyFirst, which the other builders leave out. WriteTables
// then deletes the rows of tblReports before it stores these, so a partial list passed that way
// would become the whole catalogue.
TableRows ReportTable(std::span<const ReportRow> rows)
{
    // Key is text that holds a number and has nothing to do with the row's position: the base
    // report with Key 22 is the seventeenth row.
    TableRows t{"tblReports",
                {"ShowName", "ReportName", "Description", "HasDate", "HasCode", "Group_ID", "IconIndex", "Key", "level",
                 "HasAccount", "HasInstrument", "HasSystem"},
                {},
                true};
    for (const auto &r : rows)
        t.rows.append({Text(r.ShowName), Text(r.ReportName), Text(r.Description), r.HasDate, r.HasCode, r.Group_ID,
                       r.IconIndex, Text(r.Key), r.level, r.HasAccount, r.HasInstrument, r.HasSystem});
    return t;
}

// Unlike the other builders, this one writes the key itself. An exchange keeps its id however the
// rows are sorted, and other data can name it: Default_Exchange 8 in the settings row is the
// Australian exchange. Ids must therefore be kept unique across the base and step arrays.
TableRows ExchangeTable(std::span<const ExchangeRow> rows)
{
    // ExchangePrefix is, despite its name, an ending such as .AX or .L. ExchnageURL is spelled as
    // the column is asked for, so the spelling has to stay.
    TableRows t{"tblExchanges",
                {"Exchange_ID", "ExchangeCountry", "ExchangeName", "ExchangeCode", "ExchangePrefix", "ExchnageURL",
                 "ExchangeDelay"},
                {}};
    for (const auto &r : rows)
        t.rows.append({r.Exchange_ID, Text(r.ExchangeCountry), Text(r.ExchangeName), Text(r.ExchangeCode),
                       Text(r.ExchangePrefix), Text(r.ExchnageURL), r.ExchangeDelay});
    return t;
}

// This and the functions below return views of the arrays above, not copies. The arrays have
// static storage, so a span may be kept for the whole run. Its elements are const: whoever wants
// altered rows copies them first, as CurrentTables does.
std::span<const char *const> BaseDividendTypes()
{
    return kBaseDividendTypes;
}
std::span<const AccountRow> BaseAccounts()
{
    return kBaseAccounts;
}
std::span<const FinanceRow> BaseFinance()
{
    return kBaseFinance;
}
std::span<const InstrumentRow> BaseInstruments()
{
    return kBaseInstruments;
}
std::span<const ReportRow> BaseReports()
{
    return kBaseReports;
}
std::span<const char *const> BaseSectors()
{
    return kBaseSectors;
}
std::span<const SystemRow> BaseSystems()
{
    return kBaseSystems;
}
std::span<const AccountTypeRow> BaseAccountTypes()
{
    return kBaseAccountTypes;
}
std::span<const char *const> BaseDividendStatuses()
{
    return kBaseDividendStatuses;
}
std::span<const char *const> BaseIncomeTypes()
{
    return kBaseIncomeTypes;
}
std::span<const char *const> BasePaymentTypes()
{
    return kBasePaymentTypes;
}
std::span<const char *const> BaseTransactionTypes()
{
    return kBaseTransactionTypes;
}
// Ends with the Not Listed row, id 51. The exchanges of steps 39 and 40 have spans of their own
// and are joined to these in CurrentTables.
std::span<const ExchangeRow> BaseExchanges()
{
    return kBaseExchanges;
}

// Kept apart from the added rows because they are handled differently: an edited row takes the
// place of one with the same Exchange_ID if there is one, while an added row is appended without a
// look.
std::span<const ExchangeRow> Step39EditedExchanges()
{
    return kStep39EditedExchanges;
}
std::span<const ExchangeRow> Step39AddedExchanges()
{
    return kStep39AddedExchanges;
}
std::span<const ExchangeRow> Step40Exchanges()
{
    return kStep40Exchanges;
}
std::span<const char *const> Step40Sectors()
{
    return kStep40Sectors;
}
// The single-row steps return a reference to the static row; CurrentTables copies it into its own
// list.
const ReportRow &Step42Report()
{
    return kStep42Report;
}
const ReportRow &Step43Report()
{
    return kStep43Report;
}
const ReportRow &Step45Report()
{
    return kStep45Report;
}

// The rows before steps 39 to 45: 51 exchanges, 20 reports, 23 sectors and 9 instruments, with
// Multipler on for Option alone.
QList<TableRows> BaseTables()
{
    return Tables(BaseInstruments(), BaseReports(), BaseSectors(), BaseExchanges());
}

// Works out the rows that steps 39 to 45 lead to without running the steps on a file. From the
// present arrays come 51 + 2 + 4 + 1 = 58 exchanges, 23 + 1 = 24 sectors, 20 + 2 = 22 reports and
// still 9 instruments. A change to a step's rows belongs in its array, so that this result
// follows.
QList<TableRows> CurrentTables()
{
    // Copies, so that the edits below leave the arrays that BaseTables reads as they are.
    std::vector<ExchangeRow> exchanges(kBaseExchanges, std::end(kBaseExchanges));
    std::vector<const char *> sectors(kBaseSectors, std::end(kBaseSectors));
    std::vector<ReportRow> reports(kBaseReports, std::end(kBaseReports));
    // Step 44 indexes this copy by id minus one, so the row order must agree with the ids and the
    // id it uses must lie between 1 and 9.
    std::vector<InstrumentRow> instruments(kBaseInstruments, std::end(kBaseInstruments));

    // Step 39: 52 and 53 replace a row of the same id, else are added; 54 to 57 are added.
    for (const auto &edited : Step39EditedExchanges()) {
        // With the present arrays neither search finds a row, since the base ids stop at 51; 52
        // and 53 are both added, which makes 53 rows.
        auto it = std::find_if(exchanges.begin(), exchanges.end(),
                               [&](const ExchangeRow &r) { return r.Exchange_ID == edited.Exchange_ID; });
        if (it != exchanges.end())
            *it = edited;
        else
            exchanges.push_back(edited);
    }
    // Takes the list from 53 to 57 rows; Indices then makes it 58.
    Append(exchanges, Step39AddedExchanges());
    // Step 40.
    Append(exchanges, Step40Exchanges());
    // Indices goes last, so the 23 base sectors keep their positions.
    Append<const char *>(sectors, Step40Sectors());
    // Step 41 finds its row by AutoNumber: in a file numbered from 1 the catalogue has no row 41 yet.
    if (reports.size() >= static_cast<std::size_t>(Step41ReportId))
        reports[Step41ReportId - 1].HasInstrument = false;
    // Steps 42 and 43.
    reports.push_back(Step42Report());
    // The order of the two calls is the order of the rows in the table: Key 27 is the twenty-first
    // and Key 28 the twenty-second.
    reports.push_back(Step43Report());
    // Step 44.
    instruments[Step44MultiplerInstrumentId - 1].Multipler = true;
    // Step 45 rewrites the row it finds by Key in place.
    for (auto &r : reports)
        if (QString::fromUtf8(r.Key) == QString::fromUtf8(Step45Report().Key)) {
            // The whole row is overwritten but keeps its place, so the rows around it do not move.
            // The Keys are compared as QString because == on the two char pointers would compare
            // addresses, not text.
            r = Step45Report();
            // One row has Key 22, so the search can end here.
            break;
        }

    // The vectors are passed as spans and outlive the call; the returned tables hold cells of
    // their own and no view of these locals.
    return Tables(instruments, reports, sectors, exchanges);
}

} // namespace refdata
