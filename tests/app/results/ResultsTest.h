/*
 * Feeds the row calculator from memory instead of a database. A test takes the ready-made lot,
 * overrides columns through Set or Merge, and passes the record with settings to Calc, which
 * returns the finished row. Both builders return by value, so changes made in one test don't reach
 * another.
 */
#pragma once
// A lot of the trade tabs' query as a table of column values, for the row calculators.
#include "results/ResultRecord.h"
#include "results/TradeRow.h"

#include <QHash>
#include <initializer_list>
#include <utility>

namespace resultstest {

class MapRecord : public results::ResultRecord {
public:
    MapRecord() = default;
    MapRecord(std::initializer_list<std::pair<const char *, zv::Variant>> values) { Set(values); }
    // Overwrites columns already present and keeps the rest; a name listed twice takes its last
    // value. Returning the record lets calls be chained.
    MapRecord &Set(std::initializer_list<std::pair<const char *, zv::Variant>> values)
    {
        for (const auto &[k, v] : values)
            values_[QString::fromLatin1(k)] = v;
        return *this;
    }
    // On a clash the other record's value wins, including a stored Null.
    MapRecord &Merge(const MapRecord &other)
    {
        for (auto it = other.values_.begin(); it != other.values_.end(); ++it)
            values_[it.key()] = it.value();
        return *this;
    }
    // A column that was never set reads as Null rather than failing. Names must match exactly,
    // case and table prefix included: "tblBuy.BuyDate" is found in the lot below, "BuyDate" is
    // not.
    zv::Variant Value(const char *name) const override
    {
        const auto it = values_.find(QString::fromLatin1(name));
        return it == values_.end() ? zv::Variant::Null() : *it;
    }

private:
    QHash<QString, zv::Variant> values_;
};

// An open long share lot: 500 at 2.00, cost 1000, fees in 20 (18 + 2), opened 1 June 2024.
inline MapRecord LongShareLot()
{
    return MapRecord{{"Buy_ID", 7},
                     {"Code", "BHP"},
                     {"Company", "BHP Group"},
                     {"Instrument", "Share"},
                     {"ExchangeCode", "ASX"},
                     {"Long", true},
                     {"Short", false},
                     {"Put", false},
                     {"Call", false},
                     {"tblBuy.TradeOpen", true},
                     {"tblBuy.BuyDate", zv::Date::FromYMD(2024, 6, 1)},
                     {"Opening_Price", 2.0},
                     {"Opening_Qty", 500.0},
                     {"SharesinOption", 0.0},
                     {"TotalCost", 1000.0},
                     {"BrokerageIn", 18.0},
                     {"OCHFees", 2.0},
                     {"Instrument_ID", 2},
                     {"Accountname", "Main"},
                     {"SystemName", "Breakout"}};
}

// Settings with every switch off and nothing by default, prices at 2 places, today 14 June 2024.
inline results::TradeSettings PlainSettings()
{
    results::TradeSettings s;
    s.decimals = 2;
    // A fixed day keeps results independent of the clock; the lot above is then 13 days old.
    s.today = QDate(2024, 6, 14);
    return s;
}

inline results::TradeRow Calc(const MapRecord &rec, const results::TradeSettings &s)
{
    results::TradeRow row;
    results::CalculateTradeRow(rec, s, row);
    return row;
}

} // namespace resultstest
