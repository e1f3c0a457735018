#pragma once
// Whether a lot a window read earlier is still there and still open. A window that acts on a lot it
// listed asks this before it asks its question, and again inside its save: another window may have
// deleted or closed the lot meanwhile, and acting on it then would store rows for a lot that is gone.
#include "db/Connection.h"

#include <QString>
#include <cstdint>

namespace lot_state {

enum class State { Open, Closed, Gone };

State Of(zv::db::Connection &db, std::int32_t buyId);

// What the window says when it refuses to act on the lot.
const QString &GoneMessage();
const QString &ClosedMessage();

// The refusal for a lot in `state`; "" when the lot may be acted on. A window that may act on a closed
// lot too (a finance entry) passes `mustBeOpen` false.
QString Refusal(State state, bool mustBeOpen = true);

// The refusal of a window that would only open on the lot.
QString OpeningRefusal(State state);

// Raised inside a save's transaction, so that it rolls back, when the lot is found not to be there or not
// open after all; `IsRefusal` tells such an error from a failure, and its description is the message.
void RaiseUnless(zv::db::Connection &db, std::int32_t buyId, bool mustBeOpen = true);
bool IsRefusal(long number, const QString &description);

} // namespace lot_state
