#pragma once
// The new-portfolio window: a name and the reference data to copy from the open portfolio.
#include <QWidget>

class QCheckBox;
class QProgressBar;
class QPushButton;
class Keybox;
class ctlTopBar;

class frmNewDB : public QWidget {
    Q_OBJECT
public:
    explicit frmNewDB(QWidget *parent = nullptr);
    ~frmNewDB() override;

    Q_INVOKABLE void btnCreate_Click();
    Q_INVOKABLE void btnCancel_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Unload();
    // The progress shown and the buttons held while a portfolio is made.
    void Creating(bool on);

    ctlTopBar *TopBar;
    Keybox *txtPath;
    QCheckBox *chkCopyCode, *chkBroker, *chkRules, *chkFinance, *chkAccounts, *chkSystems, *chkDefault;
    QPushButton *btnCreate, *btnCancel;
    QProgressBar *prgCreate;
    bool unloaded_ = false;
};
