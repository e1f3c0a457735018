/*
 * Turns the state of the filter strip into the statement, bound values, sort order and layout
 * number of a tab. QueryFor settles the date range through RangeOf and then chooses by tab key;
 * the three trade tabs have their own builders, which share the column list. Values are bound to
 * the question marks by position, so they must be appended in the order the text names them, the
 * two dates first. The month list, a month's bounds and the help topics of the tabs are worked out
 * here too, and nothing is kept between calls.
 */
#include "trade_view/TradeViewQueries.h"

#include "runtime/Format.h"

namespace trade_view {

namespace {

// The inner joins drop a lot whose code, exchange or instrument has no match. The left joins to
// tblAccount and tblSystem keep a lot that has no account or system, with those names empty.
const QString kTradeFrom = QStringLiteral(
    " FROM ((((tblCodes INNER JOIN tblExchanges ON tblCodes.exchange_ID = tblExchanges.Exchange_ID) INNER JOIN "
    "tblBuy ON tblCodes.Code_ID = tblBuy.Code_ID) INNER JOIN tblInstruments ON tblBuy.Instrument_ID = "
    "tblInstruments.Instrument_ID) LEFT JOIN tblAccount ON tblBuy.Account_ID = tblAccount.Account_ID) LEFT JOIN "
    "tblSystem ON tblBuy.System_ID = tblSystem.System_ID");

// Only the lot columns the trade grid's builder reads (BuyDate and TradeOpen it reads by their
// qualified names, given apart). A large portfolio's query spends its time on every column of every
// row, and the recordset is closed once the grid is built, so no one would read the other 26.
const QString kLotColumns = QStringLiteral(
    "tblBuy.Buy_ID, tblBuy.Write_ID, tblBuy.Instrument_ID, tblBuy.OptionCode, tblBuy.Call, tblBuy.Put, "
    "tblBuy.Strike, tblBuy.ExpireDate, tblBuy.Long, tblBuy.Short, tblBuy.Opening_Price, tblBuy.Opening_Qty, "
    "tblBuy.SharesinOption, tblBuy.TotalCost, tblBuy.BrokerageIn, tblBuy.OCHFees, tblBuy.GST, tblBuy.StampDutyIn, "
    "tblBuy.MultiplePriceOpen, tblBuy.tempPrice, tblBuy.tempValue, tblBuy.Target, tblBuy.intStopLoss, tblBuy.LVG, "
    "tblBuy.Margin, tblBuy.Finance_Total, tblBuy.SoldDate, tblBuy.Closing_Price, tblBuy.Closing_Qty, "
    "tblBuy.TotalSellPrice, tblBuy.BrokerageOut, tblBuy.OCH_Out, tblBuy.GST_Out, tblBuy.StampDutyOut, "
    "tblBuy.MultiplePriceClose, tblBuy.Expired, tblBuy.Exercised");

// These strings are built from one another at start-up, in the order they stand in this file:
// kLotColumns has to come before kPlain, and kPlain before the three that extend it.
const QString kPlain = QStringLiteral("SELECT tblCodes.Code, tblCodes.Company, tblExchanges.ExchangeCode, ") +
                       kLotColumns +
                       QStringLiteral(", tblBuy.TradeOpen, tblInstruments.Instrument, tblInstruments.Multipler, "
                                      "tblSystem.SystemName, tblAccount.Accountname, tblBuy.BuyDate");
const QString kPlainAccount = kPlain + QStringLiteral(", tblAccount.Account_ID");
const QString kBothIds = kPlain + QStringLiteral(", tblAccount.Account_ID, tblSystem.System_ID");
const QString kOpenIds = kPlain + QStringLiteral(", tblBuy.System_ID, tblBuy.Account_ID");

// The lot lists by opening day, lots of a day in the order they were entered: a back-dated lot
// stands among its days.
const QString kByOpening = QStringLiteral("BuyDate, Buy_ID");

TabQuery AllTab(const ViewFilter &f, const zv::Variant &start, const zv::Variant &end)
{
    // An id of 0 means no filter, which gives four forms of the statement. With account 3 and
    // system 7 the values end up as start, end, 3, 7.
    const bool account = f.accountId > 0, system = f.systemId > 0;
    TabQuery q;
    q.layout = 2;
    q.sort = kByOpening;
    q.values = {start, end};
    if (!account && !system) {
        q.sql = kPlain + kTradeFrom + QStringLiteral(" WHERE ((tblBuy.BuyDate) Between ? And ?);");
    } else if (account && !system) {
        q.sql = kPlainAccount + kTradeFrom +
                QStringLiteral(" WHERE (((tblBuy.BuyDate) Between ? And ?) AND ((tblAccount.Account_ID)= ?));");
        q.values.emplace_back(f.accountId);
    } else if (system && !account) {
        q.sql = kPlainAccount + kTradeFrom +
                QStringLiteral(" WHERE (((tblBuy.BuyDate) Between ? And ?) AND ((tblSystem.System_ID)= ?));");
        q.values.emplace_back(f.systemId);
    } else {
        q.sql = kBothIds + kTradeFrom +
                QStringLiteral(" WHERE (((tblBuy.BuyDate) Between ? And ?) AND ((tblAccount.Account_ID)=?) AND "
                               "((tblSystem.System_ID)=?));");
        q.values.emplace_back(f.accountId);
        q.values.emplace_back(f.systemId);
    }
    return q;
}

TabQuery OpenTab(const ViewFilter &f, const zv::Variant &start, const zv::Variant &end)
{
    const bool account = f.accountId > 0, system = f.systemId > 0;
    TabQuery q;
    q.layout = 2;
    q.sort = kByOpening;
    q.values = {start, end};
    // The text stops with two parentheses open. A condition added below closes one and opens two,
    // of which it closes one after its column name, so two are open again and the closing "));"
    // fits with no filter, one or both.
    const QString where = QStringLiteral(" WHERE (((tblBuy.TradeOpen)=-1) AND ((tblBuy.BuyDate) Between ? And ?");
    if (!account && !system) {
        q.sql = kPlain + kTradeFrom + where + QStringLiteral("));");
        return q;
    }
    q.sql = kOpenIds + kTradeFrom + where;
    // System comes before account here, the reverse of AllTab, and the values follow: account 3
    // and system 7 give start, end, 7, 3. Swapping one pair without the other would filter on the
    // wrong ids.
    if (system) {
        q.sql += QStringLiteral(") AND ((tblBuy.System_ID)=?");
        q.values.emplace_back(f.systemId);
    }
    if (account) {
        q.sql += QStringLiteral(") AND ((tblBuy.Account_ID)=?");
        q.values.emplace_back(f.accountId);
    }
    q.sql += QStringLiteral("));");
    return q;
}

TabQuery StrategiesTab(const ViewFilter &f, const zv::Variant &start, const zv::Variant &end)
{
    TabQuery q;
    q.layout = 2;
    q.values = {start, end};
    // The range is tested against the strategy's Write_Date, not the lot's BuyDate, so a leg is
    // listed with its strategy whatever day it was opened. The inner joins leave out lots without
    // a strategy, and also legs whose account or system has no match, unlike the other two trade
    // tabs.
    q.sql =
        QStringLiteral("SELECT ") + kLotColumns +
        QStringLiteral(
            ", tblCodes.Code, tblCodes.Company, tblBuy.BuyDate, tblWrite.StrategyName, "
            "tblAccount.Accountname, tblSystem.SystemName, tblBuy.TradeOpen, tblInstruments.Instrument, "
            "tblInstruments.Multipler, tblExchanges.ExchangeCode"
            " FROM (((((tblBuy INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID) INNER JOIN tblWrite ON "
            "tblBuy.Write_ID = tblWrite.Write_ID) INNER JOIN tblSystem ON tblBuy.System_ID = tblSystem.System_ID) "
            "INNER JOIN tblAccount ON tblBuy.Account_ID = tblAccount.Account_ID) INNER JOIN tblInstruments ON "
            "tblBuy.Instrument_ID = tblInstruments.Instrument_ID) INNER JOIN tblExchanges ON tblCodes.exchange_ID = "
            "tblExchanges.Exchange_ID"
            " WHERE (((tblWrite.Write_Date) Between ? And ?");
    if (f.systemId > 0) {
        q.sql += QStringLiteral(") AND ((tblBuy.System_ID)=?");
        q.values.emplace_back(f.systemId);
    }
    if (f.accountId > 0) {
        q.sql += QStringLiteral(") AND ((tblBuy.Account_ID)= ?");
        q.values.emplace_back(f.accountId);
    }
    // In the order of the strategies, each one's legs in the order they were read: sorted once read,
    // on the lot's own copy of the key. SQLite's sorter would carry every column of every row through
    // its sort, which was a sixth of the tab's time at 100,000 lots.
    q.sql += QStringLiteral("));");
    q.sort = QStringLiteral("Write_ID");
    return q;
}

} // namespace

void RangeOf(const ViewFilter &filter, QDate &start, QDate &end)
{
    if (filter.allTrades) {
        // "All Trades" is a very wide range rather than a statement without one, so the number and
        // order of the bound values stay the same.
        start = QDate(1899, 1, 1);
        end = QDate(3000, 12, 31);
    } else {
        start = filter.start;
        end = filter.end;
    }
}

TabQuery QueryFor(const ViewFilter &filter)
{
    QDate from, to;
    RangeOf(filter, from, to);
    const zv::Variant start(zv::Date::FromQDate(from)), end(zv::Date::FromQDate(to));
    const QString &key = filter.tabKey;
    if (key == QLatin1String("1I"))
        return AllTab(filter, start, end);
    if (key == QLatin1String("2I"))
        return StrategiesTab(filter, start, end);
    if (key == QLatin1String("3I"))
        return OpenTab(filter, start, end);
    // Starts empty with layout 0. The results tab sets just the layout, and the editor's "6I" or
    // an unknown key changes nothing, so a caller has to test the layout before the statement.
    TabQuery q;
    if (key == QLatin1String("5I")) {
        // The account and system filters are the builder's: it narrows the rows it reads.
        q.layout = 4;
        q.values = {start, end};
        // tblBroker is joined twice, the second time as tblBroker_1, to give the names of the
        // opening and the closing broker. Both joins are inner, so a lot needs a match for both,
        // and the range is tested against SoldDate.
        q.sql = QStringLiteral(
            "SELECT tblCodes.Code, tblBuy.BuyDate,  tblBroker.CompanyName, tblBroker_1.CompanyName, tblBuy.*, "
            "tblInstruments.Instrument, tblInstruments.Multipler"
            " FROM (((tblBuy INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID) INNER JOIN tblBroker ON "
            "tblBuy.Broker_ID = tblBroker.Broker_ID) INNER JOIN tblBroker AS tblBroker_1 ON tblBuy.Broker_ID_out = "
            "tblBroker_1.Broker_ID) INNER JOIN tblInstruments ON tblBuy.Instrument_ID = tblInstruments.Instrument_ID"
            " WHERE (((tblBuy.SoldDate) Between ? And ?));");
    } else if (key == QLatin1String("7I")) {
        // Only the columns the income builder reads, as for the trade tabs; the joins stay, since they
        // decide which dividends are listed.
        q.layout = 5;
        q.values = {start, end};
        // The account and system ids are selected but not filtered on; the range is tested against
        // the day the dividend was paid.
        q.sql = QStringLiteral(
            "SELECT tblType_Dividend.Dividend_Type, tblType_Dividend_Status.Dividend_Status, "
            "tblAccount.Accountname, tblCodes.Code, "
            "tblDividend.Dividend_ID, tblDividend.Account_ID, tblDividend.System_ID, tblDividend.Dividend_Type_ID, "
            "tblDividend.Date_Paid, tblDividend.No_Shares_Owned, tblDividend.Distribution_Rate, "
            "tblDividend.Franked_Percent, tblDividend.TotalDividend, tblDividend.TotalReinvestment, "
            "tblDividend.UnFranked_Amount, tblDividend.Franked_Amount, tblDividend.Imputation_Credit, "
            "tblDividend.WithHoldingTax, tblDividend.ForeignTaxCredit, tblDividend.ForeignIncome"
            " FROM ((tblType_Payment_Type INNER JOIN (tblType_Dividend_Status INNER JOIN (tblType_Dividend INNER "
            "JOIN tblDividend ON tblType_Dividend.Dividend_Type_ID = tblDividend.Dividend_Type_ID) ON "
            "tblType_Dividend_Status.Dividend_Status_ID = tblDividend.Dividend_Status_ID) ON "
            "tblType_Payment_Type.Payment_Type_ID = tblDividend.Payment_Type_ID) INNER JOIN tblAccount ON "
            "tblDividend.Account_ID = tblAccount.Account_ID) INNER JOIN tblCodes ON tblDividend.Code_ID = "
            "tblCodes.Code_ID"
            " WHERE (((tblDividend.Date_Paid) Between ? And ?));");
    } else if (key == QLatin1String("4I")) {
        q.layout = 3; // the builder writes its own statements
    }
    return q;
}

std::vector<MonthItem> MonthItems(const QDate &today)
{
    std::vector<MonthItem> items;
    items.push_back({QStringLiteral("All Trades"), 0});
    for (int k = 1; k <= 31; ++k) {
        // Counted back from today each time, not from the item before, because addMonths shortens
        // a day the month lacks: from 31 March one step gives the last day of February, and two
        // steps still give 31 January. The view relies on the order: item 0 is "All Trades" and
        // item 1 the current month.
        const zv::Date day = zv::Date::FromQDate(today.addMonths(-(k - 1)));
        items.push_back({zv::Format(zv::Variant(day), QStringLiteral("mmmm yyyy")), day.DayNumber()});
    }
    return items;
}

void MonthRange(const QDate &day, QDate &first, QDate &last)
{
    first = QDate(day.year(), day.month(), 1);
    // For 15 February 2023: first is 1 February, a month later is 1 March, and the day before that
    // is 28 February.
    last = first.addMonths(1).addDays(-1);
}

int HelpTopic(const QString &tabKey)
{
    static const struct {
        const char *key;
        int topic;
    } topics[] = {{"1I", 58}, {"2I", 59}, {"3I", 60}, {"7I", 61}, {"5I", 62}, {"6I", 63}, {"4I", 65}};
    for (const auto &t : topics)
        if (tabKey == QLatin1String(t.key))
            return t.topic;
    return 0;
}

} // namespace trade_view
