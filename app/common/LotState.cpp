#include "common/LotState.h"

#include "common/modFunctions.h"

#include "db/Recordset.h"
#include "runtime/Error.h"

#include <QStringList>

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

namespace {

struct RowTable {
    const char *select; // the key of one row, bound
    const char *noun;
};

// In the order of Row; the statements are the program's own, the id is bound.
constexpr RowTable kRowTables[] = {
    {"SELECT Buy_ID FROM tblBuy WHERE Buy_ID = ?", "trade"},
    {"SELECT Bank_ID FROM tblBank WHERE Bank_ID = ?", "entry"},
    {"SELECT Dividend_ID FROM tblDividend WHERE Dividend_ID = ?", "dividend"},
    {"SELECT Code_ID FROM tblCodes WHERE Code_ID = ?", "code"},
    {"SELECT Notes_ID FROM tblNotes WHERE Notes_ID = ?", "note"},
    {"SELECT Write_ID FROM tblWrite WHERE Write_ID = ?", "strategy"},
    {"SELECT Watch_ID FROM tblWatch WHERE Watch_ID = ?", "watch-list line"},
};
constexpr int kRowKinds = int(sizeof kRowTables / sizeof kRowTables[0]);
static_assert(kRowKinds == int(Row::WatchLine) + 1, "one table per kind of row");

const RowTable &TableOf(Row row)
{
    return kRowTables[int(row)];
}

} // namespace

bool Stored(zv::db::Connection &db, Row row, std::int32_t id)
{
    zv::db::Recordset rs;
    rs.Open(QString::fromLatin1(TableOf(row).select), db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly,
            zv::db::adCmdText, {zv::Variant(id)});
    return !rs.Eof();
}

QString DeletedMessage(Row row)
{
    if (row == Row::Trade)
        return GoneMessage();
    return QStringLiteral("This %1 has been deleted in another window, so nothing has been saved.")
        .arg(QLatin1String(TableOf(row).noun));
}

const QString &ClosedMeanwhileMessage()
{
    static const QString text =
        QStringLiteral("This trade has been closed in another window, so nothing has been saved.");
    return text;
}

const QString &ChangedMeanwhileMessage()
{
    static const QString text =
        QStringLiteral("This trade has been changed in another window, so nothing has been saved.");
    return text;
}

QString OpenedState(zv::db::Connection &db, Row row, std::int32_t id)
{
    if (row != Row::Trade)
        return Stored(db, row, id) ? QStringLiteral("stored") : QString();
    zv::db::Recordset lot;
    lot.Open(QStringLiteral("SELECT TradeOpen, Code_ID, Opening_Qty, Opening_Price FROM tblBuy WHERE Buy_ID = ?"), db,
             zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(id)});
    if (lot.Eof())
        return QString();
    QStringList parts;
    for (const char *column : {"TradeOpen", "Code_ID", "Opening_Qty", "Opening_Price"})
        parts << zv::CStr(FieldValue(lot.Value(column)));
    return parts.join(QLatin1Char('|'));
}

QString EditRefusal(zv::db::Connection &db, Row row, std::int32_t id, const QString &opened)
{
    if (id <= 0)
        return QString();
    if (row == Row::Trade) {
        const State state = Of(db, id);
        if (state == State::Gone)
            return GoneMessage();
        if (state == State::Closed)
            return ClosedMeanwhileMessage();
        return opened.isEmpty() || OpenedState(db, row, id) == opened ? QString() : ChangedMeanwhileMessage();
    }
    return Stored(db, row, id) ? QString() : DeletedMessage(row);
}

void RaiseUnlessAsOpened(zv::db::Connection &db, Row row, std::int32_t id, const QString &opened)
{
    const QString refusal = EditRefusal(db, row, id, opened);
    if (!refusal.isEmpty())
        zv::Raise(kRefused, refusal);
}

bool IsRefusal(long number, const QString &description)
{
    if (number != kRefused)
        return false;
    if (description == GoneMessage() || description == ClosedMessage() || description == ClosedMeanwhileMessage() ||
        description == ChangedMeanwhileMessage())
        return true;
    for (int kind = 0; kind < kRowKinds; ++kind)
        if (description == DeletedMessage(Row(kind)))
            return true;
    return false;
}

} // namespace lot_state
