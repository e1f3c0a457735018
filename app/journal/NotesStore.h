#pragma once
// The trade journal's store: one tblNotes row per trade or code, its screen-shot rows in tblPic and the
// names of the screen-shot files.
#include "common/LotState.h"

#include "db/Connection.h"
#include "runtime/Value.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace journal {

inline const QString NotesReportFile = QStringLiteral("rptNotes.rpt");

// One text column of an entry and the box that edits it; maxLength 0 takes any length.
struct NoteField {
    const char *control;
    const char *column;
    int maxLength;
    bool multiLine;
};

// The boxes of the entry, tab by tab.
const std::vector<NoteField> &NoteBoxes();
// The four average lists that also take typed text, stored as typed: cmbEMA1..4 into EMA_Val_1..4.
inline constexpr std::array<const char *, 4> EmaColumns = {"EMA_Val_1", "EMA_Val_2", "EMA_Val_3", "EMA_Val_4"};
// The five indicator lists cmbIndicator1..5 into Indicator1..5.
inline constexpr std::array<const char *, 5> IndicatorColumns = {"Indicator1", "Indicator2", "Indicator3", "Indicator4",
                                                                 "Indicator5"};
// The fixed items of cmbIndicator1..4, cmbIndicator5 and cmbEMA1..4.
QStringList IndicatorItems();
QStringList BandItems();
QStringList EmaItems();

// An entry as stored; a Null text column reads as "", a Null indicator as no value.
struct NoteEntry {
    std::int32_t notesId = 0;
    zv::Variant tradeId; // Null for a note about the code alone
    std::int32_t codeId = 0;
    zv::Variant lastUpdate;
    QHash<QString, QString> texts; // column -> text, the boxes and the average lists
    std::array<std::optional<QString>, 5> indicators;
};

// The entry `id` is the Notes_ID of, or with `byTrade` the first entry of the trade `id` on the
// Trade_ID index; nothing when there is none.
std::optional<NoteEntry> ReadNote(zv::db::Connection &connection, std::int32_t id, bool byTrade);

// What a save writes. An empty text stores Null; an indicator without a value leaves its column alone.
struct NoteSave {
    std::int32_t notesId = 0; // 0: a new row
    QString tradeId; // "" stores Null
    std::int32_t codeId = 0; // 0: looked up from `code`
    QString code;
    zv::Date date;
    QHash<QString, QString> texts;
    std::array<std::optional<QString>, 5> indicators;
    lot_state::Opened opened; // the stored entry as its window opened it; nothing for a new one
};

// The entry's columns as its save writes them, `codeId` the code's row.
lot_state::Columns NoteColumns(const NoteSave &note, std::int32_t codeId);

struct NoteSaved {
    bool saved = false;
    std::int32_t notesId = 0;
    std::int32_t codeId = 0;
};

// Adds the row (`notesId` 0) or edits it: of an edit, only what the trader changed, a column changed here
// and in another window too refused with the message. A code tblCodes lacks stores Code_ID 0. A failure stores
// nothing, is logged under `module` as "btnSave_Click" and gives saved false; so does an entry deleted
// since it was opened, which is told instead.
NoteSaved SaveNote(const NoteSave &note, const QString &module);

// The report of one entry with its code and company; one `?` for the Notes_ID.
QString NotesReportSql();

// ---- screen shots

struct PictureRow {
    std::int32_t picId = 0;
    QString filePath; // the file name inside the Screen Shots folder
};

// The entry's screen shots in the order the database gives them; none for an entry never stored.
std::vector<PictureRow> ReadPictures(zv::db::Connection &connection, std::int32_t notesId);
// The row `picId`; nothing when there is none.
std::optional<PictureRow> ReadPicture(zv::db::Connection &connection, std::int32_t picId);
// Points the row `picId` at `fileName`, or adds a row when there is none; the row's Pic_ID.
std::int32_t StorePicture(zv::db::Connection &connection, std::int32_t picId, const QString &fileName,
                          std::int32_t notesId);
void DeletePicture(zv::db::Connection &connection, std::int32_t picId);

// "<WorkingPath><portfolio folder>/Screen Shots/".
QString ScreenShotsFolder();
// The list's form of a path: a path of 70 characters or more keeps its start, "/.../" and its file name.
QString ShortPicturePath(const QString &path);
// A new file's name: the code with "/" as "-", the time "ddMMyyhhmmss" and ".jpg" (".bmp" with `bitmap`).
// A name already taken in `folder` gets "-2", "-3" ... before its extension.
QString ScreenShotFileName(const QString &folder, const QString &code, const QDateTime &time, bool bitmap);

} // namespace journal
