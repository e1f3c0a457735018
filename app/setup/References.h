#pragma once
// The reference rows every trade refers to: accounts, brokers and finance providers, read for their
// editors and written under the single-default rule, and the instruments and codes the preferences
// change at once. Each save raises zv::Error for its window to log; nothing of a failed save stays.
#include "db/Connection.h"
#include "runtime/Value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace setup {

struct AccountRecord {
    std::int32_t id = 0; // 0: a new account
    QString name;
    QString number; // "" stored Null
    std::int32_t typeId = 0;
    bool active = true;
    bool isDefault = false;
};

struct BrokerRecord {
    std::int32_t id = 0; // 0: a new broker
    zv::Variant system; // 0 or 1; Null when none was chosen
    QString name, contact, webAddress; // "" stored Null
    zv::Variant fee, percentFee; // a number, or Null
    double clearingHouseFees = 0, contractFee = 0;
    zv::Variant taxRate = 0.0; // Null only as read from an old row
    bool isDefault = false, roundBrokerageTax = false, roundClearingTax = false, percentIncTax = false;
    bool minIncTax = false, roundOptionPrice = false, clearingIncTax = false;
    bool active = true;
};

struct FinanceRecord {
    std::int32_t id = 0; // 0: a new provider
    QString name;
    double longPercent = 0, shortPercent = 0, daysInYear = 365;
    bool longCredit = true, shortCredit = false, active = true, isDefault = false;
};

std::optional<AccountRecord> ReadAccount(zv::db::Connection &db, std::int32_t id);
std::optional<BrokerRecord> ReadBroker(zv::db::Connection &db, std::int32_t id);
std::optional<FinanceRecord> ReadFinance(zv::db::Connection &db, std::int32_t id);

// True when an open trade is booked to the account.
bool AccountHasOpenTrades(zv::db::Connection &db, std::int32_t id);

// Each writes its row (a new one for id 0 or an id not found) and, for a default, clears the flag on
// every other row, in one transaction; returns the row's key.
std::int32_t SaveAccount(zv::db::Connection &db, const AccountRecord &account);
std::int32_t SaveBroker(zv::db::Connection &db, const BrokerRecord &broker);
std::int32_t SaveFinance(zv::db::Connection &db, const FinanceRecord &finance);

// The rows of the preferences' grids, one tab-separated text per row, first cell the key; the last
// ("Edit") cell is left empty for the picture.
QStringList AccountRows(zv::db::Connection &db);
QStringList BrokerRows(zv::db::Connection &db);
QStringList FinanceRows(zv::db::Connection &db);

struct Instrument {
    std::int32_t id = 0;
    QString name;
    bool active = false;
    bool isDefault = false;
};
std::vector<Instrument> Instruments(zv::db::Connection &db);
void SetInstrumentActive(zv::db::Connection &db, std::int32_t id, bool active);
// Makes the instrument the only default (an inactive one included).
void MakeDefaultInstrument(zv::db::Connection &db, std::int32_t id);

// Rewrites every security code, active or not.
void SetEveryCodeExchange(zv::db::Connection &db, std::int32_t exchangeId);
void SetEveryCodeUpdateVia(zv::db::Connection &db, int updateVia);

} // namespace setup
