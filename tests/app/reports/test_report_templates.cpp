#include "PdfText.h"
#include "QStringPrinter.h"
#include "ReportsFixture.h"
#include "TempDir.h"
#include "common/Globals.h"
#include "common/PrintReport.h"
#include "report/Report.h"
#include "reports/ReportRowTable.h"

#include "runtime/Error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>

using zv::report::Report;

namespace {

// The installed templates filled as the catalogue fills them, on the May 2024 rows with amounts.
class TemplatesTest : public zvtest::ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        Amounts(sold, 100, 10, 5, -1);
        Amounts(lastDay, 40, 2, 1, 0);
        loser = Closed(abc, share, main, Day(2024, 5, 2), Day(2024, 5, 20), false, 0);
        Amounts(loser, -30, 4, 2, 0);
    }

    // Gross, opening and closing brokerage, finance; the other fees stay Null.
    void Amounts(std::int32_t lot, double gross, double brokerageIn, double brokerageOut, double finance)
    {
        exec(QStringLiteral("UPDATE tblBuy SET ProfitLoss = ?, BrokerageIn = ?, BrokerageOut = ?, Finance_Total = ?, "
                            "TotalCost = ?, TotalSellPrice = ? WHERE Buy_ID = ?"),
             {zv::Variant(gross), zv::Variant(brokerageIn), zv::Variant(brokerageOut), zv::Variant(finance),
              zv::Variant(1000.0), zv::Variant(1000.0 + gross), zv::Variant(lot)});
    }

    static QString Path(const QString &file) { return QStringLiteral(ZV_BIN_DIR "/Reports/") + file; }

    // The catalogue row's template with the Key's formulas, title and rows.
    std::shared_ptr<Report> Build(const reports::ReportChoice &c)
    {
        const auto row = reports::FindCatalogueRow(db(), reports::EntryKeyNumber(c.entryKey));
        EXPECT_TRUE(row.has_value()) << c.entryKey.toStdString();
        if (!row)
            return nullptr;
        auto report = printreport::OpenTemplate(Path(row->reportName));
        const reports::ReportData data = reports::SelectReportData(c);
        for (const reports::ReportFormula &f : data.formulas) {
            if (f.name.isEmpty())
                report->SetFormulaText(f.position, f.text);
            else
                report->SetFormulaText(f.name, f.text);
        }
        if (!data.title.isEmpty())
            report->SetTitle(data.title);
        if (data.kind == reports::ReportData::Kind::Query) {
            zv::db::Recordset rs;
            rs.Open(data.sql, db(), zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, data.params);
            if (const std::optional<reports::ReportRows> worked = reports::WorkedRows(db(), data, rs))
                report->SetDataSource(reports::RowTableOf(*worked));
            else
                report->SetDataSource(rs);
        }
        return report;
    }
    static QStringList Texts(Report &r)
    {
        QStringList out;
        for (const auto &p : r.Pages())
            out << p.Texts();
        return out;
    }
    // The texts after the first that equals `label`.
    static QStringList After(const QStringList &texts, const QString &label, int n)
    {
        const qsizetype i = texts.indexOf(label);
        return i < 0 ? QStringList{"<" + label + " missing>"} : texts.mid(i + 1, n);
    }

    std::int32_t loser = 0;
};

// Every report of the catalogue takes its Key's formulas and rows and prints its heading texts.
TEST_F(TemplatesTest, EveryCatalogueReportTakesItsFormulasAndRows)
{
    for (const reports::CatalogueRow &row : reports::ReadCatalogue(db())) {
        SCOPED_TRACE(row.key.toStdString() + " " + row.reportName.toStdString());
        const int key = reports::EntryKeyNumber(row.key);
        std::shared_ptr<Report> report;
        try {
            report = Build(May(key));
        } catch (const zv::Error &e) {
            ADD_FAILURE() << e.Description().toStdString();
            continue;
        }
        ASSERT_TRUE(report);
        ASSERT_GE(report->PageCount(), 1);
        const QString all = Texts(*report).join(u'\n');
        EXPECT_TRUE(all.contains("Page 1 of ")) << all.toStdString();
        EXPECT_TRUE(all.contains("Printed 14/06/2024"));
        const reports::ReportData data = reports::SelectReportData(May(key));
        for (const reports::ReportFormula &f : data.formulas) {
            if (f.text != DateFormat && !f.text.isEmpty()) {
                EXPECT_TRUE(all.contains(f.text)) << f.text.toStdString();
            }
        }
    }
}

TEST_F(TemplatesTest, ProfitAndLossMonthsAndTotalsAreTheSumsOfTheirLots)
{
    reports::ReportChoice c = May(9);
    c.allDates = true;
    const QStringList t = Texts(*Build(c));
    // May: three lots, gross 110, fees 24, finance -1, net 85; June's lot has no amounts.
    EXPECT_EQ(After(t, "May 2024", 5), (QStringList{"3", Money(110), Money(24), Money(-1), Money(85)}));
    EXPECT_EQ(After(t, "June 2024", 5), (QStringList{"1", Money(0), Money(0), Money(0), Money(0)}));
    EXPECT_EQ(After(t, "Total", 5), (QStringList{"4", Money(110), Money(24), Money(-1), Money(85)}));

    const QStringList detail = Texts(*Build(May(23)));
    EXPECT_EQ(After(detail, "Month total", 6),
              (QStringList{Money(3000), Money(3110), Money(110), Money(24), Money(-1), Money(85)}));
}

// The month summary's CSV holds what it prints, a line a month and its total, its figures in the file's form.
TEST_F(TemplatesTest, ProfitAndLossExportsItsMonthsAndTotalToCsv)
{
    reports::ReportChoice c = May(9);
    c.allDates = true;
    auto report = Build(c);
    zvtest::TempDir out;
    const QString path = out.file(QStringLiteral("pl.csv"));
    report->ExportTo(path, zv::report::ExportFormat::Csv);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // As printed above: May 110 gross, 24 fees, -1 finance, 85 net over three lots; June's lot without amounts.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("Month,Lots,Gross,Fees,Finance,Net after fees\r\n"
                                                             "May 2024,3,110.00,24.00,-1.00,85.00\r\n"
                                                             "June 2024,1,0.00,0.00,0.00,0.00\r\n"
                                                             "Total,4,110.00,24.00,-1.00,85.00\r\n"));
}

// No report that prints figures exports a CSV without them: every column is named and some line follows.
TEST_F(TemplatesTest, EveryCatalogueReportWithFiguresExportsThemToCsv)
{
    for (const reports::CatalogueRow &row : reports::ReadCatalogue(db())) {
        SCOPED_TRACE(row.key.toStdString() + " " + row.reportName.toStdString());
        auto report = Build(May(reports::EntryKeyNumber(row.key)));
        ASSERT_TRUE(report);
        const std::vector<QStringList> lines = report->CsvLines();
        ASSERT_FALSE(lines.empty());
        // A blank form (the trade planner) has no field at all.
        if (row.reportName == QLatin1String("rptTradeplan.rpt"))
            continue;
        ASSERT_FALSE(lines[0].isEmpty());
        EXPECT_FALSE(lines[0].contains(QString())) << lines[0].join(u',').toStdString();
        EXPECT_GE(lines.size(), 2u);
    }
}

// Current Open Positions after a consolidation without a price: the open lot carries the value the
// consolidation stored from its cost, the lot split off it 0. Every unpriced lot is valued alike, at
// nothing; a priced one at its price x quantity. Its dates follow the portfolio's date format.
TEST_F(TemplatesTest, OpenPositionsValueOnlyPricedLotsInTheChosenDateFormat)
{
    exec(QStringLiteral("UPDATE tblBuy SET Opening_Qty = 100, TotalCost = 6000, tempValue = 6000 WHERE Buy_ID = ?"),
         {zv::Variant(open)});
    const auto lot = [&](int day, double qty, double cost, const zv::Variant &price, double value) {
        return Lot({{QStringLiteral("Code_ID"), xyz},
                    {QStringLiteral("Instrument_ID"), share},
                    {QStringLiteral("Account_ID"), main},
                    {QStringLiteral("System_ID"), trend},
                    {QStringLiteral("TradeOpen"), true},
                    {QStringLiteral("BuyDate"), Day(2024, 5, day)},
                    {QStringLiteral("Opening_Qty"), qty},
                    {QStringLiteral("TotalCost"), cost},
                    {QStringLiteral("tempPrice"), price},
                    {QStringLiteral("tempValue"), value}});
    };
    lot(21, 50, 3000, 0.0, 0);
    lot(22, 200, 240, 1.25, 250); // 200 x 1.25
    const QString format = DateFormat;
    DateFormat = QStringLiteral("MMM dd yyyy");
    std::shared_ptr<Report> report = Build(May(17));
    DateFormat = format;
    ASSERT_TRUE(report);
    const QStringList captions = report->DetailCaptions();
    const qsizetype bought = captions.indexOf("Bought"), value = captions.indexOf("Value");
    ASSERT_GE(bought, 0);
    ASSERT_GE(value, 0);
    QStringList dates, values;
    for (const QStringList &row : report->DetailRows())
        dates << row[bought], values << row[value];
    EXPECT_EQ(dates, (QStringList{"May 20 2024", "May 21 2024", "May 22 2024"}));
    EXPECT_EQ(values, (QStringList{Money(0), Money(0), Money(250)}));
    const QStringList t = Texts(*report);
    EXPECT_EQ(After(t, "Report total", 3), (QStringList{Money(9240), Money(250), Money(0)}));
    EXPECT_TRUE(t.contains("Printed Jun 14 2024")) << t.join(u'|').toStdString();
}

// "All" on a portfolio whose lots run from 2024, after the pickers were left on December 2026: every dated
// report prints all dates, never the pickers' month.
TEST_F(TemplatesTest, EveryDatedReportForAllPrintsAllDates)
{
    for (const reports::CatalogueRow &row : reports::ReadCatalogue(db())) {
        const int key = reports::EntryKeyNumber(row.key);
        const auto found = reports::FindCatalogueRow(db(), key);
        if (!found || !found->hasDate)
            continue;
        SCOPED_TRACE(row.reportName.toStdString());
        reports::ReportChoice c = May(key);
        c.allDates = true;
        c.start = Day(2026, 12, 1);
        c.end = Day(2026, 12, 31);
        const QString all = Texts(*Build(c)).join(u'|');
        EXPECT_FALSE(all.contains("2026")) << all.toStdString();
        if (all.contains("Report period")) {
            EXPECT_TRUE(all.contains("Report period [All dates]")) << all.toStdString();
        }
    }
}

// Open on 14 June 2024: XYZ long 1,000 @ 5.00 (cost 5,000.00) at 5.50 now, 5,500.00; ABC short 240 @ 21.99
// (5,277.60 received) at 23.424 now, 5,621.76 owed; a CFD long 13,000 @ 3.82 at 10 % (cost 49,660.00, margin
// 4,966.00 typed at entry) at 4.745 now, 61,685.00. The open positions window nets the sides: value
// 5,500.00 - 5,621.76 + 61,685.00 = 61,563.24, P & L 500.00 + (5,277.60 - 5,621.76) + 12,025.00 = 12,180.84,
// so cost 5,000.00 - 5,277.60 + 49,660.00 = 49,382.40. The CFD's margin is 10 % of its value now, 6,168.50,
// as the Results tab counts it.
TEST_F(TemplatesTest, OpenPositionsNetShortsAgainstLongsAndGiveOneMargin)
{
    exec(QStringLiteral("UPDATE tblBuy SET Long = True, Short = False, Opening_Qty = 1000, Opening_Price = 5, "
                        "TotalCost = 5000, tempPrice = 5.5, tempValue = 5500 WHERE Buy_ID = ?"),
         {zv::Variant(open)});
    const auto lot = [&](bool isShort, double qty, double price, double cost, double now, double value,
                         const zv::Variant &lvg, const zv::Variant &margin) {
        return Lot({{QStringLiteral("Code_ID"), abc},
                    {QStringLiteral("Instrument_ID"), share},
                    {QStringLiteral("Account_ID"), main},
                    {QStringLiteral("System_ID"), trend},
                    {QStringLiteral("TradeOpen"), true},
                    {QStringLiteral("Long"), !isShort},
                    {QStringLiteral("Short"), isShort},
                    {QStringLiteral("BuyDate"), Day(2024, 5, 21)},
                    {QStringLiteral("Opening_Qty"), qty},
                    {QStringLiteral("Opening_Price"), price},
                    {QStringLiteral("TotalCost"), cost},
                    {QStringLiteral("tempPrice"), now},
                    {QStringLiteral("tempValue"), value},
                    {QStringLiteral("LVG"), lvg},
                    {QStringLiteral("Margin"), margin}});
    };
    lot(true, 240, 21.99, 5277.60, 23.424, 5621.76, zv::Variant::Null(), zv::Variant::Null());
    lot(false, 13000, 3.82, 49660, 4.745, 61685, 10.0, 4966.0);
    reports::ReportChoice all = May(27);
    all.allDates = true;
    for (const reports::ReportChoice &c : {May(17), all}) {
        SCOPED_TRACE(c.entryKey.toStdString());
        const std::shared_ptr<Report> report = Build(c);
        ASSERT_TRUE(report);
        const QStringList captions = report->DetailCaptions();
        const qsizetype side = captions.indexOf("Side"), cost = captions.indexOf("Cost"),
                        value = captions.indexOf("Value"), margin = captions.indexOf("Margin");
        ASSERT_TRUE(side >= 0 && cost >= 0 && value >= 0 && margin >= 0) << captions.join(u'|').toStdString();
        QStringList rows;
        for (const QStringList &row : report->DetailRows())
            rows << row[side] + " " + row[cost] + " " + row[value] + " " + row[margin];
        EXPECT_EQ(rows, (QStringList{"Short " + Money(-5277.60) + " " + Money(-5621.76) + " ",
                                     "Long " + Money(49660) + " " + Money(61685) + " " + Money(6168.50),
                                     "Long " + Money(5000) + " " + Money(5500) + " "}));
        EXPECT_EQ(After(Texts(*report), "Report total", 3),
                  (QStringList{Money(49382.40), Money(61563.24), Money(6168.50)}));
    }
}

TEST_F(TemplatesTest, TheAnalysisOfTwoWinnersAndALoser)
{
    const QStringList t = Texts(*Build(May(26)));
    // Nets 84, 37 and -36.
    EXPECT_EQ(After(t, "The period", 9), (QStringList{"3", "2", "66.67", Money(85), Money(85.0 / 3), Money(60.5),
                                                      Money(-36), Money(84), Money(-36)}));
    const QStringList q = Texts(*Build(May(12)));
    EXPECT_EQ(After(q, "Q2 2024", 3), (QStringList{"3", "2", "66.67"}));
}

// A credit strategy: a call sold for 700 and bought back for 300, a call bought for 200 and sold for 50.
// Paid 300 + 200 = 500, received 700 + 50 = 750, gross 400 - 150 = 250; the bought call's brokerage
// 2 + 1 = 3, no finance, net 247.
TEST_F(TemplatesTest, StrategyColumnsAddUpToWhatWasPaidAndReceived)
{
    exec(QStringLiteral("UPDATE tblBuy SET Long = True, Short = False, TotalCost = 200, TotalSellPrice = 50, "
                        "ProfitLoss = -150 WHERE Buy_ID = ?"),
         {zv::Variant(lastDay)});
    const std::int32_t written = Closed(abc, option, second, Day(2024, 4, 10), Day(2024, 5, 31), false, strategy);
    exec(QStringLiteral("UPDATE tblBuy SET Long = False, Short = True, TotalCost = 700, TotalSellPrice = 300, "
                        "ProfitLoss = 400 WHERE Buy_ID = ?"),
         {zv::Variant(written)});
    const reports::ReportChoice c = May(28);
    const std::shared_ptr<Report> report = Build(c);
    const QStringList t = Texts(*report);
    if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS"); !folder.isEmpty())
        report->ExportTo(folder + "/rptProfitLossStrategies.pdf", zv::report::ExportFormat::Pdf);
    EXPECT_TRUE(t.contains(reports::PeriodText(c))) << t.join(u'|').toStdString();
    const QStringList total = {Money(500), Money(750), Money(250), Money(3), Money(0), Money(247)};
    EXPECT_EQ(After(t, "Strategy total", 6), total);
    EXPECT_EQ(After(t, "Report total", 6), total);
    // Each leg's own row: the short leg paid 300 and received 700, its finance 0 printed as the total adds it.
    EXPECT_TRUE(t.join(u'|').contains(Money(300) + "|" + Money(700) + "|" + Money(400) + "|" + Money(0) + "|" +
                                      Money(0) + "|" + Money(400)))
        << t.join(u'|').toStdString();
}

// A put sold for 3,096.80 and bought back for 2,816.80 in May, gross 280.00, beside May's long lots (each
// 1,000.00 paid and 1,000.00 + gross received: 110.00 between them). Paid is what the buy-back cost and
// received what the sale brought, so proceeds - cost is the gross on the row and in the totals:
// paid 3 x 1,000.00 + 2,816.80 = 5,816.80, received 3,110.00 + 3,096.80 = 6,206.80, gross 110.00 + 280.00 = 390.00.
TEST_F(TemplatesTest, AShortLotsCostIsItsBuyBackAndItsProceedsItsSale)
{
    const std::int32_t put = Closed(abc, option, main, Day(2024, 5, 6), Day(2024, 5, 24), false, 0);
    exec(QStringLiteral("UPDATE tblBuy SET Long = False, Short = True, Put = True, TotalCost = 3096.80, "
                        "TotalSellPrice = 2816.80, ProfitLoss = 280 WHERE Buy_ID = ?"),
         {zv::Variant(put)});
    const std::shared_ptr<Report> report = Build(May(23));
    const QStringList captions = report->DetailCaptions();
    const qsizetype cost = captions.indexOf("Cost"), proceeds = captions.indexOf("Proceeds"),
                    gross = captions.indexOf("Gross"), putCol = captions.indexOf("C/P");
    ASSERT_TRUE(cost >= 0 && proceeds >= 0 && gross >= 0 && putCol >= 0);
    QStringList shortRows;
    for (const QStringList &row : report->DetailRows())
        if (row[putCol] == "Put")
            shortRows << row[cost] + " " + row[proceeds] + " " + row[gross];
    EXPECT_EQ(shortRows, (QStringList{Money(2816.80) + " " + Money(3096.80) + " " + Money(280)}));
    const QStringList t = Texts(*report);
    const QStringList total = {Money(5816.80), Money(6206.80), Money(390)};
    EXPECT_EQ(After(t, "Month total", 3), total);
    EXPECT_EQ(After(t, "Report total", 3), total);
}

// A lot closed with no finance stores none: its Profit & Loss Detail row prints 0.00 under Finance, the
// amount May's finance total (-1.00 of the first lot, 0.00 of the others) adds for it; its net is its
// gross 200.00 less no fees.
TEST_F(TemplatesTest, ALotWithoutFinancePrintsNoneUnderFinance)
{
    const std::int32_t plain = Closed(abc, share, main, Day(2024, 5, 8), Day(2024, 5, 22), false, 0);
    exec(QStringLiteral("UPDATE tblBuy SET TotalCost = 1000, TotalSellPrice = 1200, ProfitLoss = 200, "
                        "Finance_Total = NULL WHERE Buy_ID = ?"),
         {zv::Variant(plain)});
    const std::shared_ptr<Report> report = Build(May(23));
    const QStringList captions = report->DetailCaptions();
    const qsizetype bought = captions.indexOf("Bought"), finance = captions.indexOf("Finance"),
                    net = captions.indexOf("Net after fees");
    ASSERT_TRUE(bought >= 0 && finance >= 0 && net >= 0);
    QStringList plainRow;
    for (const QStringList &row : report->DetailRows())
        if (row[bought] == "08/05/2024")
            plainRow << row[finance] << row[net];
    EXPECT_EQ(plainRow, (QStringList{Money(0), Money(200)}));
    EXPECT_EQ(After(Texts(*report), "Month total", 5).value(4), Money(-1));
}

// Trading Overview's cost is what was paid, as in Profit & Loss Detail: beside May's three long lots (each
// 1,000.00 paid; nets 84.00, 37.00 and -36.00, brokerage 15.00, 3.00 and 6.00, turnover 2,100.00, 2,040.00
// and 1,970.00) a short lot sold for 6,000.00 and bought back for 5,000.00, gross 1,000.00, brokerage
// 19.95 each way: net 960.10, turnover 11,000.00, paid 5,000.00. May: 4 trades, turnover 17,110.00,
// brokerage 63.90, net 1,045.10, cost 8,000.00, net 1,045.10 x 100 / 8,000.00 = 13.06 % of it.
TEST_F(TemplatesTest, TradingOverviewCostsAShortLotItsBuyBack)
{
    const std::int32_t sale = Closed(abc, share, main, Day(2024, 5, 7), Day(2024, 5, 21), false, 0);
    exec(QStringLiteral("UPDATE tblBuy SET Long = False, Short = True, TotalCost = 6000, TotalSellPrice = 5000, "
                        "ProfitLoss = 1000, BrokerageIn = 19.95, BrokerageOut = 19.95, Finance_Total = 0 "
                        "WHERE Buy_ID = ?"),
         {zv::Variant(sale)});
    const QStringList t = Texts(*Build(May(14)));
    const QStringList may = {"4", Money(17110), Money(63.90), Money(1045.10), Money(8000), "13.06"};
    EXPECT_EQ(After(t, "May 2024", 6), may);
    EXPECT_EQ(After(t, "Total", 6), may);
}

// Interest of the same day into two accounts: each line names its account.
TEST_F(TemplatesTest, InterestOfAllAccountsNamesEachLinesAccount)
{
    exec(QStringLiteral("UPDATE tblLog SET Log_date = ? WHERE Transaction_Type_ID = 3 AND Log_date < ?"),
         {zv::Variant(Day(2024, 5, 28)), zv::Variant(Day(2024, 6, 1))});
    const std::shared_ptr<Report> report = Build(May(21));
    const QStringList captions = report->DetailCaptions();
    const qsizetype description = captions.indexOf("Description"), account = captions.indexOf("Account");
    ASSERT_TRUE(description >= 0 && account >= 0) << captions.join(u'|').toStdString();
    QStringList rows;
    for (const QStringList &row : report->DetailRows())
        rows << row[description] + " " + row[account];
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"Interest main Main", "Interest second Second"}));
}

TEST_F(TemplatesTest, AWeekOverNewYearIsOneGroupFromItsMonday)
{
    const std::int32_t a = Closed(xyz, share, main, Day(2024, 12, 1), Day(2024, 12, 30), false, 0);
    const std::int32_t b = Closed(xyz, share, main, Day(2024, 12, 1), Day(2025, 1, 3), false, 0);
    Amounts(a, 10, 0, 0, 0);
    Amounts(b, -4, 0, 0, 0);
    reports::ReportChoice c = May(3);
    c.start = Day(2024, 12, 28);
    c.end = Day(2025, 1, 5);
    const QStringList t = Texts(*Build(c));
    EXPECT_EQ(After(t, "30/12/2024", 4), (QStringList{"2", "1", "50.00", Money(6)}));
}

TEST_F(TemplatesTest, OpenAndClosedCostsThroughTheClosedCostsTemplate)
{
    // An older catalogue's row; the current one names the open-and-closed template.
    exec(QStringLiteral("UPDATE tblReports SET ReportName = 'rptTradingCosts.rpt' WHERE [Key] = '22'"));
    auto report = Build(May(22));
    const QStringList t = Texts(*report);
    EXPECT_EQ(report->Title(), "Trading Expenses - Open & Closed Trades");
    EXPECT_TRUE(t.contains("Trading Expenses - Open & Closed Trades"));
    EXPECT_EQ(report->FormulaText(18), "01/05/2024");
    EXPECT_EQ(report->FormulaText(19), "31/05/2024");
    // Paid in May: the opening brokerage of the sold lot, the loser and the open lot (10 + 4), and the
    // closing brokerage of those sold in May: the sold lot, the loser and the option bought in April
    // (5 + 2 + 1). Six sides counted.
    EXPECT_EQ(After(t, "Total", 3), (QStringList{"6", Money(14), Money(8)}));
}

// A year from 1 July 2025 to 30 June 2026. Lot D, bought in May 2025 (brokerage 19.95), is sold on 20 August
// 2025 for brokerage 33.00 with 3.00 tax in it. Lot A, bought on 2 September 2025 (brokerage 22.00 and
// clearing 1.10, tax 2.00 + 0.10 in them), is sold on 18 February 2026 (brokerage 27.50, tax 2.50). Lot C,
// bought on 1 December 2025 (brokerage 11.00 with 1.00 tax, stamp duty 5.00), is still held. Each side's
// fees fall in the month they were paid, and the total is what was paid: 33.00 + 23.10 + 16.00 + 27.50 =
// 99.60, of which 3.10 + 5.50 is tax.
TEST_F(TemplatesTest, TheYearsCostsFallInTheMonthsTheyWerePaidAndTotalWhatWasPaid)
{
    const auto lot = [&](const zv::Date &bought, const zv::Variant &soldOn, Columns fees) {
        Columns c = {{QStringLiteral("Code_ID"), xyz},
                     {QStringLiteral("Instrument_ID"), share},
                     {QStringLiteral("Account_ID"), main},
                     {QStringLiteral("System_ID"), trend},
                     {QStringLiteral("TradeOpen"), soldOn.IsNull()},
                     {QStringLiteral("BuyDate"), bought},
                     {QStringLiteral("SoldDate"), soldOn}};
        c.insert(c.end(), fees.begin(), fees.end());
        return Lot(c);
    };
    lot(Day(2025, 5, 12), Day(2025, 8, 20),
        {{QStringLiteral("BrokerageIn"), 19.95},
         {QStringLiteral("GST"), 1.81},
         {QStringLiteral("BrokerageOut"), 33.0},
         {QStringLiteral("GST_Out"), 3.0}});
    lot(Day(2025, 9, 2), Day(2026, 2, 18),
        {{QStringLiteral("BrokerageIn"), 22.0},
         {QStringLiteral("OCHFees"), 1.10},
         {QStringLiteral("GST"), 2.10},
         {QStringLiteral("BrokerageOut"), 27.50},
         {QStringLiteral("GST_Out"), 2.50}});
    lot(Day(2025, 12, 1), zv::Variant::Null(),
        {{QStringLiteral("BrokerageIn"), 11.0}, {QStringLiteral("GST"), 1.0}, {QStringLiteral("StampDutyIn"), 5.0}});
    reports::ReportChoice c = May(22);
    c.start = Day(2025, 7, 1);
    c.end = Day(2026, 6, 30);
    const std::shared_ptr<Report> report = Build(c);
    if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS"); !folder.isEmpty())
        report->ExportTo(folder + "/rptTradingCostsOpenAndClosed.pdf", zv::report::ExportFormat::Pdf);
    const QStringList t = Texts(*report);
    const QString z = Money(0);
    // Bought, sold, brokerage in and out, clearing in and out, tax in and out, stamp duty, fees without
    // tax, total with tax.
    EXPECT_EQ(After(t, "August 2025", 11),
              (QStringList{"0", "1", z, Money(33), z, z, z, Money(3), z, Money(30), Money(33)}));
    EXPECT_EQ(After(t, "September 2025", 11),
              (QStringList{"1", "0", Money(22), z, Money(1.10), z, Money(2.10), z, z, Money(21), Money(23.10)}));
    EXPECT_EQ(After(t, "December 2025", 11),
              (QStringList{"1", "0", Money(11), z, z, z, Money(1), z, Money(5), Money(15), Money(16)}));
    EXPECT_EQ(After(t, "February 2026", 11),
              (QStringList{"0", "1", z, Money(27.50), z, z, z, Money(2.50), z, Money(25), Money(27.50)}));
    EXPECT_FALSE(t.contains("May 2025"));
    EXPECT_EQ(After(t, "Total", 11), (QStringList{"2", "2", Money(33), Money(60.50), Money(1.10), z, Money(3.10),
                                                  Money(5.50), Money(5), Money(91), Money(99.60)}));
}

TEST_F(TemplatesTest, DividendsTotalPaidRowsAndTakeTheReinvestmentOfAReinvestedOne)
{
    zv::db::Recordset types;
    types.Open(QStringLiteral("SELECT Dividend_Type_ID FROM tblType_Dividend WHERE Dividend_Type_ID = 4"), db(),
               zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
    if (types.Eof())
        exec(QStringLiteral("INSERT INTO tblType_Dividend (Dividend_Type_ID, Dividend_Type) VALUES (4, 'DRP')"));
    Insert(QStringLiteral("tblDividend"), QStringLiteral("Dividend_ID"),
           {{QStringLiteral("Code_ID"), abc},
            {QStringLiteral("Account_ID"), main},
            {QStringLiteral("System_ID"), trend},
            {QStringLiteral("Dividend_Type_ID"), 4},
            {QStringLiteral("Dividend_Status_ID"), 1},
            {QStringLiteral("Date_Paid"), Day(2024, 5, 13)},
            {QStringLiteral("TotalDividend"), 99.0},
            {QStringLiteral("TotalReinvestment"), 20.0}});
    Insert(QStringLiteral("tblDividend"), QStringLiteral("Dividend_ID"),
           {{QStringLiteral("Code_ID"), abc},
            {QStringLiteral("Account_ID"), main},
            {QStringLiteral("System_ID"), trend},
            {QStringLiteral("Dividend_Type_ID"), FirstId("tblType_Dividend", "Dividend_Type_ID")},
            {QStringLiteral("Dividend_Status_ID"), 2},
            {QStringLiteral("Date_Paid"), Day(2024, 5, 14)},
            {QStringLiteral("TotalDividend"), 1000.0}});
    const QStringList t = Texts(*Build(May(25)));
    EXPECT_TRUE(t.contains(Money(20)));
    EXPECT_TRUE(t.contains(Money(1000)));
    // Paid: 12.50 and the reinvested 20; the forecast 1000 is left out, and totalled on its own line.
    EXPECT_EQ(After(t, "Paid total", 5), (QStringList{Money(0), Money(0), Money(0), Money(0), Money(32.5)}));
    EXPECT_EQ(After(t, "Not yet paid (forecast), not in the paid total", 5),
              (QStringList{Money(0), Money(0), Money(0), Money(0), Money(1000)}));
}

// The same code's dividend paid into two accounts: each line says which.
TEST_F(TemplatesTest, DividendsOfAllAccountsNameEachLinesAccount)
{
    PaidDividend(second, 25);
    const QStringList t = Texts(*Build(May(25)));
    EXPECT_TRUE(t.contains("Account"));
    QStringList accounts;
    for (const QString &text : t)
        if (text == "Main" || text == "Second")
            accounts << text;
    EXPECT_EQ(accounts, (QStringList{"Main", "Second"}));
}

TEST_F(TemplatesTest, TheTradePlannerPrintsItsOwnForm)
{
    auto report = Build(May(19));
    EXPECT_EQ(report->PageCount(), 1);
    EXPECT_TRUE(Texts(*report).contains("Reasons for the trade"));
}

// The portfolio at its widest: ten-letter codes, company names as long as the portfolio keeps them (fifty
// letters), the longest of the default account, system and instrument names, twelve-letter option codes and
// amounts in the millions on every lot, ledger line and dividend. Longer names are shortened, not room made.
class WidestTextsTest : public TemplatesTest {
protected:
    void SetUp() override
    {
        TemplatesTest::SetUp();
        exec(QStringLiteral("UPDATE tblCodes SET Code = ?, Company = ?, DividendAmount = 12.3456, DividendType = ?, "
                            "DividendDate = ? WHERE Code_ID = ?"),
             {zv::Variant(QStringLiteral("BHPNEWCODE")),
              zv::Variant(QStringLiteral("Broken Hill Proprietary Company Limited Fully Paid")),
              zv::Variant(QStringLiteral("Final")), zv::Variant(Day(2024, 5, 20)), zv::Variant(xyz)});
        exec(QStringLiteral("UPDATE tblCodes SET Code = ?, Company = ? WHERE Code_ID = ?"),
             {zv::Variant(QStringLiteral("WESMOCODE2")),
              zv::Variant(QStringLiteral("Wesfarmers Coles Bunnings Officeworks Kmart Target")), zv::Variant(abc)});
        exec(QStringLiteral("UPDATE tblAccount SET Accountname = ? WHERE Account_ID = ?"),
             {zv::Variant(QStringLiteral("Super Fund Trading")), zv::Variant(main)});
        exec(QStringLiteral("UPDATE tblAccount SET Accountname = ? WHERE Account_ID = ?"),
             {zv::Variant(QStringLiteral("Default Account")), zv::Variant(second)});
        exec(QStringLiteral("UPDATE tblSystem SET SystemName = ? WHERE System_ID = ?"),
             {zv::Variant(QStringLiteral("Default System")), zv::Variant(trend)});
        exec(QStringLiteral("UPDATE tblInstruments SET Instrument = ? WHERE Instrument_ID = ?"),
             {zv::Variant(QStringLiteral("Managed Fund")), zv::Variant(share)});
        // The current price makes the widest value, 1,000,000 x 1.2345678; the opening and closing prices
        // are the widest prices, in columns as wide as the current price's.
        exec(QStringLiteral("UPDATE tblBuy SET OptionCode = 'BHPNEWXC4599', Opening_Qty = 1000000, "
                            "Closing_Qty = 1000000, Opening_Price = 1234.5678, Closing_Price = 1234.5678, "
                            "TotalCost = 1234567.89, TotalSellPrice = 1358024.68, ProfitLoss = -123456.78, "
                            "BrokerageIn = 12345.67, BrokerageOut = 12345.67, Finance_Total = -12345.67, "
                            "tempPrice = 1.2345678, tempValue = 1234567.8, Margin = 123456.78, Long = 1"));
        exec(QStringLiteral("UPDATE tblLog SET Credit = 1234567.89, Debit = 123456.78, Balance = -1234567.89, "
                            "Description = ?"),
             {zv::Variant(QStringLiteral("Interest on the cash management account"))});
        exec(QStringLiteral("UPDATE tblDividend SET No_Shares_Owned = 1000000, Distribution_Rate = 1.2345, "
                            "Franked_Amount = 123456.78, UnFranked_Amount = 123456.78, WithHoldingTax = 123456.78, "
                            "Imputation_Credit = 123456.78, TotalDividend = 246913.56"));
    }

    // Each text of a page that prints something, with where its letters stand.
    struct Placed {
        QString text;
        QRectF ink;
    };
    static std::vector<Placed> Inks(const zv::report::Page &page)
    {
        std::vector<Placed> out;
        for (const zv::report::PlacedText &t : page.texts)
            if (!t.text.trimmed().isEmpty())
                out.push_back({t.text, t.Ink()});
        return out;
    }
};

// Every report of the catalogue, printed to PDF and read back: each text whole in its box, a clear
// gap between any two texts on a line, and every word on paper as one word, overprinted by none.
TEST_F(WidestTextsTest, EveryCatalogueReportGivesEachFieldRoomForItsWidestValue)
{
    zvtest::TempDir dir;
    const QRegularExpression blanks(QStringLiteral("\\s+"));
    constexpr double kGapMm = 1.5; // wider than a blank, so two fields never read as one
    for (const reports::CatalogueRow &row : reports::ReadCatalogue(db())) {
        SCOPED_TRACE(row.reportName.toStdString());
        reports::ReportChoice c = May(reports::EntryKeyNumber(row.key));
        c.allDates = true;
        std::shared_ptr<Report> report = Build(c);
        ASSERT_TRUE(report);
        QStringList cut, crowded;
        for (const zv::report::Page &page : report->Pages()) {
            for (const zv::report::PlacedText &t : page.texts)
                if (t.Shown(t.rect.width()) != t.text) {
                    zv::report::PlacedText whole = t;
                    whole.rect.setWidth(1000);
                    cut << QStringLiteral("\"%1\" at %2: %3 mm wide in %4 mm")
                               .arg(t.text)
                               .arg(t.rect.left() - 12, 0, 'f', 1)
                               .arg(whole.Ink().width(), 0, 'f', 1)
                               .arg(t.rect.width(), 0, 'f', 1);
                }
            const std::vector<Placed> inks = Inks(page);
            for (std::size_t i = 0; i < inks.size(); ++i)
                for (std::size_t j = i + 1; j < inks.size(); ++j) {
                    const QRectF &a = inks[i].ink, &b = inks[j].ink;
                    const bool sameLine = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) > 0.5;
                    const double gap = std::max(a.left(), b.left()) - std::min(a.right(), b.right());
                    if (sameLine && gap < kGapMm)
                        crowded << QStringLiteral("\"%1\" | \"%2\"").arg(inks[i].text, inks[j].text);
                }
        }
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
        EXPECT_TRUE(crowded.isEmpty()) << crowded.join(u'\n').toStdString();

        const QString pdf = dir.file(row.reportName + QStringLiteral(".pdf"));
        report->ExportTo(pdf, zv::report::ExportFormat::Pdf);
        const QList<zvtest::PdfPage> pages = zvtest::PdfPages(pdf);
        ASSERT_EQ(pages.size(), report->PageCount());
        QStringList missing, overprinted;
        for (int p = 0; p < pages.size(); ++p) {
            const zvtest::PdfPage &paper = pages[p];
            for (const zv::report::PlacedText &t : report->Pages()[std::size_t(p)].texts)
                for (const QString &word : t.text.split(blanks, Qt::SkipEmptyParts))
                    if (!paper.Find(word))
                        missing << word;
            for (qsizetype i = 0; i < paper.words.size(); ++i)
                for (qsizetype j = i + 1; j < paper.words.size(); ++j) {
                    const QRectF both = paper.words[i].box.intersected(paper.words[j].box);
                    if (both.width() > 0.5 && both.height() > 0.5)
                        overprinted << paper.words[i].text + QStringLiteral(" | ") + paper.words[j].text;
                }
        }
        EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
        EXPECT_TRUE(overprinted.isEmpty()) << overprinted.join(u'\n').toStdString();
    }
}

} // namespace
