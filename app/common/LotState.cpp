/*
 * Compares a row as stored now with what a window remembered of it, before the window acts on the
 * row or writes it back. The checks query the database afresh and answer with a refusal text,
 * empty when the action may go on; the raising functions turn that text into an error whose number
 * and source mark it as a refusal. An Opened carries two maps, the values stored at opening and
 * the values an untouched save would write, and PutEdited weighs both against the current record
 * to choose the columns it sets.
 */
#include "common/LotState.h"

#include "common/Globals.h"
#include "common/NumberRange.h"
#include "common/modFunctions.h"

#include "runtime/Format.h"

#include <QStringList>

namespace lot_state {

namespace {

// The database's own number for a row that is not there; the source tells a refusal from a failure.
constexpr long kRefused = 3021;
const QString kSource = QStringLiteral("lot_state");

[[noreturn]] void Refuse(const QString &message)
{
    throw zv::Error(kRefused, message, kSource);
}

// Both maps of Opened are filled and searched through this key, so a column is found whatever the
// case its name is written in.
QString Key(const QString &column)
{
    return column.toLower();
}

} // namespace

State Of(zv::db::Connection &db, std::int32_t buyId)
{
    zv::db::Recordset lot;
    lot.Open(QStringLiteral("SELECT TradeOpen FROM tblBuy WHERE Buy_ID = ?"), db, zv::db::adOpenForwardOnly,
             zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    // An empty result has no record to read TradeOpen from, so the deleted case is settled first.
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

// A closed lot with `mustBeOpen` false falls through to the empty text, the same answer an open
// lot gets.
QString Refusal(State state, bool mustBeOpen)
{
    if (state == State::Gone)
        return GoneMessage();
    if (state == State::Closed && mustBeOpen)
        return ClosedMessage();
    return QString();
}

// Words the deleted case without the ending about saving, as the window was only opening. A closed
// lot is refused too, because Refusal requires an open one by default.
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
        Refuse(refusal);
}

namespace {

struct RowTable {
    const char *table;
    const char *key;
    const char *noun;
};

// In the order of Row.
constexpr RowTable kRowTables[] = {
    {"tblBuy", "Buy_ID", "trade"},
    {"tblBank", "Bank_ID", "entry"},
    {"tblDividend", "Dividend_ID", "dividend"},
    {"tblCodes", "Code_ID", "code"},
    {"tblNotes", "Notes_ID", "note"},
    {"tblWrite", "Write_ID", "strategy"},
    {"tblWatch", "Watch_ID", "watch-list line"},
};
constexpr int kRowKinds = int(sizeof kRowTables / sizeof kRowTables[0]);
// The count is tied to WatchLine being the last kind, so a kind added after it needs a table entry
// and its own name here. The order of the entries is not checked and must follow the enum.
static_assert(kRowKinds == int(Row::WatchLine) + 1, "one table per kind of row");

const RowTable &TableOf(Row row)
{
    return kRowTables[int(row)];
}

// The statement of one row of the kind; the names are the program's own, the id is bound.
QString RowSelect(Row row, const QString &columns)
{
    const RowTable &t = TableOf(row);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columns, QLatin1String(t.table), QLatin1String(t.key));
}

// What identifies a lot to the windows that list it.
constexpr const char *kLotIdentity[] = {"TradeOpen", "Code_ID", "Opening_Qty", "Opening_Price", "BuyDate"};

// A code whose row is not stored gives an empty text, so the message can still be put together.
QString CodeText(zv::db::Connection &db, const zv::Variant &codeId)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Code FROM tblCodes WHERE Code_ID = ?"), db, zv::db::adOpenForwardOnly,
            zv::db::adLockReadOnly, zv::db::adCmdText, {codeId});
    return rs.Eof() ? QString() : NullfieldText(rs.Value("Code"));
}

QString QuantityText(const zv::Variant &v)
{
    const double qty = zv::CDbl(FieldValue(v));
    return zv::FormatNumber(zv::Variant(qty), common::QuantityPlaces(qty));
}

// Shows two places, and more only where rounding to two would lose part of the price, so that a
// small change is visible in the message.
QString PriceText(const zv::Variant &v)
{
    const double price = zv::CDbl(FieldValue(v));
    return zv::FormatCurrency(zv::Variant(price), common::PlacesKept(price, 2, common::kPricePlaces));
}

// "" when the lot is still what `opened` remembers of it; otherwise the refusal naming what changed.
QString LotChanged(zv::db::Connection &db, std::int32_t id, const Opened &opened)
{
    zv::db::Recordset lot;
    lot.Open(RowSelect(Row::Trade, QStringLiteral("Code_ID, Opening_Qty, Opening_Price")), db,
             zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(id)});
    // AsOpenedRefusal reads the lot's state in a separate query, so this one tests for a missing
    // row again.
    if (lot.Eof())
        return GoneMessage();
    QStringList changes;
    // Adds a part such as "quantity 100 is now 150" when the two values differ. A column that was
    // not remembered is skipped, since its Empty value would otherwise look like a change.
    auto compare = [&](const char *column, const QString &caption, QString (*text)(const zv::Variant &)) {
        const QString name = QString::fromLatin1(column);
        if (!opened.Holds(name))
            return;
        const zv::Variant was = opened.Value(name);
        const zv::Variant now = lot.Value(column);
        if (!Same(was, now))
            changes << caption + QLatin1Char(' ') + text(was) + QStringLiteral(" is now ") + text(now);
    };
    // The code is compared by its id but shown by its text, which needs the connection, so it
    // cannot go through `compare`.
    if (opened.Holds(QStringLiteral("Code_ID")) && !Same(opened.Value(QStringLiteral("Code_ID")), lot.Value("Code_ID")))
        changes << QStringLiteral("code ") + CodeText(db, opened.Value(QStringLiteral("Code_ID"))) +
                       QStringLiteral(" is now ") + CodeText(db, lot.Value("Code_ID"));
    compare("Opening_Qty", QStringLiteral("quantity"), QuantityText);
    compare("Opening_Price", QStringLiteral("opening price"), PriceText);
    if (changes.isEmpty())
        return QString();
    QString lotName = QStringLiteral("This trade");
    // The remembered date serves to name the trade; a different BuyDate is not itself counted as a
    // change.
    if (const zv::Variant bought = opened.Value(QStringLiteral("BuyDate")); bought.IsDate())
        lotName =
            QStringLiteral("The trade opened on ") + zv::FormatPicture(zv::Variant(zv::CDate(bought)), DateFormat);
    return lotName + QStringLiteral(" has been changed in another window (") + changes.join(QStringLiteral(", ")) +
           QStringLiteral("), so nothing has been saved.");
}

// Two captions give "A and B", three give "A, B and C"; a single one stands alone.
QString JoinedCaptions(const QStringList &captions)
{
    if (captions.size() < 2)
        return captions.join(QString());
    return QStringList(captions.mid(0, captions.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           captions.back();
}

} // namespace

bool Stored(zv::db::Connection &db, Row row, std::int32_t id)
{
    zv::db::Recordset rs;
    rs.Open(RowSelect(row, QLatin1String(TableOf(row).key)), db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly,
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

Opened Opened::Read(zv::db::Connection &db, Row row, std::int32_t id)
{
    Opened opened;
    zv::db::Recordset rs;
    rs.Open(RowSelect(row, QStringLiteral("*")), db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly,
            zv::db::adCmdText, {zv::Variant(id)});
    // Returning before `remembers_` is set keeps a missing row apart from one whose columns were
    // read.
    if (rs.Eof())
        return opened;
    opened.remembers_ = true;
    for (int i = 0; i < rs.FieldCount(); ++i) {
        const zv::db::Field field = rs.Fields(i);
        opened.stored_.insert(Key(field.Name()), field.Value());
    }
    return opened;
}

Opened Opened::ListedLot(const zv::db::Recordset &listing)
{
    Opened opened;
    opened.remembers_ = true;
    // The listing has to supply each of these columns by name. Columns outside the list are not
    // held, and PutEdited makes no clash test for them.
    for (const char *column : kLotIdentity)
        opened.stored_.insert(Key(QString::fromLatin1(column)), listing.Value(column));
    return opened;
}

zv::Variant Opened::Value(const QString &column) const
{
    return stored_.value(Key(column));
}

bool Opened::Holds(const QString &column) const
{
    return stored_.contains(Key(column));
}

// Replaces the earlier set as a whole, so a call must pass every column that counts as untouched.
void Opened::SetUntouched(const Columns &columns)
{
    untouched_.clear();
    for (const Column &c : columns)
        untouched_.insert(Key(c.name), c.value);
}

// Null means no untouched value was given, which differs from a value that is itself Empty. The
// pointer leads into the map, so it must not be kept past the next SetUntouched or the life of
// this object.
const zv::Variant *Opened::Untouched(const QString &column) const
{
    const auto it = untouched_.constFind(Key(column));
    return it == untouched_.constEnd() ? nullptr : &it.value();
}

bool Same(const zv::Variant &a, const zv::Variant &b)
{
    auto nothing = [](const zv::Variant &v) {
        return v.IsEmpty() || v.IsNull() || (v.Type() == zv::VarType::String && v.AsString().isEmpty());
    };
    // Nothing matches only nothing: an emptied text equals a Null column, while a stored 0 differs
    // from both.
    if (nothing(a) || nothing(b))
        return nothing(a) && nothing(b);
    auto number = [](const zv::Variant &v) {
        switch (v.Type()) {
        case zv::VarType::Boolean:
        case zv::VarType::Integer:
        case zv::VarType::Long:
        case zv::VarType::Double:
        case zv::VarType::Currency: return true;
        default: return false;
        }
    };
    if (number(a) && number(b))
        return zv::CDbl(a) == zv::CDbl(b);
    // One Date is enough to compare as dates, provided the other side passes IsDate; both are
    // tested before either is converted.
    if (a.Type() == zv::VarType::Date || b.Type() == zv::VarType::Date)
        return a.IsDate() && b.IsDate() && zv::CDate(a).Serial() == zv::CDate(b).Serial();
    if (a.Type() == zv::VarType::String && b.Type() == zv::VarType::String)
        return a.AsString() == b.AsString();
    // Mixed kinds differ, such as the number 5 and the text "5", so callers need to pass values of
    // the column's own kind.
    return false;
}

QString AsOpenedRefusal(zv::db::Connection &db, Row row, std::int32_t id, const Opened &opened)
{
    if (id <= 0)
        return QString();
    if (row != Row::Trade)
        return Stored(db, row, id) ? QString() : DeletedMessage(row);
    // Deleted and closed are settled before the columns are compared, so the message gives the
    // more basic reason.
    const State state = Of(db, id);
    if (state == State::Gone)
        return GoneMessage();
    if (state == State::Closed)
        return ClosedMeanwhileMessage();
    return opened.Remembers() ? LotChanged(db, id, opened) : QString();
}

void RaiseUnlessAsOpened(zv::db::Connection &db, Row row, std::int32_t id, const Opened &opened)
{
    const QString refusal = AsOpenedRefusal(db, row, id, opened);
    if (!refusal.isEmpty())
        Refuse(refusal);
}

bool PutEdited(zv::db::Recordset &rs, Row row, const Opened &opened, const Columns &edited)
{
    std::vector<const Column *> writes;
    QStringList clashes;
    bool kept = false;
    // This pass only sorts the columns. Nothing is set in `rs` until all are judged, so a clash in
    // the last column also holds back the first.
    for (const Column &c : edited) {
        if (opened.Remembers()) {
            // The comparison is with what an untouched save writes, which may differ from the
            // stored value. If that is 10 and the box still gives 10, a 12 stored meanwhile stays
            // and `kept` becomes true.
            if (const zv::Variant *untouched = opened.Untouched(c.name); untouched && Same(*untouched, c.value)) {
                // The trader left it: what is stored stays.
                kept = kept || !Same(rs.Value(c.name), c.value);
                continue;
            }
            if (opened.Holds(c.name)) {
                const zv::Variant now = rs.Value(c.name);
                // Take a column opened at 10 and now stored as 12: entering 15 clashes, but
                // entering 12 does not, as both windows agree. If 10 is still stored, 15 is simply
                // written.
                if (!Same(now, opened.Value(c.name)) && !Same(now, c.value)) {
                    clashes << c.caption;
                    continue;
                }
            }
        }
        writes.push_back(&c);
    }
    // Columns may share a caption; dropping repeats keeps the list readable and lets the count
    // choose between "has" and "have".
    clashes.removeDuplicates();
    if (!clashes.isEmpty())
        Refuse(QStringLiteral("The %1 of this %2 %3 been changed in another window while you changed %4 here, so "
                              "nothing has been saved.")
                   .arg(JoinedCaptions(clashes), QLatin1String(TableOf(row).noun),
                        clashes.size() > 1 ? QStringLiteral("have") : QStringLiteral("has"),
                        clashes.size() > 1 ? QStringLiteral("them") : QStringLiteral("it")));
    // Sets the fields and calls no update, so storing the record is left to the caller.
    for (const Column *c : writes)
        rs.SetValue(c->name, c->value);
    return kept;
}

bool IsRefusal(const zv::Error &error)
{
    return error.Number() == kRefused && error.Source() == kSource;
}

} // namespace lot_state
