#pragma once
// The backup window: backs the closed portfolio up, restores a backup over it, or compacts it.
#include "common/WaitCursor.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class Keybox;
class ctlTopBar;
namespace zv {
class Error;
}

class frmBackup : public QDialog {
    Q_OBJECT
public:
    explicit frmBackup(QWidget *parent = nullptr);
    ~frmBackup() override;

    Q_INVOKABLE void optBackup_Click();
    Q_INVOKABLE void optRestore_Click();
    Q_INVOKABLE void chkScreenShots_Click();
    Q_INVOKABLE void txtBackuppath_ButtonClick();
    Q_INVOKABLE void txtFilename_LostFocus();
    Q_INVOKABLE void btnCopy_Click();
    Q_INVOKABLE void btnCompact_Click();
    Q_INVOKABLE void btnCancel_Click();

    // The mode buttons: callers switch to restore through optRestore.
    QRadioButton *optBackup, *optRestore;

    bool blnBackedUp = false;
    bool blnCompacted = false;

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void Form_Load();
    void Form_Unload();
    void DoRestore();
    void CheckUpdatePathandFile();
    void SetRequired(qint64 bytes);
    void Progress(int done, int total);
    void Report(const char *routine, const zv::Error &e);
    QString BackupFolder() const; // "<path>/<title>/"
    QString PortfolioFolder() const; // the portfolio's folder, ending "/"
    QString ScreenShotsFolder() const;

    ctlTopBar *TopBar;
    QCheckBox *chkScreenShots;
    QGroupBox *fraMain, *fraProgress;
    QLabel *lblBackupdetails, *lblDatapath, *lblLocation, *lblFileName, *lblbeforesize, *lblAftersize;
    QLabel *lblRequired, *lblAvialiable, *lblNoformatRequired, *lblNoformatAvialable, *lblComplete;
    Keybox *txtBackuppath, *txtFilename;
    QProgressBar *pgBar;
    QPushButton *btnCopy, *btnCompact, *btnCancel;

    // While a file is copied or hashed: the window paints but takes no clicks and does not close.
    class Busy {
    public:
        explicit Busy(frmBackup *w);
        ~Busy();
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;

    private:
        frmBackup *w_;
        modWindows::WaitCursor hourglass_;
    };
    bool busy_ = false;

    qint64 lngExistingBackupSize = 0;
    QString strBackupSection;
    bool unloaded_ = false;
};
