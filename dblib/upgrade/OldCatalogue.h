#pragma once
// The report catalogue rows that the steps before version 37 write, in the catalogue's older layout
// (HasCategory, HasBroker, HasTrade_ID and HasDiary_ID, all False in these rows). The version-37 step
// replaces the whole catalogue, so these rows last only in a file whose upgrade stopped before it.
#include "refdata/RefData.h"

#include <span>

namespace upgrade {

// A catalogue row; the flags of the newer layout (HasAccount, HasInstrument, HasSystem) are not written.
using OldReportRow = refdata::ReportRow;

std::span<const OldReportRow> Step28Reports(); // Keys 17 to 19
const OldReportRow &Step31Report(); // Key 20
const OldReportRow &Step32Report(); // Key 21
const OldReportRow &Step34Report(); // Key 22
const OldReportRow &Step35Report(); // Key 23

// The place in its group step 33 gives each of the Keys 1 to 21 (index 0 is Key 1).
std::span<const int> Step33Levels();

// The rows as they are written: the columns in the order the steps set them.
refdata::TableRows OldReportTable(std::span<const OldReportRow> rows);

} // namespace upgrade
