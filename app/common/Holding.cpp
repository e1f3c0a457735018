/*
 * Describes the position a buy lot belongs to and turns that description into a query on tblBuy.
 * PositionOf fills a Holding from one stored lot, OpenLotsCondition writes a Holding as a
 * condition with its values, and Quantity sums the lots that condition selects. Instruments, side
 * and option code add no condition when empty or unset, so a sparser Holding matches more lots.
 */
#include "common/Holding.h"

#include "common/modFunctions.h"

#include "db/Recordset.h"

#include <QStringList>

namespace holding {

std::optional<Holding> PositionOf(zv::db::Connection &db, std::int32_t buyId)
{
    zv::db::Recordset lot;
    lot.Open(QStringLiteral("SELECT Account_ID, Code_ID, Long, Instrument_ID, OptionCode FROM tblBuy WHERE Buy_ID = ?"),
             db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {zv::Variant(buyId)});
    if (lot.Eof())
        return std::nullopt;
    Holding h;
    h.accountId = zv::CLng(FieldValue(lot.Value("Account_ID")));
    h.codeId = zv::CLng(FieldValue(lot.Value("Code_ID")));
    h.instruments = {zv::CLng(FieldValue(lot.Value("Instrument_ID")))};
    h.isLong = zv::CBool(FieldValue(lot.Value("Long")));
    h.optionCode = NullfieldText(lot.Value("OptionCode"));
    lot.Close();
    return h;
}

QString OpenLotsCondition(const Holding &h, std::vector<zv::Variant> &params)
{
    QString sql = QStringLiteral("tblBuy.TradeOpen = True AND tblBuy.Account_ID = ? AND tblBuy.Code_ID = ?");
    params.emplace_back(h.accountId);
    params.emplace_back(h.codeId);
    if (!h.instruments.empty()) {
        QStringList any;
        for (std::int32_t id : h.instruments) {
            any << QStringLiteral("tblBuy.Instrument_ID = ?");
            params.emplace_back(id);
        }
        // Instruments 3 and 7 add " AND (tblBuy.Instrument_ID = ? OR tblBuy.Instrument_ID = ?)";
        // without the brackets the OR would let in other accounts' lots.
        sql += QStringLiteral(" AND (") + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // The side is one of two fixed texts, never a typed value.
    if (h.isLong)
        sql += *h.isLong ? QStringLiteral(" AND tblBuy.Long = True") : QStringLiteral(" AND tblBuy.Long = False");
    if (!h.optionCode.isEmpty()) {
        sql += QStringLiteral(" AND tblBuy.OptionCode = ?");
        params.emplace_back(h.optionCode);
    }
    return sql;
}

double Quantity(zv::db::Connection &db, const Holding &h)
{
    std::vector<zv::Variant> params;
    const QString where = OpenLotsCondition(h, params);
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Sum(tblBuy.Opening_Qty) AS Held FROM tblBuy WHERE ") + where, db,
            zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, params);
    // A Sum without grouping gives one row even when no lot matches, with Null in it, so Eof alone
    // does not tell an empty holding.
    const double held = rs.Eof() ? 0 : zv::CDbl(FieldValue(rs.Value("Held")));
    rs.Close();
    return held;
}

} // namespace holding
