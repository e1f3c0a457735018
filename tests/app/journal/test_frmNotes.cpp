// The trade notes and screen shots windows offscreen on a real portfolio: the openers through the face,
// the save into the right row, "Place Trade", and pasting, showing and deleting screen shots.
#include "Portfolio.h"
#include "common/Globals.h"
#include "common/PrintReport.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmNotesFace.h"
#include "common/modForms.h"
#include "journal/NotesStore.h"
#include "journal/Register.h"
#include "journal/frmNotes.h"
#include "journal/frmViewGraphs.h"
#include "shell/ImgScroller.h"

#include "com/Com.h"
#include "controls/datepicker/DatePicker.h"
#include "controls/grid/Grid.h"
#include "controls/tabstrip/TabStrip.h"
#include "report/Report.h"
#include "runtime/Clock.h"
#include "ui/Desktop.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Stands in for the trade entry window: the two boxes "Place Trade" writes.
class TradeStandIn : public QWidget {
public:
    // The notes window does not know this class, so the boxes carry object names and the widget is
    // entered as frmTrade, which lets both be looked up by name.
    TradeStandIn()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(lblNotes_ID = new QLabel(this));
        lblNotes_ID->setObjectName(QStringLiteral("lblNotes_ID"));
        layout->addWidget(txtSecurityCode = new QLineEdit(this));
        txtSecurityCode->setObjectName(QStringLiteral("txtSecurityCode"));
        Forms::Enter(this, QStringLiteral("frmTrade"));
    }
    QLabel *lblNotes_ID;
    QLineEdit *txtSecurityCode;
};

// Runs the notes window and the screen shots viewer together on a portfolio with the codes BHP and
// CBA. A picture goes from the clipboard through the viewer into a file in Folder() and a tblPic
// row that points at the file and at its entry; the tests look at both ends. Notes() and Viewer()
// ask the loaded forms, so a test sees whether a window is open, closed or reused.
class NotesWindow : public zvtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        zv::com::RegisterComponent(QStringLiteral(ZV_BIN_DIR "/ZorvaneAddon.so"), true);
        DateFormat = QStringLiteral("dd/MM/yyyy");
        WorkingPath = env->file(QStringLiteral("work")) + QStringLiteral("/");
        PortfolioFolderName = QStringLiteral("Zvdata");
        // Pastes are expected as .jpg unless a test asks for bitmaps, so the shared setting is put
        // back here and in TearDown.
        Save_as_BMP = false;
        journal::Register();
        // Registered in place of the real trade entry window, so "Place Trade" opens the small one
        // above.
        Forms::registerForm(QStringLiteral("frmTrade"), [] { return new TradeStandIn; });
        for (const char *code : {"BHP", "CBA"})
            exec("INSERT INTO tblCodes (Code, Company, contract_size, Active) VALUES (?, ?, 0, True)",
                 {QString(code), QStringLiteral("%1 Ltd").arg(code)});
        // The clipboard outlives a test; a picture left on it would spoil the check that an empty
        // one is reported.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        Forms::UnloadAll();
        Drain();
        for (const char *name : {"frmNotes", "frmViewGraphs", "frmTrade"})
            Forms::unregisterForm(QString::fromLatin1(name));
        WorkingPath.clear();
        Save_as_BMP = false;
        PortfolioTest::TearDown();
    }
    static void Drain()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    std::int32_t codeId(const char *code)
    {
        return zv::CLng(scalar("SELECT Code_ID FROM tblCodes WHERE Code = ?", {QString(code)}));
    }
    // An empty indicator is stored as Null and not as empty text. The date is fixed at 1 February
    // 2024, so a box showing today cannot have it from the stored row.
    std::int32_t addNote(const zv::Variant &trade, const char *code, const char *notes, const char *indicator = "")
    {
        exec("INSERT INTO tblNotes (Trade_ID, Code_ID, Notes, Indicator1, Lastupdate) VALUES (?, ?, ?, ?, ?)",
             {trade, codeId(code), QString(notes), *indicator ? zv::Variant(QString(indicator)) : zv::Variant::Null(),
              zv::Date::FromYMD(2024, 2, 1)});
        return zv::CLng(scalar("SELECT Notes_ID FROM tblNotes ORDER BY Notes_ID DESC"));
    }
    static frmNotes *Notes()
    {
        return IsFormLoaded(frmNotesFace::Name) ? qobject_cast<frmNotes *>(LoadedForm.data()) : nullptr;
    }
    static frmViewGraphs *Viewer()
    {
        return IsFormLoaded(QStringLiteral("frmViewGraphs")) ? qobject_cast<frmViewGraphs *>(LoadedForm.data())
                                                             : nullptr;
    }
    static frmNotes *Show(QWidget *w)
    {
        // Also used on a window that is already open. The cast gives null for another kind of
        // form, which callers can assert on.
        w->show();
        QCoreApplication::processEvents();
        return qobject_cast<frmNotes *>(w);
    }
    // Sets the entry's one-line "Share Price" box as a user would.
    static void Type(frmNotes *n, const char *column, const char *text)
    {
        n->SetBoxText(QString::fromLatin1(column), QString::fromUtf8(text));
    }
    // The path ends in a slash, which lets callers append a file name directly.
    QString Folder() const { return journal::ScreenShotsFolder(); }
    QStringList Files() const { return QDir(Folder()).entryList(QDir::Files, QDir::Name); }
    static void PutPicture(QColor colour)
    {
        // One flat colour, so a single pixel is enough to tell later which picture the viewer
        // shows.
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(colour);
        QGuiApplication::clipboard()->setImage(img);
    }
    // The viewer opened with "&Add" of the notes window.
    frmViewGraphs *AddFrom(frmNotes *n)
    {
        // The viewer is opened by the button rather than loaded directly, so it takes over the
        // entry and the code from the notes window.
        n->cmdAddNewScreenShot->click();
        QCoreApplication::processEvents();
        return Viewer();
    }
};

} // namespace

TEST_F(NotesWindow, EachOpenerStartsFromAnEmptyWindowAndSavesIntoItsOwnRow)
{
    const std::int32_t stored = addNote(11, "BHP", "stored note", "MACD");
    // A stored note, then the same window reused for another trade's new note: nothing carries over.
    frmNotes *n = Show(frmNotesFace::OpenForNote(stored, "BHP", "Trade notes for BHP (BHP Ltd)", "test", "open"));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->lblRec_ID->text(), QString::number(stored));
    EXPECT_EQ(n->BoxText("Notes"), "stored note");
    EXPECT_EQ(n->cmbIndicator[0]->currentText(), "MACD");
    EXPECT_EQ(n->TopBar->Caption(), "Trade notes for BHP (BHP Ltd)");

    // The same pointer proves reuse, so the checks below are about clearing: the id, the text and
    // the indicator of the BHP note must be gone.
    EXPECT_EQ(frmNotesFace::OpenForTrade(12, "CBA", "Trade notes for CBA", "test", "open"), n);
    EXPECT_TRUE(n->lblRec_ID->text().isEmpty());
    EXPECT_EQ(n->lblTrade_ID->text(), "12");
    // The trade opener passes no code id; the save has to find it from the code CBA, which the
    // Code_ID check further down confirms.
    EXPECT_TRUE(n->lblcode_ID->text().isEmpty());
    EXPECT_TRUE(n->BoxText("Notes").isEmpty());
    EXPECT_EQ(n->cmbIndicator[0]->currentIndex(), -1);
    EXPECT_EQ(n->dtDate->DateValue().Serial(), zv::Clock::Today().Serial());
    Type(n, "SharePrice", "4.10");
    // A successful save closes the window, so n points to nothing after Drain() until it is
    // assigned again.
    ASSERT_TRUE(n->btnSave_Click());
    Drain();
    EXPECT_FALSE(Notes());
    EXPECT_EQ(count("tblNotes"), 2);
    EXPECT_EQ(zv::CStr(scalar("SELECT Notes FROM tblNotes WHERE Notes_ID = ?", {stored})), "stored note");
    const auto cbaNote = zv::CLng(scalar("SELECT Notes_ID FROM tblNotes WHERE Trade_ID = 12"));
    EXPECT_EQ(zv::CLng(scalar("SELECT Code_ID FROM tblNotes WHERE Notes_ID = ?", {cbaNote})), codeId("CBA"));
    EXPECT_EQ(zv::CStr(scalar("SELECT SharePrice FROM tblNotes WHERE Notes_ID = ?", {cbaNote})), "4.10");

    // A trade that has a note shows it; a new code note carries the code id and no trade.
    n = Show(frmNotesFace::OpenForTrade(12, "CBA", "Trade notes for CBA", "test", "open"));
    EXPECT_EQ(n->lblRec_ID->text(), QString::number(cbaNote));
    EXPECT_EQ(n->BoxText("SharePrice"), "4.10");
    // The window from the lines before is reused, which keeps n valid. A trade of 0 means none and
    // leaves the label empty.
    frmNotesFace::OpenNew(codeId("BHP"), 0, "BHP", "Trade notes for BHP", "test", "open");
    EXPECT_TRUE(n->lblRec_ID->text().isEmpty());
    EXPECT_TRUE(n->lblTrade_ID->text().isEmpty());
    EXPECT_EQ(n->lblcode_ID->text(), QString::number(codeId("BHP")));
    EXPECT_TRUE(n->BoxText("SharePrice").isEmpty());
    ASSERT_TRUE(n->btnSave_Click());
    EXPECT_EQ(count("tblNotes"), 3);
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(NotesWindow, OpeningTheShownEntryAgainKeepsTheTypingAndTheSaveKeepsAnotherWindowsChanges)
{
    const std::int32_t stored = addNote(11, "BHP", "stored note", "MACD");
    frmNotes *n = Show(frmNotesFace::OpenForNote(stored, "BHP", "Trade notes for BHP", "test", "open"));
    Type(n, "SharePrice", "4.10");
    // Asked for again, by the note or by its trade: the same window, the typing still there.
    EXPECT_EQ(frmNotesFace::OpenForNote(stored, "BHP", "Trade notes for BHP", "test", "open"), n);
    // Trade 11 leads to the same stored row, so the opener must recognise the entry as the one on
    // show and not reload it.
    EXPECT_EQ(frmNotesFace::OpenForTrade(11, "BHP", "Trade notes for BHP", "test", "open"), n);
    EXPECT_EQ(n->BoxText("SharePrice"), "4.10");

    // Another window stores a volume meanwhile: the save writes the price and keeps that volume.
    exec("UPDATE tblNotes SET Volume = '1.2m' WHERE Notes_ID = ?", {stored});
    // The window was loaded before the volume came in. Writing back its empty Volume box would
    // wipe out 1.2m, so the save may touch what was changed here and no more.
    ASSERT_TRUE(n->btnSave_Click());
    EXPECT_EQ(zv::CStr(scalar("SELECT SharePrice FROM tblNotes WHERE Notes_ID = ?", {stored})), "4.10");
    EXPECT_EQ(zv::CStr(scalar("SELECT Volume FROM tblNotes WHERE Notes_ID = ?", {stored})), "1.2m");
    EXPECT_EQ(zv::CStr(scalar("SELECT Notes FROM tblNotes WHERE Notes_ID = ?", {stored})), "stored note");

    // Both change the extra notes: refused, the other window's text stays.
    n = Show(frmNotesFace::OpenForNote(stored, "BHP", "Trade notes for BHP", "test", "open"));
    Type(n, "Notes", "mine");
    // Both sides now differ from the loaded "stored note", here mine and there theirs. Neither can
    // be kept without losing the other, so the save stops.
    exec("UPDATE tblNotes SET Notes = 'theirs' WHERE Notes_ID = ?", {stored});
    ui->Reply(zv::ui::result::OK);
    EXPECT_FALSE(n->btnSave_Click());
    EXPECT_EQ(ui->Last().text, "The Extra Notes of this note has been changed in another window while you changed it "
                               "here, so nothing has been saved.");
    EXPECT_EQ(zv::CStr(scalar("SELECT Notes FROM tblNotes WHERE Notes_ID = ?", {stored})), "theirs");
    EXPECT_EQ(Notes(), n);
    EXPECT_EQ(n->BoxText("Notes"), "mine");

    // Another trade's entry starts afresh.
    frmNotesFace::OpenForTrade(12, "CBA", "Trade notes for CBA", "test", "open");
    // Keeping the typing is tied to the entry: trade 12 has no note yet, so the BHP text must not
    // end up under CBA.
    EXPECT_TRUE(n->BoxText("Notes").isEmpty());
    EXPECT_TRUE(n->lblRec_ID->text().isEmpty());
}

TEST_F(NotesWindow, AnUnknownNoteLeavesANewEntryWithoutATrade)
{
    // No row has the id 999. A label still holding it would claim a stored row that does not
    // exist.
    frmNotes *n = Show(frmNotesFace::OpenForNote(999, "BHP", "Trade notes for BHP", "test", "open"));
    EXPECT_TRUE(n->lblTrade_ID->text().isEmpty());
    EXPECT_TRUE(n->lblRec_ID->text().isEmpty());
    n->btnSave->click();
    const auto id = zv::CLng(scalar("SELECT Notes_ID FROM tblNotes ORDER BY Notes_ID DESC"));
    // Stored as Null and not as 0, which would read as a trade number.
    EXPECT_TRUE(scalar("SELECT Trade_ID FROM tblNotes WHERE Notes_ID = ?", {id}).IsNull());
    // The code was passed as text alone, so its id has been looked up by the time of the save.
    EXPECT_EQ(zv::CLng(scalar("SELECT Code_ID FROM tblNotes WHERE Notes_ID = ?", {id})), codeId("BHP"));
}

TEST_F(NotesWindow, IndicatorsAndAveragesFollowTheStoredText)
{
    // "rsi" matches no item exactly: the list stays unselected and the save keeps the stored name.
    const std::int32_t stored = addNote(zv::Variant::Null(), "BHP", "", "rsi");
    frmNotes *n = Show(frmNotesFace::OpenForNote(stored, "BHP", "Trade notes for BHP", "test", "open"));
    EXPECT_EQ(n->cmbIndicator[0]->currentIndex(), -1);
    n->cmbEMA[1]->setEditText(QStringLiteral("EMA 7 / 21 custom"));
    // Box indexes start at 0 and columns at 1: box 4 is Indicator5, and cmbEMA[1] above is
    // EMA_Val_2.
    n->cmbIndicator[4]->setCurrentIndex(2);
    // SaveEntry() returns the row's id, so getting stored back means the existing row was updated.
    EXPECT_EQ(n->SaveEntry(), stored);
    EXPECT_EQ(zv::CStr(scalar("SELECT Indicator1 FROM tblNotes WHERE Notes_ID = ?", {stored})), "rsi");
    EXPECT_EQ(zv::CStr(scalar("SELECT Indicator5 FROM tblNotes WHERE Notes_ID = ?", {stored})), "Bollinger Bands");
    EXPECT_EQ(zv::CStr(scalar("SELECT EMA_Val_2 FROM tblNotes WHERE Notes_ID = ?", {stored})), "EMA 7 / 21 custom");
    EXPECT_TRUE(Notes()); // kept open by SaveEntry
}

TEST_F(NotesWindow, PlaceTradeHandsTheNewEntryOnAndStopsAfterAFailedSave)
{
    frmNotes *n = Show(frmNotesFace::OpenNew(0, 0, "BHP", "Trade notes for BHP", "test", "open"));
    n->cmdTrade->click();
    Drain();
    const auto id = zv::CLng(scalar("SELECT Notes_ID FROM tblNotes ORDER BY Notes_ID DESC"));
    ASSERT_TRUE(IsFormLoaded("frmTrade"));
    auto *trade = static_cast<TradeStandIn *>(LoadedForm.data());
    EXPECT_EQ(trade->lblNotes_ID->text(), QString::number(id));
    EXPECT_EQ(trade->txtSecurityCode->text(), "BHP");
    EXPECT_FALSE(Notes());
    Forms::Unload(trade);
    Drain();

    // A save the database refuses leaves the notes window open and no trade window.
    sqlite3 *raw = nullptr;
    // A connection of its own adds the trigger to the portfolio file; being part of the schema, it
    // also stops inserts made over the application's connection. Updates are not affected.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TRIGGER refuse_new BEFORE INSERT ON tblNotes BEGIN SELECT RAISE(ABORT, 'no'); END",
                 nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    n = Show(frmNotesFace::OpenNew(0, 0, "BHP", "Trade notes for BHP", "test", "open"));
    ui->Reply(zv::ui::result::OK);
    // The trade window may open only after a successful save, since it needs the id of a stored
    // entry.
    n->cmdTrade->click();
    Drain();
    EXPECT_TRUE(Notes());
    EXPECT_FALSE(IsFormLoaded("frmTrade"));
    EXPECT_TRUE(n->lblRec_ID->text().isEmpty());
    EXPECT_EQ(count("tblNotes"), 1);
}

TEST_F(NotesWindow, PastingStoresTheEntryFirstAndAsksBeforeReplacingAPicture)
{
    // The slash in BHP/W cannot stand in a file name, so the viewer and the file use BHP-W.
    frmNotes *n = Show(frmNotesFace::OpenForTrade(21, "BHP/W", "Trade notes for BHP/W", "test", "open"));
    frmViewGraphs *v = AddFrom(n);
    ASSERT_TRUE(v);
    // 0 stands for an entry not stored yet; the paste turns it into a real id.
    EXPECT_EQ(v->lblNotes_ID->text(), "0");
    EXPECT_EQ(v->lblCode->text(), "BHP-W");

    // An empty clipboard is told; an empty viewer takes the picture without a question.
    ui->Reply(zv::ui::result::OK);
    v->btnClip->click();
    EXPECT_TRUE(ui->Last().text.startsWith("There is no picture on the clipboard to paste."));
    ui->Clear();
    PutPicture(Qt::red);
    // The picture's row needs the id of its entry, so the paste has the notes window save first.
    // Both windows then show that id, and a later save updates the row.
    v->btnClip->click();
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_TRUE(Notes()); // the entry was stored with the window kept open
    const auto noteId = zv::CLng(scalar("SELECT Notes_ID FROM tblNotes WHERE Trade_ID = 21"));
    EXPECT_EQ(n->lblRec_ID->text(), QString::number(noteId));
    EXPECT_EQ(v->lblNotes_ID->text(), QString::number(noteId));
    ASSERT_EQ(count("tblPic"), 1);
    const QString first = zv::CStr(scalar("SELECT FilePath FROM tblPic"));
    EXPECT_TRUE(first.startsWith("BHP-W") && first.endsWith(".jpg")) << first.toStdString();
    EXPECT_EQ(Files(), QStringList{first});
    // Rows() counts the heading row too: 1 + 1 picture = 2.
    EXPECT_EQ(n->grdPicture->Rows(), 2);
    EXPECT_EQ(v->lblCurrent->text(), "Click here to edit this picture.");

    // Over a picture: No changes nothing; Yes points the row at a second file and both files stay.
    PutPicture(Qt::blue);
    ui->Reply(zv::ui::result::No);
    v->btnClip->click();
    EXPECT_EQ(ui->Last().text, "This will overwrite you existing picture.\r\nDo you wish to continue?");
    EXPECT_EQ(Files().size(), 1);
    // Still red although the clipboard holds blue: the question is settled before the viewer
    // changes.
    EXPECT_EQ(v->imgChart->Picture().toImage().pixelColor(1, 1), QColor(Qt::red));
    ui->Reply(zv::ui::result::Yes);
    v->btnClip->click();
    // The row count stays at 1 while the files go to 2, because the existing row gets a new file
    // name and the first file is left in place.
    EXPECT_EQ(count("tblPic"), 1);
    EXPECT_EQ(Files().size(), 2);
    EXPECT_NE(zv::CStr(scalar("SELECT FilePath FROM tblPic")), first);
    EXPECT_EQ(count("tblNotes"), 1);

    // The user's own save edits the row the paste stored.
    n->btnSave->click();
    EXPECT_EQ(count("tblNotes"), 1);
}

TEST_F(NotesWindow, AMissingFileIsNeverDeletedInPlaceOfTheShownOne)
{
    const std::int32_t note = addNote(31, "BHP", "with pictures");
    // The test writes its picture straight to disk, so the folder a paste would otherwise provide
    // has to be made first.
    QDir().mkpath(Folder());
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(Folder() + "shown.bmp", "BMP"));
    const std::int32_t shown = journal::StorePicture(db(), 0, "shown.bmp", note);
    const std::int32_t missing = journal::StorePicture(db(), 0, "gone.jpg", note);

    frmNotes *n = Show(frmNotesFace::OpenForNote(note, "BHP", "Trade notes for BHP", "test", "open"));
    n->LoadScreenShots();
    ASSERT_EQ(n->grdPicture->Rows(), 3);
    auto *v = static_cast<frmViewGraphs *>(Forms::LoadForm("frmViewGraphs"));
    v->show();
    // The existing picture is loaded first on purpose: if the viewer kept its path when the next
    // file is not found, the delete below would remove shown.bmp.
    v->Load_Pic(shown);
    EXPECT_FALSE(v->imgChart->Picture().isNull());
    EXPECT_EQ(v->CurrentFile(), Folder() + "shown.bmp");
    v->Load_Pic(missing);
    EXPECT_TRUE(v->imgChart->Picture().isNull());
    EXPECT_TRUE(v->CurrentFile().isEmpty());
    // The row id does move on to the missing one, which is how the delete knows its row.
    EXPECT_EQ(v->lblPic_ID->text(), QString::number(missing));

    // With an empty viewer nothing is asked; the row goes, the other picture's file stays.
    v->btnDelete->click();
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_FALSE(journal::ReadPicture(db(), missing));
    EXPECT_TRUE(QFile::exists(Folder() + "shown.bmp"));
    EXPECT_TRUE(v->lblCurrent->text().isEmpty());
    EXPECT_EQ(n->grdPicture->Rows(), 2);

    // A shown picture is asked about, then its row and its file go.
    v->Load_Pic(shown);
    ui->Reply(zv::ui::result::Yes);
    v->btnDelete->click();
    EXPECT_EQ(ui->Last().text, "This will DELETE your existing picture.\r\nDo you wish to continue?");
    EXPECT_FALSE(journal::ReadPicture(db(), shown));
    EXPECT_FALSE(QFile::exists(Folder() + "shown.bmp"));
    EXPECT_EQ(n->grdPicture->Rows(), 1);
}

TEST_F(NotesWindow, WithTheNotesWindowClosedOnlyAStoredEntryTakesAPicture)
{
    const std::int32_t note = addNote(41, "BHP", "stored");
    frmNotes *n = Show(frmNotesFace::OpenForNote(note, "BHP", "Trade notes for BHP", "test", "open"));
    frmViewGraphs *v = AddFrom(n);
    // Closing the notes window leaves the viewer open with the id of the stored entry, which is
    // enough for a picture.
    n->btnCancel->click();
    Drain();
    ASSERT_FALSE(Notes());
    PutPicture(Qt::red);
    v->btnClip->click();
    EXPECT_EQ(zv::CLng(scalar("SELECT Notes_ID FROM tblPic")), note);
    EXPECT_EQ(Files().size(), 1);

    // An entry never stored cannot be stored without its window: nothing is written and the user is told.
    n = Show(frmNotesFace::OpenNew(0, 0, "CBA", "Trade notes for CBA", "test", "open"));
    v = AddFrom(n);
    n->btnCancel->click();
    Drain();
    // Answers are used in the order queued: Yes for a question about overwriting, OK for the
    // message that follows.
    ui->Reply(zv::ui::result::Yes).Reply(zv::ui::result::OK);
    v->btnClip->click();
    EXPECT_TRUE(ui->Last().text.contains("open the note again"));
    EXPECT_EQ(count("tblPic"), 1);
    EXPECT_EQ(count("tblNotes"), 1);
    EXPECT_EQ(Files().size(), 1);
    EXPECT_FALSE(Notes());
}

TEST_F(NotesWindow, BitmapsWhenThePortfolioAsksForThemAndAFailedWriteStoresNoRow)
{
    Save_as_BMP = true;
    frmNotes *n = Show(frmNotesFace::OpenForNote(addNote(51, "BHP", ""), "BHP", "Trade notes for BHP", "t", "o"));
    frmViewGraphs *v = AddFrom(n);
    PutPicture(Qt::red);
    v->btnClip->click();
    ASSERT_EQ(Files().size(), 1);
    EXPECT_TRUE(Files().first().endsWith(".bmp"));
    EXPECT_EQ(count("tblPic"), 1);

    // A Screen Shots folder that cannot be written to (a file stands in its place): logged, no second row.
    QString folder = Folder();
    // Without its final slash the folder's name can be given to a file, and while that file exists
    // no folder of that name can be made.
    folder.chop(1);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Errors logged earlier would satisfy a plain check for emptiness, so the later count is
    // compared with this one.
    const auto logged = zvtest::LoggedErrors().size();
    ui->Reply(zv::ui::result::Yes).Reply(zv::ui::result::OK);
    // With no picture id the paste counts as a new picture. It would insert a row, so a count
    // still at 1 shows the insert did not happen.
    v->lblPic_ID->clear();
    v->btnClip->click();
    EXPECT_EQ(count("tblPic"), 1);
    ASSERT_GT(zvtest::LoggedErrors().size(), logged);
    EXPECT_TRUE(zvtest::LoggedErrors().last().contains("SAVEPIC"));
}

TEST_F(NotesWindow, PrintingAndOpeningNeedAPictureAndAFile)
{
    auto *v = static_cast<frmViewGraphs *>(Forms::LoadForm("frmViewGraphs"));
    v->show();
    // Nothing shown: printing does nothing, and a label with no file known opens nothing.
    emit v->TopBar->PrintClick();
    // Collects the requests to open a file, so the test can compare their path.
    zv::ui::DesktopRecorder desktop;
    v->lblCurrent_Click();
    EXPECT_TRUE(desktop.Requests().isEmpty());
    EXPECT_TRUE(ui->Messages().empty());

    frmNotes *n = Show(frmNotesFace::OpenForNote(addNote(71, "BHP", ""), "BHP", "Trade notes for BHP", "t", "o"));
    PutPicture(Qt::red);
    AddFrom(n)->btnClip->click();
    v->lblCurrent_Click();
    ASSERT_EQ(desktop.Requests().size(), 1);
    EXPECT_EQ(desktop.Requests()[0].url.toLocalFile(), v->CurrentFile());
    // Checked just where no default printer is set, since the message depends on the machine.
    if (QPrinterInfo::defaultPrinterName().isEmpty()) {
        ui->Reply(zv::ui::result::OK);
        emit v->TopBar->PrintClick();
        EXPECT_TRUE(ui->Last().text.startsWith("There is no printer"));
    }
    // Close empties the clipboard.
    v->btnCancel->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
}

TEST_F(NotesWindow, TheReportShowsTheStoredEntryAndNothingForOneNeverStored)
{
    QDir().mkpath(env->ProgramFolder() + "/Reports");
    // The report's layout is copied to where the program folder is expected to hold it.
    // QFile::copy() does not overwrite, so an existing file would fail the assertion.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_BIN_DIR "/Reports/") + journal::NotesReportFile,
                            env->ProgramFolder() + "/Reports/" + journal::NotesReportFile));
    frmNotes *n = Show(frmNotesFace::OpenNew(0, 0, "BHP", "Trade notes for BHP", "test", "open"));
    ui->Reply(zv::ui::result::OK);
    // Nothing is stored yet, and the report reads the database, not the boxes.
    emit n->TopBar->DisplayReport();
    EXPECT_EQ(ui->Last().text, "No data availiable to view.");

    Type(n, "Notes", "breakout on volume");
    Type(n, "RSI", "71");
    n->cmbIndicator[0]->setCurrentIndex(0);
    // The id comes back while the window stays open, and the report query takes it as its
    // parameter.
    const int id = n->SaveEntry();
    ASSERT_GT(id, 0);
    // Cleared first, so the assertion after printing cannot be met by a report from before.
    CurrentReport.reset();
    PrintReport(journal::NotesReportFile, journal::NotesReportSql(), printreport::Prepare, {id});
    ASSERT_TRUE(CurrentReport);
    EXPECT_EQ(CurrentReport->PageCount(), 1);
    ASSERT_EQ(CurrentReport->DetailRows().size(), 1u);
    const QStringList row = CurrentReport->DetailRows()[0];
    for (const char *text : {"BHP", "BHP Ltd", "breakout on volume", "RSI", "71"})
        EXPECT_TRUE(row.contains(QString::fromLatin1(text))) << text;
    // Not a check: the page, for a look by eye.
    if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS"); !folder.isEmpty()) {
        // A4 in proportion: 210 x 4 = 840 and 297 x 4 = 1188, with the same factor passed to
        // RenderPage().
        QImage page(840, 1188, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        CurrentReport->RenderPage(painter, 0, 4.0);
        painter.end();
        page.save(folder + "/rptNotes.png");
    }
    // The report is global and would otherwise live on into the next test.
    CurrentReport.reset();
}

// Not a check: the General tab and the screen shots window with a picture, for a look by eye.
TEST_F(NotesWindow, Screenshot)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    frmNotes *n = Show(frmNotesFace::OpenForTrade(61, "BHP", "Trade notes for BHP", "test", "open"));
    Type(n, "SharePrice", "45.20");
    Type(n, "Open", "44.90");
    Type(n, "Close", "45.35");
    Type(n, "Bullishup", "Higher lows since March");
    Type(n, "Notes", "Broke out of the range on volume.\nStop under the last swing low.");
    QCoreApplication::processEvents();
    n->grab().save(folder + "/frmNotes.png");
    // 5I is left out here and taken last, when there is a pasted picture to list.
    for (const char *key : {"2I", "3I", "4I", "6I"}) {
        n->tabStrip->SetSelected(QString::fromLatin1(key));
        QCoreApplication::processEvents();
        n->grab().save(folder + QStringLiteral("/frmNotes-%1.png").arg(QLatin1String(key)));
    }
    frmViewGraphs *v = AddFrom(n);
    QImage img(900, 500, QImage::Format_RGB32);
    img.fill(QColor(235, 240, 250));
    // Dots on a grid of 30, every other one left out: (0, 0) and (30, 30) are drawn as 0 and 60
    // divide by 60, (30, 0) is not.
    for (int x = 0; x < 900; x += 30)
        for (int y = 0; y < 500; y += 30)
            if ((x + y) % 60 == 0)
                img.setPixelColor(x, y, Qt::darkBlue);
    QGuiApplication::clipboard()->setImage(img);
    v->btnClip->click();
    QCoreApplication::processEvents();
    v->grab().save(folder + "/frmViewGraphs.png");
    n->tabStrip->SetSelected(QStringLiteral("5I"));
    n->LoadScreenShots();
    QCoreApplication::processEvents();
    n->grab().save(folder + "/frmNotes-shots.png");
}
