#include "common/LotState.h"

#include "common/modFunctions.h"

#include "db/Recordset.h"
#include "runtime/Error.h"

namespace lot_state {

namespace {

// The database's own number for a row that is not there.
constexpr long kRefused = 3021;

} // namespace

State Of(zv::db::Connection &db, std::int32_t buyId)
{
    zv::db::Recordset lot;
    lot.Open(QStringLiteral("SELECT TradeOpen FROM tblBuy WHERE Buy_ID = ?"), db, zv::db::adOpenForwardOnly,
             zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    if (lot.Eof())
        return State::Gone;
    return zv::CBool(FieldValue(lot.Value("TradeOpen"))) ? State::Open : State::Closed;
}

const QString &GoneMessage()
{
    static const QString text =
        QStringLiteral("This trade has been deleted in another window, so nothing has been saved.");
    return text;
}

const QString &ClosedMessage()
{
    static const QString text = QStringLiteral("This trade has already been closed.");
    return text;
}

QString Refusal(State state, bool mustBeOpen)
{
    if (state == State::Gone)
        return GoneMessage();
    if (state == State::Closed && mustBeOpen)
        return ClosedMessage();
    return QString();
}

QString OpeningRefusal(State state)
{
    if (state == State::Gone)
        return QStringLiteral("This trade has been deleted in another window.");
    return Refusal(state);
}

void RaiseUnless(zv::db::Connection &db, std::int32_t buyId, bool mustBeOpen)
{
    const QString refusal = Refusal(Of(db, buyId), mustBeOpen);
    if (!refusal.isEmpty())
        zv::Raise(kRefused, refusal);
}

bool IsRefusal(long number, const QString &description)
{
    return number == kRefused && (description == GoneMessage() || description == ClosedMessage());
}

} // namespace lot_state
