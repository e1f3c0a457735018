#pragma once
// The watch list's store: the entries the window lists, the save of its rows and the report query.
#include "common/LotState.h"

#include "db/Connection.h"
#include "runtime/Value.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace journal {

inline const QString WatchReportFile = QStringLiteral("rptWatchlist.rpt");
inline const QString WatchLayoutFile = QStringLiteral("Watch.zsf");

// One stored entry as the window lists it; a Null field stays Null.
struct WatchEntry {
    std::int32_t watchId = 0;
    QString code;
    zv::Variant watchDate;
    QString reason;
    zv::Variant instrumentId;
};

// Entries whose code is on file, in the order the database gives them.
std::vector<WatchEntry> ReadWatchEntries(zv::db::Connection &connection);

struct Instrument {
    std::int32_t id = 0;
    QString name;
};

// The active instruments by name: the grid's Type list.
std::vector<Instrument> ActiveInstruments(zv::db::Connection &connection);

// Code, company, date, reason, type and WatchType of every entry whose code is on file; an entry
// without a known instrument is listed with an empty type.
QString WatchReportSql();

// One grid row handed to SaveWatch.
struct WatchRow {
    std::int32_t watchId = 0; // 0: not stored yet
    bool marked = false; // the delete mark
    QString code;
    zv::Variant watchDate; // a date, or Empty for today
    QString reason;
    std::int32_t instrumentId = 0;
    bool gone = false; // set by SaveWatch: the entry has been deleted since it was listed
    lot_state::Opened opened; // the stored entry as the list showed it; nothing for a new row
};

// The columns of a line as the save writes them, `codeId` its code's row; a line without a date is dated `today`.
lot_state::Columns WatchColumns(const WatchRow &row, std::int32_t codeId, const zv::Date &today);

// Writes the rows to tblWatch in one transaction: a marked row deletes its entry; a row with a code
// adds or updates its entry (the code added in capitals when new); a row without a code is skipped.
// The new Watch_IDs go into the rows once the transaction has committed, and a deleted entry's row gets 0. A failure
// stores nothing, leaves the rows as they were, is logged under `module` and gives false. An entry deleted since it was
// listed (in another watch list) is not added again: the save says so, stores nothing, marks its rows
// `gone` and gives false. A stored line is written only where the trader changed it; a column another
// window changed too refuses the save with the message, storing nothing.
bool SaveWatch(std::vector<WatchRow> &rows, const QString &module);

} // namespace journal
