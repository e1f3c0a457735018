/*
 * Keeps the market price and value of open lots in tblBuy in step, so that lots of the same
 * security share a price. SecurityKey decides which lots belong together, and the readers gather
 * them with the asked lot first. Set, SetAll and Rescale then pass them to Store, which checks the
 * whole group before it writes. These three run inside a JoinedTransaction, so the reads and the
 * writes belong to one unit of work. HeldBy and Take work as a pair around a change to a lot.
 */
#include "common/CurrentPrice.h"

#include "common/JoinedTransaction.h"
#include "common/LotMoney.h"
#include "common/NumberRange.h"
#include "common/modFunctions.h"

#include "db/Recordset.h"
#include "runtime/Error.h"
#include "runtime/Value.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace current_price {

namespace {

// Shared by the three queries in this file, because Read fetches these columns by name; a field
// added to Read must be added here too.
const QString kColumns = QStringLiteral("Buy_ID, Code_ID, Instrument_ID, OptionCode, Strike, ExpireDate, Call, Put, "
                                        "TradeOpen, Long, tempPrice, Opening_Qty, SharesinOption");

// One tblBuy row cut down to what pricing needs. The key is the SecurityKey text, and a price of 0
// means the lot has not been priced.
struct Lot {
    long buyId = 0;
    QString key;
    bool open = false, isLong = false;
    double price = 0, qty = 0, shares = 0;
};

double Number(const zv::Variant &v)
{
    return zv::CDbl(FieldValue(v));
}

Lot Read(const zv::db::Recordset &rs)
{
    Lot l;
    l.buyId = long(zv::CLng(FieldValue(rs.Value("Buy_ID"))));
    const zv::Variant expiry = rs.Value("ExpireDate");
    double day = 0;
    // Drops the time of day, so lots expiring on the same day get the same key: 45000.75 becomes
    // 45000. A lot without an expiry keeps 0.
    if (!expiry.IsNull() && !expiry.IsEmpty())
        day = std::floor(zv::CDate(expiry).Serial());
    l.key = SecurityKey(NullfieldText(rs.Value("Code_ID")), NullfieldText(rs.Value("Instrument_ID")),
                        NullfieldText(rs.Value("OptionCode")), Number(rs.Value("Strike")), day,
                        zv::CBool(FieldValue(rs.Value("Call"))), zv::CBool(FieldValue(rs.Value("Put"))));
    l.open = zv::CBool(FieldValue(rs.Value("TradeOpen")));
    l.isLong = zv::CBool(FieldValue(rs.Value("Long")));
    l.price = Number(rs.Value("tempPrice"));
    l.qty = Number(rs.Value("Opening_Qty"));
    l.shares = Number(rs.Value("SharesinOption"));
    return l;
}

// Lot `buyId` first, then the other open lots of its security; empty when the lot is not stored.
std::vector<Lot> SecurityLots(zv::db::Connection &db, long buyId)
{
    // One read: the lot and the open lots of its code (by the code's index: every lot may share the
    // instrument); the rest of the key is compared as the key says.
    std::vector<Lot> lots;
    zv::db::Recordset rs;
    const zv::Variant id{std::int32_t(buyId)};
    // The id is bound twice, once for each placeholder. The open condition applies to the other
    // lots alone, so the asked lot comes back even when it is closed and callers must test that
    // themselves.
    rs.Open(QStringLiteral("SELECT ") + kColumns +
                QStringLiteral(" FROM tblBuy WHERE Buy_ID = ? OR (Code_ID = (SELECT Code_ID FROM tblBuy WHERE "
                               "Buy_ID = ?) AND TradeOpen = True) ORDER BY Buy_ID"),
            db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {id, id});
    // Rows arrive in Buy_ID order, so the asked lot may turn up late. Holding the others back puts
    // it first: asked for 7, rows 3, 7, 9 become 7, 3, 9.
    std::vector<Lot> others;
    for (; !rs.Eof(); rs.MoveNext()) {
        Lot l = Read(rs);
        if (l.buyId == buyId)
            lots.push_back(std::move(l));
        else
            others.push_back(std::move(l));
    }
    rs.Close();
    if (lots.empty())
        return lots;
    // The query matched on the code alone; comparing keys drops lots that differ in instrument,
    // option, strike, expiry or side of the option.
    for (Lot &l : others)
        if (l.key == lots.front().key)
            lots.push_back(std::move(l));
    return lots;
}

} // namespace

// Two lots are the same security exactly when these texts are equal. Empty parts keep their
// separators so that positions stay fixed: code 12, instrument 1, with no option, strike or
// expiry, gives 12|1||0|0||.
QString SecurityKey(const QString &codeId, const QString &instrumentId, const QString &optionCode, double strike,
                    double expiryDay, bool call, bool put)
{
    // A share and its options, or two series of one option, are priced apart.
    return QStringList{codeId,
                       instrumentId,
                       optionCode.trimmed(),
                       QString::number(strike),
                       QString::number(expiryDay),
                       call ? QStringLiteral("C") : QString(),
                       put ? QStringLiteral("P") : QString()}
        .join(QLatin1Char('|'));
}

namespace {

// Prices `lots` (the asked lot first, then the other open lots of its security) at `price`.
Priced Store(zv::db::Connection &db, std::vector<Lot> lots, double price, bool sideOnly)
{
    // Returned as it stands, with no lots and no refusal, when the asked lot is missing or closed.
    Priced r;
    if (lots.empty() || !lots.front().open)
        return r;
    // Narrows the group to the long or short side of the asked lot, which itself always stays in.
    if (sideOnly) {
        const bool isLong = lots.front().isLong;
        std::erase_if(lots, [isLong](const Lot &l) { return l.isLong != isLong; });
    }
    if (QString range = common::OutOfRange(QStringLiteral("Current Market Price"), price, zv::VarType::Currency);
        !range.isEmpty()) {
        r.refusal = range;
        return r;
    }
    // All values are worked out and checked before the first UPDATE, so a refusal leaves every lot
    // of the group as it was. The values stay in step with the lots by index.
    std::vector<double> values;
    for (const Lot &l : lots) {
        const double value = lot_money::Value(price, l.qty, l.shares);
        if (QString range = common::OutOfRange(QStringLiteral("Current Market Value"), value, zv::VarType::Currency);
            !range.isEmpty()) {
            r.refusal = range;
            return r;
        }
        values.push_back(value);
    }
    for (std::size_t i = 0; i < lots.size(); ++i) {
        db.Execute(QStringLiteral("UPDATE tblBuy SET tempPrice = ?, tempValue = ? WHERE Buy_ID = ?"),
                   {zv::Variant(zv::Currency::FromDouble(price)), zv::Variant(zv::Currency::FromDouble(values[i])),
                    zv::Variant(std::int32_t(lots[i].buyId))});
        // Reports the lots actually written; SetAll relies on this to know which ones are done.
        r.lots.push_back(lots[i].buyId);
    }
    return r;
}

} // namespace

// The commit also runs after a refusal, which is harmless to the data because Store has then
// written nothing.
Priced Set(zv::db::Connection &db, long buyId, double price, bool sideOnly)
{
    common::JoinedTransaction transaction(db);
    Priced r = Store(db, SecurityLots(db, buyId), price, sideOnly);
    transaction.Commit();
    return r;
}

// Gives one result for each price, in the order received. A refusal is recorded in its own result
// and does not stop the rest of the batch.
std::vector<Priced> SetAll(zv::db::Connection &db, const std::vector<LotPrice> &prices)
{
    std::vector<Priced> out;
    if (prices.empty())
        return out;
    common::JoinedTransaction transaction(db);
    // Every open lot, by id and by security, read once.
    QHash<long, Lot> byId;
    QHash<QString, std::vector<long>> bySecurity;
    {
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("SELECT ") + kColumns +
                    QStringLiteral(" FROM tblBuy WHERE TradeOpen = True ORDER BY Buy_ID"),
                db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText);
        for (; !rs.Eof(); rs.MoveNext()) {
            Lot l = Read(rs);
            // The key has to be used before the next line moves the lot away.
            bySecurity[l.key].push_back(l.buyId);
            byId.insert(l.buyId, std::move(l));
        }
        rs.Close();
    }
    QHash<long, double> done; // lots priced by an earlier one of the batch
    for (const LotPrice &p : prices) {
        // With lots 3 and 5 of one security, pricing 3 at 10 also writes 5, so a following 5 at 10
        // is reported without another write. A following 5 at 11 differs and prices the group
        // again, so the later price wins.
        if (const auto d = done.constFind(p.buyId); d != done.constEnd() && *d == p.price) {
            out.push_back({{p.buyId}, QString()});
            continue;
        }
        std::vector<Lot> lots;
        // A lot that is closed or not stored is absent from the map; the list then stays empty and
        // Store returns an empty result.
        if (const auto it = byId.constFind(p.buyId); it != byId.constEnd()) {
            lots.push_back(*it);
            for (const long id : bySecurity.value(it->key))
                if (id != p.buyId)
                    lots.push_back(byId.value(id));
        }
        out.push_back(Store(db, std::move(lots), p.price, p.sideOnly));
        for (const long id : out.back().lots)
            done.insert(id, p.price);
    }
    transaction.Commit();
    return out;
}

// Moves market prices by the split ratio and recomputes values from the quantities stored at that
// moment. It does not change quantities, so a caller that rescales them must do so first for the
// values to match.
void Rescale(zv::db::Connection &db, std::int32_t codeId, std::int32_t instrumentId, double held, double now)
{
    // A zero in held would divide by zero, and a zero in now would wipe out the prices.
    if (held == 0 || now == 0)
        return;
    common::JoinedTransaction transaction(db);
    // QHash has no dependable iteration order, so this list keeps the order of work the same from
    // run to run.
    std::vector<QString> keys; // in the order first met
    QHash<QString, std::vector<Lot>> bySecurity;
    {
        zv::db::Recordset rs;
        rs.Open(QStringLiteral("SELECT ") + kColumns +
                    QStringLiteral(" FROM tblBuy WHERE Code_ID = ? AND Instrument_ID = ? AND TradeOpen = True "
                                   "ORDER BY Buy_ID"),
                db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText,
                {zv::Variant(codeId), zv::Variant(instrumentId)});
        for (; !rs.Eof(); rs.MoveNext()) {
            Lot l = Read(rs);
            if (!bySecurity.contains(l.key))
                keys.push_back(l.key);
            bySecurity[l.key].push_back(std::move(l));
        }
        rs.Close();
    }
    // For held 2 and now 1 the factor is 0.5, and a price of 10 becomes 5. For 3 and 1 it becomes
    // 3.3333 after rounding. The sign of the ratio is ignored.
    const double factor = std::fabs(now / held);
    for (const QString &key : keys) {
        std::vector<Lot> &lots = bySecurity[key];
        // The first priced lot by Buy_ID speaks for the whole security, so unpriced lots beside it
        // receive the new price too. A security without any price is left alone.
        const auto priced = std::find_if(lots.cbegin(), lots.cend(), [](const Lot &l) { return l.price > 0; });
        if (priced == lots.cend())
            continue;
        // Kept to the places the price column keeps, so each value is its lot's units at the stored price.
        const double price = zv::Round(priced->price * factor, 4, zv::Rounding::HalfEven);
        // Unlike Set, a refusal here becomes an error, which leaves before the commit below.
        if (const Priced r = Store(db, std::move(lots), price, false); !r.refusal.isEmpty())
            zv::Raise(zv::err::Overflow, r.refusal);
    }
    transaction.Commit();
}

// Starts at index 1 to pass over the asked lot, and takes the lowest Buy_ID that has a price. The
// result 0 means no other open lot has one.
double OfOthers(zv::db::Connection &db, long buyId)
{
    const std::vector<Lot> lots = SecurityLots(db, buyId);
    for (std::size_t i = 1; i < lots.size(); ++i)
        if (lots[i].price > 0)
            return lots[i].price;
    return 0;
}

// Records key and price for a later Take. A missing or closed lot gives an empty record, whose
// price Take must not apply.
Held HeldBy(zv::db::Connection &db, long buyId)
{
    const std::vector<Lot> lots = SecurityLots(db, buyId);
    if (lots.empty() || !lots.front().open)
        return {};
    return {lots.front().key, lots.front().price};
}

// Gives a lot its price after a change, with the record HeldBy made before it. A price already
// held by other open lots of its present security comes first; the lot's own earlier price is the
// fallback.
void Take(zv::db::Connection &db, long buyId, const Held &before)
{
    if (const double price = OfOthers(db, buyId); price > 0) {
        Set(db, buyId, price);
        return;
    }
    if (before.price <= 0)
        return;
    // The old price returns only if the lot is still the same security: a lot priced at 10 and
    // then moved to another code has a new key, so the 10 is not carried over.
    if (const std::vector<Lot> lots = SecurityLots(db, buyId); !lots.empty() && lots.front().key == before.key)
        Set(db, buyId, before.price);
}

} // namespace current_price
