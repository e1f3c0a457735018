/*
 * Checks how a report choice becomes the statement, parameters, formula texts and title of a
 * report. May(key) gives a choice for one report over May 2024, a test changes what it is about,
 * and SelectReportData turns it into ReportData. Column then reads one column of the rows the
 * statement returns, and Formulas folds the formula list into one comparable line. The expected
 * rows rest on the fixture's four lots: sold and lastDay closed in May, june closed in June and
 * open still held. Several tests reach formulas by index, so the order in which a report lists
 * them matters here as well as their places.
 */
#include "ReportsFixture.h"

#include "db/Recordset.h"

using reports::ReportData;
using reports::ReportFilter;
using Kind = reports::ReportData::Kind;

namespace {

class ReportDataTest : public zvtest::ReportsFixture {
protected:
    // The formulas as "place=value" with the values named: O owner, C company, F portfolio, P period,
    // A account, S system, D date format, or the text itself.
    static QString Formulas(const ReportData &data, const reports::ReportChoice &c)
    {
        QStringList out;
        for (const reports::ReportFormula &f : data.formulas) {
            QString v = f.text;
            // The first match wins, so the fixture's owner, company, account and system texts must
            // differ from one another; two equal texts would both print as the earlier letter.
            if (v == c.owner)
                v = QStringLiteral("O");
            else if (v == c.company)
                v = QStringLiteral("C");
            else if (v == QLatin1String("My Trades"))
                v = QStringLiteral("F");
            else if (v == reports::PeriodText(c))
                v = QStringLiteral("P");
            else if (v == c.account.text)
                v = QStringLiteral("A");
            else if (v == c.system.text)
                v = QStringLiteral("S");
            else if (v == DateFormat)
                v = QStringLiteral("D");
            // A formula is addressed by name or, when its name is empty, by position: the owner at
            // position 12 gives "12=O", a named date format gives "DateFormat=D".
            out << (f.name.isEmpty() ? QString::number(f.position) : f.name) + QLatin1Char('=') + v;
        }
        return out.join(u' ');
    }
};

// Every Key of the catalogue on the May rows: what the statement returns and what each formula holds.
TEST_F(ReportDataTest, EveryKeyRunsItsStatementAndSetsItsFormulas)
{
    // Sorts the ids as text, not as numbers, so 9 and 10 would give "10 9"; the column read from
    // the statement is compared in that same order.
    auto ids = [](std::initializer_list<std::int32_t> l) {
        QStringList s;
        for (auto i : l)
            s << Id(i);
        s.sort();
        return s.join(u' ');
    };
    // Shared by Keys 3, 8, 12 and 26. The order is that of the formula list, not of the positions,
    // as 15 before 14 shows.
    const QString analysis = QStringLiteral("12=O 13=C 15=A 14=F 11=P 16=S");
    const struct {
        int key;
        QString column;
        QString rows;
        QString formulas;
    } cases[] = {
        {1, "Code", "ABC XYZ", ""},
        {3, "Buy_ID", ids({sold, lastDay}), analysis},
        {5, "Description", "Deposit", "5=O 6=C 7=A 4=F 3=P DateFormat=D"},
        {6, "Code", "ABC NOEX XYZ", ""},
        {7, "Buy_ID", ids({sold, lastDay}), "12=O 13=C 14=F 7=P DateFormat=D"},
        {8, "Buy_ID", ids({sold, lastDay}), analysis},
        {9, "Buy_ID", ids({sold, lastDay}), "7=O 8=C 9=A 10=S 20=P 21=F"},
        {10, "Buy_ID", ids({sold, open}), "13=O 14=C 15=F 9=P DateFormat=D"},
        {11, "Buy_ID", ids({lastDay}), "12=O 11=C 7=F 10=S 8=P 9=A"},
        {12, "Buy_ID", ids({sold, lastDay}), analysis},
        {13, "Buy_ID", ids({sold, lastDay}), "7=O 8=C 9=A 10=S 15=P 5=F"},
        {14, "Buy_ID", ids({sold, lastDay}), "15=O 14=C 12=A 13=S 9=F 8=P"},
        {15, "Description", "Deposit Interest main Interest second", "1=O 2=C 3=A 10=F 9=P DateFormat=D"},
        {17, "Buy_ID", ids({open}), "7=O 8=C 9=F"},
        {21, "Description", "Interest main Interest second", "1=O 2=C 10=P 9=F 13=A DateFormat=D"},
        {22, "Buy_ID", ids({sold, lastDay, open}), "7=O 8=C 9=A 10=S 15=P 18=01/05/2024 19=31/05/2024 5=F"},
        {23, "Buy_ID", ids({sold, lastDay}), "7=O 8=C 9=A 10=S 14=P 16=F DateFormat=D"},
        {25, "TotalDividend", "12.5", "1=O 2=C 3=A 4=S 5=P 6=F DateFormat=D"},
        {26, "Buy_ID", ids({sold, lastDay}), analysis},
        // Held at the end of May, whenever bought: the lot sold in June, not the one sold in May.
        {27, "Buy_ID", ids({open, june}), "7=O 8=C 9=F"},
        {28, "Buy_ID", ids({lastDay}), "Yourname=O Companyname=C PortfolioName=F accountname=A system=S Period=P"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.key);
        const reports::ReportChoice c = May(k.key);
        const ReportData data = reports::SelectReportData(c);
        // Stops the whole test, not just this Key, since without a query there is no statement for
        // the lines below to run.
        ASSERT_EQ(data.kind, Kind::Query);
        EXPECT_EQ(Column(data, k.column).join(u' '), k.rows);
        EXPECT_EQ(Formulas(data, c), k.formulas);
        // Only Keys 22 and 27 set a title of their own; for the others it must stay empty. The two
        // titles are checked after the loop.
        EXPECT_EQ(data.title.isEmpty(), k.key != 22 && k.key != 27);
    }
    EXPECT_EQ(reports::SelectReportData(May(22)).title, "Trading Expenses - Open & Closed Trades");
    EXPECT_EQ(reports::SelectReportData(May(27)).title, "Open Positions at 31/05/2024");
}

TEST_F(ReportDataTest, KeysWithoutAQueryAndReversedDates)
{
    EXPECT_EQ(reports::SelectReportData(May(19)).kind, Kind::Stored);
    EXPECT_TRUE(reports::SelectReportData(May(19)).formulas.empty());
    // A number outside the catalogue, keys without a number, and two numbers inside the range that
    // have no report all give None.
    for (const char *key : {"99I", "", "I", "4I", "16I"}) {
        reports::ReportChoice c = May(9);
        c.entryKey = QLatin1String(key);
        EXPECT_EQ(reports::SelectReportData(c).kind, Kind::None) << key;
    }
    // Reversed dates stop a report only while its date frame is shown; the same day is no reversal.
    reports::ReportChoice c = May(17);
    c.start = Day(2024, 6, 2);
    c.end = Day(2024, 6, 1);
    EXPECT_EQ(reports::SelectReportData(c).kind, Kind::ReversedDates);
    c.dateShown = false;
    EXPECT_EQ(reports::SelectReportData(c).kind, Kind::Query);
    c = May(9);
    // By the clock the start, at hour 20, is later than the end at midnight, yet both are 31 May.
    // The comparison must go by day, and so must the lower bound, or the lot closed on that day
    // would be lost.
    c.start = At(2024, 5, 31, 20);
    c.end = Day(2024, 5, 31);
    const ReportData sameDay = reports::SelectReportData(c);
    ASSERT_EQ(sameDay.kind, Kind::Query);
    EXPECT_EQ(Column(sameDay, "Buy_ID").join(u' '), Id(lastDay));
}

// "All" prints as all dates, whatever the pickers were left at; a code chosen is still named.
TEST_F(ReportDataTest, AllSetsNoDateBoundAndItsPeriodTextSaysAllDates)
{
    reports::ReportChoice c = May(9);
    c.allDates = true;
    const ReportData data = reports::SelectReportData(c);
    QStringList all = {Id(sold), Id(lastDay), Id(june)};
    all.sort();
    EXPECT_EQ(Column(data, "Buy_ID"), all); // the open lot has no closing date
    // The date bounds travel as parameters, so with no other filter chosen none may be left.
    EXPECT_TRUE(data.params.empty());
    // Index 4 is the period text of Key 9, the entry shown as 20=P in the table above.
    EXPECT_EQ(data.formulas[4].text, "Report period [All dates]");
    c.code = {1, xyz, QStringLiteral("XYZ   AX")};
    EXPECT_EQ(reports::PeriodText(c), "Report period [All dates] and where the security code = XYZ   AX");
    const ReportData costs = reports::SelectReportData([&] {
        reports::ReportChoice k = c;
        k.entryKey = QStringLiteral("22I");
        return k;
    }());
    // Key 22 prints its two dates as formulas 18 and 19, here at indexes 5 and 6. Without bounds
    // they hold the widest range instead of staying empty.
    EXPECT_EQ(costs.formulas[5].text, "01/01/1601");
    EXPECT_EQ(costs.formulas[6].text, "31/12/9999");
}

TEST_F(ReportDataTest, FiltersApplyOnlyWhenShownAndPastTheirFirstEntry)
{
    reports::ReportChoice c = May(23);
    c.code = {1, xyz, QStringLiteral("XYZ   AX")};
    // Of the two lots closed in May only the sold one is in XYZ, so the filter takes two rows down
    // to one.
    EXPECT_EQ(Column(reports::SelectReportData(c), "Buy_ID").join(u' '), Id(sold));
    EXPECT_EQ(reports::PeriodText(c),
              "Report period [01/05/2024] to [31/05/2024] and where the security code = XYZ   AX");
    // Hidden: neither the rows nor the period text know of the code.
    c.codeShown = false;
    EXPECT_EQ(Column(reports::SelectReportData(c), "Buy_ID").size(), 2);
    EXPECT_EQ(reports::PeriodText(c), "Report period [01/05/2024] to [31/05/2024]");

    const struct {
        ReportFilter filter;
        int key;
        std::int32_t id;
        QString expected;
    } filters[] = {
        {ReportFilter::Instrument, 9, 0, Id(lastDay)},
        {ReportFilter::Account, 9, 0, Id(sold)},
        {ReportFilter::System, 9, 0, ""},
        {ReportFilter::Account, 15, 0, "Interest second"},
    };
    for (const auto &f : filters) {
        reports::ReportChoice k = May(f.key);
        switch (f.filter) {
        case ReportFilter::Instrument: k.instrument = {1, option, "Option"}; break;
        case ReportFilter::Account: k.account = {1, f.key == 9 ? main : second, "x"}; break;
        // No system has this id, so an empty result proves that the filter reaches the statement.
        case ReportFilter::System: k.system = {1, trend + 100, "Gone"}; break;
        case ReportFilter::Code: break;
        }
        const ReportData data = reports::SelectReportData(k);
        // Key 15 returns ledger lines, which are told apart by description, while Key 9 returns
        // lots.
        EXPECT_EQ(Column(data, f.key == 15 ? "Description" : "Buy_ID").join(u' '), f.expected) << f.key;
    }
}

TEST_F(ReportDataTest, InterestWithAnAccountAndStrategiesWithACode)
{
    reports::ReportChoice c = May(21);
    c.account = {1, second, QStringLiteral("Second")};
    ReportData data = reports::SelectReportData(c);
    EXPECT_EQ(Column(data, "Description").join(u' '), "Interest second");
    // Index 4 is the account text in Key 21, after owner, company, period and portfolio.
    EXPECT_EQ(data.formulas[4].text, "Second");
    // The account list narrows Key 21 even with its frame hidden, as its statement says.
    c.accountShown = false;
    EXPECT_EQ(Column(reports::SelectReportData(c), "Description").join(u' '), "Interest second");

    // Key 28's rows hold the code of the lot and of the strategy: the lot's is the one filtered.
    exec(QStringLiteral("UPDATE tblWrite SET Code_ID = ?"), {zv::Variant(xyz)});
    c = May(28);
    c.code = {1, abc, QStringLiteral("ABC   AX")};
    EXPECT_EQ(Column(reports::SelectReportData(c), "tblBuy.Buy_ID").join(u' '), Id(lastDay));
    c.code = {1, xyz, QStringLiteral("XYZ   AX")};
    EXPECT_TRUE(Column(reports::SelectReportData(c), "tblBuy.Buy_ID").isEmpty());
}

TEST_F(ReportDataTest, DividendRowsCarryNoInstrumentSoTheirFrameStaysHidden)
{
    EXPECT_FALSE(reports::RowsCarry(25, ReportFilter::Instrument));
    for (ReportFilter f : {ReportFilter::Account, ReportFilter::System, ReportFilter::Code})
        EXPECT_TRUE(reports::RowsCarry(25, f));
    EXPECT_TRUE(reports::RowsCarry(23, ReportFilter::Instrument));
    // Key 19 runs no query, so it has no rows for a filter to act on.
    EXPECT_FALSE(reports::RowsCarry(19, ReportFilter::Account));
    // An instrument chosen for another report is ignored by the dividends.
    reports::ReportChoice c = May(25);
    c.instrument = {1, option, QStringLiteral("Option")};
    EXPECT_EQ(Column(reports::SelectReportData(c), "TotalDividend").join(u' '), "12.5");
}

TEST_F(ReportDataTest, FormulaValuesArePlainTextAndAnEmptyOwnerIsEmpty)
{
    reports::ReportChoice c = May(9);
    // Quotes and an ampersand would end or join strings if the text were pasted into a formula
    // expression; it must come through unchanged.
    c.owner = QStringLiteral("Ann \"Q\" Lee\" & \"x");
    c.account.text = QStringLiteral("\"");
    ReportData data = reports::SelectReportData(c);
    EXPECT_EQ(data.formulas[0].text, c.owner);
    EXPECT_EQ(data.formulas[2].text, "\"");
    c.owner.clear();
    EXPECT_EQ(reports::SelectReportData(c).formulas[0].text, "");
}

TEST_F(ReportDataTest, TheCatalogueInGroupAndLevelOrder)
{
    const std::vector<reports::CatalogueRow> rows = reports::ReadCatalogue(db());
    ASSERT_FALSE(rows.empty());
    // Neighbours may share a group, so equal ids pass and only a step back to a lower group fails.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(rows[i - 1].groupId, rows[i].groupId);
    const auto found = reports::FindCatalogueRow(db(), 25);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->reportName, "rptDividends.rpt");
    // The catalogue flags an instrument frame for the dividends although RowsCarry denies it for
    // their rows, so this flag alone cannot decide whether the frame is shown.
    EXPECT_TRUE(found->hasDate && found->hasInstrument);
    EXPECT_FALSE(reports::FindCatalogueRow(db(), 99).has_value());
    // The number is what stands before the trailing letter; a key with no digits gives 0, which
    // the tests above show has no report.
    EXPECT_EQ(reports::EntryKeyNumber("23I"), 23);
    EXPECT_EQ(reports::EntryKeyNumber("I"), 0);
}

} // namespace
