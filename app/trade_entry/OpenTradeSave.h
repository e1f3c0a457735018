#pragma once
// The opening-side write of a trade: its tblBuy row, its fills and its cash-ledger line, in one
// transaction, so a failure leaves nothing half-written.
#include "trade_entry/Fills.h"
#include "trade_entry/OpenTrade.h"

#include <cstdint>
#include <vector>

namespace trade_entry {

struct ConfirmChoice {
    std::int32_t accountId = 0;
    std::int32_t systemId = 0;
    std::int32_t financeId = 0;
    bool insurance = false;
};

struct SaveOutcome {
    bool saved = false;
    bool refused = false; // the edited lot was closed, deleted or changed meanwhile: told, nothing stored
    std::int32_t buyId = 0;
    std::int32_t codeId = 0;
};

// What a save says when the portfolio has no active trading system to assign a trade to.
QString NoActiveSystemMessage();
// The line that tells where brokers are added, for a save that needs one.
QString NewBrokersHint();

// The confirmation's checks: the message for the first missing choice, "" when all are made.
// `systemListShown` is false when the portfolio has no active trading system.
QString ConfirmRefusal(const ConfirmChoice &choice, bool systemListShown);

// The account, system, finance provider and insurance the edited lot was stored with, as the entry's
// hidden labels hold them.
ConfirmChoice StoredChoice(const OpenTradeEntry &entry);

// The columns of the lot the save writes from the trader's entries and choices, `codeId` the code's row.
lot_state::Columns TradeColumns(const OpenTradeEntry &entry, const ConfirmChoice &choice, std::int32_t codeId,
                                int decimals);
// What the save writes for the lot `loaded` (the window's entry as it opened the lot) when nothing is typed:
// the lot's stored choices and code.
lot_state::Columns UntouchedColumns(const OpenTradeEntry &loaded, int decimals);

// Writes the trade. `fills` is null when the fills window is not loaded. Failures are logged and
// rolled back; the outcome says whether the trade is stored. An edit (a trade id in the entry) stores
// only while its lot is still there, open and as the window opened it, and writes only what the trader
// changed: a column changed both here and in another window is refused. Refused, it says so and stores
// nothing.
SaveOutcome SaveOpenTrade(const OpenTradeEntry &entry, const ConfirmChoice &choice, const std::vector<FillText> *fills,
                          const QString &description, int decimals);

} // namespace trade_entry
