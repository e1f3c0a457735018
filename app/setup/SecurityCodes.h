#pragma once
// The security codes as their list and editor keep them, and the exchange's dividend page for a code.
#include "common/LotState.h"

#include "db/Connection.h"
#include "runtime/Value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace setup {

struct CodeRecord {
    std::int32_t id = 0; // 0: a new code
    QString code;
    QString company; // "" stored Null
    zv::Variant dividendDate; // a date, or Null
    double dividendAmount = 0;
    std::int32_t contractSize = 0;
    std::int32_t contractType = -1; // 0 American, 1 European, -1 none
    zv::Variant sectorId; // Empty: left as it is
    std::int32_t updateVia = -1; // 0 the DDE link, 1 the web quote, -1 none
    std::int32_t exchangeId = 0;
    lot_state::Opened opened; // the stored code as its editor opened it; nothing for a new one
};

std::optional<CodeRecord> ReadCode(zv::db::Connection &db, std::int32_t id);

// True when a row other than `exceptId` holds the code, compared as the column compares (without
// regard to case).
bool CodeTaken(zv::db::Connection &db, const QString &code, std::int32_t exceptId);

// The code's columns as its save writes them; an Empty date or sector is not written.
lot_state::Columns CodeColumns(const CodeRecord &code);

// Writes the row (a new one for id 0) and returns its key; an Empty date or sector is left as stored.
// An edit writes only what the trader changed, so that what another window stored meanwhile (every code
// moved to another exchange) stays. A code deleted since it was read, or a column changed both here and
// in another window, raises the refusal of lot_state and writes nothing.
std::int32_t SaveCode(zv::db::Connection &db, const CodeRecord &code);

// The list's rows for exchange `exchangeId` (0 or less: every exchange), sorted by code: the key, the
// code, the company and the exchange's name, tab-separated, the "Edit" cell empty. Codes without an
// exchange row are not listed.
QStringList CodeRows(zv::db::Connection &db, std::int32_t exchangeId);

// Moves what the portfolio recorded under code `oldId` to `newId`: the open trades and the strategies
// with an open leg (or, `allPositions`, every trade and strategy), every journal note and watch-list
// entry, and adds the ledger's zero line of the change, all in one transaction. The old code, its
// dividends, splits and capital returns stay. Raises zv::Error with nothing changed.
void ChangeSymbol(zv::db::Connection &db, std::int32_t oldId, std::int32_t newId, bool allPositions,
                  const zv::Date &today);

// The exchange's dividend search page for the code; the host comes from the configuration value
// "Config\DividendSearchURL" and the code is percent-encoded.
QString DividendPage(const QString &code);

} // namespace setup
