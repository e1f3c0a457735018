#pragma once
// The position-size calculator's sums: the capital and open long positions it shows, the four
// money-management models and the result text. The window copies its boxes into SizeInputs, calls
// CalculateSize and writes the outcome back, so all of it runs without a window.
#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace options {

// The entries of the model list, in list order (the index is the model).
enum class MoneyModel { None = 0, FixedDollar = 1, FixedDollarRisk = 2, FixedPercentRisk = 3 };
QStringList MoneyModelNames();

// The model-dependent boxes a model enables; no model chosen (-1) or an unknown one leaves them all on.
struct ModelBoxes {
    bool quantity = true;
    bool percent = true;
    bool capital = true;
    bool dollarRisk = true;
};
ModelBoxes EnabledBoxes(int model);

// A box's number as a calculation reads it: "%" dropped, currency and grouping understood, else the
// leading number ("12abc" 12, letters 0), rounded half away from zero to the boxes' 2 places.
double ReadBox(const QString &text);

// The portfolio's maximum trade percent as the "% Account to Risk" box shows it; "" when there is no
// settings row or the value is empty.
QString MaxTradePercentText(zv::db::Connection &db);
// Each active account's last ledger balance (by Log_date, then log_ID), added up; an account without
// ledger rows adds nothing.
double TotalCapital(zv::db::Connection &db);
// The open long trades at their current value (their cost when they have none); 0 when `include` is off.
double OpenLongPositions(zv::db::Connection &db, bool include);

struct SizeInputs {
    int model = -1; // the list index; -1 when nothing is chosen
    double qty = 0; // Q
    double price = 0; // P
    double stopLoss = 0; // SL
    double target = 0; // TG
    double leverage = 0; // L, in percent
    double percent = 0; // % of the account to risk
    double capital = 0; // Cap
    double dollarRisk = 0; // DR
    int decimals = 2; // the program's price places
    // The price and each box the model works from (EnabledBoxes) hold a number: an empty one is no 0.
    bool complete = true;
};

struct SizeOutcome {
    // Leverage above 100: nothing else is computed and the box is emptied.
    bool leverageRefused = false;
    // The new text of the result label; nothing when it keeps its text (no model chosen).
    std::optional<QString> result;
    // The hidden units label: the units as a whole number.
    QString units;
};

inline const QString kLeverageTooHigh = QStringLiteral("Leverage can not be greater then 100.");
inline const QString kMissingData = QStringLiteral("Please check all data is entered.");

SizeOutcome CalculateSize(const SizeInputs &in);

// The leverage box's value as "Submit Trade" hands it on: a plain number, "0" when empty.
QString PlainNumber(double value);

} // namespace options
