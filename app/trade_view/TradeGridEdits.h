#pragma once
// What the trade grid's edits and check boxes store in the lot's row.
#include "db/Connection.h"

#include <QString>

namespace trade_view {

enum class EditOutcome { Missing, Closed, Stored, OutOfRange };

// Stores a value typed into the Trade layout's column of `key` (10 target, 11 stop loss, 16 market
// price, 36 margin) in lot `buyId` (a market price in every open lot of its security): the text read as a number with
// `decimals` places, its sign dropped. A closed lot is not written, nor a number its columns cannot hold: OutOfRange,
// with the message naming the column in `refusal`. Other errors are raised.
EditOutcome StoreGridEdit(zv::db::Connection &db, long buyId, int key, const QString &text, int decimals,
                          QString *refusal = nullptr);

// Stores a reconciliation flag of lot `buyId` (the closing side with `sell`); false when the lot is gone.
bool StoreReconciled(zv::db::Connection &db, long buyId, bool sell, bool reconciled);

} // namespace trade_view
