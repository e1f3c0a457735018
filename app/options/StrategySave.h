#pragma once
// Saving a strategy: one tblWrite row, and per leg an open trade in tblBuy with its cash-ledger line,
// all in one transaction. The window gathers its boxes into StrategyDetails, recalculates the sheet,
// asks the refusal and the question here, and calls SaveStrategy.
#include "common/LotState.h"
#include "options/Worksheet.h"

#include "db/Connection.h"
#include "runtime/Value.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace options {

struct StrategyDetails {
    QString code; // txtCode
    bool brokerChosen = false;
    bool brokersListed = true; // false: the portfolio has no active broker to choose
    std::int32_t brokerId = 0;
    zv::Date opened; // dtBuyDate
    QString multiplier; // txtSharesinoption
    QString sharePrice; // txtSharePrice
    bool systemListShown = true; // false when the portfolio has no active trading system
    std::int32_t systemId = 0; // 0: none chosen
    std::int32_t accountId = 0;
    std::int32_t financeId = 0;
    QString savedStrategy; // cmbTradeType's text
    QString strategyName; // txtStrategyName
    QString notes; // txtStrategyNotes
    QString writeId; // lblWrite_ID: the strategy row to rewrite
    QString convertId; // lblConvert_ID: a trade to attach
    QString gst; // lblGST
    int decimals = 2; // Decimals
    // The strategy row as the window opened it; nothing remembered for a new one, whose header is written whole.
    lot_state::Opened asOpened;
};

// The message of the first detail or leg that stops the save, "" when it may go on.
QString SaveRefusal(const StrategyDetails &details, const Sheet &sheet, const zv::Date &today);
// "Continue with save for <name>?"
QString SaveQuestion(const StrategyDetails &details);

// The ledger text of a leg, as the trade is stored.
struct LegLedger {
    QString type; // the type row's text
    bool isShort = false;
    double qty = 0;
    QString optionCode;
    double strike = 0;
    zv::Date expiry;
    double openingPrice = 0;
    double amount = 0; // the ledger amount, unsigned
};
QString LegDescription(const LegLedger &leg, const QString &code, int decimals);

struct StrategySaveOutcome {
    bool saved = false;
    std::int32_t writeId = 0;
    std::vector<std::int32_t> buyIds; // in series order
};

// Stores the strategy from the recalculated sheet. The security code is checked (and added) once,
// before the transaction; a failure inside rolls everything back and is logged as "btnSave_Click".
StrategySaveOutcome SaveStrategy(zv::db::Connection &connection, const StrategyDetails &details, const Sheet &sheet);

} // namespace options
