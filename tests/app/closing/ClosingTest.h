#pragma once
// A real portfolio with a security code, a broker charging 0.11 % (minimum 19.95 including 10 % tax)
// and helpers that open lots as trade entry stores them and prepare a close as the window does.
#include "CashTest.h"
#include "closing/CloseTrade.h"
#include "db/Recordset.h"
#include "trade_entry/TradeQueries.h"

namespace zvtest {

class ClosingTest : public CashTest {
protected:
    void SetUp() override
    {
        CashTest::SetUp();
        Decimals = 4;
        exec("INSERT INTO tblCodes (Code, Company) VALUES ('BHP', 'Big Holdings')");
        code = zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = 'BHP'"));
        exec("INSERT INTO tblBroker (CompanyName, Active, Percent_Fee, Fee, Taxrate, Brokerage_System, "
             "Min_fee_inc_GST, WebAddress) VALUES ('Cheap Broker', True, 0.11, 19.95, 10, 0, True, "
             "'www.broker.example')");
        broker = zv::CLng(scalar("SELECT Broker_ID FROM tblBroker"));
        system = zv::CLng(scalar("SELECT System_ID FROM tblSystem"));
    }

    struct Lot {
        double qty = 100, price = 5;
        const char *date = "2024-03-01";
        bool isShort = false;
        double lvg = 0, finance = 0;
        std::int32_t account = 0; // 0: the default account
        std::int32_t instrument = 2; // Share
        std::int32_t broker = 0; // 0: the broker above
    };

    // A lot with its opening ledger line.
    std::int32_t AddLot(const Lot &l)
    {
        const std::int32_t account = l.account ? l.account : main;
        const double total = l.qty * l.price;
        exec("INSERT INTO tblBuy (Code_ID, Instrument_ID, Account_ID, System_ID, Broker_ID, BuyDate, Opening_Qty, "
             "Opening_Price, TotalCost, Long, Short, LVG, Finance_Total, TradeOpen) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, True)",
             {code, l.instrument, account, system, l.broker ? l.broker : broker, QString::fromLatin1(l.date), l.qty,
              l.price, total, !l.isShort, l.isShort, l.lvg, l.finance});
        const std::int32_t id = zv::CLng(scalar("SELECT Buy_ID FROM tblBuy ORDER BY Buy_ID DESC"));
        QString date = QString::fromLatin1(l.date);
        date.replace(QLatin1Char('-'), QLatin1Char('/'));
        TradeLine(id, total, date.toLatin1().constData(), account);
        return id;
    }

    // The window's state after listing the position of `buyId`, putting the lots in `order`, entering
    // `qty` at `price` and the automatic pass with the schedule of the broker the listing chose.
    closing::CloseEntry Close(std::int32_t buyId, const QString &qty, const QString &price,
                              const QString &stampDuty = QString(),
                              closing::LotOrder order = closing::LotOrder::OldestFirst)
    {
        closing::Position pos = closing::ListPosition(db(), buyId, Decimals, DateFormat);
        closing::CloseEngine::Sort(pos.rows, order);
        closing::CloseBoxes b;
        b.qty = qty;
        b.openTotal = zv::CStr(zv::Variant(pos.openTotal));
        b.price = price;
        b.stampDuty = stampDuty;
        b.isLong = pos.isLong;
        b.clearingEnabled = pos.isOption;
        trade_entry::BrokerSchedule schedule;
        trade_entry::ReadBrokerSchedule(db(), pos.brokerId, schedule);
        const closing::CloseEngine engine(Decimals);
        engine.CalcProfit(pos.rows, b, schedule);

        closing::CloseEntry e;
        e.rows = pos.rows;
        e.qty = qty;
        e.openTotal = b.openTotal;
        e.price = price;
        e.brokerageEx = b.brokerageEx;
        e.brokerChosen = true;
        e.brokerId = pos.brokerId;
        e.closeDate = zv::Date::FromYMD(2024, 6, 14);
        e.openDate = pos.firstBuyDate;
        e.code = pos.code;
        e.instrument = pos.instrument;
        e.isLong = pos.isLong;
        return e;
    }

    zv::Variant Buy(std::int32_t id, const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM tblBuy WHERE Buy_ID = ?").arg(QLatin1String(column)), {id});
    }
    double Num(const zv::Variant &v) { return zv::CDbl(FieldValue(v)); }
    // The number of rows a query gives.
    long Rows(const QString &sql, const std::vector<zv::Variant> &params = {})
    {
        zv::db::Recordset rs;
        rs.Open(sql, db(), zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, params);
        long n = 0;
        for (; !rs.Eof(); rs.MoveNext())
            ++n;
        return n;
    }

    // Every line's balance is the running sum of its account in date order.
    void ExpectBalancesRebuilt()
    {
        zv::db::Recordset rs;
        rs.Open("SELECT Account_ID, Credit, Debit, Balance FROM tblLog ORDER BY Account_ID, Log_date, log_ID", db(),
                zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
        std::int32_t account = -1;
        double running = 0;
        for (; !rs.Eof(); rs.MoveNext()) {
            if (zv::CLng(rs.Value("Account_ID")) != account) {
                account = zv::CLng(rs.Value("Account_ID"));
                running = 0;
            }
            running += Num(rs.Value("Credit")) - Num(rs.Value("Debit"));
            EXPECT_NEAR(Num(rs.Value("Balance")), running, 0.00005);
        }
    }

    std::int32_t code = 0;
    std::int32_t broker = 0;
    std::int32_t system = 0;
};

} // namespace zvtest
