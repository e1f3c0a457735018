/*
 * Holds the portfolio schema as two constant arrays, one row per column and one per index, and
 * turns those rows into the objects the database layer takes. Callers either read the rows through
 * a view, a combined definition object or a filter by table, or have them converted into a zv::db
 * table, column or index. The lookups work on whatever span the caller passes, so the same code
 * serves these arrays or another list of definitions. Table and column names are matched without
 * regard to case throughout. No function here opens a database or alters the arrays.
 */
#include "schema/SchemaDefs.h"

#include <iterator>

namespace schema {

namespace {

// Each row gives table, column, kind, text size and null rule. Rows of one table must stay
// together, because TableNames compares a row only with the last name it stored. Row order is also
// the order in which MakeTable adds columns. A size other than 0 appears only on Text rows:
// Postcode with 6 becomes an adVarWChar column of 6 characters. Each table has exactly one
// AutoNumber or WriterKey row, which KeyColumn relies on. Spellings such as ExchnageURL and
// Multipler are the stored names and recur in RefData.h, so changing one here alone would separate
// the two.
constexpr ColumnDef kColumns[] = {
    // tblAccount
    {"tblAccount", "Account_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblAccount", "Account_Number", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblAccount", "Account_Type_ID", Kind::Long, 0, Rule::Required},
    {"tblAccount", "Accountname", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblAccount", "Active", Kind::YesNo, 0, Rule::NeverNull},
    {"tblAccount", "CompanyName", Kind::Text, 100, Rule::NullOrEmpty},
    {"tblAccount", "Default", Kind::YesNo, 0, Rule::NeverNull},
    // tblBank
    {"tblBank", "Bank_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblBank", "Credit", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBank", "Debit", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBank", "TransDate", Kind::Date, 0, Rule::NullAllowed},
    {"tblBank", "Trans_ID", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblBank", "Interest", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBank", "Fees", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBank", "AutoTrans", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBank", "Notes", Kind::Memo, 0, Rule::NullOrEmpty},
    {"tblBank", "TransMonth", Kind::Date, 0, Rule::NullAllowed},
    {"tblBank", "Trade_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblBank", "Account_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblBank", "GST_Payment", Kind::Currency, 0, Rule::Required},
    {"tblBank", "InterestOut", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBank", "Trans_Type", Kind::Long, 0, Rule::NullAllowed},
    {"tblBank", "Reconcile", Kind::YesNo, 0, Rule::NeverNull},
    // tblBroker
    {"tblBroker", "Broker_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblBroker", "CompanyName", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblBroker", "Contact", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblBroker", "Fee", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBroker", "Default", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBroker", "WebAddress", Kind::Text, 100, Rule::NullOrEmpty},
    {"tblBroker", "GST_Brokerage_Round", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBroker", "GST_OCH_Round", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBroker", "percent_fee_inc_GST", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBroker", "Min_fee_inc_GST", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBroker", "Round_Option_Price", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBroker", "OCH_GST", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBroker", "Brokerage_System", Kind::Long, 0, Rule::NullAllowed},
    {"tblBroker", "Clearing_House_Fees", Kind::Double, 0, Rule::NullAllowed},
    {"tblBroker", "Contract_Fee", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBroker", "Taxrate", Kind::Double, 0, Rule::NullAllowed},
    {"tblBroker", "Percent_Fee", Kind::Double, 0, Rule::NullAllowed},
    {"tblBroker", "Active", Kind::YesNo, 0, Rule::NeverNull},
    // tblBuy
    {"tblBuy", "Buy_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblBuy", "Call", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBuy", "Put", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBuy", "Strike", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "Code_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "BuyDate", Kind::Date, 0, Rule::NullAllowed},
    {"tblBuy", "ExpireDate", Kind::Date, 0, Rule::NullAllowed},
    {"tblBuy", "TotalCost", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "BrokerageIn", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "Broker_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "OCHFees", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "Insurance", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBuy", "reconciled", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBuy", "GST", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "ProfitLoss", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "tempPrice", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "tempValue", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "Write_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "Margin", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "OptionCode", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblBuy", "Global_ID", Kind::Long, 0, Rule::NullDefault1},
    {"tblBuy", "BrokerageOut", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "Broker_ID_out", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "OCH_Out", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "SoldDate", Kind::Date, 0, Rule::NullAllowed},
    {"tblBuy", "reconciled_sell", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBuy", "GST_Out", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "TotalSellPrice", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "Long", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBuy", "Short", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBuy", "Split_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "OCH_GST_In", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "OCH_GST_Out", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "Brokerage_GST_In", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "Brokerage_GST_Out", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "Brokerage_Ex_In", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "OCH_Ex_In", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "Brokerage_Ex_Out", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "OCH_Ex_Out", Kind::Currency, 0, Rule::NullAllowed},
    {"tblBuy", "Expired", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBuy", "Account_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "Conv_Ratio", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "Exercised", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBuy", "MultiplePriceClose", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "MultiplePriceOpen", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "warrant_type", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "Opening_Price", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "Closing_Price", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "Opening_Qty", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "Closing_Qty", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "SharesinOption", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "Auto_Finance_Update", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBuy", "Finance_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "Finance_Total", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "Instrument_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "Interest_Rate", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "intStopLoss", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "LVG", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "TradeOpen", Kind::YesNo, 0, Rule::NeverNull},
    {"tblBuy", "StampDutyIn", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "StampDutyOut", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "StoplossUpdate", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "System_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblBuy", "Target", Kind::Double, 0, Rule::NullAllowed},
    {"tblBuy", "TaxRule_ID", Kind::Long, 0, Rule::NullAllowed},
    // tblCapitalReturn
    {"tblCapitalReturn", "Amount_Returned", Kind::Currency, 0, Rule::Required},
    {"tblCapitalReturn", "Capital_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblCapitalReturn", "Code_ID", Kind::Long, 0, Rule::Required},
    {"tblCapitalReturn", "Date_Paid", Kind::Date, 0, Rule::Required},
    {"tblCapitalReturn", "Date_Recorded", Kind::Date, 0, Rule::Required},
    {"tblCapitalReturn", "Description", Kind::Memo, 0, Rule::NullOrEmpty},
    // tblCodes
    {"tblCodes", "Code_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblCodes", "Company", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblCodes", "DividendDate", Kind::Date, 0, Rule::NullAllowed},
    {"tblCodes", "DividendAmount", Kind::Currency, 0, Rule::NullAllowed},
    {"tblCodes", "DividendType", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblCodes", "contract_size", Kind::Long, 0, Rule::NullAllowed},
    {"tblCodes", "contract_type", Kind::Long, 0, Rule::NullAllowed},
    {"tblCodes", "Sector_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblCodes", "Underlying", Kind::Long, 0, Rule::NullAllowed},
    {"tblCodes", "Update_Via", Kind::Long, 0, Rule::NullAllowed},
    {"tblCodes", "Active", Kind::YesNo, 0, Rule::NeverNull},
    {"tblCodes", "exchange_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblCodes", "Code", Kind::Text, 10, Rule::NullOrEmpty},
    // tblDividend
    {"tblDividend", "Dividend_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblDividend", "Account_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblDividend", "Code_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblDividend", "System_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblDividend", "Dividend_Type_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblDividend", "Dividend_Status_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblDividend", "Payment_Type_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblDividend", "Date_Paid", Kind::Date, 0, Rule::NullAllowed},
    {"tblDividend", "Date_Recorded", Kind::Date, 0, Rule::NullAllowed},
    {"tblDividend", "Distribution_Rate", Kind::Double, 0, Rule::NullAllowed},
    {"tblDividend", "Franked_Amount", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "UnFranked_Amount", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "WithHoldingTax", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "Imputation_Credit", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "Interest_Income", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "No_Shares_Owned", Kind::Double, 0, Rule::NullAllowed},
    {"tblDividend", "Franked_Percent", Kind::Double, 0, Rule::NullAllowed},
    {"tblDividend", "Company_Percent", Kind::Double, 0, Rule::NullAllowed},
    {"tblDividend", "Notes", Kind::Memo, 0, Rule::NullOrEmpty},
    {"tblDividend", "Re_Investment_Price", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "TotalDividend", Kind::Double, 0, Rule::NullAllowed},
    {"tblDividend", "TaxableAmount", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "TaxFreeAmount", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "TaxDeferredAmount", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "TaxExemptedAmount", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "ForeignIncome", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "ForeignTaxCredit", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "CapitalGain", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "TrustWithHoldingTax", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "CapitalGainOther", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "CapitalGainDiscount", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "CapitalGainIndexation", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "CGTConcessionAmount", Kind::Currency, 0, Rule::NullAllowed},
    {"tblDividend", "ReInvested", Kind::YesNo, 0, Rule::NeverNull},
    {"tblDividend", "TotalReinvestment", Kind::Currency, 0, Rule::NullAllowed},
    // tblExchanges
    {"tblExchanges", "Exchange_ID", Kind::Long, 0, Rule::WriterKey},
    {"tblExchanges", "ExchangeCode", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblExchanges", "ExchangeCountry", Kind::Text, 200, Rule::NullOrEmpty},
    {"tblExchanges", "ExchangeDelay", Kind::Long, 0, Rule::Required},
    {"tblExchanges", "ExchangeName", Kind::Text, 200, Rule::NullOrEmpty},
    {"tblExchanges", "ExchangePrefix", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblExchanges", "ExchnageURL", Kind::Text, 50, Rule::NullOrEmpty},
    // tblFinance
    {"tblFinance", "Active", Kind::YesNo, 0, Rule::NeverNull},
    {"tblFinance", "DaysInYear", Kind::Double, 0, Rule::Required},
    {"tblFinance", "Default_Finance", Kind::YesNo, 0, Rule::NeverNull},
    {"tblFinance", "Finance_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblFinance", "FinancerName", Kind::Text, 100, Rule::NullOrEmpty},
    {"tblFinance", "Long_credit", Kind::YesNo, 0, Rule::NeverNull},
    {"tblFinance", "Long_percent", Kind::Double, 0, Rule::Required},
    {"tblFinance", "Short_credit", Kind::YesNo, 0, Rule::NeverNull},
    {"tblFinance", "Short_Percent", Kind::Double, 0, Rule::Required},
    // tblFinance_Log
    {"tblFinance_Log", "Finance_Amount", Kind::Double, 0, Rule::NullAllowed},
    {"tblFinance_Log", "Finance_Days", Kind::Double, 0, Rule::NullAllowed},
    {"tblFinance_Log", "Finance_ID", Kind::Long, 0, Rule::Required},
    {"tblFinance_Log", "Finance_Log_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblFinance_Log", "Finance_Rate", Kind::Double, 0, Rule::NullAllowed},
    {"tblFinance_Log", "Finance_Valid_Date", Kind::Date, 0, Rule::NullAllowed},
    {"tblFinance_Log", "Total_Trade_Value", Kind::Currency, 0, Rule::NullAllowed},
    {"tblFinance_Log", "Trade_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblFinance_Log", "Trade_Price", Kind::Double, 0, Rule::NullAllowed},
    {"tblFinance_Log", "Trade_Qty", Kind::Double, 0, Rule::NullAllowed},
    {"tblFinance_Log", "Update_Method", Kind::Long, 0, Rule::NullAllowed},
    // tblGlobal
    {"tblGlobal", "Global_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblGlobal", "Yourname", Kind::Text, 100, Rule::NullOrEmpty},
    {"tblGlobal", "CompanyName", Kind::Text, 100, Rule::NullOrEmpty},
    {"tblGlobal", "Address", Kind::Text, 100, Rule::NullOrEmpty},
    {"tblGlobal", "Suburb", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblGlobal", "Postcode", Kind::Text, 6, Rule::NullOrEmpty},
    {"tblGlobal", "ABN", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblGlobal", "ACN", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblGlobal", "IncludeFees", Kind::YesNo, 0, Rule::NeverNull},
    {"tblGlobal", "MaxTradePercent", Kind::Double, 0, Rule::NullAllowed},
    {"tblGlobal", "MaxLoss", Kind::Double, 0, Rule::NullAllowed},
    {"tblGlobal", "TargetProfit", Kind::Double, 0, Rule::NullAllowed},
    {"tblGlobal", "LastBackup", Kind::Date, 0, Rule::NullAllowed},
    {"tblGlobal", "LastCompact", Kind::Date, 0, Rule::NullAllowed},
    {"tblGlobal", "askNotes", Kind::YesNo, 0, Rule::NeverNull},
    {"tblGlobal", "Save_as_BMP", Kind::YesNo, 0, Rule::NeverNull},
    {"tblGlobal", "Include_fess_in_PL", Kind::YesNo, 0, Rule::NeverNull},
    {"tblGlobal", "db_version", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblGlobal", "trailing_stop", Kind::Double, 0, Rule::NullAllowed},
    {"tblGlobal", "Enforce_rules", Kind::YesNo, 0, Rule::NeverNull},
    {"tblGlobal", "ShortTarget", Kind::Double, 0, Rule::NullAllowed},
    {"tblGlobal", "ClearingHouseName", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblGlobal", "CurrencyFormat", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblGlobal", "DateFormat", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblGlobal", "IncludeOpenPositions", Kind::YesNo, 0, Rule::NeverNull},
    {"tblGlobal", "TaxName", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblGlobal", "Company_Tax", Kind::Double, 0, Rule::NullAllowed},
    {"tblGlobal", "Default_Exchange", Kind::Long, 0, Rule::NullAllowed},
    {"tblGlobal", "Default_update", Kind::Long, 0, Rule::NullAllowed},
    {"tblGlobal", "Interest_Rate_Borrow", Kind::Double, 0, Rule::NullAllowed},
    {"tblGlobal", "Interest_Rate_Save", Kind::Double, 0, Rule::NullAllowed},
    {"tblGlobal", "Notifications", Kind::YesNo, 0, Rule::NeverNull},
    {"tblGlobal", "Notifications_Close", Kind::YesNo, 0, Rule::NeverNull},
    // tblInstruments
    {"tblInstruments", "Active", Kind::YesNo, 0, Rule::NeverNull},
    {"tblInstruments", "CallPut", Kind::YesNo, 0, Rule::NeverNull},
    {"tblInstruments", "Default", Kind::YesNo, 0, Rule::NeverNull},
    {"tblInstruments", "Instrument", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblInstruments", "Instrument_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblInstruments", "Multipler", Kind::YesNo, 0, Rule::NeverNull},
    // tblLog
    {"tblLog", "log_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblLog", "Balance", Kind::Currency, 0, Rule::NullAllowed},
    {"tblLog", "Credit", Kind::Currency, 0, Rule::NullAllowed},
    {"tblLog", "Debit", Kind::Currency, 0, Rule::NullAllowed},
    {"tblLog", "Bank_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblLog", "Trade_IDOpen", Kind::Long, 0, Rule::NullAllowed},
    {"tblLog", "Trade_IDCLose", Kind::Long, 0, Rule::NullAllowed},
    {"tblLog", "Description", Kind::Text, 100, Rule::NullOrEmpty},
    {"tblLog", "reconcile", Kind::YesNo, 0, Rule::NeverNull},
    {"tblLog", "Log_date", Kind::Date, 0, Rule::NullAllowed},
    {"tblLog", "Type", Kind::Long, 0, Rule::NullAllowed},
    {"tblLog", "Account_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblLog", "Capital_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblLog", "Code_Split_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblLog", "Dividend_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblLog", "Transaction_Type_ID", Kind::Long, 0, Rule::NullAllowed},
    // tblMultipleEntry
    {"tblMultipleEntry", "Multiple_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblMultipleEntry", "Trade_IDOpen", Kind::Long, 0, Rule::NullAllowed},
    {"tblMultipleEntry", "Trade_IDClose", Kind::Long, 0, Rule::NullAllowed},
    {"tblMultipleEntry", "TradePrice", Kind::Double, 0, Rule::NullAllowed},
    {"tblMultipleEntry", "Qty", Kind::Long, 0, Rule::NullAllowed},
    // tblNotes
    {"tblNotes", "Trade_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblNotes", "Notes_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblNotes", "Code_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblNotes", "Notes", Kind::Memo, 0, Rule::NullOrEmpty},
    {"tblNotes", "Open", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Close", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Delta", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Gamma", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Theta", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Vega", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Rho", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblNotes", "SharePrice", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblNotes", "RSI", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "CStat", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "EMA1", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "EMA2", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "EMA3", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "EMA4", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "OpenInterest", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Bullishup", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "BearishDown", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Volume", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "MACD", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "DaysToExpiry", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblNotes", "BollingerBands", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Fundamentals", Kind::Memo, 0, Rule::NullOrEmpty},
    {"tblNotes", "Lastupdate", Kind::Date, 0, Rule::NullAllowed},
    {"tblNotes", "Results", Kind::Memo, 0, Rule::NullOrEmpty},
    {"tblNotes", "Concerns", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "DoDiffrent", Kind::Memo, 0, Rule::NullOrEmpty},
    {"tblNotes", "SupportResistance", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "WeeklyandDaily", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Emotional", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Trend", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Volatility", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblNotes", "MFI", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Market_Depth", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Indicator1", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Indicator2", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Indicator3", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Indicator4", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Indicator5", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "EMA_Val_1", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "EMA_Val_2", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "EMA_Val_3", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "EMA_Val_4", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblNotes", "Write_ID", Kind::Long, 0, Rule::NullAllowed},
    // tblPic
    {"tblPic", "Pic_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblPic", "FilePath", Kind::Text, 100, Rule::NullOrEmpty},
    {"tblPic", "Notes_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblPic", "PicSaveDate", Kind::Date, 0, Rule::NullAllowed},
    {"tblPic", "Picname", Kind::Text, 60, Rule::NullOrEmpty},
    // tblReports
    {"tblReports", "Report_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblReports", "ShowName", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblReports", "ReportName", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblReports", "Description", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblReports", "HasDate", Kind::YesNo, 0, Rule::NeverNull},
    {"tblReports", "HasCode", Kind::YesNo, 0, Rule::NeverNull},
    {"tblReports", "Group_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblReports", "IconIndex", Kind::Long, 0, Rule::NullAllowed},
    {"tblReports", "Key", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblReports", "level", Kind::Long, 0, Rule::NullAllowed},
    {"tblReports", "HasAccount", Kind::YesNo, 0, Rule::NeverNull},
    {"tblReports", "HasInstrument", Kind::YesNo, 0, Rule::NeverNull},
    {"tblReports", "HasSystem", Kind::YesNo, 0, Rule::NeverNull},
    // tblRule
    {"tblRule", "rule_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblRule", "Rule", Kind::Memo, 0, Rule::NullOrEmpty},
    {"tblRule", "position_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblRule", "System_ID", Kind::Long, 0, Rule::NullAllowed},
    // tblSector
    {"tblSector", "Sector", Kind::Text, 100, Rule::NullOrEmpty},
    {"tblSector", "Sector_ID", Kind::Long, 0, Rule::AutoNumber},
    // tblSplit
    {"tblSplit", "Code_ID", Kind::Long, 0, Rule::Required},
    {"tblSplit", "Code_Split_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblSplit", "Split_Date", Kind::Date, 0, Rule::Required},
    {"tblSplit", "Trade_ID", Kind::Long, 0, Rule::Required},
    // tblSystem
    {"tblSystem", "Active", Kind::YesNo, 0, Rule::NeverNull},
    {"tblSystem", "Default", Kind::YesNo, 0, Rule::NeverNull},
    {"tblSystem", "System_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblSystem", "SystemName", Kind::Text, 100, Rule::NullOrEmpty},
    // tblType_Account
    {"tblType_Account", "Account_Type", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblType_Account", "Account_Type_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblType_Account", "Tax_Rate", Kind::Long, 0, Rule::Required},
    // tblType_Dividend
    {"tblType_Dividend", "Dividend_Type", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblType_Dividend", "Dividend_Type_ID", Kind::Long, 0, Rule::AutoNumber},
    // tblType_Dividend_Status
    {"tblType_Dividend_Status", "Dividend_Status", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblType_Dividend_Status", "Dividend_Status_ID", Kind::Long, 0, Rule::AutoNumber},
    // tblType_Income
    {"tblType_Income", "Income_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblType_Income", "Income_Type", Kind::Text, 50, Rule::NullOrEmpty},
    // tblType_Payment_Type
    {"tblType_Payment_Type", "Payment_Type", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblType_Payment_Type", "Payment_Type_ID", Kind::Long, 0, Rule::AutoNumber},
    // tblType_Transaction
    {"tblType_Transaction", "Transaction_Type", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblType_Transaction", "Transaction_Type_ID", Kind::Long, 0, Rule::AutoNumber},
    // tblWatch
    {"tblWatch", "Watch_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblWatch", "Code_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblWatch", "Reason", Kind::Memo, 0, Rule::NullOrEmpty},
    {"tblWatch", "WatchDate", Kind::Date, 0, Rule::NullAllowed},
    {"tblWatch", "Grade", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblWatch", "CallPut", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblWatch", "WatchType", Kind::Text, 50, Rule::NullOrEmpty},
    {"tblWatch", "Instrument_ID", Kind::Long, 0, Rule::NullAllowed},
    // tblWrite
    {"tblWrite", "Write_ID", Kind::Long, 0, Rule::AutoNumber},
    {"tblWrite", "Code_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblWrite", "BrokerageTotal", Kind::Currency, 0, Rule::NullAllowed},
    {"tblWrite", "OCHFeesTotal", Kind::Currency, 0, Rule::NullAllowed},
    {"tblWrite", "Broker_ID", Kind::Long, 0, Rule::NullAllowed},
    {"tblWrite", "Margin_Is", Kind::Long, 0, Rule::NullAllowed},
    {"tblWrite", "Write_Date", Kind::Date, 0, Rule::NullAllowed},
    {"tblWrite", "GST", Kind::Currency, 0, Rule::NullAllowed},
    {"tblWrite", "SharePrice", Kind::Currency, 0, Rule::NullAllowed},
    {"tblWrite", "StrategyName", Kind::Text, 255, Rule::NullOrEmpty},
    {"tblWrite", "Strategy_notes", Kind::Memo, 0, Rule::NullOrEmpty},
};

// Each row gives table, index name, indexed column, sort order, primary flag, unique flag and null
// rule, and covers a single column. Every table has one row named PrimaryKey on its key column,
// unique and closed to nulls; the other rows allow nulls. The index name need not equal the
// column: Split_ID in tblLog covers Code_Split_ID, and Category_ID covers Group_ID in tblReports
// but System_ID in tblSystem. Outside the primary keys only Trade_ID of tblBank is unique, so two
// bank rows cannot carry the same trade number. Descending order occurs only in tblLog.
constexpr IndexDef kIndexes[] = {
    // tblAccount
    {"tblAccount", "PrimaryKey", "Account_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblAccount", "Account_ID", "Account_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblAccount", "Account_Type_ID", "Account_Type_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblBank
    {"tblBank", "PrimaryKey", "Bank_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblBank", "Trade_ID", "Trade_ID", Order::Ascending, false, true, Nulls::Allowed},
    {"tblBank", "Account_ID", "Account_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBank", "Bank_ID", "Bank_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBank", "Trans_ID", "Trans_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblBroker
    {"tblBroker", "PrimaryKey", "Broker_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblBroker", "Broker_ID", "Broker_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblBuy
    {"tblBuy", "PrimaryKey", "Buy_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblBuy", "Account_ID", "Account_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBuy", "Broker_ID", "Broker_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBuy", "Code_ID", "Code_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBuy", "Finance_ID", "Finance_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBuy", "Gloabl_ID", "Global_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBuy", "Instrument_ID", "Instrument_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBuy", "OptionCode", "OptionCode", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBuy", "Split_ID", "Split_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBuy", "System_ID", "System_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBuy", "TaxRule_ID", "TaxRule_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBuy", "TradeOpen", "TradeOpen", Order::Ascending, false, false, Nulls::Allowed},
    {"tblBuy", "Write_ID", "Write_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblCapitalReturn
    {"tblCapitalReturn", "PrimaryKey", "Capital_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblCapitalReturn", "Capital_ID", "Capital_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblCapitalReturn", "Code_ID", "Code_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblCapitalReturn", "Date_Paid", "Date_Paid", Order::Ascending, false, false, Nulls::Allowed},
    // tblCodes
    {"tblCodes", "PrimaryKey", "Code_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblCodes", "Code", "Code", Order::Ascending, false, false, Nulls::Allowed},
    {"tblCodes", "Code_ID", "Code_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblCodes", "exchange_ID", "exchange_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblCodes", "Sector_ID", "Sector_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblDividend
    {"tblDividend", "PrimaryKey", "Dividend_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblDividend", "Account_ID", "Account_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblDividend", "Code_ID", "Code_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblDividend", "Date_Paid", "Date_Paid", Order::Ascending, false, false, Nulls::Allowed},
    {"tblDividend", "Dividend_ID", "Dividend_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblDividend", "Dividend_Status_ID", "Dividend_Status_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblDividend", "Dividend_Type_ID", "Dividend_Type_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblDividend", "Payment_Type_ID", "Payment_Type_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblDividend", "System_ID", "System_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblExchanges
    {"tblExchanges", "PrimaryKey", "Exchange_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblExchanges", "ExchangeCode", "ExchangeCode", Order::Ascending, false, false, Nulls::Allowed},
    {"tblExchanges", "OwnerAddressTypeID", "Exchange_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblFinance
    {"tblFinance", "PrimaryKey", "Finance_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblFinance", "Finance_ID", "Finance_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblFinance_Log
    {"tblFinance_Log", "PrimaryKey", "Finance_Log_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblFinance_Log", "Finance_ID", "Finance_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblFinance_Log", "Finance_Log_ID", "Finance_Log_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblFinance_Log", "Trade_ID", "Trade_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblGlobal
    {"tblGlobal", "PrimaryKey", "Global_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblGlobal", "Global_ID", "Global_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblGlobal", "Postcode", "Postcode", Order::Ascending, false, false, Nulls::Allowed},
    // tblInstruments
    {"tblInstruments", "PrimaryKey", "Instrument_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblInstruments", "Instrument_ID", "Instrument_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblLog
    {"tblLog", "PrimaryKey", "log_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblLog", "Account_ID", "Account_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblLog", "Bank_ID", "Bank_ID", Order::Descending, false, false, Nulls::Allowed},
    {"tblLog", "Capital_ID", "Capital_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblLog", "Dividend_ID", "Dividend_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblLog", "log_ID", "log_ID", Order::Descending, false, false, Nulls::Allowed},
    {"tblLog", "Split_ID", "Code_Split_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblLog", "Trade_IDClose", "Trade_IDCLose", Order::Descending, false, false, Nulls::Allowed},
    {"tblLog", "Trade_IDOpen", "Trade_IDOpen", Order::Descending, false, false, Nulls::Allowed},
    {"tblLog", "Transaction_Type_ID", "Transaction_Type_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblMultipleEntry
    {"tblMultipleEntry", "PrimaryKey", "Multiple_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblMultipleEntry", "Multiple_ID", "Multiple_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblMultipleEntry", "Trade_ID", "Trade_IDOpen", Order::Ascending, false, false, Nulls::Allowed},
    // tblNotes
    {"tblNotes", "PrimaryKey", "Notes_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblNotes", "Code_ID", "Code_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblNotes", "Notes_ID", "Notes_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblNotes", "Trade_ID", "Trade_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblNotes", "Write_ID", "Write_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblPic
    {"tblPic", "PrimaryKey", "Pic_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblPic", "Notes_ID", "Notes_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblPic", "Pic_ID", "Pic_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblReports
    {"tblReports", "PrimaryKey", "Report_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblReports", "Category_ID", "Group_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblReports", "Key", "Key", Order::Ascending, false, false, Nulls::Allowed},
    {"tblReports", "Report_ID", "Report_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblRule
    {"tblRule", "PrimaryKey", "rule_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblRule", "position_ID", "position_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblSector
    {"tblSector", "PrimaryKey", "Sector_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblSector", "Sector_ID", "Sector_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblSplit
    {"tblSplit", "PrimaryKey", "Code_Split_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblSplit", "Code_ID", "Code_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblSplit", "Split_ID", "Code_Split_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblSplit", "Trade_ID", "Trade_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblSystem
    {"tblSystem", "PrimaryKey", "System_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblSystem", "Category_ID", "System_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblType_Account
    {"tblType_Account", "PrimaryKey", "Account_Type_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblType_Account", "Account_Type_ID", "Account_Type_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblType_Dividend
    {"tblType_Dividend", "PrimaryKey", "Dividend_Type_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblType_Dividend", "Dividend_Type_ID", "Dividend_Type_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblType_Dividend_Status
    {"tblType_Dividend_Status", "PrimaryKey", "Dividend_Status_ID", Order::Ascending, true, true, Nulls::Disallowed},
    // tblType_Income
    {"tblType_Income", "PrimaryKey", "Income_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblType_Income", "Income_ID", "Income_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblType_Payment_Type
    {"tblType_Payment_Type", "PrimaryKey", "Payment_Type_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblType_Payment_Type", "Payment_Type_ID", "Payment_Type_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblType_Transaction
    {"tblType_Transaction", "PrimaryKey", "Transaction_Type_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblType_Transaction", "Transaction_Type_ID", "Transaction_Type_ID", Order::Ascending, false, false,
     Nulls::Allowed},
    // tblWatch
    {"tblWatch", "PrimaryKey", "Watch_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblWatch", "Code_ID", "Code_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblWatch", "Instrument_ID", "Instrument_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblWatch", "Watch_ID", "Watch_ID", Order::Ascending, false, false, Nulls::Allowed},
    // tblWrite
    {"tblWrite", "PrimaryKey", "Write_ID", Order::Ascending, true, true, Nulls::Disallowed},
    {"tblWrite", "Broker_ID", "Broker_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblWrite", "Code_ID", "Code_ID", Order::Ascending, false, false, Nulls::Allowed},
    {"tblWrite", "Write_ID", "Write_ID", Order::Ascending, false, false, Nulls::Allowed},
};

// The expected count is declared apart from the array, so adding or dropping a column row stops
// the build until kColumnCount is changed too. Only the number is compared: a row with a wrong
// type, or one row swapped for another, still passes.
static_assert(std::size(kColumns) == kColumnCount);
// The same guard for index rows. It does not check that the table and column named in an index row
// exist in kColumns, so a renamed column has to be followed through both arrays by hand.
static_assert(std::size(kIndexes) == kIndexCount);

// Every name comparison in this code goes through here, so lookup by table and lookup by column
// follow one rule. Jet treats object names as case-insensitive, and a name that comes back from a
// file or a caller may differ in case from the literal: "TBLBANK" matches "tblBank". Whole names
// are compared, so "tblFinance" does not match "tblFinance_Log".
bool SameName(const char *a, const QString &b)
{
    // QLatin1String wraps the literal without building a QString, which matters because a single
    // lookup may run this for every row. It reads the bytes as Latin-1, which suits the plain
    // ASCII names in the arrays.
    return QString::compare(QLatin1String(a), b, Qt::CaseInsensitive) == 0;
}

// One filter for both kinds of row; it needs no more of Def than a member called table. Def is
// deduced from the span argument, so callers must pass a std::span of const rows, as ColumnsOf and
// IndexesOf do; a vector passed directly would not deduce. The result holds copies of the rows,
// but their name pointers still refer to the original strings.
template <class Def>
std::vector<Def> OfTable(const QString &table, std::span<const Def> defs)
{
    // Starts empty and stays so when no row matches, so an unknown table name gives an empty list
    // and not an error. A caller that must tell a misspelt name from a real table has to test for
    // that.
    std::vector<Def> out;
    // The whole span is scanned without stopping at the end of the first matching run, so rows of
    // one table are found even in a list that does not keep them together. Their relative order is
    // kept.
    for (const Def &d : defs)
        if (SameName(d.table, table))
            out.push_back(d);
    // For tblSector this gives two column rows, Sector and then Sector_ID, or two index rows,
    // PrimaryKey and then Sector_ID, depending on the Def in use.
    return out;
}

} // namespace

// Gives a view over the full column array, not a copy. The array has static storage, so the span,
// and pointers into it such as those FindColumn returns, stay valid for the life of the program.
std::span<const ColumnDef> Columns()
{
    // The array converts to a span that takes its length from the array type, so a new row is
    // included here without a further change.
    return kColumns;
}

// The index counterpart of Columns, with the same lifetime. Rows come grouped by table with
// PrimaryKey first in each group, so code that creates indexes in this order makes the primary key
// before the table's other indexes.
std::span<const IndexDef> Indexes()
{
    return kIndexes;
}

// Bundles both arrays into one Definitions object for callers that need columns and indexes
// together. Every call returns a reference to the same object, so callers must not free it, and
// its address does not change between calls.
const Definitions &Portfolio()
{
    // Built on the first call and kept until the program ends; C++ guarantees that a local static
    // is initialized once even if several threads arrive together. Each inner pair of braces
    // passes the begin and end of a whole array, columns first and indexes second, which has to
    // agree with the member order of Definitions.
    static const Definitions defs{{std::begin(kColumns), std::end(kColumns)},
                                  {std::begin(kIndexes), std::end(kIndexes)}};
    // Returning a reference is sound only because defs is static; an ordinary local would be gone
    // by the time the caller used it.
    return defs;
}

// Derives the list of tables from the column rows, so there is no separate list to keep in step.
// Names come out in the order in which their first rows appear, tblAccount then tblBank and so on
// for the built-in array. A table without column rows cannot appear, even if index rows name it,
// and an empty span gives an empty list.
std::vector<QString> TableNames(std::span<const ColumnDef> columns)
{
    // The last element doubles as the memory of the current group, so no separate variable tracks
    // which table the loop is in.
    std::vector<QString> names;
    // A single pass is enough because rows are expected to be grouped. The seven tblAccount rows
    // add one name, at the first of them; the next name is added when the first tblBank row is
    // reached.
    for (const ColumnDef &c : columns) {
        // The empty test must come first, since back() on an empty vector is undefined. Only the
        // latest name is compared, so if a tblBank row were placed among the tblBuy rows, both
        // tblBank and tblBuy would be listed twice, and a caller creating one table per name would
        // try to create them again.
        if (names.empty() || !SameName(c.table, names.back()))
            names.push_back(QLatin1String(c.table));
    }
    // The spelling returned is that of each group's first row; later rows that differ only in case
    // count as the same table and do not alter it.
    return names;
}

// Selects the column rows of one table from the given list, in list order. The copies can outlive
// the span itself, though not the strings their names point to. Use FindColumn when a single
// column is wanted, as it copies nothing and tells a missing column by a null pointer.
std::vector<ColumnDef> ColumnsOf(const QString &table, std::span<const ColumnDef> columns)
{
    // Def is deduced as ColumnDef from the span, so the comparison and ordering rules are those of
    // OfTable and need no repeating here.
    return OfTable(table, columns);
}

// Selects the index rows of one table from the given list, in list order. For the built-in rows
// PrimaryKey is therefore the first element: tblBank yields PrimaryKey, Trade_ID, Account_ID,
// Bank_ID and Trans_ID. Each element can be given to MakeIndex, which does not itself need the
// table name.
std::vector<IndexDef> IndexesOf(const QString &table, std::span<const IndexDef> indexes)
{
    // The same filter as for columns, with Def deduced as IndexDef.
    return OfTable(table, indexes);
}

// Looks up one column by table and name and returns a pointer into the caller's span, not a copy.
// The pointer is valid only while the storage behind that span lives: permanently for the span
// from Columns, but only as long as the vector when the span views a result of ColumnsOf. The
// caller does not own the row and must not delete it.
const ColumnDef *FindColumn(const QString &table, const QString &column, std::span<const ColumnDef> columns)
{
    // Both names have to match because column names repeat across tables; Account_ID alone occurs
    // in tblAccount, tblBank, tblBuy, tblDividend and tblLog. Ignoring case lets "Trade_IDClose"
    // find the tblLog column stored as Trade_IDCLose. If a list held the same pair twice, the
    // first row would win.
    for (const ColumnDef &c : columns)
        if (SameName(c.table, table) && SameName(c.name, column))
            return &c;
    // Null covers both an unknown table and an unknown column in a known table, so callers must
    // test the result before using it and cannot tell the two cases apart from it.
    return nullptr;
}

// Finds the column that identifies a row in the given table, judged by the null rule on the column
// row and not by the PrimaryKey index. The two must therefore be kept in agreement by hand:
// changing which column is the key means editing its rule in kColumns and its PrimaryKey row in
// kIndexes. The returned pointer has the same lifetime limits as that of FindColumn.
const ColumnDef *KeyColumn(const QString &table, std::span<const ColumnDef> columns)
{
    // Position says nothing about the key, so the rule is tested: in tblFinance the key Finance_ID
    // is the fourth row. In tblFinance_Log, Finance_ID is a Required column and is passed over,
    // and Finance_Log_ID is returned. WriterKey is accepted as well because tblExchanges has no
    // AutoNumber column, and its Exchange_ID would otherwise not be found.
    for (const ColumnDef &c : columns)
        if (SameName(c.table, table) && (c.rule == Rule::AutoNumber || c.rule == Rule::WriterKey))
            return &c;
    // Reached for an unknown table, or for a list in which the table has no AutoNumber or
    // WriterKey row. With the built-in rows every listed table has a key, so null there means the
    // name was not recognised.
    return nullptr;
}

// Translates one column row into the database layer's column: the kind chooses the data type, kind
// and size together choose the defined size, and the rule sets the attributes. The table name in
// the row is not used, so the caller decides which table receives the result. tblSector.Sector,
// Text 100 with NullOrEmpty, becomes an adVarWChar column of size 100 that accepts both null and
// an empty string.
zv::db::Column MakeColumn(const ColumnDef &def)
{
    using namespace zv::db;
    // Indexed by the numeric value of Kind, so the entries must follow the order of its
    // enumerators: Long, Text, Memo, Currency, Double, Date, YesNo. Inserting or reordering an
    // enumerator without changing this list would silently give columns the wrong type, and a
    // value beyond the last entry would read past the end of the array.
    static constexpr DataType kTypes[] = {adInteger, adVarWChar, adLongVarWChar, adCurrency,
                                          adDouble,  adDate,     adBoolean};
    // Only Text takes its size from the row. YesNo is given 2, the width in bytes of the Boolean
    // that adBoolean denotes, and the remaining kinds are given 0 whatever the row says, since
    // their type alone settles the storage. A size put on a Memo or Long row would therefore have
    // no effect.
    Column c(QLatin1String(def.name), kTypes[static_cast<int>(def.kind)],
             def.kind == Kind::Text    ? def.size
             : def.kind == Kind::YesNo ? 2
                                       : 0);
    // Starts from the attributes the Column constructor leaves and changes only what the rule
    // calls for. There is no default branch, so compilers that check switches over enumerations
    // can point out a new Rule that is not handled; without a case of its own, such a rule would
    // leave the column unchanged.
    switch (def.rule) {
    // The engine hands out the number as each row is added, so stored order decides the ids.
    // RefData.h depends on this for its reference rows, whose ids follow the order in which they
    // are written.
    case Rule::AutoNumber: c.AutoIncrement = true; break;
    // Used for numbers, amounts and dates that may be unknown. Zero-length text is not a question
    // for these kinds, so that flag is left alone.
    case Rule::NullAllowed: c.Nullable = true; break;
    // The built-in rows use this rule for each Text and Memo column and for no other kind. Null
    // and an empty string are separate permissions in the engine, so both must be granted.
    case Rule::NullOrEmpty:
        c.Nullable = true;
        // Without this flag the engine would refuse "" in the column even though it accepts null,
        // and code that stores a blank text field as an empty string would fail.
        c.AllowZeroLength = true;
        break;
    // Applies to a single built-in column, Global_ID of tblBuy. A row added without a value for it
    // receives 1, while a writer may still store null explicitly because the column is nullable
    // too.
    case Rule::NullDefault1:
        c.Nullable = true;
        // The cast makes the Variant hold a 16-bit integer; a bare 1 would be passed as an int and
        // could select another Variant type. The column itself is a Long, which can hold the value
        // either way.
        c.Default = zv::Variant(std::int16_t(1));
        break;
    // Exchange_ID of tblExchanges is the one such column. Its number is supplied by whoever writes
    // the row, as the explicit ids in ExchangeRow show, so AutoIncrement must not be set. The rule
    // differs from Required only in that KeyColumn recognises it.
    case Rule::WriterKey:
    // No default is supplied, so a writer has to provide a value for such a column, for example
    // Account_Type_ID when it adds an account.
    case Rule::Required:
    // Every YesNo row uses this rule: a Jet Yes/No field holds either True or False and has no
    // null state. Setting Nullable for one would ask for something the type cannot store.
    case Rule::NeverNull: break;
    }
    // Attributes are complete at this point, so the column can be appended to a table as it is,
    // which is what MakeTable does.
    return c;
}

// Builds the in-memory definition of one table from its column rows. Indexes are not included;
// they come separately from IndexesOf and MakeIndex, and need the columns they name to be present.
// An unknown name gives a table object without columns and no error, so a caller should take its
// names from TableNames or check the result.
zv::db::Table MakeTable(const QString &table, std::span<const ColumnDef> columns)
{
    // The table carries the caller's spelling, not that of the rows: asking for "TBLSECTOR" still
    // finds both columns but names the table TBLSECTOR.
    zv::db::Table t(table);
    // Filters and converts in one pass, so no temporary list of rows is built. Columns are
    // appended in row order, which makes that order part of the definition: tblSector gets Sector
    // first and its AutoNumber key Sector_ID second.
    for (const ColumnDef &def : columns)
        if (SameName(def.table, table))
            t.Columns.push_back(MakeColumn(def));
    // A plain value with no link to the rows' storage through this function's own objects; each
    // call builds a new table, so a caller may alter its result without affecting a later call.
    return t;
}

// Translates one index row into the database layer's index. As with MakeColumn, the table name is
// left out of the result, so the caller must attach the index to the table the row belongs to. For
// the Split_ID row of tblLog it gives an ascending index of that name on Code_Split_ID, neither
// primary nor unique, with nulls allowed.
zv::db::Index MakeIndex(const IndexDef &def)
{
    // The index name comes before the column name, and the primary flag before the unique flag.
    // Since each pair shares a type, swapping them would compile and show up only in indexes whose
    // two values differ, such as Gloabl_ID on Global_ID, or Trade_ID of tblBank, which is unique
    // without being primary.
    zv::db::Index i(QLatin1String(def.name), QLatin1String(def.column), def.primary, def.unique,
                    def.order == Order::Descending ? zv::db::adSortDescending : zv::db::adSortAscending);
    // Set for every index, primary keys included, so no row in kIndexes can ask for a clustered
    // index.
    i.Clustered = false;
    // Concerns only what the index accepts; the column's own rule is a separate matter.
    // Account_Type_ID in tblAccount is Required although its index is marked Allowed, so it is the
    // column definition that speaks against null there. For the PrimaryKey rows the two agree, as
    // their columns are never declared nullable.
    i.Nulls = def.nulls == Nulls::Disallowed ? zv::db::adIndexNullsDisallow : zv::db::adIndexNullsAllow;
    return i;
}

} // namespace schema
