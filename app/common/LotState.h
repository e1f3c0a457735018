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

// ---- a row an edit window holds while another window may close or delete it

// The kinds of row a window edits in place: a trade's opening side, a bank entry, a dividend, a security
// code, a journal note, a strategy, a line of the watch list.
enum class Row { Trade, BankEntry, Dividend, Code, Note, Strategy, WatchLine };

// Whether the row `id` of that kind is stored.
bool Stored(zv::db::Connection &db, Row row, std::int32_t id);

// What the save of an edit says, and stores nothing, when its row has gone meanwhile; when the lot it
// edits has been closed meanwhile; and when the lot has been changed in place meanwhile.
QString DeletedMessage(Row row);
const QString &ClosedMeanwhileMessage();
const QString &ChangedMeanwhileMessage();

// What an edit window remembers of its row as it opens it: of a lot, its being open, its code, quantity
// and price, which a close, a change of symbol or a split change in place (its market price and the like
// are not part of it); of the other kinds, that the row is there. "" when the row is not stored.
QString OpenedState(zv::db::Connection &db, Row row, std::int32_t id);

// The refusal of the save of an edit of row `id` ("" when it may go on): the row is still stored and, a
// trade, still open, which is the only state the trade window edits a lot in (its save writes the lot
// as open), and still as `opened` (OpenedState when the window opened it; "" checks no more than that).
// An id of 0 or less is a new row, and nothing is checked.
QString EditRefusal(zv::db::Connection &db, Row row, std::int32_t id, const QString &opened = QString());

// Raised inside the edit's transaction, so that it rolls back and no row is added in place of the one
// that has gone; `IsRefusal` tells it from a failure, and its description is the message.
void RaiseUnlessAsOpened(zv::db::Connection &db, Row row, std::int32_t id, const QString &opened = QString());

} // namespace lot_state
