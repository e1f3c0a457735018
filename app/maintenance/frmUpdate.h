#pragma once
// "Check For Updates" / "Error Report": the online-services window. Its update mode checks the maker's
// site for a newer version and opens its installer's address in the desktop browser (nothing downloaded
// is run); its error mode sends the logger's report to the maker's error report page.
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class Keybox;
class ctlTopBar;

class frmUpdate : public QWidget {
    Q_OBJECT
public:
    explicit frmUpdate(QWidget *parent = nullptr);
    ~frmUpdate() override;

    Q_INVOKABLE void CheckForUpdate();

    ctlTopBar *TopBar = nullptr;
    QWidget *fraUpdate = nullptr;
    QWidget *fraError = nullptr;
    QLabel *lblNews = nullptr;
    QLabel *lblUpdate = nullptr;
    QLabel *lblYourVersion = nullptr;
    QLabel *lblYesNo = nullptr;
    QLabel *StatusLabel = nullptr;
    QLabel *SourceLabel = nullptr;
    QLabel *lblBytesRead = nullptr;
    QLabel *lblError = nullptr;
    QProgressBar *progressbar = nullptr;
    QPushButton *btnUpdate = nullptr;
    QPushButton *btnCancel[2] = {nullptr, nullptr};
    QPlainTextEdit *txtErrorMSG = nullptr;
    Keybox *txtFirstname = nullptr;
    Keybox *txtLastName = nullptr;
    Keybox *txtEmail = nullptr;
    QPushButton *btnCheck = nullptr;
    QPushButton *btnSend = nullptr;
    QPlainTextEdit *txtError = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblSubject = nullptr;

    void btnUpdate_Click();
    void btnCheck_Click();
    void btnSend_Click();
    void btnCancel_Click(int Index);
    // The address check before the browser is asked; the installer's name the last check read.
    QString InstallerName() const { return exeName_; }
    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();

    QString exeName_;
    int timeoutMs_;
    bool unloaded_ = false;
};
