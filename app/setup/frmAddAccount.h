#pragma once
// "Account Settings": adds a trading account or changes one, opened from the preferences' accounts.
#include <QWidget>

#include <cstdint>

class Keybox;
class QComboBox;
class QLabel;
class QPushButton;
class ctlTopBar;

class frmAddAccount : public QWidget {
    Q_OBJECT
public:
    explicit frmAddAccount(QWidget *parent = nullptr);
    ~frmAddAccount() override;

    // Fills the fields from the account with that id; an id no row has leaves them as they were.
    Q_INVOKABLE void EditAccount(qint32 Account_ID);
    void cmdSave_Click();

    ctlTopBar *TopBar = nullptr;
    Keybox *txtAccountname = nullptr, *txtAccount_Number = nullptr;
    QComboBox *cmbType = nullptr, *cmbStatus = nullptr, *cmbDefault = nullptr;
    QLabel *lblAccount_ID = nullptr;
    QPushButton *cmdSave = nullptr, *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Unload();
    bool unloaded_ = false;
};
