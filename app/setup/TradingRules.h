#pragma once
// The trader's own discipline: the trading systems trades are grouped by, and the ordered rules the
// checklist asks before a trade. Each write raises zv::Error with nothing of it stored.
#include "db/Connection.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace setup {

struct TradingSystem {
    std::int32_t id = 0; // 0: a new system
    QString name;
    bool active = true;
    bool isDefault = false;
};

// Every system in the table's order.
std::vector<TradingSystem> TradingSystems(zv::db::Connection &db);
std::optional<TradingSystem> ReadTradingSystem(zv::db::Connection &db, std::int32_t id);
// Saves under the single-default rule; returns the row's key.
std::int32_t SaveTradingSystem(zv::db::Connection &db, const TradingSystem &system);

struct TradingRule {
    std::int32_t id = 0;
    QString text;
};

// The rules in position order.
std::vector<TradingRule> TradingRules(zv::db::Connection &db);
// Rewrites rule `id`'s text, or adds a rule after the last position (1 for the first rule) when no
// rule has that id. Returns the rule's key.
std::int32_t SaveTradingRule(zv::db::Connection &db, std::int32_t id, const QString &text);
void DeleteTradingRule(zv::db::Connection &db, std::int32_t id);
// Numbers the rules 0, 1, 2 ... in the order given, in one transaction; ids no longer stored are skipped.
void WriteRuleOrder(zv::db::Connection &db, const std::vector<std::int32_t> &ids);

} // namespace setup
