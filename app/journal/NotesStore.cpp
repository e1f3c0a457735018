/*
 * Reads and saves journal entries in tblNotes and keeps the tblPic rows of their screen shots. The
 * box list and the two column arrays of the header drive both ReadNote and NoteColumns, so a
 * column listed there is read and written alike. A save turns the edited texts into a column list
 * and hands it to lot_state::PutEdited inside one transaction on the portfolio connection; the
 * read and picture functions work on the connection their caller passes. Picture rows point to
 * their entry by Notes_ID, so an entry needs its id before its pictures can be found again. The
 * database holds only file names, and ScreenShotFileName picks names that are still free.
 */
#include "journal/NotesStore.h"

#include "common/Globals.h"
#include "common/LotState.h"
#include "common/WaitCursor.h"
#include "common/capplog.h"
#include "common/modFile.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"

#include "db/Recordset.h"
#include "runtime/Error.h"
#include "ui/Ui.h"

#include <QByteArray>
#include <QFileInfo>

#include <utility>

namespace journal {

// Built on the first call and shared by reference afterwards. ReadNote and NoteColumns walk it in
// this order, and the column name doubles as the key into the texts hash: a text filed under
// another key is not found by NoteColumns, which then takes the box as empty.
const std::vector<NoteField> &NoteBoxes()
{
    static const std::vector<NoteField> boxes = {
        // General
        {"txtSharePrice", "SharePrice", 50, false},
        {"txtOpen", "Open", 255, false},
        {"txtBullishup", "Bullishup", 255, false},
        {"txtClose", "Close", 255, false},
        {"txtBearishDown", "BearishDown", 255, false},
        {"txtOpenInterest", "OpenInterest", 255, false},
        {"txtVolume", "Volume", 255, false},
        {"txtDaysToExpiry", "DaysToExpiry", 50, false},
        {"txtFundamentals", "Fundamentals", 0, false},
        {"txtGeneral", "Notes", 0, true},
        // Averages / Bands / Volatility
        {"txtEMA1", "EMA1", 255, false},
        {"txtEMA2", "EMA2", 255, false},
        {"txtEMA3", "EMA3", 255, false},
        {"txtEMA4", "EMA4", 255, false},
        {"txtBollingerBands", "BollingerBands", 255, false},
        {"txtVolatility", "Volatility", 50, false},
        // Indicators
        {"txtRSI", "RSI", 255, false},
        {"txtCStat", "CStat", 255, false},
        {"txtMACD", "MACD", 255, false},
        {"txtmfi", "MFI", 255, false},
        // Greeks / Trends
        {"txtSupport", "SupportResistance", 255, true},
        {"txtTrend", "Trend", 255, true},
        {"txtSync", "WeeklyandDaily", 255, false},
        {"txtDelta", "Delta", 50, false},
        {"txtVega", "Vega", 50, false},
        {"txtGamma", "Gamma", 50, false},
        {"txtTheta", "Theta", 50, false},
        {"txtRho", "Rho", 50, false},
        // Results
        {"txtResults", "Results", 0, true},
        {"txtDoDiffrent", "DoDiffrent", 0, true},
        {"txtEmotional", "Emotional", 255, true},
        {"txtConcerns", "Concerns", 255, true},
    };
    return boxes;
}

QStringList IndicatorItems()
{
    return {QStringLiteral("RSI"),
            QStringLiteral("CSTAT"),
            QStringLiteral("MACD"),
            QStringLiteral("OBV"),
            QStringLiteral("MFI"),
            QStringLiteral("Force Index"),
            QStringLiteral("Williams Percent R"),
            QStringLiteral("Momentum"),
            QStringLiteral("DMI"),
            QStringLiteral("ADXR"),
            QStringLiteral("D+/D-"),
            QStringLiteral("Volatilty ATR"),
            QStringLiteral("Chaikins Volatility"),
            QStringLiteral("Volatiilty System")};
}

QStringList BandItems()
{
    return {QStringLiteral("Enstrangement"), QStringLiteral("Envelopes"), QStringLiteral("Bollinger Bands"),
            QStringLiteral("Fourier Analysis")};
}

QStringList EmaItems()
{
    // Steps of three up to 18, then 20, 50 and 200: nine items from "EMA 3" to "EMA 200".
    QStringList items;
    for (int n : {3, 6, 9, 12, 15, 18, 20, 50, 200})
        items.append(QStringLiteral("EMA %1").arg(n));
    return items;
}

namespace {

// The index decides what a later Seek compares with: PrimaryKey finds a row by its Notes_ID,
// Trade_ID by its trade. It is set before the table is opened, and the caller must seek with an id
// of the matching kind.
void OpenNotesTable(zv::db::Recordset &rs, zv::db::Connection &connection, const QString &index)
{
    rs.SetIndex(index);
    rs.Open(QStringLiteral("tblNotes"), connection, zv::db::adOpenStatic, zv::db::adLockOptimistic,
            zv::db::adCmdTableDirect);
}

// Finds one picture by its own id. The pictures of an entry are found by query in ReadPictures,
// since this index does not cover Notes_ID.
void OpenPicTable(zv::db::Recordset &rs, zv::db::Connection &connection)
{
    rs.SetIndex(QStringLiteral("Pic_ID"));
    rs.Open(QStringLiteral("tblPic"), connection, zv::db::adOpenStatic, zv::db::adLockOptimistic,
            zv::db::adCmdTableDirect);
}

// The counterpart of the Null-to-"" reading in ReadNote, so that clearing a box clears its column.
// Only zero length counts as empty; a single blank stays text.
zv::Variant TextOrNull(const QString &text)
{
    return text.isEmpty() ? zv::Variant::Null() : zv::Variant(text);
}

} // namespace

std::optional<NoteEntry> ReadNote(zv::db::Connection &connection, std::int32_t id, bool byTrade)
{
    zv::db::Recordset rs;
    // The meaning of id follows byTrade: with 7 and true the row of trade 7 is sought, with 7 and
    // false the row whose Notes_ID is 7.
    OpenNotesTable(rs, connection, byTrade ? QStringLiteral("Trade_ID") : QStringLiteral("PrimaryKey"));
    rs.Seek(zv::Variant(id));
    // After a Seek, Eof means that no row has the key; reading a column has to wait until this is
    // ruled out.
    if (rs.Eof())
        return std::nullopt;
    NoteEntry e;
    e.notesId = zv::CLng(rs.Value("Notes_ID"));
    e.tradeId = rs.Value("Trade_ID");
    e.codeId = zv::CLng(FieldValue(rs.Value("Code_ID")));
    e.lastUpdate = rs.Value("Lastupdate");
    // Filed by column name, the same key NoteColumns looks up when the texts are saved. The
    // average lists below share the hash, so their names must differ from those of the boxes.
    for (const NoteField &f : NoteBoxes())
        e.texts.insert(QString::fromLatin1(f.column), NullfieldText(rs.Value(f.column)));
    for (const char *column : EmaColumns)
        e.texts.insert(QString::fromLatin1(column), NullfieldText(rs.Value(column)));
    for (std::size_t i = 0; i < IndicatorColumns.size(); ++i) {
        // Null leaves the optional unset instead of giving "". The difference matters on a save:
        // NoteColumns skips an unset indicator but turns "" into Null.
        const zv::Variant v = rs.Value(IndicatorColumns[i]);
        if (!v.IsNull() && !v.IsEmpty())
            e.indicators[i] = zv::CStr(v);
    }
    return e;
}

namespace {

// The column as the window labels its box: "SupportResistance" as "Support Resistance".
QString Caption(const char *column)
{
    // Columns whose label cannot be derived from their name. They are tested first, so "Open"
    // becomes "Open for Day" and does not reach the splitting below.
    static const std::pair<const char *, const char *> labels[] = {{"Notes", "Extra Notes"},
                                                                   {"Open", "Open for Day"},
                                                                   {"Close", "Close for Day"},
                                                                   {"Volume", "Share Volume"},
                                                                   {"Bullishup", "Bullish"},
                                                                   {"BearishDown", "Bearish"},
                                                                   {"WeeklyandDaily", "Weekly and Daily in Sync"},
                                                                   {"DoDiffrent", "What I Would Do Different"}};
    for (const auto &[name, label] : labels)
        if (qstrcmp(name, column) == 0)
            return QString::fromLatin1(label);
    // Other names are split where an upper-case letter follows a character that is not upper case:
    // "SharePrice" gives "Share Price", while a run of capitals such as "MACD" stays whole.
    QString text;
    for (const QChar ch : QString::fromLatin1(column)) {
        // The test for a trailing blank prevents a double one after an underscore: in "EMA_Val_1"
        // the first underscore has already become a blank when V arrives, so the result is "EMA
        // Val 1".
        if (ch.isUpper() && !text.isEmpty() && !text.back().isUpper() && text.back() != QLatin1Char(' '))
            text += QLatin1Char(' ');
        text += ch == QLatin1Char('_') ? QLatin1Char(' ') : ch;
    }
    return text;
}

} // namespace

// Lists each box and average column on every call, even if the texts hash lacks it; only unset
// indicators are left out. The code's id is a separate argument because SaveNote may have just
// looked it up while note.codeId is still 0.
lot_state::Columns NoteColumns(const NoteSave &note, std::int32_t codeId)
{
    lot_state::Columns columns;
    columns.push_back({QStringLiteral("Code_ID"), codeId, QStringLiteral("Code")});
    // Blanks alone count as no trade. They must end as Null, not as a number, because Null is what
    // marks a note about the code alone.
    const QString trade = note.tradeId.trimmed();
    columns.push_back({QStringLiteral("Trade_ID"),
                       trade.isEmpty() ? zv::Variant::Null() : zv::Variant(std::int32_t(zv::Val(trade))),
                       QStringLiteral("Trade")});
    for (const NoteField &f : NoteBoxes())
        columns.push_back({QString::fromLatin1(f.column), TextOrNull(note.texts.value(QString::fromLatin1(f.column))),
                           Caption(f.column)});
    for (const char *column : EmaColumns)
        columns.push_back(
            {QString::fromLatin1(column), TextOrNull(note.texts.value(QString::fromLatin1(column))), Caption(column)});
    columns.push_back({QStringLiteral("Lastupdate"), zv::Variant(StorageDate(note.date)), QStringLiteral("Date")});
    // Three cases: an unset indicator is not listed and its column keeps what it has, "" is listed
    // as Null and clears the column, and other text is stored as it is.
    for (std::size_t i = 0; i < IndicatorColumns.size(); ++i)
        if (note.indicators[i])
            columns.push_back({QString::fromLatin1(IndicatorColumns[i]), TextOrNull(*note.indicators[i]),
                               Caption(IndicatorColumns[i])});
    return columns;
}

// Works in a fixed order: find the code's id, open the transaction, check that the entry still
// exists, seek, write, commit. The result is marked saved only after the commit, and a zv::Error
// on the way returns a fresh NoteSaved, so an id from an undone insert does not reach the caller.
NoteSaved SaveNote(const NoteSave &note, const QString &module)
{
    modWindows::WaitCursor hourglass;
    NoteSaved out;
    try {
        // Fetched inside the try, so a zv::Error raised here is handled like any other failure of
        // the save.
        zv::db::Connection &c = Globals::Portfolio();
        std::int32_t codeId = note.codeId;
        // An id that is already known wins over the code text. If the text is not found, codeId
        // stays 0 and the save goes on with it.
        if (codeId == 0 && !note.code.isEmpty()) {
            zv::db::Recordset codes;
            codes.SetIndex(QStringLiteral("Code"));
            codes.Open(QStringLiteral("tblCodes"), c, zv::db::adOpenStatic, zv::db::adLockReadOnly,
                       zv::db::adCmdTableDirect);
            codes.Seek(zv::Variant(note.code));
            if (!codes.Eof())
                codeId = zv::CLng(codes.Value("Code_ID"));
        }
        // From here to the commit everything stands or falls together; an error thrown in between
        // leaves the stored entry as it was.
        zv::db::Transaction tx(c);
        // Deleted in another window since it was opened: the edit must not come back as a new entry.
        lot_state::RaiseUnlessAsOpened(c, lot_state::Row::Note, note.notesId, note.opened);
        zv::db::Recordset rs;
        OpenNotesTable(rs, c, QStringLiteral("PrimaryKey"));
        // A new entry seeks 0, finds nothing and is added. An entry deleted meanwhile would look
        // just the same here, which is why the check above has to come first.
        rs.Seek(zv::Variant(note.notesId));
        if (rs.Eof())
            rs.AddNew();
        lot_state::PutEdited(rs, lot_state::Row::Note, note.opened, NoteColumns(note, codeId));
        rs.Update();
        // Read after Update, when an added row has its id, and before Close, while the recordset
        // still stands on the row.
        out.notesId = zv::CLng(rs.Value("Notes_ID"));
        rs.Close();
        tx.Commit();
        // Hands back the id found from the code text, so the caller need not look it up again.
        out.codeId = codeId;
        out.saved = true;
    } catch (const zv::Error &e) {
        // A refusal concerns the trader's own edit and is shown in its own words; other errors go
        // to the log.
        if (lot_state::IsRefusal(e))
            ShowMessage(e.Description(), zv::ui::buttons::OK, zv::ui::icon::Information);
        else
            LogToAppLog(capplog::Form, module, QStringLiteral("btnSave_Click"), e);
        return NoteSaved{};
    }
    return out;
}

// The inner join means that an entry whose Code_ID has no row in tblCodes yields an empty result.
QString NotesReportSql()
{
    return QStringLiteral("SELECT tblCodes.Code, tblCodes.Company, tblNotes.*, tblNotes.Notes_ID FROM tblCodes "
                          "INNER JOIN tblNotes ON tblCodes.Code_ID = tblNotes.Code_ID WHERE tblNotes.Notes_ID = ?");
}

std::vector<PictureRow> ReadPictures(zv::db::Connection &connection, std::int32_t notesId)
{
    std::vector<PictureRow> rows;
    // 0 stands for an entry not stored yet, so the query can be spared.
    if (notesId == 0)
        return rows;
    zv::db::Recordset rs;
    rs.Open(QStringLiteral("SELECT tblPic.Notes_ID, tblPic.Pic_ID, tblPic.FilePath FROM tblPic WHERE "
                           "tblPic.Notes_ID = ?"),
            connection, zv::db::adOpenForwardOnly, zv::db::adLockReadOnly, zv::db::adCmdText, {notesId});
    for (; !rs.Eof(); rs.MoveNext())
        rows.push_back({zv::CLng(rs.Value("Pic_ID")), NullfieldText(rs.Value("FilePath"))});
    return rows;
}

std::optional<PictureRow> ReadPicture(zv::db::Connection &connection, std::int32_t picId)
{
    zv::db::Recordset rs;
    OpenPicTable(rs, connection);
    rs.Seek(zv::Variant(picId));
    if (rs.Eof())
        return std::nullopt;
    return PictureRow{zv::CLng(rs.Value("Pic_ID")), NullfieldText(rs.Value("FilePath"))};
}

// Adds or overwrites depending on whether picId is found. On an existing row both columns are
// replaced, so passing another notesId moves the picture to that entry. Errors are not caught here
// and reach the caller.
std::int32_t StorePicture(zv::db::Connection &connection, std::int32_t picId, const QString &fileName,
                          std::int32_t notesId)
{
    zv::db::Recordset rs;
    OpenPicTable(rs, connection);
    rs.Seek(zv::Variant(picId));
    if (rs.Eof())
        rs.AddNew();
    rs.SetValue("FilePath", fileName);
    rs.SetValue("Notes_ID", notesId);
    rs.Update();
    // For an added row this is the id to pass next time; passing the old picId again would add a
    // second row.
    return zv::CLng(rs.Value("Pic_ID"));
}

// Removes the row only; the picture file stays in its folder. An id without a row changes nothing.
void DeletePicture(zv::db::Connection &connection, std::int32_t picId)
{
    // SqlText is shared, not local: DeleteNote overwrites it too, so its content holds only until
    // the next statement is set.
    SqlText = QStringLiteral("DELETE FROM tblPic WHERE Pic_ID = ?");
    connection.Execute(SqlText, {picId});
}

QString ScreenShotsFolder()
{
    return Globals::PortfolioFolder(PortfolioFolders::Own::ScreenShots);
}

QString ShortPicturePath(const QString &path)
{
    return MakePathShort(path, 70);
}

// The code "A/B" on 3 March 2024 at 14:05:09 gives "A-B030324140509.jpg", and
// "A-B030324140509-2.jpg" if that file exists. The folder is put directly before the name for the
// check, so it must end with a separator; the result is the bare name without the folder. The file
// is not created here, so the name stays free until the caller writes it.
QString ScreenShotFileName(const QString &folder, const QString &code, const QDateTime &time, bool bitmap)
{
    QString base = code;
    // A slash left in the code would be taken as a folder separator in the path.
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    base += time.toString(QStringLiteral("ddMMyyHHmmss"));
    const QString ext = bitmap ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
    QString name = base + ext;
    // Two pastes in one second would otherwise overwrite the first picture.
    for (int n = 2; QFileInfo::exists(folder + name); ++n)
        name = base + QStringLiteral("-%1").arg(n) + ext;
    return name;
}

} // namespace journal
