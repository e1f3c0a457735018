#pragma once
// "Account Entry": one manual cash movement of an account (deposit, withdrawal, interest, fees, trading
// costs, tax payment, interest paid), new or loaded by Edit.
#include "cash/BankEntry.h"

#include <QWidget>

#include <cstdint>

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class Keybox;
class ctlTopBar;
namespace zv::controls {
class DatePicker;
}

class frmAddBanking : public QWidget {
    Q_OBJECT
public:
    explicit frmAddBanking(QWidget *parent = nullptr);
    ~frmAddBanking() override;

    // Loads the stored entry; an id no longer there is told and leaves a new entry. The entry the window
    // already shows stays as the trader typed it.
    Q_INVOKABLE void Edit(qint32 Bank_ID);
    // A new entry opens on this account.
    Q_INVOKABLE void ForAccount(qint32 accountId);

    ctlTopBar *TopBar = nullptr;
    QFrame *fraMain = nullptr;
    Keybox *txtAmount = nullptr;
    QComboBox *cmbType = nullptr;
    zv::controls::DatePicker *dtpBankDate = nullptr;
    QComboBox *cmbAccount = nullptr;
    QPlainTextEdit *txtMemo = nullptr;
    QLabel *lblBank_ID = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void btnSave_Click();
    void saveState();
    // The entry as the boxes hold it.
    cash::BankEntry Entry() const;

    lot_state::Opened opened_; // the stored entry as Edit loaded it
    bool saved_ = false;
    bool saving_ = false;
};
