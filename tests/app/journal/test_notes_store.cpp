// The journal's entry store on a real portfolio: the one-row save, the indicator rules, the pictures and
// the names of screen-shot files.
#include "Portfolio.h"
#include "common/Globals.h"
#include "journal/NotesStore.h"

#include "db/Recordset.h"
#include "runtime/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using journal::NoteSave;

namespace {

// The fixture puts one inactive-by-nobody code on file in a fresh portfolio and keeps its key in
// bhp, so a test can tell a code that is found from one that is not. Tests write through
// journal::SaveNote and check with column, which reads the table itself, or with
// journal::ReadNote. refuseNotes makes the database reject later writes, for the tests of a failed
// save.
class NotesStore : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, because the insert and the lookup below work on the
        // portfolio it prepares.
        zvtest::PortfolioTest::SetUp();
        exec("INSERT INTO tblCodes (Code, Company, contract_size, Active) VALUES ('BHP', 'BHP Ltd', 0, True)");
        bhp = zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = 'BHP'"));
    }
    zv::Variant column(std::int32_t notesId, const char *name)
    {
        // A placeholder can stand for a value but not for a column name, so the name goes into the
        // statement's text and the key is bound.
        return scalar(QStringLiteral("SELECT [%1] FROM tblNotes WHERE Notes_ID = ?").arg(QLatin1String(name)),
                      {notesId});
    }
    // A trigger the program's dialect cannot write: the store meets a refused row.
    void refuseNotes()
    {
        // This second connection opens the same file. Triggers are part of the stored schema, so
        // the program's own connection meets them too. They cover updates and inserts, not
        // deletes. A failed ASSERT here leaves this helper, not the test that called it.
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw,
                               "CREATE TRIGGER refuse_notes BEFORE UPDATE ON tblNotes BEGIN SELECT RAISE(ABORT, "
                               "'row refused'); END; CREATE TRIGGER refuse_new BEFORE INSERT ON tblNotes BEGIN "
                               "SELECT RAISE(ABORT, 'row refused'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    std::int32_t bhp = 0;
};

// Builds an entry dated today with no text and no indicator set. notesId keeps its default, which
// makes SaveNote add a row; a test that wants an edit sets notesId to a stored key.
NoteSave ForTrade(const char *trade, const char *code)
{
    NoteSave n;
    n.tradeId = QString::fromLatin1(trade);
    n.code = QString::fromLatin1(code);
    n.date = zv::Clock::Today();
    return n;
}

} // namespace

TEST_F(NotesStore, AnUntypedTradeNoteIsOneRowOfNullsAndASecondSaveEditsIt)
{
    // The code is given as text. SaveNote looks it up and hands back its key as codeId beside the
    // new row's notesId.
    const journal::NoteSaved first = journal::SaveNote(ForTrade("42", "BHP"), "frmNotes");
    ASSERT_TRUE(first.saved);
    EXPECT_EQ(first.codeId, bhp);
    EXPECT_EQ(count("tblNotes"), 1);
    EXPECT_EQ(zv::CLng(column(first.notesId, "Trade_ID")), 42);
    EXPECT_EQ(zv::CLng(column(first.notesId, "Code_ID")), bhp);
    EXPECT_EQ(zv::CDate(column(first.notesId, "Lastupdate")).Serial(), zv::Clock::Today().Serial());
    // The column names come from the store's own lists, so a box added there is checked here as
    // well. IsNull tells Null from an empty text, which would fail.
    std::vector<const char *> texts;
    for (const journal::NoteField &f : journal::NoteBoxes())
        texts.push_back(f.column);
    texts.insert(texts.end(), journal::EmaColumns.begin(), journal::EmaColumns.end());
    texts.insert(texts.end(), journal::IndicatorColumns.begin(), journal::IndicatorColumns.end());
    for (const char *name : texts)
        EXPECT_TRUE(column(first.notesId, name).IsNull()) << name;

    NoteSave again = ForTrade("42", "BHP");
    // Carrying the key over from the first save is what turns this one into an edit; the count of
    // 1 below would otherwise become 2.
    again.notesId = first.notesId;
    again.codeId = first.codeId;
    again.texts.insert(QStringLiteral("Notes"), QStringLiteral("second thoughts"));
    again.texts.insert(QStringLiteral("EMA_Val_2"), QStringLiteral("my EMA 7/21"));
    const journal::NoteSaved second = journal::SaveNote(again, "frmNotes");
    ASSERT_TRUE(second.saved);
    EXPECT_EQ(second.notesId, first.notesId);
    EXPECT_EQ(count("tblNotes"), 1);
    // The last argument chooses what the number means: false reads by the entry's own key, true by
    // the trade's number.
    const auto read = journal::ReadNote(db(), first.notesId, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->texts.value("Notes"), "second thoughts");
    EXPECT_EQ(read->texts.value("EMA_Val_2"), "my EMA 7/21");
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(NotesStore, IndicatorsWithoutAValueKeepTheirStoredText)
{
    NoteSave n = ForTrade("", "BHP");
    // Slots 0 and 2 get a text and slot 1 is left without a value, so the later save can show all
    // three outcomes.
    n.indicators[0] = QStringLiteral("RSI");
    n.indicators[2] = QStringLiteral("macd custom");
    const auto first = journal::SaveNote(n, "frmNotes");
    ASSERT_TRUE(first.saved);
    // An empty trade text is stored as Null, not as trade 0.
    EXPECT_TRUE(column(first.notesId, "Trade_ID").IsNull());

    NoteSave later = ForTrade("", "BHP");
    later.notesId = first.notesId;
    // Slot 0 is the one indicator this save supplies. Slot 2 has no value here, which means "leave
    // it", so its custom text must survive, while slot 0 changes from RSI to MFI.
    later.indicators[0] = QStringLiteral("MFI");
    ASSERT_TRUE(journal::SaveNote(later, "frmNotes").saved);
    const auto read = journal::ReadNote(db(), first.notesId, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->indicators[0].value_or(""), "MFI");
    EXPECT_EQ(read->indicators[2].value_or(""), "macd custom");
    // Slot 1 was given in neither save, so it reads back without a value and not as an empty text.
    EXPECT_FALSE(read->indicators[1].has_value());
}

TEST_F(NotesStore, ACodeNotOnFileIsStoredWithCodeZero)
{
    const auto saved = journal::SaveNote(ForTrade("", "NOSUCH"), "frmNotes");
    ASSERT_TRUE(saved.saved);
    EXPECT_EQ(zv::CLng(column(saved.notesId, "Code_ID")), 0);
    // The report joins the code: such an entry gives it no rows.
    zv::db::Recordset rs;
    // The report statement takes the entry's key as its single parameter.
    rs.Open(journal::NotesReportSql(), db(), std::vector<zv::Variant>{saved.notesId});
    EXPECT_TRUE(rs.Eof());
}

TEST_F(NotesStore, ReadingFindsTheFirstEntryOfATradeOrNothing)
{
    // Both rows belong to trade 7 and differ in their text, so the text read back shows which one
    // was chosen.
    exec("INSERT INTO tblNotes (Trade_ID, Code_ID, Notes) VALUES (7, ?, 'first')", {bhp});
    exec("INSERT INTO tblNotes (Trade_ID, Code_ID, Notes) VALUES (7, ?, 'second')", {bhp});
    const auto byTrade = journal::ReadNote(db(), 7, true);
    ASSERT_TRUE(byTrade);
    EXPECT_EQ(byTrade->texts.value("Notes"), "first");
    EXPECT_EQ(zv::CLng(byTrade->tradeId), 7);
    // No entry has trade 8 or key 999. Both lookups give an empty result, not a blank entry.
    EXPECT_FALSE(journal::ReadNote(db(), 8, true));
    EXPECT_FALSE(journal::ReadNote(db(), 999, false));
}

TEST_F(NotesStore, AFailedSaveStoresNothingAndIsLogged)
{
    // This save must come before refuseNotes, whose insert trigger would reject it too.
    const auto first = journal::SaveNote(ForTrade("5", "BHP"), "frmNotes");
    ASSERT_TRUE(first.saved);
    refuseNotes();
    NoteSave edit = ForTrade("5", "BHP");
    edit.notesId = first.notesId;
    edit.texts.insert(QStringLiteral("Notes"), QStringLiteral("lost"));
    const auto failed = journal::SaveNote(edit, "frmNotes");
    EXPECT_FALSE(failed.saved);
    // The edit carried a valid key, yet a failed save reports 0, so a caller must look at saved
    // before it takes over notesId.
    EXPECT_EQ(failed.notesId, 0);
    EXPECT_TRUE(column(first.notesId, "Notes").IsNull());
    // This entry has no key yet, so it meets the insert trigger where the edit above met the
    // update trigger.
    EXPECT_FALSE(journal::SaveNote(ForTrade("6", "BHP"), "frmNotes").saved);
    EXPECT_EQ(count("tblNotes"), 1);
    ASSERT_FALSE(zvtest::LoggedErrors().isEmpty());
    EXPECT_TRUE(zvtest::LoggedErrors().last().contains("BTNSAVE_CLICK"));
}

TEST_F(NotesStore, PicturesAreStoredReadAndDeletedByTheirKey)
{
    EXPECT_TRUE(journal::ReadPictures(db(), 0).empty());
    // Key 0 asks for a new row and the new key is returned. The last argument is the owning entry;
    // no entry 3 or 4 is stored here, so pictures can be kept without one.
    const std::int32_t a = journal::StorePicture(db(), 0, "a.jpg", 3);
    const std::int32_t b = journal::StorePicture(db(), 0, "b.jpg", 3);
    journal::StorePicture(db(), 0, "other.jpg", 4);
    // A second paste over a shown picture points its row at the new file.
    EXPECT_EQ(journal::StorePicture(db(), a, "a2.jpg", 3), a);
    const auto rows = journal::ReadPictures(db(), 3);
    ASSERT_EQ(rows.size(), 2u);
    // The replaced picture keeps its row and its place, so it is still first, and the one for
    // entry 4 is left out of the list.
    EXPECT_EQ(rows[0].filePath, "a2.jpg");
    EXPECT_EQ(rows[1].picId, b);
    journal::DeletePicture(db(), a);
    EXPECT_FALSE(journal::ReadPicture(db(), a));
    EXPECT_EQ(journal::ReadPictures(db(), 3).size(), 1u);
}

TEST(NotesFiles, ListedPathsFrom70CharactersAreShortened)
{
    const QString folder = QStringLiteral("/home/trader/My Zorvane Portfolio/Zvdata/Screen Shots/");
    struct Case {
        QString path;
        QString shown;
    };
    // 3 characters of folder, 66 - 4 = 62 of filler and 4 of extension make 69, the longest path
    // that is shown unchanged.
    const QString at69 = QStringLiteral("/s/") + QString(66 - 4, QLatin1Char('x')) + QStringLiteral(".jpg");
    // The folder has 54 characters and the file name 19, which makes 73. By the expected text, the
    // first 70 - 15 = 55 are kept (the folder and the name's first letter), then come "/.../" and
    // the whole file name.
    const QString at70 = folder + QStringLiteral("BHP150324101500.jpg");
    ASSERT_EQ(at69.size(), 69);
    ASSERT_EQ(at70.size(), 73);
    const Case cases[] = {
        {at69, at69},
        {at70, at70.left(70 - 15) + QStringLiteral("/.../BHP150324101500.jpg")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(journal::ShortPicturePath(c.path), c.shown) << c.path.toStdString();
}

TEST(NotesFiles, FileNamesCarryTheCodeTheTimeAndAFreeNumber)
{
    // The process number keeps test runs at the same time out of each other's folder. The slash at
    // the end is needed, as file names are appended directly.
    const QString folder =
        QDir::tempPath() + QStringLiteral("/zv-notes-names-%1/").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    const QDateTime t(QDate(2024, 3, 5), QTime(9, 7, 3));
    // A slash in a code would read as a folder, so it becomes a hyphen. The time follows as day,
    // month, two-digit year, hour, minute and second: 5 March 2024 at 09:07:03 gives 050324090703.
    // The flag picks bmp over jpg.
    EXPECT_EQ(journal::ScreenShotFileName(folder, "BHP/W", t, false), "BHP-W050324090703.jpg");
    EXPECT_EQ(journal::ScreenShotFileName(folder, "", t, true), "050324090703.bmp");
    // With the plain name and the one ending in -2 both taken, the next free number is 3. The
    // numbering has no -1.
    for (const char *taken : {"BHP050324090703.jpg", "BHP050324090703-2.jpg"}) {
        QFile f(folder + QLatin1String(taken));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(journal::ScreenShotFileName(folder, "BHP", t, false), "BHP050324090703-3.jpg");
    // The extension counts as part of the name: the two jpg files do not take the bmp name, so it
    // needs no number.
    EXPECT_EQ(journal::ScreenShotFileName(folder, "BHP", t, true), "BHP050324090703.bmp");
    QDir(folder).removeRecursively();
}
