/*
 * Lists the watch lines with their codes, offers the active instruments and saves the edited list
 * as one unit. SaveWatch first looks for lines deleted elsewhere, then deletes, adds or edits line
 * by line in a single transaction. New ids reach the caller's rows only after the commit, so a
 * failed save leaves the rows' ids as they were. The reads use the connection passed in, while the
 * save works on the portfolio connection.
 */
#include "journal/WatchStore.h"

#include "common/Globals.h"
#include "common/LotState.h"
#include "common/WaitCursor.h"
#include "common/capplog.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"

#include "db/Recordset.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

namespace journal {

std::vector<WatchEntry> ReadWatchEntries(zv::db::Connection &connection)
{
    std::vector<WatchEntry> entries;
    zv::db::Recordset rs;
    // The inner join leaves out a line whose code is not in tblCodes. No order is asked for, so
    // callers must not count on one.
    rs.Open(QStringLiteral("SELECT tblWatch.Watch_ID, tblCodes.Code, tblWatch.WatchDate, tblWatch.Reason, "
                           "tblWatch.Instrument_ID FROM tblWatch INNER JOIN tblCodes ON tblWatch.Code_ID = "
                           "tblCodes.Code_ID"),
            connection);
    for (; !rs.Eof(); rs.MoveNext()) {
        WatchEntry e;
        e.watchId = zv::CLng(rs.Value("Watch_ID"));
        e.code = NullfieldText(rs.Value("Code"));
        e.watchDate = rs.Value("WatchDate");
        e.reason = NullfieldText(rs.Value("Reason"));
        // Kept as a Variant, so a line without an instrument stays Null instead of turning into an
        // id.
        e.instrumentId = rs.Value("Instrument_ID");
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<Instrument> ActiveInstruments(zv::db::Connection &connection)
{
    std::vector<Instrument> list;
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT Instrument_ID, Instrument FROM tblInstruments WHERE Active = ? ORDER BY Instrument"),
            connection, {zv::Variant(true)});
    for (; !rs.Eof(); rs.MoveNext())
        list.push_back({zv::CLng(rs.Value("Instrument_ID")), NullfieldText(rs.Value("Instrument"))});
    return list;
}

// The instrument is joined with LEFT JOIN, so a line without one still appears in the report; a
// line without a code row does not.
QString WatchReportSql()
{
    return QStringLiteral("SELECT tblWatch.Reason, tblWatch.WatchDate, tblWatch.WatchType, tblCodes.Code, "
                          "tblCodes.Company, tblInstruments.Instrument FROM (tblWatch INNER JOIN tblCodes ON "
                          "tblWatch.Code_ID = tblCodes.Code_ID) LEFT JOIN tblInstruments ON tblWatch.Instrument_ID = "
                          "tblInstruments.Instrument_ID");
}

lot_state::Columns WatchColumns(const WatchRow &row, std::int32_t codeId, const zv::Date &today)
{
    return {
        {"Code_ID", codeId, "Security Code"},
        {"Reason", row.reason, "Reason"},
        {"WatchDate", row.watchDate.IsDate() ? row.watchDate : zv::Variant(today), "Date"},
        {"Instrument_ID", row.instrumentId, "Type"},
    };
}

// Saves all lines or none. The gone flags are set directly on the caller's rows before anything is
// written, so they are there to see even when the save is refused and gives false.
bool SaveWatch(std::vector<WatchRow> &rows, const QString &module)
{
    modWindows::WaitCursor hourglass;
    // Row index and its id after the save (0 for an entry deleted), written back only after the commit.
    std::vector<std::pair<std::size_t, std::int32_t>> added;
    try {
        zv::db::Connection &c = Globals::Portfolio();
        zv::db::Transaction tx(c);
        // A line deleted in another window since it was listed must not come back as a new one.
        std::int32_t goneId = 0;
        // Lines marked for deletion, new lines and lines with a blank code are left out of the
        // check, because the loop below deletes, adds or skips them and none of them can come back
        // by an edit.
        for (WatchRow &row : rows) {
            row.gone = !row.marked && row.watchId > 0 && !row.code.trimmed().isEmpty() &&
                       !lot_state::Stored(c, lot_state::Row::WatchLine, row.watchId);
            // Only the first missing id is kept for the refusal, but the loop runs on so that each
            // missing line gets its flag.
            if (row.gone && goneId == 0)
                goneId = row.watchId;
        }
        // goneId is 0 when no line is missing, the same value SaveNote passes for a new entry.
        lot_state::RaiseUnlessAsOpened(c, lot_state::Row::WatchLine, goneId);
        zv::db::Recordset rs;
        rs.SetIndex(QStringLiteral("PrimaryKey"));
        rs.Open(QStringLiteral("tblWatch"), c, zv::db::adOpenKeyset, zv::db::adLockOptimistic,
                zv::db::adCmdTableDirect);
        // Taken once, so that undated lines of one save get the same day even if midnight passes
        // meanwhile.
        const zv::Date today = zv::Clock::Today();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const WatchRow &row = rows[i];
            if (row.marked) {
                // A marked line that was never stored has nothing to delete.
                if (row.watchId > 0) {
                    rs.Seek(zv::Variant(row.watchId));
                    // The line may already have been deleted in another window; that is the wanted
                    // result and no error.
                    if (!rs.Eof())
                        rs.Delete();
                    added.emplace_back(i, 0); // no longer stored: unmarked, the row is a new entry
                }
                continue;
            }
            // Blanks around a code are no part of it.
            const QString code = row.code.trimmed();
            if (code.isEmpty())
                continue;
            bool isNew = true;
            // Only a line whose id still finds a row is edited. The seek also places the recordset
            // on the row that PutEdited then changes.
            if (row.watchId > 0) {
                rs.Seek(zv::Variant(row.watchId));
                isNew = rs.Eof();
            }
            const std::int32_t codeId = AddCheckCode(code, 0);
            // The throw ends the whole save: lines handled earlier in the loop are not kept
            // either.
            if (codeId <= 0)
                throw zv::Error(5, QStringLiteral("The security code %1 could not be stored.").arg(code));
            if (isNew)
                rs.AddNew();
            // What the trader left of a stored line keeps what another window stored meanwhile.
            lot_state::PutEdited(rs, lot_state::Row::WatchLine, isNew ? lot_state::Opened() : row.opened,
                                 WatchColumns(row, codeId, today));
            rs.Update();
            // The id exists only after Update. Edited lines keep theirs and need no note.
            if (isNew)
                added.emplace_back(i, zv::CLng(rs.Value("Watch_ID")));
        }
        rs.Close();
        tx.Commit();
    } catch (const zv::Error &e) {
        // A refusal is shown to the trader, any other error is logged; both leave the ids of the
        // rows untouched.
        if (lot_state::IsRefusal(e))
            ShowMessage(e.Description(), zv::ui::buttons::OK, zv::ui::icon::Information);
        else
            LogToAppLog(capplog::Form, module, QStringLiteral("SaveWatch"), e);
        return false;
    }
    // Reached only after the commit. Had the ids been set inside the loop, a line whose insert was
    // undone would hold an id without a row and be refused as deleted at the next save.
    for (const auto &[index, id] : added)
        rows[index].watchId = id;
    return true;
}

} // namespace journal
