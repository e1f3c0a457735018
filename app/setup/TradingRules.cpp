/*
 * Stores the trading systems and the ordered list of trading rules. Systems are read through one
 * shared row converter and saved through SaveSingleDefault, which works from the table description
 * kept here. Rules are shown by position: a new one goes to the end, WriteRuleOrder renumbers them
 * from 0, and a delete leaves a gap, which does no harm because only the relative order counts.
 */
#include "setup/TradingRules.h"

#include "common/JoinedTransaction.h"
#include "common/SingleDefault.h"
#include "db/Recordset.h"
#include "runtime/Value.h"

namespace setup {

namespace {

const SingleDefaultTable kSystems{QStringLiteral("tblSystem"), QStringLiteral("PrimaryKey"),
                                  QStringLiteral("System_ID"), QStringLiteral("Default")};

QString Text(const zv::Variant &v)
{
    return v.IsNull() || v.IsEmpty() ? QString() : zv::CStr(v);
}

// A blank flag counts as false, so a row without a value is neither active nor the default.
bool Flag(const zv::Variant &v)
{
    return !v.IsNull() && !v.IsEmpty() && zv::CBool(v);
}

// The values are matched to the struct by place, so their order here must follow its fields. The
// row must carry all four columns, which is why the single read selects *.
TradingSystem SystemOf(const zv::db::Recordset &rs)
{
    return {zv::CLng(rs("System_ID")), Text(rs("SystemName")), Flag(rs("Active")), Flag(rs("Default"))};
}

} // namespace

std::vector<TradingSystem> TradingSystems(zv::db::Connection &db)
{
    std::vector<TradingSystem> out;
    zv::db::Recordset rs;
    // No sort is asked for, so callers should not rely on the order of the systems.
    rs.Open(QStringLiteral("tblSystem"), db, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdTable);
    for (; !rs.Eof(); rs.MoveNext())
        out.push_back(SystemOf(rs));
    rs.Close();
    return out;
}

std::optional<TradingSystem> ReadTradingSystem(zv::db::Connection &db, std::int32_t id)
{
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM tblSystem WHERE System_ID = ?"), db, {zv::Variant(id)});
    std::optional<TradingSystem> found;
    if (!rs.Eof())
        found = SystemOf(rs);
    rs.Close();
    return found;
}

std::int32_t SaveTradingSystem(zv::db::Connection &db, const TradingSystem &system)
{
    // The key and the default flag go in as arguments; the callback fills in just the remaining
    // columns, name and active.
    return SaveSingleDefault(db, kSystems, system.id, system.isDefault, [&](zv::db::Recordset &rs) {
        rs.SetValue("SystemName", system.name.isEmpty() ? zv::Variant::Null() : zv::Variant(system.name));
        rs.SetValue("Active", zv::Variant(system.active));
    });
}

std::vector<TradingRule> TradingRules(zv::db::Connection &db)
{
    std::vector<TradingRule> out;
    zv::db::Recordset rs;
    // The key breaks ties, so rules that share a position still come out in the same order each
    // time.
    rs.Open(QStringLiteral("SELECT rule_ID, Rule, position_ID FROM tblRule ORDER BY position_ID, rule_ID"), db);
    for (; !rs.Eof(); rs.MoveNext())
        out.push_back({zv::CLng(rs("rule_ID")), Text(rs("Rule"))});
    rs.Close();
    return out;
}

std::int32_t SaveTradingRule(zv::db::Connection &db, std::int32_t id, const QString &text)
{
    common::JoinedTransaction transaction(db);
    zv::db::Recordset rs;
    rs.SetIndex(QStringLiteral("PrimaryKey"));
    rs.Open(QStringLiteral("tblRule"), db, zv::db::adOpenStatic, zv::db::adLockOptimistic, zv::db::adCmdTableDirect);
    // A rule that is found keeps its position and gets only new text; id 0 or an unknown id leads
    // to a new row.
    rs.Seek({zv::Variant(id)});
    if (rs.Eof()) {
        // After the last position, so a delete never makes two rules share one.
        zv::db::Recordset last;
        last.Open(QStringLiteral("SELECT position_ID FROM tblRule WHERE position_ID IS NOT NULL ORDER BY position_ID "
                                 "DESC"),
                  db);
        // With positions 1 and 3 left after a delete, the next is 4; counting the rows would give
        // 3 again. The first rule of an empty table gets 1. Null positions are filtered out above,
        // so the conversion gets a number.
        const std::int32_t next = last.Eof() ? 1 : zv::CLng(last("position_ID")) + 1;
        last.Close();
        rs.AddNew();
        rs.SetValue("position_ID", zv::Variant(next));
    }
    rs.SetValue("Rule", zv::Variant(text));
    rs.Update();
    const std::int32_t saved = zv::CLng(rs("rule_ID"));
    rs.Close();
    transaction.Commit();
    return saved;
}

void DeleteTradingRule(zv::db::Connection &db, std::int32_t id)
{
    // An id that matches no row deletes nothing and raises no error by itself.
    db.Execute(QStringLiteral("DELETE FROM tblRule WHERE rule_ID = ?"), {zv::Variant(id)});
}

void WriteRuleOrder(zv::db::Connection &db, const std::vector<std::int32_t> &ids)
{
    common::JoinedTransaction transaction(db);
    // The place in the list becomes the position: ids 7, 3, 5 get 0, 1, 2. A rule left out keeps
    // its old number and may then tie with another, so pass the full list. The transaction keeps a
    // failure halfway from leaving a mixed order.
    for (std::size_t i = 0; i < ids.size(); ++i)
        db.Execute(QStringLiteral("UPDATE tblRule SET position_ID = ? WHERE rule_ID = ?"),
                   {zv::Variant(static_cast<std::int32_t>(i)), zv::Variant(ids[i])});
    transaction.Commit();
}

} // namespace setup
