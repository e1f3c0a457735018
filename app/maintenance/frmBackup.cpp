/*
 * Drives a dialog that backs up, restores or compacts the current portfolio, leaving the file work
 * to the maintenance functions and keeping for itself the checks, questions, messages and
 * progress. Form_Load fills the boxes and closes the database connection, the three operations
 * then work on the closed file, and Form_Unload connects again and records the dates of what
 * succeeded. The radio buttons decide whether the path box holds a backup folder or a backup file,
 * and with it what btnCopy does. Sizes travel between methods as plain byte counts in two hidden
 * labels, which btnCopy_Click compares before it writes anything. Failures arrive as zv::Error,
 * whose number picks a message or a log entry.
 */
#include "maintenance/frmBackup.h"

#include "common/Globals.h"
#include "common/Keybox.h"
#include "common/Look.h"
#include "common/SettingsStore.h"
#include "common/Twips.h"
#include "common/capplog.h"
#include "common/ctlTopBar.h"
#include "common/faces/frmBackupFace.h"
#include "common/modFile.h"
#include "common/modForms.h"
#include "common/modFunctions.h"
#include "common/modMessage.h"
#include "common/modWindows.h"
#include "maintenance/PortfolioFiles.h"
#include "runtime/Clock.h"
#include "runtime/Error.h"
#include "shell/modMain.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

ZV_FACE_CHECK(frmBackup, frmBackupFace, optRestore);

namespace {

const QString kModule = QStringLiteral("frmBackup");
const QString CRLF = QStringLiteral("\r\n");
// Put into the path box itself when no folder is chosen, so it is later read back as if it were a
// path; the isDir test in btnCopy_Click is what turns it away.
const QString kNotValid = QStringLiteral("Folder selected isn't valid.");
// One constant for both uses: DoRestore shows it during the check and compares the label with it
// after an error, to know whether the text is still standing there.
const QString kChecking = QStringLiteral("Checking the backup...");

int px(int twips)
{
    return Twips::ToPixels(twips);
}

void Tell(const QString &text)
{
    MessageText = text;
    ShowMessage(MessageText, zv::ui::buttons::OK, zv::ui::icon::Information);
}

// Whatever ShowMessage returns other than No counts as agreement. The key is handed on to
// ShowMessage; of the questions here, the one about backing up to the portfolio's own drive gives
// one.
bool Agreed(const QString &text, const QString &key = QString())
{
    MessageText = text;
    return ShowMessage(MessageText, zv::ui::buttons::YesNo, zv::ui::icon::Information, QString(), key) !=
           zv::ui::result::No;
}

// Takes its position and width in twips and converts them here, so callers pass plain twips and
// must not call px first. A label without a name gets no object name.
QLabel *Label(const QString &text, QWidget *parent, int x, int y, int w, const char *name = nullptr)
{
    auto *label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(px(x), px(y), px(w), px(255));
    return label;
}

QString BackupInstruction()
{
    return QStringLiteral("Select a backup location. If backing up to a 3.5\" floppy disk or other removable storage, "
                          "put the disk in the drive before clicking Back up.");
}

} // namespace

// The order matters: the controls are built first, the signals connected next, and Form_Load comes
// last because it writes into the controls.
frmBackup::frmBackup(QWidget *parent) : QDialog(parent)
{
    Forms::Enter(this, frmBackupFace::Name);
    setWindowTitle(QStringLiteral("Portfolio Backup"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(7500), px(6600));
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));

    TopBar = new ctlTopBar(this);
    TopBar->setObjectName(QStringLiteral("ctlTopBar"));
    TopBar->setGeometry(0, 0, width(), px(450));
    TopBar->setCaption(QStringLiteral("Portfolio Backup"));
    TopBar->setEnableMenu(false);
    TopBar->setEnableDisplay(false);

    optBackup = new QRadioButton(QStringLiteral("Backup"), this);
    optBackup->setObjectName(QStringLiteral("optBackup"));
    optBackup->setGeometry(px(240), px(570), px(1500), px(285));
    // Checked before the toggled signal is connected, so optBackup_Click does not run during
    // construction; Form_Load sets the first values instead.
    optBackup->setChecked(true);
    optRestore = new QRadioButton(QStringLiteral("Restore Backup"), this);
    optRestore->setObjectName(QStringLiteral("optRestore"));
    optRestore->setGeometry(px(1800), px(570), px(2000), px(285));
    chkScreenShots = new QCheckBox(QStringLiteral("Backup Screen Shots"), this);
    chkScreenShots->setObjectName(QStringLiteral("chkScreenShots"));
    chkScreenShots->setGeometry(px(4200), px(570), px(2800), px(285));

    fraMain = new QGroupBox(QStringLiteral("Backup Current Portfolio:"), this);
    fraMain->setObjectName(QStringLiteral("fraMain"));
    fraMain->setGeometry(px(120), px(960), px(7260), px(3600));
    lblBackupdetails = new QLabel(fraMain);
    lblBackupdetails->setObjectName(QStringLiteral("lblBackupdetails"));
    lblBackupdetails->setWordWrap(true);
    // The restore text takes three lines: they start at the top and have the room down to the next row.
    lblBackupdetails->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblBackupdetails->setGeometry(px(120), px(300), px(7000), px(645));
    Label(QStringLiteral("Current portfolio directory:"), fraMain, 120, 960, 2400, "Label1");
    lblDatapath = Label(QString(), fraMain, 2520, 960, 4620, "lblDatapath");
    lblLocation = Label(QStringLiteral("Backup location:"), fraMain, 120, 1380, 2400, "lblLocation");
    txtBackuppath = new Keybox(fraMain);
    txtBackuppath->setObjectName(QStringLiteral("txtBackuppath"));
    txtBackuppath->setReadOnly(true);
    txtBackuppath->SetShowButton(true);
    txtBackuppath->setGeometry(px(2520), px(1350), px(4620), px(315));
    lblFileName = Label(QStringLiteral("Backup name:"), fraMain, 120, 1800, 2400, "lblFileName");
    txtFilename = new Keybox(fraMain);
    txtFilename->setObjectName(QStringLiteral("txtFilename"));
    txtFilename->setGeometry(px(2520), px(1770), px(4620), px(315));
    Label(QStringLiteral("Current data file size:"), fraMain, 120, 2280, 2400);
    lblbeforesize = Label(QString(), fraMain, 2520, 2280, 1200, "lblbeforesize");
    Label(QStringLiteral("New data file size:"), fraMain, 3840, 2280, 2000);
    lblAftersize = Label(QString(), fraMain, 5880, 2280, 1200, "lblAftersize");
    Label(QStringLiteral("Required Disk Space:"), fraMain, 120, 2700, 2400);
    lblRequired = Label(QString(), fraMain, 2520, 2700, 1200, "lblRequired");
    Label(QStringLiteral("Available Disk Space:"), fraMain, 3840, 2700, 2000);
    lblAvialiable = Label(QString(), fraMain, 5880, 2700, 1200, "lblAvialiable");
    // These two hidden labels hold the sizes as undecorated digits. The visible ones hold rounded
    // text with a unit, which could not be turned back into bytes for the comparison in
    // btnCopy_Click.
    lblNoformatRequired = Label(QStringLiteral("0"), fraMain, 0, 0, 10, "lblNoformatRequired");
    lblNoformatRequired->hide();
    lblNoformatAvialable = Label(QStringLiteral("0"), fraMain, 0, 0, 10, "lblNoformatAvialable");
    lblNoformatAvialable->hide();

    fraProgress = new QGroupBox(QStringLiteral("Progress"), this);
    fraProgress->setObjectName(QStringLiteral("fraProgress"));
    fraProgress->setGeometry(px(120), px(4680), px(7260), px(1140));
    pgBar = new QProgressBar(fraProgress);
    pgBar->setObjectName(QStringLiteral("pgBar"));
    pgBar->setTextVisible(false);
    // A range of 0 to 1 shows an empty bar. With 0 to 0 Qt would show its moving busy indicator
    // before any work had started.
    pgBar->setRange(0, 1);
    pgBar->setValue(0);
    pgBar->setGeometry(px(120), px(300), px(7000), px(285));
    lblComplete = new QLabel(fraProgress);
    lblComplete->setObjectName(QStringLiteral("lblComplete"));
    lblComplete->setAlignment(Qt::AlignCenter);
    lblComplete->setFont(Look::ProgramFont(9, true));
    lblComplete->setStyleSheet(QStringLiteral("color: red;"));
    lblComplete->setGeometry(px(120), px(690), px(7000), px(285));

    btnCopy = new QPushButton(QStringLiteral("Back up"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setGeometry(px(2280), px(6000), px(1600), px(375));
    btnCompact = new QPushButton(QStringLiteral("Compact Portfolio"), this);
    btnCompact->setObjectName(QStringLiteral("btnCompact"));
    btnCompact->setGeometry(px(3960), px(6000), px(1900), px(375));
    btnCancel = new QPushButton(QStringLiteral("&Close"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(px(5940), px(6000), px(1440), px(375));
    // In a QDialog push buttons are auto-default, so Enter in the name box could press one of
    // them. Switching that off keeps Enter from starting a backup or a compaction.
    for (QPushButton *b : {btnCopy, btnCompact, btnCancel})
        b->setAutoDefault(false);

    // Switching the choice makes both radio buttons emit toggled, one with false and one with
    // true. The test lets just the newly chosen one set up the window.
    connect(optBackup, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optBackup_Click();
    });
    connect(optRestore, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optRestore_Click();
    });
    connect(chkScreenShots, &QCheckBox::toggled, this, [this] { chkScreenShots_Click(); });
    connect(txtBackuppath, &Keybox::ButtonClick, this, [this] { txtBackuppath_ButtonClick(); });
    connect(txtFilename, &Keybox::LostFocus, this, [this] { txtFilename_LostFocus(); });
    connect(btnCopy, &QPushButton::clicked, this, [this] { btnCopy_Click(); });
    connect(btnCompact, &QPushButton::clicked, this, [this] { btnCompact_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    connect(TopBar, &ctlTopBar::HelpClick, this, [] {
        if (!AppHelp)
            return;
        AppHelp->SetHHTopicID(38);
        AppHelp->SetHHWindow(QStringLiteral("Main"));
        AppHelp->HHDisplayTopicID(nullptr);
    });

    // Centres the window in the area left free by task bars and panels. This relies on the fixed
    // size set above, since rect() supplies the half width and half height that are subtracted.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Form_Load();
}

frmBackup::~frmBackup()
{
    Form_Unload();
}

void frmBackup::Report(const char *routine, const zv::Error &e)
{
    LogToAppLog(capplog::Form, kModule, QString::fromLatin1(routine), e);
}

QString frmBackup::PortfolioFolder() const
{
    return GetFolderOfPath(PortfolioPath);
}

QString frmBackup::ScreenShotsFolder() const
{
    return Globals::PortfolioFolder(PortfolioFolders::Own::ScreenShots);
}

// The folder for this portfolio's backups under the chosen location, ending in a slash. Trailing
// slashes are dropped first, so for a portfolio titled Main both "/mnt/usb" and "/mnt/usb//" give
// "/mnt/usb/Main/". An empty box gives "/Main/", a folder at the root, so callers must test the
// box for empty before they use the result.
QString frmBackup::BackupFolder() const
{
    QString path = txtBackuppath->text();
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    return path + QLatin1Char('/') + GetFileTitle(PortfolioPath) + QLatin1Char('/');
}

// An error raised here is logged and the window still opens, with the steps after the failing one
// left undone.
void frmBackup::Form_Load()
{
    try {
        // Set before the settings are read, because the section name carries the portfolio's
        // title: each title has its own remembered paths and backup name.
        strBackupSection = QStringLiteral("Backups\\ ") + GetFileTitle(PortfolioPath);
        // Whole where the label holds it, else cut in its middle to the label's width; the tip keeps it whole.
        lblDatapath->setText(
            lblDatapath->fontMetrics().elidedText(PortfolioPath, Qt::ElideMiddle, lblDatapath->width()));
        lblDatapath->setToolTip(PortfolioPath);
        lblbeforesize->setText(maintenance::FormatFileSize(double(maintenance::FileSize(PortfolioPath))));
        txtBackuppath->setText(Settings().GetSetting(strBackupSection, QStringLiteral("BackUpPath")));
        txtFilename->setText(Settings().GetSetting(strBackupSection, QStringLiteral("Backupfilename"),
                                                   GetFileTitle(PortfolioPath) + QStringLiteral(".zvb")));
        // Reads the path and name boxes, so both must be filled by now.
        CheckUpdatePathandFile();
        lblBackupdetails->setText(BackupInstruction());
        // The file work needs a closed portfolio: it is copied, replaced or compacted as a file.
        // From here until Form_Unload the program has no open connection through
        // PortfolioConnection.
        if (PortfolioConnection && PortfolioConnection->IsOpen())
            PortfolioConnection->Close();
        blnBackedUp = false;
    } catch (const zv::Error &e) {
        Report("Form_Load", e);
    }
}

// Reached from done, closeEvent and the destructor, whichever comes first; the flag makes the
// later calls do nothing.
void frmBackup::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the work, not after it, so a failure below is not tried again by the next caller.
    unloaded_ = true;
    try {
        QString path = PortfolioPath;
        // Connects again even when nothing was backed up or compacted, because Form_Load closed
        // the connection the rest of the program uses.
        const bool opened = modMain::ConnectDB(path);
        if (opened && (blnBackedUp || blnCompacted)) {
            // The dates can be written only now that the portfolio is open again. A backup made in
            // this window was copied earlier, so it still carries the LastBackup value from before
            // it was made.
            const zv::Variant today(zv::Clock::Today());
            if (blnBackedUp)
                PortfolioConnection->Execute(QStringLiteral("UPDATE tblGlobal SET LastBackup = ?"), {today});
            if (blnCompacted)
                PortfolioConnection->Execute(QStringLiteral("UPDATE tblGlobal SET LastCompact = ?"), {today});
        }
    } catch (const zv::Error &e) {
        Report("Form_Unload", e);
    }
}

// Marks the window as working for the length of a scope. Disabling it stops clicks and keys, and
// busy_ stops closing, which can still be asked for while Progress handles events. The destructor
// undoes both, also when an error leaves the scope.
frmBackup::Busy::Busy(frmBackup *w) : w_(w)
{
    w_->busy_ = true;
    w_->setEnabled(false);
}

frmBackup::Busy::~Busy()
{
    w_->setEnabled(true);
    w_->busy_ = false;
}

// Ignored while busy: closing then would run Form_Unload, which opens the portfolio, in the middle
// of its replacement, and would unload the window that the running code still uses.
void frmBackup::done(int result)
{
    if (busy_)
        return;
    Form_Unload();
    QDialog::done(result);
    Forms::Unload(this);
}

// The way out through the window frame, with the same refusal while busy as in done.
void frmBackup::closeEvent(QCloseEvent *event)
{
    if (busy_) {
        event->ignore();
        return;
    }
    Form_Unload();
    QDialog::closeEvent(event);
    // For a visible dialog QDialog::closeEvent calls reject, which comes through done and may
    // already have unloaded the form. The property keeps it from being unloaded a second time.
    if (event->isAccepted() && !property("zvUnloaded").toBool())
        Forms::Unload(this);
}

void frmBackup::btnCancel_Click()
{
    done(QDialog::Rejected);
}

// Keeps the two labels in step: the hidden one for comparing, the visible one for reading. Set the
// required size through here, not on either label alone.
void frmBackup::SetRequired(qint64 bytes)
{
    lblNoformatRequired->setText(QString::number(bytes));
    lblRequired->setText(maintenance::FormatFileSize(double(bytes)));
}

// Called back from the file work, on each report of how far it has come. Handling events here
// keeps the window painted during a long copy, and it also means that other slots can run before
// this returns.
void frmBackup::Progress(int done, int total)
{
    // A total of zero would turn the bar into a busy indicator, so such a report leaves it as it
    // is. QProgressBar ignores a value above its maximum, hence the cap: 12 of 10 is shown as 10,
    // a full bar.
    if (total > 0) {
        pgBar->setMaximum(total);
        pgBar->setValue(std::min(done, total));
    }
    QCoreApplication::processEvents();
}

// Turns the window back to backing up. The path box is shared with restoring and holds a file name
// then, so the remembered backup folder is loaded again before the sizes are worked out from it.
void frmBackup::optBackup_Click()
{
    try {
        btnCopy->setText(QStringLiteral("Backup"));
        lblLocation->setText(QStringLiteral("Backup Location"));
        fraMain->setTitle(QStringLiteral("Select the backup path and then click backup."));
        lblBackupdetails->setText(BackupInstruction());
        txtBackuppath->setText(Settings().GetSetting(strBackupSection, QStringLiteral("BackUpPath")));
        txtFilename->setEnabled(true);
        lblFileName->setEnabled(true);
        chkScreenShots->setEnabled(true);
        chkScreenShots->setChecked(false);
        CheckUpdatePathandFile();
    } catch (const zv::Error &e) {
        Report("optBackup_Click", e);
    }
}

// From here on the path box means one backup file instead of a folder. The name box is disabled
// because DoRestore takes its file from the path box alone, and the disk space labels are not
// consulted there either.
void frmBackup::optRestore_Click()
{
    btnCopy->setText(QStringLiteral("Restore backup"));
    lblLocation->setText(QStringLiteral("Backup to restore"));
    fraMain->setTitle(QStringLiteral("Select the location to restore the backup from."));
    lblBackupdetails->setText(
        QStringLiteral("Select a restore location. If restoring form a 3.5\" floppy disk or other removable storage, "
                       "put the disk in the drive before locating your restore location."));
    txtBackuppath->setText(Settings().GetSetting(strBackupSection, QStringLiteral("RestorePath")));
    txtFilename->setEnabled(false);
    lblFileName->setEnabled(false);
    chkScreenShots->setChecked(false);
    chkScreenShots->setEnabled(false);
}

// Works the sum out afresh on each click instead of adding and subtracting, so repeated clicks
// cannot drift. A 40 MB portfolio with 10 MB of screen shots needs 50 MB when ticked and 40 MB
// again when cleared.
void frmBackup::chkScreenShots_Click()
{
    try {
        qint64 required = maintenance::FileSize(PortfolioPath);
        if (chkScreenShots->isChecked())
            required += maintenance::FolderSize(ScreenShotsFolder());
        SetRequired(required);
    } catch (const zv::Error &e) {
        Report("chkScreenShots_Click", e);
    }
}

void frmBackup::txtBackuppath_ButtonClick()
{
    try {
        // A restore picks a file, and whatever comes back goes straight into the box, an empty
        // name included; DoRestore tests for that.
        if (optRestore->isChecked()) {
            zv::ui::FileRequest request;
            request.filter = QStringLiteral("Database Files|*.zvb");
            request.owner = this;
            txtBackuppath->setText(zv::ui::ShowOpen(request).fileName);
            return;
        }
        // Asks again until the folder is one that can be written or no folder is chosen. A refused
        // folder stands in the box while the message is shown and is replaced by the next answer.
        for (;;) {
            zv::ui::FolderRequest request;
            request.title = QStringLiteral("Choose a backup location:");
            request.owner = this;
            const QString chosen = zv::ui::BrowseForFolder(request);
            txtBackuppath->setText(chosen.isEmpty() ? kNotValid : chosen);
            if (chosen.isEmpty() || !maintenance::IsReadOnlyOrOptical(chosen))
                break;
            Tell(QStringLiteral("Zorvane can not backup to a CD-ROM drive.") + CRLF + CRLF +
                 QStringLiteral("Please select a fixed hard drive or floppy disk drive."));
        }
        CheckUpdatePathandFile();
    } catch (const zv::Error &e) {
        Report("txtBackuppath_ButtonClick", e);
    }
}

void frmBackup::txtFilename_LostFocus()
{
    txtFilename->setText(maintenance::BackupNameOf(txtFilename->text()));
}

void frmBackup::CheckUpdatePathandFile()
{
    modWindows::WaitCursor hourglass;
    try {
        lngExistingBackupSize = 0;
        // The ending is added so that the lookup uses the name a backup would be written under,
        // even when the box holds a name without it.
        const QString name = maintenance::WithBackupEnding(txtFilename->text());
        const QString existing = BackupFolder() + name;
        // The box is tested first because with an empty one BackupFolder points at the root. With
        // no backup of that name the existing size stays 0.
        if (!txtBackuppath->text().isEmpty() && FileExists(existing)) {
            lngExistingBackupSize = maintenance::FileSize(existing);
            const QString shots = BackupFolder() + QStringLiteral("Screen Shots/");
            QDir().mkpath(shots);
            lngExistingBackupSize += maintenance::FolderSize(shots);
        }
        SetRequired(maintenance::FileSize(PortfolioPath));
        // The files of an existing backup count as available beside the free space: with 30 MB
        // free and an old backup of 50 MB the figure is 80 MB, and a portfolio of 70 MB passes the
        // test in btnCopy_Click.
        const qint64 available = maintenance::FreeSpace(txtBackuppath->text()) + lngExistingBackupSize;
        lblNoformatAvialable->setText(QString::number(available));
        lblAvialiable->setText(maintenance::FormatFileSize(double(available)));
    } catch (const zv::Error &e) {
        // These two numbers are shown to the user as a path that was not found; other errors go to
        // the log without a message.
        if (e.Number() == 76 || e.Number() == 380)
            Tell(QStringLiteral("The path was not found please select another backup location."));
        else
            Report("CheckUpdatePathandFile", e);
    }
}

// Runs the tests and questions first, and each one that fails returns before a file is written.
// After a new location is picked the user has to click again; the backup does not go on by itself.
void frmBackup::btnCopy_Click()
{
    if (optRestore->isChecked()) {
        DoRestore();
        return;
    }
    QString path = txtBackuppath->text();
    if (path.isEmpty()) {
        txtBackuppath_ButtonClick();
        return;
    }
    // A backup beside the portfolio, or into its own working folder, would copy the files onto themselves.
    if (maintenance::SameFolder(path, PortfolioFolder()) ||
        maintenance::SameFolder(BackupFolder(), PortfolioFolder()) ||
        maintenance::SameFolder(BackupFolder(), WorkingPath + GetFileTitle(PortfolioPath))) {
        Tell(QStringLiteral("You can not back up to the same directory as you currently have you portfolio in.") +
             CRLF + CRLF + QStringLiteral("Please choose a new location."));
        return;
    }
    // The name is stripped here too: a name typed without leaving the box still holds no separator.
    const QString stripped = StripIlligalChars(txtFilename->text(), maintenance::BackupCharactersRemoved());
    // Tested before the ending is added: WithBackupEnding would make ".ZVB" of an empty name,
    // which would then pass as a name.
    if (stripped.isEmpty()) {
        Tell(QStringLiteral("Please type a name for this backup."));
        return;
    }
    // The box gets the final name, and the same text is used for the lookup, the backup and the
    // saved setting, so what the user sees is what is written.
    txtFilename->setText(maintenance::WithBackupEnding(stripped));
    const QString name = txtFilename->text();
    if (FileExists(BackupFolder() + name) &&
        !Agreed(QStringLiteral("You already have a backup saved to this location with the same file name.") + CRLF +
                QStringLiteral("Do you want to replace it?")))
        return;
    // Only the chosen location has to exist; the folder named after the portfolio below it is not
    // tested. This also catches the text that stands in the box when no folder was picked.
    if (!QFileInfo(path).isDir()) {
        Tell(QStringLiteral("The backup path is not valid. Please select another location to backup to."));
        return;
    }
    // The device is compared, not the path, so a different folder or partition mount is judged by
    // the filesystem it really lies on.
    if (maintenance::SameDevice(path, PortfolioPath) &&
        !Agreed(QStringLiteral("The backup drive you selected is the same drive as your portfolio is on. If you have a "
                               "disk failure both your backup and portfolio will be lost.") +
                    CRLF + CRLF + QStringLiteral("It is recommened that you backup to an alternate disk drive.") +
                    CRLF + CRLF + QStringLiteral("Do you wish to continue?"),
                QStringLiteral("BackupDrive")))
        return;
    // Compares the byte counts left by the last size check, without measuring the disk again.
    // Equal figures pass: 100 bytes needed and 100 available go ahead.
    if (lblNoformatAvialable->text().toLongLong() < lblNoformatRequired->text().toLongLong()) {
        Tell(QStringLiteral("The backup location you selected does not contain enough free disk space or is not "
                            "valid.") +
             CRLF + CRLF + QStringLiteral("Please select a new location."));
        txtBackuppath_ButtonClick();
        return;
    }

    // Held in an optional so that it can be ended early: the waiting pointer has to be gone before
    // a message or a folder dialog opens, not at the end of the method.
    std::optional<modWindows::WaitCursor> hourglass(std::in_place);
    // Progress handles events during the copy; with the window disabled, a click then cannot start
    // a second operation on the same files.
    setEnabled(false);
    QCoreApplication::processEvents();
    // Has to be called on success and in the handler alike, ahead of any message, or the window
    // would stay disabled after the backup.
    auto enable = [&] {
        hourglass.reset();
        setEnabled(true);
    };
    try {
        // The slash is added to the text that is shown and saved. It does not change the target,
        // since BackupFolder drops trailing slashes before adding its own.
        if (!path.endsWith(QLatin1Char('/'))) {
            path += QLatin1Char('/');
            txtBackuppath->setText(path);
        }
        // An empty screen shots folder tells BackupPortfolio to leave the pictures out.
        maintenance::BackupPortfolio(PortfolioPath, BackupFolder() + name,
                                     chkScreenShots->isChecked() ? ScreenShotsFolder() : QString(),
                                     [this](int done, int total) { Progress(done, total); });
        pgBar->setValue(pgBar->maximum());
        // Reached only when the backup did not raise, so a failed one leaves the LastBackup date
        // and the remembered path and name as they were.
        blnBackedUp = true;
        Settings().SaveSetting(strBackupSection, QStringLiteral("BackUpPath"), path);
        Settings().SaveSetting(strBackupSection, QStringLiteral("Backupfilename"), name);
        lblComplete->setText(QStringLiteral("Backup Complete"));
        enable();
        Tell(QStringLiteral("Your portfolio was backed up succesfully."));
    } catch (const zv::Error &e) {
        enable();
        // The numbers that call for another location, 76, 52 and 61, open the folder choice
        // straight after the message. For 75 and 70 the message alone is shown, and the rest is
        // logged without one.
        switch (e.Number()) {
        case 76:
        case 52:
            Tell(QStringLiteral("The backup path you selected is not valid please select another one."));
            txtBackuppath_ButtonClick();
            break;
        case 61:
            Tell(QStringLiteral("The location you selected does not have sufficent space to process the backup.") +
                 CRLF + CRLF + QStringLiteral("Please select another location."));
            txtBackuppath_ButtonClick();
            break;
        case 75:
            Tell(QStringLiteral("The location your are trying to backup to could not be accessed. Please select "
                                "another location."));
            break;
        case 70:
            Tell(QStringLiteral("The drive you selected is write protected. Please select a new location or give the "
                                "drive write permissions."));
            break;
        default: Report("btnCopy_Click", e);
        }
    }
}

// Goes in two steps with the user's consent between them: the backup is copied and checked, then
// the checked copy is put in place. Until Restore is called the portfolio itself is left alone, so
// each return before it leaves the current data standing.
void frmBackup::DoRestore()
{
    const QString file = txtBackuppath->text();
    try {
        if (file.isEmpty() || !FileExists(file)) {
            Tell(QStringLiteral("The portfolio to restore was not found.") + CRLF + CRLF +
                 QStringLiteral("Please check the location you specified and try again."));
            return;
        }
        // A folder also has a path that can exist, so existence alone is not enough to go on.
        if (!QFileInfo(file).isFile()) {
            Tell(QStringLiteral(
                "The restore location is not valid. Please select another location to restore your data from."));
            return;
        }
        // Copied beside the portfolio and checked there first, so the question is asked about the
        // very bytes that are restored. The window paints and answers while the copy is hashed.
        std::optional<maintenance::CheckedRestore> restore;
        {
            // The block ends before the refusal or the question is shown, so the window is enabled
            // again by then.
            Busy busy(this);
            lblComplete->setText(kChecking);
            // The object is declared outside the block because it must outlive it: Restore is
            // called on it after the question. It cannot be copied, so it is built in place in the
            // optional.
            restore.emplace(file, PortfolioPath, [this](int done, int total) { Progress(done, total); });
            lblComplete->clear();
        }
        // Returning destroys the CheckedRestore, which removes its copy. The same happens when the
        // user declines the question below.
        if (const QString &refusal = restore->Refusal(); !refusal.isEmpty()) {
            Tell(QStringLiteral("The file you selected is not a portfolio backup that can be restored. Your portfolio "
                                "has not been changed.") +
                 CRLF + CRLF + refusal);
            return;
        }
        // Backups of older releases carry no digest: only the database's own check could be made.
        const QString unchecked =
            restore->Digest() == maintenance::DigestCheck::None
                ? QStringLiteral("This backup has no digest beside it (it was made by an older release), so damage "
                                 "that the database's own check cannot see would go unnoticed.") +
                      CRLF + CRLF
                : QString();
        if (!Agreed(QStringLiteral("This will restore a previous backup.") + CRLF + CRLF + unchecked +
                    QStringLiteral("Please note this will overwrite your exisitng data.") + CRLF + CRLF +
                    QStringLiteral("Are you sure?")))
            return;
        QCoreApplication::processEvents();
        QStringList skipped;
        {
            // Busy again for the replacement itself: until Restore returns, the window can neither
            // be closed nor clicked.
            Busy busy(this);
            skipped = restore->Restore(ScreenShotsFolder(), [this](int done, int total) { Progress(done, total); });
            // Fills the bar even when the last report fell short of its total.
            pgBar->setValue(pgBar->maximum());
            lblComplete->setText(QStringLiteral("Your portfolio has been replaced with the backup."));
        }
        Tell(QStringLiteral("Your portfolio has been replaced with your backup.") +
             (skipped.isEmpty() ? QString()
                                : CRLF + CRLF +
                                      QStringLiteral("These entries of the backup's Screen Shots folder are links or "
                                                     "not files, and were not restored: ") +
                                      skipped.join(QStringLiteral(", ")) + QLatin1Char('.')));
        // Saved after the success message, so a file that was refused, declined or failed is not
        // offered the next time.
        Settings().SaveSetting(strBackupSection, QStringLiteral("RestorePath"), file);
    } catch (const zv::Error &e) {
        // An error during the check skips the line that clears the label. Comparing the text
        // leaves any other message in the label untouched.
        if (lblComplete->text() == kChecking)
            lblComplete->clear();
        if (e.Number() == 76)
            Tell(QStringLiteral("The file \"") + file +
                 QStringLiteral("\" was not found please check the location you are restoring from."));
        else if (e.Number() == 70)
            Tell(QStringLiteral("These was a problem copying the portfolio back to the orginal location."));
        else
            Report("DoRestore", e);
    }
}

void frmBackup::btnCompact_Click()
{
    try {
        if (!Agreed(QStringLiteral(
                "It is advised that you do a backup before compacting the data base do you wish to continue?")))
            return;
        {
            // The block ends the waiting pointer before the catch below shows its message, because
            // leaving it by an error destroys the pointer first.
            modWindows::WaitCursor hourglass;
            // The counts are ignored and the bar stays still; the callback serves to keep the
            // window painted.
            maintenance::CompactPortfolio(PortfolioPath, [](int, int) { QCoreApplication::processEvents(); });
            // Measured at the same path as before, since the compacted file has taken the
            // portfolio's place there. The older size stays in lblbeforesize for comparison.
            lblAftersize->setText(maintenance::FormatFileSize(double(maintenance::FileSize(PortfolioPath))));
            blnCompacted = true;
            lblComplete->setText(QStringLiteral("Portfolio compacting complete"));
        }
    } catch (const zv::Error &e) {
        // The space named is twice the present size, one share for each copy: a 40 MB portfolio
        // asks for about 80 MB. It is an estimate, as the compacted copy's size is not known here.
        // All three values go into one arg call, so a "%2" within a title is not taken for a
        // placeholder.
        if (e.Number() == 61)
            // The compacted copy and the kept one are both written beside the portfolio.
            Tell(QStringLiteral("Could not compact the portfolio: the disk is full. Your portfolio has not been "
                                "changed.") +
                 CRLF + CRLF +
                 QStringLiteral("Compacting writes two copies beside the portfolio, the compacted one and %1.bkp, so "
                                "it needs about %2 free on the disk that holds %3. Please free that much space there "
                                "and compact again.")
                     .arg(GetFileTitle(PortfolioPath),
                          maintenance::FormatFileSize(2.0 * double(maintenance::FileSize(PortfolioPath))),
                          PortfolioFolder()));
        else if (e.Number() == 75 || e.Number() == 70)
            Tell(QStringLiteral("Could not compact the portfolio. It is still in use. If you are using this program in "
                                "a multi user environment please make sure all other users do not have Zorvane "
                                "running."));
        else
            Report("btnCompact_Click", e);
    }
}
