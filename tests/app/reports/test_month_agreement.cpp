// One month of a portfolio read three ways: the Results tab, the Profit & Loss report and the monthly
// profit chart. December 2026 holds a dividend, a lot bought in the month and still open, and a sale
// of 1,500 at 24.00 over lots bought in July and September, written by the close itself.
#include "ClosingTest.h"
#include "report/Report.h"
#include "reports/ClosedResults.h"
#include "reports/ReportData.h"
#include "results/MonthResults.h"

#include "runtime/Clock.h"
#include "runtime/Format.h"

#include <gtest/gtest.h>

namespace {

namespace month = results::month;

class MonthAgreement : public zvtest::ClosingTest {
protected:
    void SetUp() override
    {
        ClosingTest::SetUp();
        zv::Clock::SetFixed(zv::Date::FromYMD(2026, 12, 16));
        Deposit(main, "2026/6/30", 50000);
        Deposit(savings, "2026/11/10", 1000); // no line in December

        // 20,000 + 0.121 % = 24.20 of brokerage (22.00 + 2.20 tax); a finance cost of 15.97.
        july = Bought({.qty = 1000, .price = 20, .date = "2026-07-15", .finance = -15.97}, 24.20, 22.00, 2.20);
        // 11,000 x 0.121 % = 13.31 is below the minimum: 19.95 (18.14 + 1.81).
        september = Bought({.qty = 500, .price = 22, .date = "2026-09-10"}, 19.95, 18.14, 1.81);
        Deposit(main, "2026/12/1", 787.50);
        exec("INSERT INTO tblDividend (Account_ID, System_ID, Code_ID, Dividend_Status_ID, Date_Paid, TotalDividend) "
             "VALUES (?, ?, ?, 1, ?, 787.50)",
             {main, system, code, zv::Date::FromYMD(2026, 12, 1)});
        december = Bought({.qty = 500, .price = 10, .date = "2026-12-05"}, 19.95, 18.14, 1.81);
        // Priced at 11.00; finance of 2.50 charged on the 10th, which reaches the ledger only when it closes.
        exec("UPDATE tblBuy SET tempPrice = 11, tempValue = 5500, Finance_Total = -2.5 WHERE Buy_ID = ?", {december});
        exec("INSERT INTO tblFinance_Log (Trade_ID, Finance_ID, Finance_Valid_Date, Finance_Amount) VALUES (?, 1, ?, "
             "-2.5)",
             {december, zv::Date::FromYMD(2026, 12, 10)});

        closing::CloseEntry e = Close(july, "1500", "24");
        e.closeDate = zv::Date::FromYMD(2026, 12, 16);
        ASSERT_TRUE(closing::SaveClose(e, Decimals).saved) << zvtest::LoggedErrors().join("\n").toStdString();
    }

    // A lot with its opening brokerage, its ledger line taking the cost and the brokerage.
    std::int32_t Bought(const Lot &l, double inc, double ex, double tax)
    {
        const std::int32_t id = AddLot(l);
        exec("UPDATE tblBuy SET BrokerageIn = ?, Brokerage_Ex_In = ?, Brokerage_GST_In = ?, GST = ? WHERE Buy_ID = ?",
             {inc, ex, tax, tax, id});
        exec("UPDATE tblLog SET Debit = Debit + ? WHERE Trade_IDOpen = ?", {inc, id});
        EXPECT_TRUE(ReSyncLog(main));
        return id;
    }

    results::MonthFigures December(long account = 0)
    {
        return results::ReadMonthResults(db(), {QDate(2026, 12, 1), QDate(2026, 12, 31), account, 0});
    }
    // The December column of the monthly profit chart.
    double ChartDecember(bool includeFees)
    {
        const reports::MonthlyIncome m =
            reports::MonthlyProfitLoss(db(), {}, zv::Date::FromYMD(2026, 12, 16), includeFees, DateFormat);
        EXPECT_EQ(m.columns.back().label, "Dec 26");
        return zv::Val(m.columns.back().value);
    }
    // The December line of the Profit & Loss report: lots, gross, fees, finance, net.
    QStringList ReportDecember()
    {
        reports::ReportChoice c;
        c.entryKey = QStringLiteral("9I");
        c.start = zv::Date::FromYMD(2026, 12, 1);
        c.end = zv::Date::FromYMD(2026, 12, 31);
        c.dateShown = c.accountShown = c.systemShown = c.instrumentShown = c.codeShown = true;
        const reports::ReportData data = reports::SelectReportData(c);
        auto report = zv::report::Report::Open(QStringLiteral(ZV_BIN_DIR "/Reports/rptProfitLoss.rpt"));
        zv::db::Recordset rs;
        rs.Open(data.sql, db(), zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, data.params);
        report->SetDataSource(rs);
        QStringList texts;
        for (const auto &page : report->Pages())
            texts << page.Texts();
        const qsizetype at = texts.indexOf(QStringLiteral("December 2026"));
        return at < 0 ? QStringList{} : texts.mid(at + 1, 5);
    }
    static QString Money(double v) { return zv::FormatCurrency(zv::Variant(v), 2); }

    std::int32_t july = 0, september = 0, december = 0;
};

TEST_F(MonthAgreement, TheCloseStoresOneOrdersFee)
{
    // 36,000 x 0.121 % = 43.56 (39.60 + 3.96), shared 1000 : 500.
    const struct {
        std::int32_t lot;
        double inc, ex, tax, credit;
    } lots[] = {{july, 29.04, 26.40, 2.64, 24000 - 29.04 - 15.97}, {september, 14.52, 13.20, 1.32, 12000 - 14.52}};
    for (const auto &l : lots) {
        EXPECT_DOUBLE_EQ(Num(Buy(l.lot, "BrokerageOut")), l.inc) << l.lot;
        EXPECT_DOUBLE_EQ(Num(Buy(l.lot, "Brokerage_Ex_Out")), l.ex) << l.lot;
        EXPECT_DOUBLE_EQ(Num(Buy(l.lot, "GST_Out")), l.tax) << l.lot;
        EXPECT_DOUBLE_EQ(Num(scalar("SELECT Credit FROM tblLog WHERE Trade_IDCLose = ?", {l.lot})), l.credit) << l.lot;
    }
    ExpectBalancesRebuilt();
}

TEST_F(MonthAgreement, ResultsRowsByHand)
{
    // Main: 50,000 - 20,024.20 - 11,019.95 = 18,955.85 at the end of November; savings 1,000.
    const double opening = 18955.85 + 1000;
    // December: + 787.50 - 5,019.95 + 23,954.99 (the July lot, less its finance) + 11,985.48.
    const double ledger = 18955.85 + 787.50 - 5019.95 + 23954.99 + 11985.48 + 1000;
    EXPECT_NEAR(LastBalance(main) + LastBalance(savings), ledger, 0.00005);

    const results::MonthFigures f = December();
    EXPECT_NEAR(f.row[month::Opening], opening, 0.005);
    // The December lot's opening brokerage and the sale's closing brokerage; their tax.
    EXPECT_NEAR(f.row[month::Fees], 19.95 + 29.04 + 14.52, 1e-9);
    EXPECT_NEAR(f.row[month::Tax], 1.81 + 2.64 + 1.32, 1e-9);
    // The finance charged in December; the July lot's total has no day in it.
    EXPECT_NEAR(f.row[month::Finance], -2.5, 1e-9);
    EXPECT_NEAR(f.row[month::Dividends], 787.50, 1e-9);
    EXPECT_NEAR(f.row[month::Unrealised], 500, 1e-9);
    EXPECT_NEAR(f.row[month::TotalCash], ledger + 500, 0.005);
    EXPECT_NEAR(f.row[month::Margin], 0, 1e-9);
    EXPECT_NEAR(f.row[month::Closing], ledger + 500 - 2.5, 0.005);
    // 24,000 - 20,000 and 12,000 - 11,000.
    EXPECT_NEAR(f.row[month::Realised], 5000, 1e-9);
    EXPECT_NEAR(f.row[month::LongResult], 5000, 1e-9);
    EXPECT_NEAR(f.row[month::ShortResult], 0, 1e-9);
    EXPECT_NEAR(f.row[month::Heat], 5000, 1e-9); // the December lot without a stop
    const results::MonthTexts t = results::FormatMonthResults(f, 2);
    EXPECT_EQ(t.text[month::Opening], Money(19955.85));
    EXPECT_EQ(t.text[month::Fees], "-" + Money(63.51));
    EXPECT_EQ(t.text[month::TotalCash], Money(52163.87));
    EXPECT_EQ(t.text[month::HeatPercent], "9.585%"); // 5,000 of 52,163.87

    // November: the September lot's opening side is not in it, nor is the sale. Both sold lots are held at
    // its end, valued at the last price known then, September's 22.00, not at December's sale:
    // 1,000 x 22.00 - 20,000 and 500 x 22.00 - 11,000.
    const results::MonthFigures nov = results::ReadMonthResults(db(), {QDate(2026, 11, 1), QDate(2026, 11, 30), 0, 0});
    EXPECT_NEAR(nov.row[month::Opening], 18955.85, 0.005);
    EXPECT_NEAR(nov.row[month::Unrealised], 2000 + 0, 1e-9);
    EXPECT_NEAR(nov.row[month::TotalCash], 18955.85 + 1000 + 2000, 0.005);
    EXPECT_NEAR(nov.row[month::Fees], 0, 1e-9);
    EXPECT_NEAR(nov.row[month::Realised], 0, 1e-9);
}

TEST_F(MonthAgreement, ResultsReportAndChartAgreeOnTheMonth)
{
    // The sold lots' fees, opening and closing sides: 24.20 + 29.04 and 19.95 + 14.52.
    const double fees = 24.20 + 29.04 + 19.95 + 14.52;
    const double net = 5000 - 15.97 - fees;
    EXPECT_EQ(ReportDecember(), (QStringList{"2", Money(5000), Money(fees), Money(-15.97), Money(net)}));
    EXPECT_NEAR(ChartDecember(true), net, 0.00005);
    EXPECT_NEAR(ChartDecember(false), 5000 - 15.97, 0.00005);

    const results::MonthFigures f = December();
    EXPECT_NEAR(f.row[month::Realised], 5000, 1e-9);
    // The closing side of the report's fees is in the Results month; the opening side went to July
    // and September.
    EXPECT_NEAR(f.row[month::Fees] - 19.95, fees - 24.20 - 19.95, 1e-9);
}

} // namespace
