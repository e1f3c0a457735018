/*
 * Holds the report rows and group places that the early steps write, and turns such rows into the
 * column-and-value form the shared row routines take. The rows are constants that last as long as
 * the program, so the spans and references handed out stay valid and nobody has to free them. A
 * step picks its rows through an accessor, and OldReportTable then lays them out in the older
 * columns.
 */
#include "upgrade/OldCatalogue.h"

namespace upgrade {
namespace {

// The flags of the newer layout are False in these rows, and OldReportTable leaves them out.
const OldReportRow kStep28[] = {
    {"Current open positions", "rptOpenTrades.rpt", "View and print a list of your current open positions", false,
     false, 2, 1, "17", 1, false, false, false},
    {"View strategy", "rptViewStratgey.rpt", "View and print a multiple leg option strategy", false, false, 2, 1, "18",
     1, false, false, false},
    {"Trade planer", "rptTradeplan.rpt", "Use to plan your trade before you enter the market", false, false, 2, 1, "19",
     1, false, false, false},
};

const OldReportRow kStep31 = {"Watch List",
                              "rptWatchList.rpt",
                              "View and print a list of your current watch list",
                              false,
                              false,
                              2,
                              1,
                              "20",
                              1,
                              false,
                              false,
                              false};

const OldReportRow kStep32 = {"Interest and Fees",
                              "rptInterestandfees.rpt",
                              "View and print a list of your interest payments and trading fees",
                              true,
                              false,
                              3,
                              1,
                              "21",
                              1,
                              false,
                              false,
                              false};

// Step 33 places only Keys 1 to 21, so this row, Key 22, brings its own level.
const OldReportRow kStep34 = {"Trading costs All",
                              "rptTradingCosts.rpt",
                              "Want to know how much your spending on brokerage and Tax this will let you know. This "
                              "report includes open positions",
                              true,
                              false,
                              1,
                              1,
                              "22",
                              3,
                              false,
                              false,
                              false};

const OldReportRow kStep35 = {"Profit/Loss Detail",
                              "rptProfitLossDetail.rpt",
                              "Shows the profit/loss for a selected period on a trade by trade basis.",
                              true,
                              false,
                              1,
                              1,
                              "23",
                              2,
                              false,
                              false,
                              false};

// The position gives the Key and the value its place: the first entry puts Key 1 at 20, the ninth
// puts Key 9 at 1, and the last puts Key 21 at 17. Each number from 1 to 21 occurs once, so no two
// of these Keys share a place; a changed entry has to be swapped with another to keep that.
const int kStep33Levels[] = {20, 18, 8, 2, 15, 21, 5, 9, 1, 6, 4, 10, 3, 7, 16, 19, 11, 12, 14, 13, 17};

} // namespace

std::span<const OldReportRow> Step28Reports()
{
    // The span takes its length from the array, so a row added there is handed out without a
    // change here.
    return kStep28;
}
const OldReportRow &Step31Report()
{
    return kStep31;
}
const OldReportRow &Step32Report()
{
    return kStep32;
}
const OldReportRow &Step34Report()
{
    return kStep34;
}
const OldReportRow &Step35Report()
{
    return kStep35;
}
std::span<const int> Step33Levels()
{
    return kStep33Levels;
}

// Takes a span so that the three rows of step 28 and the single row of another step go through the
// same code; an empty span gives a table with its columns and no rows.
refdata::TableRows OldReportTable(std::span<const OldReportRow> rows)
{
    refdata::TableRows t;
    t.table = QStringLiteral("tblReports");
    // SetFields pairs names and values by position, so this list and the values appended below
    // must keep the same order and the same length, thirteen each.
    t.columns = {QStringLiteral("ShowName"),  QStringLiteral("ReportName"),  QStringLiteral("Description"),
                 QStringLiteral("HasDate"),   QStringLiteral("HasCode"),     QStringLiteral("HasCategory"),
                 QStringLiteral("HasBroker"), QStringLiteral("HasTrade_ID"), QStringLiteral("HasDiary_ID"),
                 QStringLiteral("Group_ID"),  QStringLiteral("IconIndex"),   QStringLiteral("Key"),
                 QStringLiteral("level")};
    // The four fixed False values stand at positions 6 to 9, under HasCategory to HasDiary_ID.
    // They are written out so that a row rewritten by EditOrAdd gets them too, instead of keeping
    // what it held.
    for (const OldReportRow &r : rows)
        t.rows.append({zv::Variant(r.ShowName), zv::Variant(r.ReportName), zv::Variant(r.Description),
                       zv::Variant(r.HasDate), zv::Variant(r.HasCode), zv::Variant(false), zv::Variant(false),
                       zv::Variant(false), zv::Variant(false), zv::Variant(r.Group_ID), zv::Variant(r.IconIndex),
                       zv::Variant(r.Key), zv::Variant(r.level)});
    return t;
}

} // namespace upgrade
