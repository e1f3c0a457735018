/*
 * Writes what the trader types or ticks in the trade grid into the lot's row of tblBuy. The shared
 * path seeks the row by primary key, reads Eof as "the lot is gone", sets one field and calls
 * Update. A market price leaves that path: the recordset is closed and current_price::Set stores
 * the figure for the security. The range checks come before the row is opened, so a figure refused
 * there has touched nothing.
 */
#include "trade_view/TradeGridEdits.h"

#include "common/CurrentPrice.h"
#include "common/NumberRange.h"
#include "common/modFunctions.h"

#include "db/Recordset.h"

#include <cmath>

namespace trade_view {

namespace {

void OpenLot(zv::db::Recordset &rs, zv::db::Connection &db, long buyId)
{
    rs.SetIndex(QStringLiteral("PrimaryKey"));
    rs.Open(QStringLiteral("tblBuy"), db, zv::db::adOpenKeyset, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
    rs.Seek(zv::Variant(std::int32_t(buyId)));
}

} // namespace

EditOutcome StoreGridEdit(zv::db::Connection &db, long buyId, int key, const QString &text, int decimals,
                          QString *refusal)
{
    const auto refuse = [refusal](const QString &message) {
        if (refusal)
            *refusal = message;
        return EditOutcome::OutOfRange;
    };
    const bool money = key == 16 || key == 36; // the price and the margin are currency columns
    const QString caption = key == 16   ? QStringLiteral("Current Market Price")
                            : key == 36 ? QStringLiteral("Total Margin")
                            : key == 10 ? QStringLiteral("Profit Target")
                                        : QStringLiteral("Stop Loss");
    // A margin takes no negative figure; the others are stored as their size.
    if (QString range = common::OutOfRange(caption, text, money ? zv::VarType::Currency : zv::VarType::Double,
                                           key == 36 ? common::Sign::NotNegative : common::Sign::Any);
        !range.isEmpty())
        return refuse(range);
    // A margin is money put up: a negative one is no margin, not its size.
    if (key == 36)
        if (QString limits = common::OutsideBounds(caption, text, {.low = 0}); !limits.isEmpty())
            return refuse(limits);
    // PercentValue is handed a copy, so the caller's text stays as typed. A stop loss typed as
    // -2.5 is stored as 2.5.
    QString typed = text;
    const double value = std::fabs(PercentValue(typed, std::int16_t(decimals)));
    zv::db::Recordset rs;
    OpenLot(rs, db, buyId);
    if (rs.Eof())
        return EditOutcome::Missing;
    // Tested before the switch, so a price typed on a closed lot does not reach the open lots of
    // its security either.
    if (!zv::CBool(FieldValue(rs.Value(QStringLiteral("TradeOpen")))))
        return EditOutcome::Closed;
    switch (key) {
    case 36: rs.SetValue("Margin", value); break;
    case 16: {
        // The price is the security's: every open lot of it takes it.
        rs.Close();
        const current_price::Priced priced = current_price::Set(db, buyId, value);
        if (!priced.refusal.isEmpty())
            return refuse(priced.refusal);
        // An empty list means no lot took the price, which is reported like a missing lot.
        return priced.lots.empty() ? EditOutcome::Missing : EditOutcome::Stored;
    }
    case 10: rs.SetValue("Target", value); break;
    case 11: rs.SetValue("intStopLoss", value); break;
    // A key outside the four columns leaves before Update, so nothing is written.
    default: return EditOutcome::Closed;
    }
    rs.Update();
    return EditOutcome::Stored;
}

bool StoreReconciled(zv::db::Connection &db, long buyId, bool sell, bool reconciled)
{
    zv::db::Recordset rs;
    OpenLot(rs, db, buyId);
    if (rs.Eof())
        return false;
    rs.SetValue(sell ? "reconciled_sell" : "reconciled", reconciled);
    rs.Update();
    return true;
}

} // namespace trade_view
