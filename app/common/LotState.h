#pragma once
// Whether a row a window read earlier is still as the window opened it. A window that acts on a lot it
// listed, or writes back a row it edits, asks this before it asks its question, and again inside its
// save: another window may have deleted, closed or changed the row meanwhile, and acting on it then
// would close a lot that is no longer the one shown, or put back what the other window stored.
#include "db/Connection.h"
#include "db/Recordset.h"
#include "runtime/Error.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

namespace lot_state {

enum class State { Open, Closed, Gone };

State Of(zv::db::Connection &db, std::int32_t buyId);

// What a window says when it refuses to act on the lot.
const QString &GoneMessage();
const QString &ClosedMessage();

// The refusal for a lot in `state`; "" when the lot may be acted on. For a window that may act on a
// closed lot too (a finance entry, a trade attached to a strategy), `mustBeOpen` false.
QString Refusal(State state, bool mustBeOpen = true);

// The refusal of a window that would only open on the lot.
QString OpeningRefusal(State state);

// Raised inside the save of such a window, so that it rolls back, when the lot is not there (or not
// open) after all.
void RaiseUnless(zv::db::Connection &db, std::int32_t buyId, bool mustBeOpen = true);

// ---- a row as the window opened it

// The kinds of row a window acts on or edits in place: a trade, a bank entry, a dividend, a security
// code, a journal note, a strategy, a line of the watch list.
enum class Row { Trade, BankEntry, Dividend, Code, Note, Strategy, WatchLine };

// Whether the row `id` of that kind is stored.
bool Stored(zv::db::Connection &db, Row row, std::int32_t id);

// What a save says, and stores nothing, when its row has gone meanwhile, and when the lot it acts on
// has been closed meanwhile.
QString DeletedMessage(Row row);
const QString &ClosedMeanwhileMessage();

// One column a save writes: its name in the row's table, the value, and the words the trader knows it
// by ("Stop Loss").
struct Column {
    QString name;
    zv::Variant value;
    QString caption;
};
using Columns = std::vector<Column>;

// The row as a window opened it, column by column: what was stored then and, for a window that writes
// the row back, what its save writes when nothing has been typed (its untouched columns). A default one
// remembers nothing: its save checks only that the row is still there (a trade, still open) and writes
// every column.
class Opened {
public:
    Opened() = default;
    // Every column of row `id` as stored now; one that remembers nothing when the row is not stored.
    static Opened Read(zv::db::Connection &db, Row row, std::int32_t id);
    // A lot as a window listed it, from the listing's current record: what identifies the lot (its
    // being open, its code, quantity, opening price and date).
    static Opened ListedLot(const zv::db::Recordset &listing);

    bool Remembers() const { return remembers_; }
    // The column as stored when the row was opened; Empty when it was not read.
    zv::Variant Value(const QString &column) const;
    bool Holds(const QString &column) const;

    void SetUntouched(const Columns &columns);
    const zv::Variant *Untouched(const QString &column) const;

private:
    bool remembers_ = false;
    QHash<QString, zv::Variant> stored_; // by lower-case name
    QHash<QString, zv::Variant> untouched_;
};

// Whether two values of a column are the same to the trader: Null, Empty and "" are nothing, numbers
// compare as numbers whatever their type, dates as dates.
bool Same(const zv::Variant &a, const zv::Variant &b);

// The refusal of a save on row `id` ("" when it may go on): the row is still stored and, a trade, still
// open and still of the code, quantity and opening price `opened` remembers, which is the one check of
// every window that closes a lot or writes one back; a lot changed meanwhile is refused naming what
// changed. An id of 0 or less is a new row, and nothing is checked.
QString AsOpenedRefusal(zv::db::Connection &db, Row row, std::int32_t id, const Opened &opened = Opened());

// Raised inside the save's transaction, so that it rolls back and nothing is stored; `IsRefusal` tells it
// from a failure, and its description is the message.
void RaiseUnlessAsOpened(zv::db::Connection &db, Row row, std::int32_t id, const Opened &opened = Opened());

// Writes the window's `edited` columns into `rs`, which stands on the row as stored now (or on a new
// row). A column the window left as it opened it keeps what is stored, so that what another window
// stored there meanwhile stays; one the trader changed is written, unless another window has stored a
// different value in it meanwhile: then nothing is written and the refusal naming those columns is raised.
// True when a column the trader left keeps a value other than the window's: what the save works out
// from the row then comes from the row as stored.
bool PutEdited(zv::db::Recordset &rs, Row row, const Opened &opened, const Columns &edited);

// Whether `error` is one of the refusals above (or of RaiseUnless), whose description is the message.
bool IsRefusal(const zv::Error &error);

} // namespace lot_state
