/*
 * Describes the columns of the trade, reconcile and income grids and the row labels of the results
 * sheet, and words the titles that depend on the date range. Nothing here touches a grid or the
 * database: ListLayoutOf fills a plain description and the view applies it. A caption's place in
 * its list becomes the column's key, and edits, clicks and menu commands look columns up by that
 * number, so a caption inserted in the middle shifts the keys after it. Currency symbol, tax name,
 * date format and working path are read when a function is called, so a changed setting shows at
 * the next call.
 */
#include "trade_view/TradeGridLayouts.h"

#include "common/Globals.h"

#include "runtime/Format.h"

namespace trade_view {

namespace {

QString PandL()
{
    return QStringLiteral("P & L ") + CurrencySymbol;
}

QString Risk()
{
    return CurrencySymbol + QStringLiteral(" Risk");
}

} // namespace

ListLayout ListLayoutOf(int layout)
{
    ListLayout l;
    switch (layout) {
    case TradeLayout:
        l.tag = QStringLiteral("Trade");
        // Forty-two captions, keys 0 to 41. Code elsewhere relies on 10 (target), 11 (stop loss),
        // 16 (market price), 29 (notes), 31 (exchange), 36 (margin) and 39 (the lot's number).
        // Keys 0 and 39 share the caption "Trade #", so a caption alone does not identify a
        // column.
        l.captions = {QStringLiteral("Trade #"),
                      QStringLiteral("Code"),
                      QStringLiteral("Description"),
                      QStringLiteral("Open Date"),
                      QStringLiteral("Strike Price"),
                      QStringLiteral("Expiry Date"),
                      QStringLiteral("Long / Short"),
                      QStringLiteral("(A) Opening Price"),
                      QStringLiteral("(B) Qty"),
                      QStringLiteral("(C) Contract Multiplier"),
                      QStringLiteral("Profit Target"),
                      QStringLiteral("Stop Loss"),
                      QStringLiteral("Total Opening Value A*B*C"),
                      QStringLiteral("Brokerage Open"),
                      QStringLiteral("Net Credit/Debit Open"),
                      QStringLiteral("Net Credit/Debit Close"),
                      QStringLiteral("Current Market Price"),
                      QStringLiteral("Close Date"),
                      QStringLiteral("(D) Qty Closed"),
                      QStringLiteral("(E) Closing Price"),
                      QStringLiteral("Brokerage Close"),
                      QStringLiteral("Total Closing Value D*E*C"),
                      PandL(),
                      QStringLiteral("P & L %"),
                      QStringLiteral("Status"),
                      QStringLiteral("Current Market Value"),
                      QStringLiteral("Breakeven"),
                      QStringLiteral("Days till Expiry"),
                      QStringLiteral("Days in Trade"),
                      QStringLiteral("Add Notes"),
                      QStringLiteral("Instrument"),
                      QStringLiteral("Exchange"),
                      TaxName + QStringLiteral(" Open"),
                      TaxName + QStringLiteral(" Close"),
                      QStringLiteral("Finance Costs"),
                      QStringLiteral("LVG"),
                      QStringLiteral("Total Margin"),
                      QStringLiteral("Account"),
                      QStringLiteral("System"),
                      QStringLiteral("Trade #"),
                      QStringLiteral("Stamp Duty"),
                      Risk()};
        l.dateKeys = {3, 5, 17};
        l.boldKeys = {16, 36};
        l.leftKey = 2;
        // A saved layout file carries the captions as they were when it was written. These pairs
        // let the view write keys 22 and 41 again with the present symbol after loading one.
        l.currencyCaptions = {{22, PandL()}, {41, Risk()}};
        break;
    case ReconcileLayout:
        l.tag = QStringLiteral("Reconcile");
        // Twenty-three captions, keys 0 to 22. There is no key 39 here, so a lookup of the lot by
        // that key falls back to column 0, which holds it.
        l.captions = {QStringLiteral("Trade #"),
                      QStringLiteral("Code"),
                      QStringLiteral("Option Code"),
                      QStringLiteral("Open Date"),
                      QStringLiteral("Strike Price"),
                      QStringLiteral("Expiry Date"),
                      QStringLiteral("Description"),
                      QStringLiteral("Credit/Debit Open"),
                      QStringLiteral("Credit/Debit Close"),
                      QStringLiteral("Opening Broker"),
                      QStringLiteral("Closing Broker"),
                      QStringLiteral("Opening Brokerage"),
                      QStringLiteral("Closing Brokerage"),
                      TaxName + QStringLiteral(" Open"),
                      TaxName + QStringLiteral(" Close"),
                      QStringLiteral("Buy Reconciled"),
                      QStringLiteral("Sell Reconciled"),
                      PandL(),
                      QStringLiteral("Close Date"),
                      QStringLiteral("Finance"),
                      QStringLiteral("Qty"),
                      QStringLiteral("Closing Price"),
                      QStringLiteral("Add Notes")};
        l.dateKeys = {3, 5, 18};
        // Keys 15 and 16 are the opening and closing reconciliation boxes; the view's click
        // handler tests for the same two numbers.
        l.booleanKeys = {15, 16};
        l.leftKey = 6;
        l.rowsOne = false;
        l.currencyCaptions = {{17, PandL()}};
        break;
    case IncomeLayout:
        l.tag = QStringLiteral("Income");
        // Sixteen captions, keys 0 to 15, with the dividend's id at 0. leftKey stays -1, so no
        // column is left-aligned.
        l.captions = {QStringLiteral("Dividend #"),
                      QStringLiteral("Code"),
                      QStringLiteral("Type"),
                      QStringLiteral("Status"),
                      QStringLiteral("Date"),
                      QStringLiteral("Qty"),
                      QStringLiteral("Div Rate Per Share"),
                      QStringLiteral("Franking %"),
                      QStringLiteral("Net Amount"),
                      QStringLiteral("UnFranked"),
                      QStringLiteral("Franked"),
                      QStringLiteral("Imputation Credit"),
                      QStringLiteral("W/H Tax"),
                      QStringLiteral("Account"),
                      QStringLiteral("Foregin Income"),
                      QStringLiteral("Foregin Credits")};
        l.dateKeys = {4};
        // Columns move here too: every list layout lets the user drag its headers.
        break;
    // Any other number, the results sheet's 3 included, leaves the tag empty, and the view takes
    // that as "no list layout".
    default: break;
    }
    return l;
}

QStringList ResultsLabels()
{
    // Row 0 is blank because the view writes the sheet's title there. The place of a label is its
    // row, so a label added or removed moves the headings at 10 and 15, which the view formats by
    // number.
    return {QString(),
            QStringLiteral("Opening Account Balance"),
            QStringLiteral("Brokerage & Fees"),
            TaxName,
            QStringLiteral("Finance Costs"),
            QStringLiteral("Corporate Action"),
            QStringLiteral("Total Market To Market"),
            QStringLiteral("Total Cash"),
            QStringLiteral("Total Margin Required"),
            QStringLiteral("Closing Account Balance"),
            QStringLiteral("Profit/loss"),
            QStringLiteral("Gross P & L"),
            QStringLiteral("Gross Unrealized P & L"),
            QStringLiteral("Gross Short P & L ") + CurrencySymbol,
            QStringLiteral("Gross Long P & L ") + CurrencySymbol,
            QStringLiteral("Open Exposure"),
            QStringLiteral("Short Call Option Exposure"),
            QStringLiteral("Short Put Option Exposure"),
            QStringLiteral("Short Stock Exposure"),
            QStringLiteral("Total Exposure"),
            QStringLiteral("Portfolio Heat ") + CurrencySymbol,
            QStringLiteral("Portfolio Heat %")};
}

bool IsOneMonth(const QDate &start, const QDate &end)
{
    // The end is worked out from the start, so month lengths and leap years need no table: from 1
    // February 2024 the next month starts on 1 March, and a day less is 29 February. A range of 1
    // to 28 February 2024 is therefore not a whole month.
    return start.isValid() && start.day() == 1 && end == start.addMonths(1).addDays(-1);
}

QString ResultsTitle(bool allTrades, const QDate &start, const QDate &end)
{
    const QString lead = QStringLiteral("Account balance and fees for ");
    // Tested first, because the pickers may still hold the days of an earlier choice while "All
    // Trades" is selected.
    if (allTrades)
        return lead + QStringLiteral("all months");
    const auto text = [](const QDate &day, const QString &picture) {
        const zv::Variant v(zv::Date::FromQDate(day));
        // With no date format set, the date goes through the plain Format call instead of an empty
        // picture.
        return picture.isEmpty() ? zv::Format(v) : zv::FormatPicture(v, picture);
    };
    // The month's name stands without its year: 1 to 31 March 2024 gives "Account balance and fees
    // for March", while 1 to 15 March is written as two dates.
    if (IsOneMonth(start, end))
        return lead + zv::Format(zv::Variant(zv::Date::FromQDate(start)), QStringLiteral("mmmm"));
    return lead + text(start, DateFormat) + QStringLiteral(" to ") + text(end, DateFormat);
}

QString TotalsCaption(bool allTrades, const QDate &start, const QDate &end)
{
    return !allTrades && IsOneMonth(start, end) ? QStringLiteral("Month Totals") : QStringLiteral("Totals");
}

QString LayoutFile(const QString &tag)
{
    // The parts are joined without a separator, so WorkingPath has to end in one. The All,
    // Strategies and Open Positions tabs share the tag "Trade" and so share one file.
    return WorkingPath + QStringLiteral("Layouts/") + tag + QStringLiteral(".zsf");
}

} // namespace trade_view
