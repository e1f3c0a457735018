// The backup window on a real portfolio through the message seam: its modes, the backup with its
// questions, the restore's refusal, and the stamps written when it closes.
#include "../shell/ShellFixture.h"

#include "FileSizeLimit.h"

#include "common/DirectRegistrySettings.h"
#include "common/Globals.h"
#include "common/capplog.h"
#include "common/faces/frmBackupFace.h"
#include "common/modForms.h"
#include "common/modWindows.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "maintenance/PortfolioFiles.h"
#include "maintenance/Register.h"
#include "runtime/Clock.h"
#include "shell/mdiMain.h"
#include "shell/modMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <sys/stat.h>

using zv::ui::Reply;
namespace result = zv::ui::result;

// The fixture starts enough of the program to run the backup window: log, settings, main window
// and a connected portfolio, Mine.zvd, in its own folder. Tests queue answers in ui first and then
// call the window's handlers by name, since a handler asks its questions before it returns. What
// was asked or told is read from Messages, and Stamp reads tblGlobal once closing the window has
// reopened the connection.
class BackupWindow : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        modMain::RegisterComponentFiles();
        AppLog = std::make_unique<capplog>();
        AppRegistry = std::make_unique<DirectRegistrySettings>();
        WorkingPath = Working();
        // mkpath creates the missing folders above as well, so this also makes the portfolio's own
        // folder.
        QDir().mkpath(WorkingPath + "Mine/Screen Shots");
        PortfolioConnection = std::make_unique<zv::db::Connection>();
        main = new mdiMain();
        ASSERT_TRUE(main->MDIForm_Load());
        // The connection object and the main window exist before a portfolio is made and
        // connected.
        QString p = MakePortfolio(WorkingPath + "Mine/Mine.zvd");
        ASSERT_TRUE(modMain::ConnectDB(p));
        maintenance::Register();
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order in SetUp: forms go while the connection, the
        // settings and the log still exist, and the base fixture goes last.
        Forms::UnloadAll();
        ShutDownProgram();
        AppRegistry.reset();
        AppLog.reset();
        ShellTest::TearDown();
    }
    template <class T>
    static T *Child(QWidget *w, const char *name)
    {
        // Searches the whole tree below the widget and gives nullptr when the name is missing or
        // belongs to another type, which Text uses to try one type after the other.
        return w->findChild<T *>(name);
    }
    static QString Text(QWidget *w, const char *name)
    {
        if (auto *b = Child<QAbstractButton>(w, name))
            return b->text();
        if (auto *l = Child<QLabel>(w, name))
            return l->text();
        // The last type is not tested for nullptr, so the name must belong to a button, a label or
        // a line edit of the window.
        return Child<QLineEdit>(w, name)->text();
    }
    QVariant Stamp(const char *column)
    {
        zv::db::Recordset rs;
        rs.Open(QString("SELECT %1 FROM tblGlobal").arg(column), *PortfolioConnection, zv::db::adOpenStatic,
                zv::db::adLockReadOnly, zv::db::adCmdText);
        const zv::Variant v = rs.Fields(0).Value();
        // Null becomes an invalid QVariant, so isValid answers whether a stamp was ever written.
        // The connection must be open, which it is not while the backup window is.
        return v.IsNull() ? QVariant() : QVariant(v.AsString());
    }
    mdiMain *main = nullptr;
};

TEST_F(BackupWindow, ModesSetTheirCaptionsAndTheConnectionIsClosedWhileOpen)
{
    // False loads the window in backup mode, true in restore mode.
    QWidget *w = frmBackupFace::Load(false);
    ASSERT_NE(w, nullptr);
    // The window works on the portfolio as a file, so the program's connection to it is closed
    // until the window goes.
    EXPECT_FALSE(PortfolioConnection->IsOpen());
    EXPECT_EQ(Text(w, "btnCopy"), "Back up");
    EXPECT_EQ(Text(w, "lblLocation"), "Backup location:");
    EXPECT_EQ(Child<QGroupBox>(w, "fraMain")->title(), "Backup Current Portfolio:");
    // The proposed name is the portfolio's own with the extension zvb.
    EXPECT_EQ(Text(w, "txtFilename"), "Mine.zvb");

    Child<QAbstractButton>(w, "optRestore")->setChecked(true);
    EXPECT_EQ(Text(w, "btnCopy"), "Restore backup");
    EXPECT_EQ(Text(w, "lblLocation"), "Backup to restore");
    EXPECT_EQ(Child<QGroupBox>(w, "fraMain")->title(), "Select the location to restore the backup from.");
    EXPECT_FALSE(Child<QLineEdit>(w, "txtFilename")->isEnabled());
    EXPECT_FALSE(Child<QAbstractButton>(w, "chkScreenShots")->isEnabled());

    // Switching back sets captions that differ from those at loading ("Backup" here, "Back up"
    // there), so the two sets are checked separately.
    Child<QAbstractButton>(w, "optBackup")->setChecked(true);
    EXPECT_EQ(Text(w, "btnCopy"), "Backup");
    EXPECT_EQ(Text(w, "lblLocation"), "Backup Location");
    EXPECT_TRUE(Child<QLineEdit>(w, "txtFilename")->isEnabled());

    // No path yet: the picker opens, no message; a cancel leaves its note in the box.
    ui.Push(Reply::Cancel());
    Forms::CallByName(w, "btnCopy_Click");
    EXPECT_EQ(Text(w, "txtBackuppath"), "Folder selected isn't valid.");
    EXPECT_TRUE(Messages().isEmpty());
    Forms::CallByName(w, "btnCancel_Click");
    // Cancelling reopens the connection. Stamp needs that, and with no backup made there is
    // nothing to stamp.
    EXPECT_TRUE(PortfolioConnection->IsOpen());
    EXPECT_FALSE(Stamp("LastBackup").isValid());
}

// The frame's instruction shows whole in both modes: all its lines fit above the next row.
TEST_F(BackupWindow, TheInstructionFitsItsFrameInBothModes)
{
    QWidget *w = frmBackupFace::Load(false);
    ASSERT_NE(w, nullptr);
    const auto *details = Child<QLabel>(w, "lblBackupdetails");
    // Restore comes first because the window starts in backup mode: checking a button that is
    // already checked sends no signal, so starting with optBackup would not switch anything.
    for (const char *mode : {"optRestore", "optBackup"}) {
        SCOPED_TRACE(mode);
        Child<QAbstractButton>(w, mode)->setChecked(true);
        EXPECT_TRUE(details->alignment() & Qt::AlignTop);
        // heightForWidth gives the height of the text when wrapped at the label's width; anything
        // above the label's height would be cut off.
        EXPECT_LE(details->heightForWidth(details->width()), details->height());
        EXPECT_LE(details->geometry().bottom(), Child<QLabel>(w, "Label1")->y());
    }
    Forms::CallByName(w, "btnCancel_Click");
}

// The portfolio's path shows whole where it fits, else cut in its middle to the label's width; its
// tip always holds it whole.
TEST_F(BackupWindow, ThePortfolioPathFitsItsLabelAndItsTipHoldsItWhole)
{
    const QString deep = WorkingPath + "Portfolios of the family trust/The 2024 financial year/Trading/Mine.zvd";
    // Both paths are copied into the list before the loop begins, so connecting to another
    // portfolio inside it does not change them. The first is short, the second lies deep enough to
    // need cutting.
    for (QString path : {PortfolioPath, MakePortfolio(deep)}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(modMain::ConnectDB(path));
        QWidget *w = frmBackupFace::Load(false);
        ASSERT_NE(w, nullptr);
        const auto *label = Child<QLabel>(w, "lblDatapath");
        EXPECT_EQ(label->toolTip(), path);
        // Measured in the label's own font, so the check holds whatever font the machine supplies.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        if (label->text() != path) {
            // 0x2026 is the ellipsis character. One cut gives two ends, and they have to be the
            // beginning and the end of the real path.
            const QStringList ends = label->text().split(QChar(0x2026));
            ASSERT_EQ(ends.size(), 2) << label->text().toStdString();
            EXPECT_TRUE(path.startsWith(ends[0]) && path.endsWith(ends[1]));
        }
        // The window is closed before the next pass, so the next Load builds it anew for the newly
        // connected portfolio.
        Forms::CallByName(w, "btnCancel_Click");
        Forms::UnloadAll();
    }
}

TEST_F(BackupWindow, BackupAndCompactionAreStampedAtClose)
{
    QWidget *w = frmBackupFace::Load(false);
    const QString target = File("backups");
    QDir().mkpath(target);
    // The folder is queued before the click because the picker opens within the handler.
    ui.Push(Reply::Folder(target));
    Forms::CallByName(w, "txtBackuppath_ButtonClick");
    ui.Reply(result::Yes).Reply(result::OK); // the same drive; the success
    Forms::CallByName(w, "btnCopy_Click");
    // The backup goes into a subfolder with the portfolio's name, not straight into the chosen
    // folder.
    EXPECT_TRUE(QFile::exists(target + "/Mine/Mine.zvb"));
    const QStringList told = Messages();
    // An ASSERT, since the two messages are read by index next.
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].startsWith("The backup drive you selected is the same drive as your portfolio is on."));
    EXPECT_EQ(told[1], "Your portfolio was backed up succesfully.");
    // The chosen folder is remembered for this portfolio, with a slash added at its end.
    EXPECT_EQ(Setting("Backups\\ Mine", "BackUpPath"), target + "/");
    EXPECT_EQ(Text(w, "lblComplete"), "Backup Complete");

    ui.Reply(result::Yes);
    Forms::CallByName(w, "btnCompact_Click");
    EXPECT_EQ(Text(w, "lblComplete"), "Portfolio compacting complete");
    // Compacting leaves a copy of the portfolio beside it as Mine.bkp.
    EXPECT_TRUE(QFile::exists(WorkingPath + "Mine/Mine.bkp"));

    // Backup and compaction both ran with the connection closed, so their stamps can be written to
    // the portfolio once closing the window has opened it again.
    Forms::CallByName(w, "btnCancel_Click");
    ASSERT_TRUE(PortfolioConnection->IsOpen());
    EXPECT_TRUE(Stamp("LastBackup").isValid());
    EXPECT_TRUE(Stamp("LastCompact").isValid());
}

TEST_F(BackupWindow, ARestoreOfAnotherFileIsRefusedAndStampsNothing)
{
    QWidget *w = frmBackupFace::Load(true);
    // The extension is right and the content is plain text, so the refusal has to come from
    // looking into the file.
    const QString text = File("notes.zvb");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a portfolio");
    f.close();
    ui.Push(Reply::File(text));
    Forms::CallByName(w, "txtBackuppath_ButtonClick");
    ui.Reply(result::OK);
    Forms::CallByName(w, "btnCopy_Click");
    // value gives an empty text when there is no such message, so the check fails with a readable
    // difference and does not stop the program.
    EXPECT_EQ(Messages().value(0).toStdString(),
              "The file you selected is not a portfolio backup that can be restored. Your "
              "portfolio has not been changed.\r\n\r\nThe file is not a portfolio.");
    // Cancelling the picker replaces the chosen file, so the next attempt finds no portfolio at
    // that place and tells a different message. Messages adds up over the test, hence index 1
    // below.
    ui.Push(Reply::Cancel());
    Forms::CallByName(w, "txtBackuppath_ButtonClick");
    ui.Reply(result::OK);
    Forms::CallByName(w, "btnCopy_Click");
    EXPECT_EQ(Messages().value(1),
              "The portfolio to restore was not found.\r\n\r\nPlease check the location you specified and try again.");
    Forms::CallByName(w, "btnCancel_Click");
    ASSERT_TRUE(PortfolioConnection->IsOpen());
    // Neither attempt made a backup, so closing the window must not write a stamp.
    EXPECT_FALSE(Stamp("LastBackup").isValid());
}

TEST_F(BackupWindow, ARefusedRestoreChangesNothingAndABackupWithoutDigestIsSaidSo)
{
    QWidget *w = frmBackupFace::Load(true);
    const QString portfolio = WorkingPath + "Mine/Mine.zvd";
    PortfolioConnection->Close();
    QFile::remove(File("old/Mine.zvb"));
    QDir().mkpath(File("old"));
    ASSERT_TRUE(QFile::copy(portfolio, File("old/Mine.zvb")));
    // A backup damaged after its digest was written.
    const QString damaged = File("old/Damaged.zvb");
    ASSERT_TRUE(QFile::copy(portfolio, damaged));
    QFile digest(damaged + ".sha256");
    ASSERT_TRUE(digest.open(QIODevice::WriteOnly));
    // The file has the usual layout of a checksum list: 64 characters of digest, two spaces and
    // the file name. This digest does not belong to the copied file, so the restore has to stop.
    digest.write(QByteArray(64, '0') + "  Damaged.zvb\n");
    digest.close();
    QFile f(portfolio);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The portfolio's bytes are kept so that the refusal can be shown to have left the file
    // untouched.
    const QByteArray before = f.readAll();
    f.close();

    ui.Push(Reply::File(damaged));
    Forms::CallByName(w, "txtBackuppath_ButtonClick");
    ui.Reply(result::OK);
    Forms::CallByName(w, "btnCopy_Click");
    EXPECT_TRUE(Messages().value(0).endsWith("The backup no longer matches the digest written beside it when it was "
                                             "made (Damaged.zvb.sha256): it has been damaged or changed since."));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // An older release's backup restores, and the question says it could not be checked so closely.
    ui.Push(Reply::File(File("old/Mine.zvb")));
    Forms::CallByName(w, "txtBackuppath_ButtonClick");
    // No ends the restore at its question. What matters here is the wording, so no second answer
    // is queued.
    ui.Reply(result::No);
    Forms::CallByName(w, "btnCopy_Click");
    EXPECT_EQ(Messages().value(1),
              "This will restore a previous backup.\r\n\r\nThis backup has no digest beside it (it "
              "was made by an older release), so damage that the database's own check cannot see "
              "would go unnoticed.\r\n\r\nPlease note this will overwrite your exisitng "
              "data.\r\n\r\nAre you sure?");
    Forms::CallByName(w, "btnCancel_Click");
    ASSERT_TRUE(PortfolioConnection->IsOpen());
}

// A pipe where the backup's journal lies is told, not waited on (the window would hang for good); a
// restore whose Screen Shots folder holds a link leaves it out and says so at its end.
TEST_F(BackupWindow, APipeBesideTheBackupIsToldAndALinkedPictureIsNamed)
{
    QWidget *w = frmBackupFace::Load(true);
    const QString portfolio = WorkingPath + "Mine/Mine.zvd";
    PortfolioConnection->Close();
    QDir().mkpath(File("stick/Screen Shots"));
    const QString piped = File("stick/Piped.zvb");
    ASSERT_TRUE(QFile::copy(portfolio, piped));
    // SQLite names a database's rollback journal by adding "-journal" to the file name, so this
    // pipe sits exactly where it would look. Opening a pipe to read waits until something opens it
    // to write, which would never happen here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(piped + "-journal").constData(), 0600), 0);
    ui.Push(Reply::File(piped));
    Forms::CallByName(w, "txtBackuppath_ButtonClick");
    ui.Reply(result::OK);
    Forms::CallByName(w, "btnCopy_Click");
    EXPECT_TRUE(Messages().value(0).endsWith("Beside the file lies Piped.zvb-journal, which is not a file as a journal "
                                             "is (a link, a folder or a pipe): the database would take it for the "
                                             "file's journal. Restore from a folder without it."))
        << Messages().value(0).toStdString();

    // This backup lies in the same folder as the pipe but has another name, so the pipe is not its
    // journal and the restore goes ahead.
    const QString good = File("stick/Good.zvb");
    ASSERT_TRUE(QFile::copy(portfolio, good));
    // QFile::link makes a symbolic link here. It points at the portfolio itself, so following it
    // would copy a file that is no picture.
    ASSERT_TRUE(QFile::link(portfolio, File("stick/Screen Shots/shadow.jpg")));
    ui.Push(Reply::File(good));
    Forms::CallByName(w, "txtBackuppath_ButtonClick");
    // Yes answers the question whether to overwrite, OK the message at the end.
    ui.Reply(result::Yes);
    ui.Reply(result::OK);
    Forms::CallByName(w, "btnCopy_Click");
    // Index 2: the refusal because of the pipe was message 0 and the question of this restore was
    // message 1.
    EXPECT_EQ(Messages().value(2), "Your portfolio has been replaced with your backup.\r\n\r\nThese entries of the "
                                   "backup's Screen Shots folder are links or not files, and were not restored: "
                                   "shadow.jpg.");
    EXPECT_FALSE(QFileInfo::exists(WorkingPath + "Mine/Screen Shots/shadow.jpg"));
    // What was left out is also written to the log, so it can be found after the message has been
    // closed.
    EXPECT_TRUE(AppLog->LastErrDescription().endsWith("being links or not files: shadow.jpg"))
        << AppLog->LastErrDescription().toStdString();
    Forms::CallByName(w, "btnCancel_Click");
    ASSERT_TRUE(PortfolioConnection->IsOpen());
}

// The restore copies and hashes with the window serving events, which cannot close it meanwhile; the
// copy it checked is what replaces the portfolio, and no work file stays behind.
TEST_F(BackupWindow, ARestoreServesTheWindowWhileItHashesAndRestoresTheCheckedCopy)
{
    QWidget *w = frmBackupFace::Load(true);
    const QString portfolio = WorkingPath + "Mine/Mine.zvd";
    PortfolioConnection->Close();
    const QString backup = File("kept/Mine/Mine.zvb");
    maintenance::BackupPortfolio(portfolio, backup, QString());
    {
        // The portfolio is changed after the backup, so a restore that did nothing would fail the
        // comparison at the end. The block closes this connection before the restore replaces the
        // file.
        zv::db::Connection c;
        c.Open(portfolio);
        c.Execute("UPDATE tblGlobal SET Yourname = ?", {zv::Variant("Changed")});
    }
    QFile f(backup);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray checked = f.readAll();
    f.close();

    ui.Push(Reply::File(backup));
    Forms::CallByName(w, "txtBackuppath_ButtonClick");
    bool served = false;
    // The timer is started before the click and can fire when events are next served. That has to
    // happen inside btnCopy_Click, as nothing else in this test runs an event loop. By then the
    // window must be disabled and must ignore the attempt to close it.
    QTimer::singleShot(0, w, [&] {
        served = true;
        EXPECT_FALSE(w->isEnabled());
        w->close();
    });
    ui.Reply(result::Yes).Reply(result::OK);
    Forms::CallByName(w, "btnCopy_Click");
    // Without this check the expectations inside the timer's function could be skipped unnoticed.
    EXPECT_TRUE(served);
    EXPECT_TRUE(IsFormLoaded(frmBackupFace::Name));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(Messages().value(1), "Your portfolio has been replaced with your backup.");
    f.setFileName(portfolio);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte for byte the same as the backup, so the change made to Yourname is gone.
    EXPECT_EQ(f.readAll(), checked);
    f.close();
    // Hidden files are listed too, as a work file could be left behind under a hidden name.
    EXPECT_EQ(QDir(WorkingPath + "Mine").entryList({"*.restore", "*.part"}, QDir::Files | QDir::Hidden), QStringList());
    Forms::CallByName(w, "btnCancel_Click");
    ASSERT_TRUE(PortfolioConnection->IsOpen());
}

// A compaction that meets a full disk (here a file-size limit) says so, with what to free and where.
TEST_F(BackupWindow, ACompactionOnAFullDiskIsToldAsAFullDisk)
{
    QWidget *w = frmBackupFace::Load(false);
    const QString portfolio = WorkingPath + "Mine/Mine.zvd";
    QFile f(portfolio);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    ui.Reply(result::Yes).Reply(result::OK);
    {
        // Files may grow to half the portfolio's size, so writing the compacted copy fails part of
        // the way. The block lifts the limit before the rest of the test writes again.
        zvtest::FileSizeLimit full(before.size() / 2);
        Forms::CallByName(w, "btnCompact_Click");
    }
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_EQ(Messages()[1].toStdString(),
              ("Could not compact the portfolio: the disk is full. Your portfolio has not been changed.\r\n\r\n"
               "Compacting writes two copies beside the portfolio, the compacted one and Mine.bkp, so it needs about " +
               maintenance::FormatFileSize(2.0 * before.size()) + " free on the disk that holds " + WorkingPath +
               "Mine/. Please free that much space there and compact again.")
                  .toStdString());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    // The unfinished copy has to be removed, or it would keep taking space on a disk that is
    // already full.
    EXPECT_FALSE(QFile::exists(WorkingPath + "Mine/Compact.zvb"));
    Forms::CallByName(w, "btnCancel_Click");
    EXPECT_FALSE(Stamp("LastCompact").isValid());
}

// Saves a picture of each mode to look at; runs only when ZV_SCREENSHOTS names a folder.
TEST_F(BackupWindow, Screenshots)
{
    const QString folder = qEnvironmentVariable("ZV_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZV_SCREENSHOTS not set";
    QWidget *w = frmBackupFace::Load(false);
    ui.Push(Reply::Folder(File("")));
    Forms::CallByName(w, "txtBackuppath_ButtonClick");
    w->show();
    // Lets the layout and painting happen after show, so that grab takes the finished window.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(folder + "/frmBackup-backup.png"));
    Child<QAbstractButton>(w, "optRestore")->setChecked(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(folder + "/frmBackup-restore.png"));
}

// The backup closes every document window first; none is left on show as an empty frame behind the
// dialog while it is open.
TEST_F(BackupWindow, NoClosedWindowLingersBehindTheDialog)
{
    // A widget counts as visible only when the windows above it are shown. Without this the frame
    // would be reported as hidden in any case and the test would prove nothing.
    main->show();
    auto *view = new QWidget;
    Forms::Enter(view, QStringLiteral("frmViewTrade"));
    new QLabel(QStringLiteral("Open Positions"), view);
    view->resize(500, 300);
    modWindows::Dock(view);
    modWindows::ShowInFront(view);
    // QPointer turns null when the frame is destroyed, so it can be asked both during the dialog
    // and at the end.
    QPointer<QWidget> frame = modWindows::PlacementFrame(view);
    // The window must really sit in a frame of its own; otherwise there would be no empty frame
    // that could stay behind.
    ASSERT_NE(frame.data(), view);
    // Empty means that the dialog was never seen, which is kept apart from a frame that was seen
    // hidden or shown.
    std::optional<bool> shownBehind;
    QTimer poll;
    // The modal dialog blocks the code that opens it, so the look behind it is taken from a timer
    // that runs in the dialog's own event loop. It notes the frame's state first and then cancels
    // the dialog.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        shownBehind = frame && frame->isVisible();
        Forms::CallByName(dialog, "btnCancel_Click");
    });
    poll.start(10);
    // Chosen from the menu, as the program's own loop runs it.
    QEventLoop running;
    // trigger returns after the dialog has closed, so quit ends the outer loop when everything is
    // over. Started from a timer, it runs inside that loop and not before it.
    QTimer::singleShot(0, [&] {
        main->mnuFile[15]->trigger();
        running.quit();
    });
    running.exec();
    poll.stop();
    ASSERT_TRUE(shownBehind.has_value()); // the dialog was open
    EXPECT_FALSE(*shownBehind);
    // Hidden is enough while the dialog is open; once the pending events are worked off, the frame
    // must also be destroyed.
    Drain();
    EXPECT_FALSE(frame);
}
