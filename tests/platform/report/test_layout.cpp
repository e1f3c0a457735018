// Laying rows out: groups, sorting, summaries, computed fields, page breaks, rows from a recordset.
#include "ReportTestSupport.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Recordset.h"

using namespace reporttest;

namespace {

Date D(int y, int m, int d)
{
    return Date::FromYMD(y, m, d);
}

RowTable Trades()
{
    return Rows(QStringLiteral("Code|Account|SoldDate|Qty|Profit"), {{"BHP", "A", D(2024, 1, 15), 100, 50.5},
                                                                     {"CBA", "B", D(2024, 1, 3), 10, -20.0},
                                                                     {"NAB", "A", D(2024, 3, 31), 5, 10.0},
                                                                     {"ANZ", "B", D(2024, 2, 29), 0, Variant::Null()}});
}

TEST_F(ReportTest, GroupsByMonthWithSummariesAndSorting)
{
    auto r = Report::FromText(Rpt(QStringLiteral(
        "sort column=Code order=desc\n"
        "group column=SoldDate by=month\n"
        "band groupheader group=1 height=6\nfield w=60 h=6 value=group\n"
        "band detail height=5\nfield w=20 h=5 value=Code\nfield x=20 w=20 h=5 value=Profit decimals=2\n"
        "band groupfooter group=1 height=6\n"
        "field w=20 h=6 value=count()\nfield x=20 w=20 h=6 value=sum(Profit) decimals=2\n"
        "field x=40 w=20 h=6 value=avg(Profit) decimals=2\nfield x=60 w=20 h=6 value=min(Code)\n"
        "field x=80 w=20 h=6 value=max(SoldDate) picture=dd/MM/yyyy\nfield x=100 w=20 h=6 value=count(Profit)\n"
        "band reportfooter height=6\nfield w=20 h=6 value=sum(Profit) decimals=2\nfield x=30 w=20 h=6 value=count()")));
    r->SetDataSource(Trades());
    EXPECT_EQ(AllTexts(*r),
              (QStringList{"January 2024", "CBA", "-20.00",        "BHP", "50.50", "2", "30.50", "15.25", "BHP",
                           "15/01/2024",   "2",   "February 2024", "ANZ", "",      "1", "0.00",  "0.00",  "ANZ",
                           "29/02/2024",   "0",   "March 2024",    "NAB", "10.00", "1", "10.00", "10.00", "NAB",
                           "31/03/2024",   "1",   "40.50",         "4"}));
}

TEST_F(ReportTest, NestedGroupsOnAColumnAndSortWithin)
{
    auto r = Report::FromText(Rpt(QStringLiteral(
        "sort column=Profit order=desc\n"
        "group column=Account order=desc\n"
        "band groupheader group=1 height=6\ntext w=20 h=6 text=Account\nfield x=20 w=20 h=6 value=group\n"
        "band detail height=5\nfield w=20 h=5 value=Code\n"
        "band groupfooter group=1 height=6\nfield w=20 h=6 value=sum(Qty)\nfield x=20 w=20 h=6 value=sum(Qty) "
        "scope=report")));
    r->SetDataSource(Trades());
    EXPECT_EQ(AllTexts(*r),
              (QStringList{"Account", "B", "CBA", "ANZ", "10", "115", "Account", "A", "BHP", "NAB", "105", "115"}));
}

struct DateGrouping {
    const char *by;
    QStringList labels;
};

class GroupByDatePart : public ReportTest, public ::testing::WithParamInterface<DateGrouping> {};

TEST_P(GroupByDatePart, LabelsEachPeriodOnce)
{
    auto r = Report::FromText(Rpt(QStringLiteral("group column=When by=%1\n"
                                                 "band groupheader group=1 height=5\nfield w=40 h=5 value=group")
                                      .arg(QLatin1String(GetParam().by))));
    // Wednesday, Saturday and Sunday of one May week, a Tuesday in July, in no order.
    r->SetDataSource(
        Rows(QStringLiteral("When"), {{D(2024, 7, 2)}, {D(2024, 5, 18)}, {D(2024, 5, 15)}, {D(2024, 5, 19)}}));
    EXPECT_EQ(AllTexts(*r), GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, GroupByDatePart,
    ::testing::Values(DateGrouping{"day", {"15/05/2024", "18/05/2024", "19/05/2024", "02/07/2024"}},
                      DateGrouping{"week", {"12/05/2024", "19/05/2024", "30/06/2024"}},
                      DateGrouping{"isoweek", {"13/05/2024", "01/07/2024"}},
                      DateGrouping{"month", {"May 2024", "July 2024"}}, DateGrouping{"quarter", {"Q2 2024", "Q3 2024"}},
                      DateGrouping{"year", {"2024"}}),
    [](const auto &info) { return std::string(info.param.by); });

// A month's group header, and a template's "mmmm yyyy", name the month in the language of the user's dates.
TEST_F(ReportTest, MonthHeadersAreNamedInTheUsersLanguage)
{
    const struct {
        const char *locale;
        QStringList labels;
    } cases[] = {
        {"de_DE", {"Mai 2024", "Mai 2024", "Juli 2024", "Juli 2024"}},
        {"fr_FR", {"mai 2024", "mai 2024", "juillet 2024", "juillet 2024"}},
    };
    for (const auto &c : cases) {
        zv::RegionalSettings::SetCurrent(zv::RegionalSettings::FromLocale(QString::fromLatin1(c.locale)));
        auto r = Report::FromText(Rpt(QStringLiteral("group column=When by=month\n"
                                                     "band groupheader group=1 height=5\nfield w=40 h=5 value=group\n"
                                                     "field x=40 w=40 h=5 value=group format=\"mmmm yyyy\"")));
        r->SetDataSource(Rows(QStringLiteral("When"), {{D(2024, 7, 2)}, {D(2024, 5, 18)}}));
        EXPECT_EQ(AllTexts(*r), c.labels) << c.locale;
    }
    zv::RegionalSettings::SetCurrent(zv::RegionalSettings::Defaults());
}

TEST_F(ReportTest, ComputedFieldsDivideByZeroAsZero)
{
    auto r = Report::FromText(
        Rpt(QStringLiteral("computed name=PerShare expr=\"Profit / Qty\"\n"
                           "computed name=Adjusted expr=\"-(PerShare * 2) + 1.5 - [Qty] / (Qty - Qty)\"\n"
                           "band detail height=5\nfield w=20 h=5 value=PerShare decimals=3\nfield x=20 w=20 h=5 "
                           "value=Adjusted decimals=3\n"
                           "band reportfooter height=5\nfield w=20 h=5 value=sum(PerShare) decimals=3")));
    r->SetDataSource(Trades());
    EXPECT_EQ(AllTexts(*r),
              (QStringList{"0.505", "0.490", "-2.000", "5.500", "2.000", "-2.500", "0.000", "1.500", "0.505"}));
}

// A week over New Year starts on the Monday before it and keeps its days together.
TEST_F(ReportTest, AMondayWeekOverNewYear)
{
    auto r = Report::FromText(Rpt(QStringLiteral("group column=When by=isoweek\n"
                                                 "band groupheader group=1 height=5\nfield w=40 h=5 value=group\n"
                                                 "band groupfooter group=1 height=5\nfield w=40 h=5 value=count()")));
    r->SetDataSource(Rows(QStringLiteral("When"),
                          {{D(2024, 12, 29)}, {D(2024, 12, 30)}, {D(2025, 1, 5)}, {D(2025, 1, 6)}, {D(2025, 1, 1)}}));
    EXPECT_EQ(AllTexts(*r), (QStringList{"23/12/2024", "1", "30/12/2024", "3", "06/01/2025", "1"}));
}

// Wins, losses and their averages: comparisons give 1 or 0, and a field can do arithmetic over the
// summaries of its band; Null counts as 0 and a division by zero as 0.
TEST_F(ReportTest, ComparisonsAndArithmeticOverSummaries)
{
    auto r = Report::FromText(Rpt(
        QStringLiteral("computed name=Win expr=\"Net > 0\"\n"
                       "computed name=Loss expr=\"Net <= 0\"\n"
                       "computed name=WinNet expr=\"(Net > 0) * Net\"\n"
                       "computed name=Odd expr=\"(Net = 5) + (Net <> 5) * 2 + (Net >= 5) * 10 + (Net < -1) * 100\"\n"
                       "band detail height=5\nfield w=20 h=5 value=Odd\n"
                       "band reportfooter height=5\n"
                       "field w=20 h=5 value=\"=sum(Win) * 100 / count()\" decimals=1\n"
                       "field x=20 w=20 h=5 value=\"=sum(WinNet) / sum(Win)\" decimals=2\n"
                       "field x=40 w=20 h=5 value=\"=(sum(Net) - sum(WinNet)) / sum(Loss)\" decimals=2\n"
                       "field x=60 w=20 h=5 value=\"=max(Net) - min(Net)\" decimals=0\n"
                       "field x=80 w=20 h=5 value=\"=sum(Net) / (count(Net) - count(Net))\" decimals=0")));
    r->SetDataSource(Rows(QStringLiteral("Net"), {{Variant(5.0)}, {Variant(-3.0)}, {Variant(7.0)}, {Variant::Null()}}));
    EXPECT_EQ(AllTexts(*r), (QStringList{"11", "102", "12", "2", "50.0", "6.00", "-1.50", "10", "0"}));
    EXPECT_EQ(
        ErrorOf([] { Report::FromText(Rpt(QStringLiteral("band detail height=5\nfield w=9 h=5 value=\"=sum()\""))); }),
        zv::report::err::BadTemplate);
}

TEST_F(ReportTest, RowsLackingANamedColumnAreRefused)
{
    auto r = Report::FromText(Rpt(
        QStringLiteral("computed name=Ratio expr=\"Profit / Missing1\"\nsort column=Missing2\n"
                       "band detail height=5\nfield w=20 h=5 value=Code\nfield x=20 w=20 h=5 value=max(Missing3)")));
    const RowTable before = Rows(QStringLiteral("Code|Profit|Missing1|Missing2|Missing3"), {{"X", 1, 1, 1, 1}});
    r->SetDataSource(before);
    try {
        r->SetDataSource(Trades());
        FAIL() << "accepted";
    } catch (const zv::Error &e) {
        EXPECT_EQ(e.Number(), zv::report::err::MissingColumn);
        for (const char *name : {"Missing1", "Missing2", "Missing3"})
            EXPECT_TRUE(e.Description().contains(QLatin1String(name))) << e.Description().toStdString();
    }
    EXPECT_EQ(r->Rows().RowCount(), 1);
    EXPECT_EQ(AllTexts(*r), (QStringList{"X", "1"}));
    // A computed field may only use those defined before it.
    auto later = Report::FromText(Rpt(QStringLiteral("computed name=A expr=B\ncomputed name=B expr=1")));
    EXPECT_EQ(ErrorOf([&] { later->SetDataSource(Trades()); }), zv::report::err::MissingColumn);
}

TEST_F(ReportTest, ThousandsOfRowsPageWithRepeatedHeaders)
{
    auto r = Report::FromText(
        Rpt(QStringLiteral("report paper=A4 margins=\"10 10 10 10\"\n"
                           "band reportheader height=20\ntext w=100 h=10 text=\"Report top\"\n"
                           "band pageheader height=10\ntext w=50 h=10 text=\"Code header\"\n"
                           "band detail height=5\nfield w=30 h=5 value=Code\n"
                           "band reportfooter height=6\ntext w=40 h=6 text=\"The end\"\n"
                           "band pagefooter height=8\ntext w=60 h=8 text=\"Page {page} of {pages}\"")));
    RowTable rows;
    rows.AddColumn(QStringLiteral("Code"));
    for (int i = 0; i < 3000; ++i)
        rows.AddRow({Variant(QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')))});
    r->SetDataSource(std::move(rows));
    const auto &pages = r->Pages();
    // 47 rows under the report header on the first page, 51 on each further one.
    ASSERT_EQ(pages.size(), 59u);
    int next = 0;
    for (const auto &page : pages) {
        QStringList texts = page.Texts();
        const bool first = page.number == 1, last = page.number == 59;
        // The report header heads the first page, above the page header.
        if (first) {
            EXPECT_EQ(texts.takeFirst(), QStringLiteral("Report top"));
        }
        EXPECT_EQ(texts.takeFirst(), QStringLiteral("Code header"));
        EXPECT_EQ(texts.takeLast(), QStringLiteral("Page %1 of 59").arg(page.number));
        if (last) {
            EXPECT_EQ(texts.takeLast(), QStringLiteral("The end"));
        }
        EXPECT_EQ(texts.size(), first ? 47 : last ? 46 : 51) << page.number;
        for (const QString &t : texts)
            EXPECT_EQ(t, QStringLiteral("R%1").arg(next++, 4, 10, QLatin1Char('0')));
        for (const auto &t : page.texts)
            EXPECT_LE(t.rect.bottom(), 297.0 - 10.0 + 1e-9);
    }
    EXPECT_EQ(next, 3000);
}

TEST_F(ReportTest, GroupHeadersStartPagesAndKeepWithTheirFirstRow)
{
    auto r = Report::FromText(
        Rpt(QStringLiteral("report margins=\"10 10 10 10\"\n"
                           "group column=Account\n"
                           "band groupheader group=1 height=10 newpage=before\nfield w=20 h=10 value=group\n"
                           "band detail height=5\nfield w=20 h=5 value=Code")));
    r->SetDataSource(Trades());
    ASSERT_EQ(r->PageCount(), 2);
    EXPECT_EQ(r->Pages()[0].Texts(), (QStringList{"A", "BHP", "NAB"}));
    EXPECT_EQ(r->Pages()[1].Texts(), (QStringList{"B", "CBA", "ANZ"}));

    // A header with no room for its first row below it goes to the next page with that row.
    auto keep = Report::FromText(Rpt(QStringLiteral("report margins=\"10 10 10 10\"\n"
                                                    "group column=Account\n"
                                                    "band reportheader height=262\n"
                                                    "band groupheader group=1 height=10\nfield w=20 h=10 value=group\n"
                                                    "band detail height=10\nfield w=20 h=5 value=Code")));
    keep->SetDataSource(Trades());
    ASSERT_EQ(keep->PageCount(), 2);
    EXPECT_TRUE(keep->Pages()[0].Texts().isEmpty());
    EXPECT_EQ(keep->Pages()[1].Texts().mid(0, 2), (QStringList{"A", "BHP"}));
}

// A group that runs onto a page opens it with its caption again; a row's two lines stay on one page;
// a group's last row goes along with the totals after it, so no total stands alone under the heads.
TEST_F(ReportTest, AGroupRunningOntoAPageRepeatsItsCaptionAndKeepsItsTotalWithARow)
{
    // A4 with 10 mm margins: the body runs from 20 mm (under the 10 mm page header) to 287 mm. The caption
    // takes 20 to 30, so page 1 holds 25 rows of 10 mm (30 + 250 = 280; a 26th would end at 290).
    const QString body =
        QStringLiteral("report paper=A4 margins=\"10 10 10 10\"\n"
                       "group column=Account\n"
                       "band pageheader height=10\ntext w=40 h=10 text=\"Heads\"\n"
                       "band groupheader group=1 height=10\nfield w=40 h=10 value=group\n"
                       "band detail height=10\nfield w=40 h=5 value=Code\nfield y=5 w=40 h=5 value=Line\n"
                       "band groupfooter group=1 height=10\nfield w=40 h=10 value=count()\n"
                       "band reportfooter height=10\ntext w=40 h=10 text=\"Grand total\"");
    struct Case {
        int rows;
        int firstPageRows;
        QStringList secondPageStart; // after its heads
    };
    // 30 rows: 25 on page 1, the other 5 under the repeated caption, then the total.
    // 25 rows: the 25th with its two totals (10 + 10 mm) would end at 300 mm, so it goes over with them.
    for (const Case &c : {Case{30, 25, {"A", "R26", "line 26"}}, Case{25, 24, {"A", "R25", "line 25"}}}) {
        SCOPED_TRACE(c.rows);
        RowTable rows;
        for (const char *col : {"Account", "Code", "Line"})
            rows.AddColumn(QLatin1String(col));
        for (int i = 1; i <= c.rows; ++i)
            rows.AddRow(
                {Variant("A"), Variant(QStringLiteral("R%1").arg(i)), Variant(QStringLiteral("line %1").arg(i))});
        auto r = Report::FromText(Rpt(body));
        r->SetDataSource(std::move(rows));
        ASSERT_EQ(r->PageCount(), 2);
        const QStringList first = r->Pages()[0].Texts(), second = r->Pages()[1].Texts();
        EXPECT_EQ(first.mid(0, 2), (QStringList{"Heads", "A"}));
        EXPECT_EQ(first.size(), 2 + 2 * c.firstPageRows);
        EXPECT_EQ(first.last(), QStringLiteral("line %1").arg(c.firstPageRows));
        EXPECT_EQ(second.mid(0, 4), QStringList{"Heads"} + c.secondPageStart);
        EXPECT_EQ(second.mid(second.size() - 2), (QStringList{QString::number(c.rows), "Grand total"}));
        EXPECT_EQ(second.size(), 1 + 1 + 2 * (c.rows - c.firstPageRows) + 2);
    }
}

// A report of totals alone (no detail band): the last group's total goes over with the totals after it,
// so the report's total never stands alone on its last page.
TEST_F(ReportTest, TheTotalsOfAReportOfTotalsKeepWithItsLastRows)
{
    // A4 with 10 mm margins: the body runs from 20 mm (under the 10 mm page header) to 287 mm, 26 totals of
    // 10 mm at most (20 + 260 = 280; a 27th would end at 290).
    const QString report = QStringLiteral("report paper=A4 margins=\"10 10 10 10\"\n");
    const QString heads = QStringLiteral("band pageheader height=10\ntext w=40 h=10 text=\"Heads\"\n");
    const QString byCode = QStringLiteral("group column=Code\n");
    const QString codeTotals = QStringLiteral("band groupfooter group=1 height=10\nfield w=40 h=10 value=group\n");
    const QString byAccountAndCode = QStringLiteral("group column=Account\ngroup column=Code\n");
    const QString accountAndCodeTotals =
        QStringLiteral("band groupfooter group=1 height=10\ntext w=40 h=10 text=\"Account total\"\n"
                       "band groupfooter group=2 height=10\nfield w=40 h=10 value=group\n");
    const QString total = QStringLiteral("band reportfooter height=10\ntext w=40 h=10 text=\"Total\"");
    struct Case {
        const char *name;
        QString groups, totals;
        int codes;
        int firstPageCodes; // 0: one page
        QStringList secondPage;
    };
    const Case cases[] = {
        // 25 code totals end at 270 mm, the report's at 280: one page.
        {"25 codes", byCode, codeTotals, 25, 0, {}},
        // The 26th code's total ends at 280 mm and the report's would end at 290: both go over.
        {"26 codes", byCode, codeTotals, 26, 25, {"Heads", "C26", "Total"}},
        // 25 code totals end at 270 mm, the account's at 280, the report's would end at 290: the last code's
        // total goes over with both.
        {"25 codes of one account",
         byAccountAndCode,
         accountAndCodeTotals,
         25,
         24,
         {"Heads", "C25", "Account total", "Total"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RowTable rows;
        for (const char *col : {"Account", "Code"})
            rows.AddColumn(QLatin1String(col));
        for (int i = 1; i <= c.codes; ++i)
            rows.AddRow({Variant("A"), Variant(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')))});
        auto r = Report::FromText(Rpt(report + c.groups + heads + c.totals + total));
        r->SetDataSource(std::move(rows));
        ASSERT_EQ(r->PageCount(), c.firstPageCodes ? 2 : 1);
        if (!c.firstPageCodes) {
            EXPECT_EQ(r->Pages()[0].Texts().last(), "Total");
            continue;
        }
        const QStringList first = r->Pages()[0].Texts();
        EXPECT_EQ(first.size(), 1 + c.firstPageCodes);
        EXPECT_EQ(first.last(), QStringLiteral("C%1").arg(c.firstPageCodes, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(r->Pages()[1].Texts(), c.secondPage);
    }
}

// Rows straight from a recordset of a join: columns by name and by "table.column".
TEST_F(ReportTest, RowsFromARecordsetByQualifiedName)
{
    using namespace zv::db;
    const QString path = dir.file(QStringLiteral("p.zvd"));
    {
        Catalog cat;
        cat.Create(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path + QStringLiteral(";"));
        Table codes(QStringLiteral("tblCodes"));
        Column id(QStringLiteral("Code_ID"), adInteger);
        id.AutoIncrement = true;
        codes.Columns = {id, Column(QStringLiteral("Code"), adVarWChar, 20)};
        cat.AppendTable(codes);
        Table buy(QStringLiteral("tblBuy"));
        Column bid(QStringLiteral("Buy_ID"), adInteger);
        bid.AutoIncrement = true;
        buy.Columns = {bid, Column(QStringLiteral("Code_ID"), adInteger), Column(QStringLiteral("BuyDate"), adDate)};
        cat.AppendTable(buy);
        cat.Close();
    }
    Connection conn;
    conn.Open(path);
    conn.Execute("INSERT INTO tblCodes (Code) VALUES (?)", {Variant("BHP")});
    conn.Execute("INSERT INTO tblCodes (Code) VALUES (?)", {Variant("CBA")});
    conn.Execute("INSERT INTO tblBuy (Code_ID, BuyDate) VALUES (?, ?)", {Variant(2), Variant(D(2024, 3, 1))});
    conn.Execute("INSERT INTO tblBuy (Code_ID, BuyDate) VALUES (?, ?)", {Variant(1), Variant(D(2024, 2, 1))});
    Recordset rs;
    rs.Open("SELECT tblBuy.*, tblCodes.* FROM tblBuy INNER JOIN tblCodes ON tblBuy.Code_ID = tblCodes.Code_ID", conn,
            adOpenForwardOnly, adLockReadOnly, adCmdText);
    auto r = Report::FromText(Rpt(QStringLiteral(
        "sort column=tblBuy.BuyDate\n"
        "band detail height=5\nfield w=20 h=5 value=Code\nfield x=20 w=20 h=5 value=tblBuy.BuyDate picture=yyyy-MM-dd\n"
        "field x=40 w=20 h=5 value=tblCodes.Code_ID\nfield x=60 w=20 h=5 value=[Buy_ID]")));
    r->SetDataSource(rs);
    EXPECT_EQ(AllTexts(*r), (QStringList{"BHP", "2024-02-01", "1", "2", "CBA", "2024-03-01", "2", "1"}));
    EXPECT_FALSE(rs.Eof());

    auto missing = Report::FromText(Rpt(QStringLiteral("band detail height=5\nfield w=20 h=5 value=tblSystem.Code")));
    EXPECT_EQ(ErrorOf([&] { missing->SetDataSource(rs); }), zv::report::err::MissingColumn);
}

// Under a task begun before the query, reading the rows from a recordset, ordering them and laying them
// out each tell their phase and steps as they go, so its progress window may come at any of them; a cancel
// while the rows are read or ordered leaves the report's rows as they were and the recordset on its first row.
TEST_F(ReportTest, ATaskTellsTheReadingOrderingAndLayingOutOfTheRows)
{
    using namespace zv::db;
    const QString path = dir.file(QStringLiteral("p.zvd"));
    {
        Catalog cat;
        cat.Create(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path + QStringLiteral(";"));
        Table log(QStringLiteral("tblLog"));
        log.Columns = {Column(QStringLiteral("Account"), adVarWChar, 20), Column(QStringLiteral("Log_date"), adDate)};
        cat.AppendTable(log);
        cat.Close();
    }
    Connection conn;
    conn.Open(path);
    constexpr int kRows = 3000;
    conn.BeginTrans();
    for (int i = 0; i < kRows; ++i)
        conn.Execute("INSERT INTO tblLog (Account, Log_date) VALUES (?, ?)",
                     {Variant(i % 2 ? "Trading" : "Savings"), Variant(D(2024, 1, 1).AddDays(kRows - i))});
    conn.CommitTrans();
    Recordset rs;
    rs.Open("SELECT * FROM tblLog", conn, adOpenForwardOnly, adLockReadOnly, adCmdText);

    auto r = Report::FromText(Rpt(QStringLiteral("group column=Account\nsort column=Log_date\n"
                                                 "band groupheader group=1 height=5\nfield w=20 h=5 value=group\n"
                                                 "band detail height=5\nfield w=20 h=5 value=Log_date")));
    r->SetDataSource(Rows(QStringLiteral("Account|Log_date"), {{"Before", D(2023, 1, 1)}}));
    struct Told {
        QString what;
        int done, total;
    };
    std::vector<Told> told;
    QString stopAt; // the phase cancelled at its first step past 0
    r->SetProgress([&](const QString &what, int done, int total) {
        told.push_back({what, done, total});
        return !(what == stopAt && done > 0);
    });

    // Without a task the rows are read and ordered without a word.
    r->SetDataSource(Rows(QStringLiteral("Account|Log_date"), {{"Before", D(2023, 1, 1)}}));
    EXPECT_TRUE(told.empty());

    for (const char *phase : {"Reading the rows", "Ordering the rows"}) {
        SCOPED_TRACE(phase);
        stopAt = QLatin1String(phase);
        zv::report::Task task(*r, QStringLiteral("Preparing"));
        EXPECT_EQ(ErrorOf([&] { r->SetDataSource(rs); }), zv::report::err::Cancelled);
        ASSERT_EQ(r->Rows().RowCount(), 1);
        EXPECT_EQ(r->Rows().Value(0, 0), Variant("Before"));
        EXPECT_EQ(rs.AbsolutePosition(), 1);
    }

    stopAt.clear();
    told.clear();
    {
        zv::report::Task task(*r, QStringLiteral("Preparing"));
        task.Phase(QStringLiteral("Running the query"));
        r->SetDataSource(rs);
        EXPECT_TRUE(r->Prepare());
    }
    EXPECT_EQ(r->Rows().RowCount(), kRows);
    QStringList phases;
    for (const Told &t : told)
        if (phases.isEmpty() || phases.last() != t.what)
            phases << t.what;
    EXPECT_EQ(phases,
              (QStringList{"Running the query", "Reading the rows", "Ordering the rows", "Laying out the pages"}));
    // Read: a step every 256 rows, the last at 2,816 (11 x 256). Ordered: a step every 4,096 of the two passes
    // over the 3,000 rows and the sort's some 3,000 x 12 (log2 3,000 = 11.55, rounded up) comparisons, 42,000
    // in all; how many the sort makes is its own, so where its steps end is not told here.
    const struct {
        const char *what;
        int total, most; // the steps told, and the most between two tellings
        int last; // the last step told; -1: not known beforehand
    } spans[] = {{"Reading the rows", kRows, 256, 2816}, {"Ordering the rows", 42000, 4096, -1}};
    for (const auto &span : spans) {
        SCOPED_TRACE(span.what);
        int last = -1, tellings = 0;
        for (const Told &t : told) {
            if (t.what != QLatin1String(span.what))
                continue;
            EXPECT_EQ(t.total, span.total);
            EXPECT_LE(t.done, span.total);
            if (last >= 0) {
                EXPECT_LE(t.done - last, span.most);
            }
            last = t.done;
            ++tellings;
        }
        EXPECT_GE(tellings, 2);
        if (span.last >= 0) {
            EXPECT_EQ(last, span.last);
        }
    }
    // Once the task is over, its steps are no longer told.
    told.clear();
    r->SetDataSource(rs);
    EXPECT_TRUE(told.empty());
    r->SetProgress({});
}

} // namespace
