#pragma once
// What the trade window reads from the portfolio: the chosen broker's fee schedule, a security code,
// the stored fills of a trade and the stored trade itself. Each takes the connection it reads and
// raises the database layer's error for the window to report under its own routine.
#include "trade_entry/FeeEngine.h"
#include "trade_entry/Fills.h"

#include "db/Connection.h"
#include "db/Recordset.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace trade_entry {

// The broker's schedule as the window shows and the fee engine uses it; false, and `schedule`
// unchanged, when there is no such broker.
bool ReadBrokerSchedule(zv::db::Connection &db, std::int32_t brokerId, BrokerSchedule &schedule);

struct SecurityCode {
    QString contractSize; // "" when not stored
    QString company; // "" when not stored
};
// The code's row found by the "Code" index; nothing when the code is not known.
std::optional<SecurityCode> FindSecurityCode(zv::db::Connection &db, const QString &code);

// The multiplier a lot of its own (a CFD's, an ISF's) starts at: that of the code's last lot of the
// instrument, by open date then entry; else the code's contract size `codeSize`, unless that is its
// options' or futures' (the code has such lots), which is no measure of it; else "1".
QString OwnLotMultiplier(zv::db::Connection &db, const QString &code, std::int32_t instrumentId,
                         const QString &codeSize);

// The fills stored for the opening lot `tradeId`, in table order, as the fills grid shows them.
std::vector<FillText> StoredFills(zv::db::Connection &db, std::int32_t tradeId);

// The stored lot with its code (tblBuy.*, tblCodes.Code); nullptr when there is no such lot.
std::unique_ptr<zv::db::Recordset> OpenStoredTrade(zv::db::Connection &db, std::int32_t buyId);

} // namespace trade_entry
