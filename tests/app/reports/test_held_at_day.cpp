// A trader's year looked back on from December 2026: what each period's end held and what it was worth
// then. 50,000 deposited on 1 July 2025; lot A, 400 BHP at 25.00 bought on 2 September 2025 and sold at
// 27.50 on 18 February 2026; lot C, 100 BHP at 26.00 bought on 1 December 2025 and never priced; lot B,
// 5,000 XYZ at 1.50 bought on 12 May 2026 and priced today at 1.62.
#include "ClosingTest.h"
#include "report/Report.h"
#include "reports/ReportData.h"
#include "reports/ReportRowTable.h"
#include "results/MonthResults.h"

#include "runtime/Clock.h"
#include "runtime/Format.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

namespace month = results::month;

class HeldAtDay : public zvtest::ClosingTest {
protected:
    void SetUp() override
    {
        ClosingTest::SetUp();
        zv::Clock::SetFixed(zv::Date::FromYMD(2026, 12, 16));
        Deposit(main, "2025/7/1", 50000);
        a = AddLot({.qty = 400, .price = 25, .date = "2025-09-02"});
        c = AddLot({.qty = 100, .price = 26, .date = "2025-12-01"});
        exec("INSERT INTO tblCodes (Code, Company) VALUES ('XYZ', 'Other Co')");
        const std::int32_t bhp = code;
        code = zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = 'XYZ'"));
        b = AddLot({.qty = 5000, .price = 1.5, .date = "2026-05-12"});
        code = bhp;
        // Open positions are listed by exchange.
        exec("UPDATE tblCodes SET exchange_ID = ?",
             {scalar("SELECT Exchange_ID FROM tblExchanges ORDER BY Exchange_ID")});
        exec("UPDATE tblBuy SET tempPrice = 1.62, tempValue = 8100 WHERE Buy_ID = ?", {b});
        ASSERT_TRUE(ReSyncLog(main));
        // 11,000 x 0.11 % is below the minimum: 19.95 of brokerage, 1.81 of it tax.
        closing::CloseEntry e = Close(a, "400", "27.5");
        e.closeDate = zv::Date::FromYMD(2026, 2, 18);
        ASSERT_TRUE(closing::SaveClose(e, Decimals).saved) << zvtest::LoggedErrors().join("\n").toStdString();
    }

    results::MonthFigures Results(QDate start, QDate end, long account = 0)
    {
        return results::ReadMonthResults(db(), {start, end, account, 0});
    }
    reports::ReportChoice ByDate(zv::Date start, zv::Date end)
    {
        reports::ReportChoice choice;
        choice.entryKey = QStringLiteral("27I");
        choice.start = start;
        choice.end = end;
        choice.dateShown = true;
        return choice;
    }
    // The rows the report takes for `data`, as the catalogue window hands them over.
    zv::report::RowTable Rows(const reports::ReportData &data)
    {
        zv::db::Recordset rs;
        rs.Open(data.sql, db(), zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, data.params);
        const std::optional<reports::ReportRows> worked = reports::WorkedRows(db(), data, rs);
        EXPECT_TRUE(worked.has_value());
        return worked ? reports::RowTableOf(*worked) : zv::report::RowTable();
    }
    static QStringList Column(const zv::report::RowTable &rows, const char *name)
    {
        const int at = rows.Find(QLatin1String(name));
        QStringList out;
        for (int r = 0; at >= 0 && r < rows.RowCount(); ++r)
            out << (rows.Value(r, at).IsNull() ? QStringLiteral("-") : zv::CStr(rows.Value(r, at)));
        return out;
    }
    static QString Money(double v) { return zv::FormatCurrency(zv::Variant(v), 2); }

    std::int32_t a = 0, b = 0, c = 0;
};

TEST_F(HeldAtDay, EachPeriodValuesItsLotsAtWhatWasKnownAtItsEnd)
{
    // The ledger: 50,000 - 10,000 - 2,600 by the end of 2025; + 11,000 - 19.95 in February; - 7,500 in May.
    const double endOf2025 = 50000 - 10000 - 2600;
    const double february = endOf2025 + 11000 - 19.95;
    const double june = february - 7500;
    const struct {
        const char *name;
        QDate start, end;
        double realised, unrealised, cash;
    } periods[] = {
        // A and C at C's 26.00, the last price of BHP by 31 December: 400 x 1.00 + 100 x 0.
        {"second half of 2025", {2025, 7, 1}, {2025, 12, 31}, 0, 400, endOf2025 + 400},
        // A sold for 400 x 2.50; C at A's sale, 100 x 1.50.
        {"February 2026", {2026, 2, 1}, {2026, 2, 28}, 1000, 150, february + 150},
        // C still at A's sale; B at its own 1.50.
        {"June 2026", {2026, 6, 1}, {2026, 6, 30}, 0, 150, june + 150},
        // Today: B at its current 1.62, 5,000 x 0.12; C has no current price.
        {"December 2026", {2026, 12, 1}, {2026, 12, 31}, 0, 600, june + 600},
    };
    for (const auto &p : periods) {
        SCOPED_TRACE(p.name);
        const results::MonthFigures f = Results(p.start, p.end);
        EXPECT_NEAR(f.row[month::Realised], p.realised, 1e-9);
        EXPECT_NEAR(f.row[month::Unrealised], p.unrealised, 1e-9);
        EXPECT_NEAR(f.row[month::TotalCash], p.cash, 0.005);
    }
    // The half-year stays as it was when a later sale is entered: C sold at 40.00 in March.
    closing::CloseEntry e = Close(c, "100", "40");
    e.closeDate = zv::Date::FromYMD(2026, 3, 3);
    ASSERT_TRUE(closing::SaveClose(e, Decimals).saved);
    EXPECT_NEAR(Results({2025, 7, 1}, {2025, 12, 31}).row[month::Unrealised], 400, 1e-9);
    EXPECT_NEAR(Results({2026, 2, 1}, {2026, 2, 28}).row[month::Unrealised], 150, 1e-9);
}

TEST_F(HeldAtDay, TheMarginOfALeveragedLotIsItsValueThen)
{
    // C at 50 %: 100 x 26.00 x 50 % at the end of 2025, its cost's share; at A's sale in June,
    // 100 x 27.50 x 50 % = 1,375, 75 above it.
    exec("UPDATE tblBuy SET LVG = 50 WHERE Buy_ID = ?", {c});
    const results::MonthFigures y2025 = Results({2025, 7, 1}, {2025, 12, 31});
    EXPECT_NEAR(y2025.row[month::Margin], 1300, 1e-9);
    EXPECT_NEAR(y2025.row[month::MarkToMarket], 0, 1e-9);
    const results::MonthFigures june = Results({2026, 6, 1}, {2026, 6, 30});
    EXPECT_NEAR(june.row[month::Margin], 1375, 1e-9);
    EXPECT_NEAR(june.row[month::MarkToMarket], 75, 1e-9);
    // Today C has no price: it stands at its cost's share.
    EXPECT_NEAR(Results({2026, 12, 1}, {2026, 12, 31}).row[month::Margin], 1300, 1e-9);
}

TEST_F(HeldAtDay, OpenPositionsByDateListWhatTheEndHeldValuedThen)
{
    const reports::ReportData year =
        reports::SelectReportData(ByDate(zv::Date::FromYMD(2025, 7, 1), zv::Date::FromYMD(2026, 6, 30)));
    EXPECT_EQ(year.title, "Open Positions at 30/06/2026");
    zv::report::RowTable rows = Rows(year);
    // C bought before the year and B in it; A sold within it is no position. Valued at 30 June: C at A's
    // sale, B at its own price.
    EXPECT_EQ(Column(rows, "tblBuy.Buy_ID"), (QStringList{QString::number(c), QString::number(b)}));
    EXPECT_EQ(Column(rows, "HeldPrice"), (QStringList{"27.5", "1.5"}));
    EXPECT_EQ(Column(rows, "HeldValue"), (QStringList{"2750", "7500"}));
    EXPECT_EQ(Column(rows, "HeldMargin"), (QStringList{"-", "-"}));

    // The end of 2025 held A and C, both at 26.00.
    const reports::ReportData y2025 =
        reports::SelectReportData(ByDate(zv::Date::FromYMD(2025, 7, 1), zv::Date::FromYMD(2025, 12, 31)));
    rows = Rows(y2025);
    EXPECT_EQ(Column(rows, "tblBuy.Buy_ID"), (QStringList{QString::number(a), QString::number(c)}));
    EXPECT_EQ(Column(rows, "HeldValue"), (QStringList{"10400", "2600"}));

    // "All" is what is held today, valued as today: B at 1.62, C unpriced.
    reports::ReportChoice all = ByDate(zv::Date::FromYMD(2025, 7, 1), zv::Date::FromYMD(2026, 6, 30));
    all.allDates = true;
    const reports::ReportData now = reports::SelectReportData(all);
    EXPECT_EQ(now.title, "Open Positions at 16/12/2026");
    rows = Rows(now);
    EXPECT_EQ(Column(rows, "tblBuy.Buy_ID"), (QStringList{QString::number(c), QString::number(b)}));
    EXPECT_EQ(Column(rows, "HeldValue"), (QStringList{"-", "8100"}));

    // The printed year: its title names the day, its totals the cost and the value then.
    auto report = zv::report::Report::Open(QStringLiteral(ZV_BIN_DIR "/Reports/rptOpenTradesByDate.rpt"));
    report->SetTitle(year.title);
    report->SetDataSource(Rows(year));
    QStringList texts;
    for (const auto &page : report->Pages())
        texts << page.Texts();
    EXPECT_TRUE(texts.contains("Open Positions at 30/06/2026")) << texts.join(u'|').toStdString();
    const qsizetype total = texts.indexOf(QStringLiteral("Report total"));
    ASSERT_GE(total, 0);
    EXPECT_EQ(texts.mid(total + 1, 2), (QStringList{Money(2600 + 7500), Money(2750 + 7500)}));
}

// The end of 2025, asked for after a report of the year from 1 July 2026 left its "from" date behind: A,
// sold on 18 February 2026, was held then and prints without its later sale; nothing after 31/12/2025.
TEST_F(HeldAtDay, PositionsAtADayBeforeALotsCloseShowNothingAfterIt)
{
    const reports::ReportData day =
        reports::SelectReportData(ByDate(zv::Date::FromYMD(2026, 7, 1), zv::Date::FromYMD(2025, 12, 31)));
    ASSERT_EQ(day.kind, reports::ReportData::Kind::Query);
    auto report = zv::report::Report::Open(QStringLiteral(ZV_BIN_DIR "/Reports/rptOpenTradesByDate.rpt"));
    report->SetTitle(day.title);
    report->SetDataSource(Rows(day));
    QStringList texts;
    for (const auto &page : report->Pages())
        texts << page.Texts();
    // The day it is printed is the only later date.
    const QString all = texts.filter(QRegularExpression(QStringLiteral("^(?!Printed )"))).join(u'|');
    EXPECT_TRUE(texts.contains("Open Positions at 31/12/2025")) << all.toStdString();
    EXPECT_TRUE(texts.contains("02/09/2025") && texts.contains("01/12/2025")) << all.toStdString();
    EXPECT_FALSE(all.contains("2026")) << all.toStdString();
    // A and C at 26.00: 10,400 + 2,600.
    const qsizetype total = texts.indexOf(QStringLiteral("Report total"));
    ASSERT_GE(total, 0);
    EXPECT_EQ(texts.mid(total + 1, 2), (QStringList{Money(10000 + 2600), Money(10400 + 2600)}));
}

// "All Accounts" is every account, an inactive one too: its cash with its lots.
TEST_F(HeldAtDay, AllAccountsIsTheSumOfEveryAccount)
{
    // Savings: 20,000 deposited, 200 BHP at 25.50 bought on 1 October 2025, then made inactive.
    Deposit(savings, "2025/7/1", 20000);
    AddLot({.qty = 200, .price = 25.5, .date = "2025-10-01", .account = savings});
    ASSERT_TRUE(ReSyncLog(savings));
    exec("UPDATE tblAccount SET Active = False WHERE Account_ID = ?", {savings});

    const QDate start(2025, 7, 1), end(2025, 12, 31);
    const results::MonthFigures all = Results(start, end);
    const results::MonthFigures mine = Results(start, end, main), saved = Results(start, end, savings);
    // Valued at 26.00: main 400 as before, savings 200 x 0.50; cash 37,400 + 14,900 and both.
    EXPECT_NEAR(all.row[month::Unrealised], 400 + 100, 1e-9);
    EXPECT_NEAR(all.row[month::TotalCash], 37400 + 14900 + 500, 0.005);
    EXPECT_NEAR(all.row[month::Heat], 10000 + 2600 + 5100, 1e-9); // no stops: every cost
    EXPECT_EQ(results::FormatMonthResults(all, 2).text[month::HeatPercent], "33.523%"); // 17,700 of 52,800
    for (int r = 1; r < results::kMonthRows; ++r)
        EXPECT_NEAR(all.row[std::size_t(r)], mine.row[std::size_t(r)] + saved.row[std::size_t(r)], 0.005) << r;
}

} // namespace
