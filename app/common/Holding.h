#pragma once
// An account's holding of a code: which open lots make it up and how many units they hold. Worked
// out here for every window that closes, pays on or prices one position, so that none of them
// counts another account's lots; corporate actions of the security itself are not holdings and
// apply to every account.
#include "db/Connection.h"
#include "runtime/Value.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace holding {

struct Holding {
    std::int32_t accountId = 0;
    std::int32_t codeId = 0;
    std::vector<std::int32_t> instruments; // empty: any instrument
    std::optional<bool> isLong; // unset: either side
    QString optionCode; // empty: any option code
};

// The position lot `buyId` belongs to: its account, code, side and instrument, and its option code
// when it has one. Nothing when the lot is not stored.
std::optional<Holding> PositionOf(zv::db::Connection &db, std::int32_t buyId);

// The condition on tblBuy that selects the holding's open lots; its values are appended to `params`
// in the order of their markers.
QString OpenLotsCondition(const Holding &holding, std::vector<zv::Variant> &params);

// The units of those lots; 0 when there are none.
double Quantity(zv::db::Connection &db, const Holding &holding);

} // namespace holding
