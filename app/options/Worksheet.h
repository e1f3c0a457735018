#pragma once
// The strategy worksheet: the legs grid as a table of cell texts, the leg values, totals and the
// strategy's results, and the normalising of a typed cell. The window copies its grid into a Sheet,
// runs these routines and copies it back, so everything here runs without a window.
#include "trade_entry/FeeEngine.h"

#include "runtime/Error.h"
#include "runtime/Value.h"

#include <QString>
#include <array>
#include <functional>

namespace options {

constexpr int kSheetRows = 20;
constexpr int kSheetCols = 6; // column 0 the labels, 1 to 5 the legs
constexpr int kFirstLeg = 1;
constexpr int kLastLeg = 5;

// Rows of the legs grid.
namespace row {
constexpr int Heading = 0;
constexpr int Type = 1;
constexpr int OptionCode = 2;
constexpr int Expiry = 3;
constexpr int Strike = 4;
constexpr int Spacer = 5;
constexpr int Qty = 6;
constexpr int Price = 7;
constexpr int Brokerage = 8; // with tax
constexpr int Total = 9; // signed: short legs positive, long legs negative
constexpr int Days = 10;
constexpr int OchInc = 11; // hidden from here to 17
constexpr int OchEx = 12;
constexpr int OchTax = 13;
constexpr int Unused = 14;
constexpr int BrokerageEx = 15;
constexpr int Value = 16; // unsigned leg value, the fees' base
constexpr int BrokerageTax = 17;
constexpr int Margin = 18;
constexpr int Buttons = 19;
} // namespace row

using Sheet = std::array<std::array<QString, kSheetCols>, kSheetRows>;

// The results frame and the tax total, as the window's labels hold them.
struct SheetTotals {
    QString costs = QStringLiteral("0"); // lblCosts
    QString credits = QStringLiteral("0"); // lblCredits
    QString debits = QStringLiteral("0"); // lblDebits
    QString spread = QStringLiteral("0"); // lblSpread
    QString income = QStringLiteral("0"); // lblIncome
    QString gst; // lblGST: plain number text
};

// A fault ends the routine it happened in; the sink gets the routine's name and the error.
using ErrorSink = std::function<void(const QString &routine, const zv::Error &error)>;

struct SheetContext {
    QString multiplier; // txtSharesinoption
    zv::Date opened; // dtBuyDate
    int decimals = 2; // Decimals
    trade_entry::BrokerSchedule schedule; // the chosen broker's, as cmbBroker_Click loaded it
    ErrorSink sink;
};

// A cell's or box's number: "%" dropped, 0 when not a number, rounded half away from zero to `places`.
double Read(const QString &text, int places);
// Currency text with `digits` places (-1: the regional default).
QString Money(double value, int digits);

// Leg kinds by the text of the type row (compared exactly).
bool IsShortLeg(const QString &type);
bool IsLongLeg(const QString &type);
bool IsStockLeg(const QString &type);
bool IsEmptyLeg(const QString &type); // "" or " "

// The first leg's quantity or price the sheet's arithmetic cannot hold, named by its series; empty
// when every one fits.
QString SheetOutOfRange(const Sheet &sheet);

// Days, values and totals of every leg, the fees, then the results. False when a fault ended it
// before its last step (the greeks then stay as they are). A sheet SheetOutOfRange refuses is told in
// a message and left as it is.
bool CalculateSheet(Sheet &sheet, SheetTotals &totals, const SheetContext &context);

// The fee rows of every leg and the running costs and tax sums; run by CalculateSheet.
void CalcBrokerage(Sheet &sheet, SheetTotals &totals, const trade_entry::BrokerSchedule &schedule, int decimals,
                   const ErrorSink &sink = {});

// Why the typed `text` of a number cell (quantity, price, strike, margin) of series `col` cannot stand: it
// holds no number, or none its column holds, named by its series and row. Empty for an empty cell, a
// number that fits, and the other rows.
QString TypedCellRefusal(int row, int col, const QString &text);

// The text a cell of `row` shows after the user typed `text` into it.
QString AfterEditText(int row, const QString &text, int decimals);

// The broker list's entry: company name, a space, the minimum fee as "####.00" with the symbol where the
// regional money form puts it ("$29.95", "9,90 €").
QString BrokerEntryText(const QString &company, const zv::Variant &fee, const QString &currencySymbol);

// The graph centre as a plain number rounded to 2 places (from the security price or as typed).
QString CentreText(const QString &text);
// The graph centre moved one increment up or down, in currency form.
QString MovedCentre(const QString &centre, const QString &increment, bool up, int decimals);
// True when a typed volatility is above the limit of 100.
bool VolatilityTooHigh(const QString &text);

} // namespace options
