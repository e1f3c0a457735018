#pragma once
// "Security Codes" editor: adds a security code or changes one; the trade windows open it prefilled
// for a code the portfolio does not know.
#include "setup/SecurityCodes.h"

#include <QWidget>

class Keybox;
class QComboBox;
class QLabel;
class QPushButton;
class ctlTopBar;

class frmAddCode : public QWidget {
    Q_OBJECT
public:
    explicit frmAddCode(QWidget *parent = nullptr);
    ~frmAddCode() override;

    // Loads the code with that Code_ID; the next save rewrites what the trader changed of it. An id no row
    // has changes nothing, and so does the code the editor already shows, as the trader typed it.
    Q_INVOKABLE void EditCode(qint32 Code_ID);
    // Whether the editor holds `code` as a new code, not yet stored: asked for it again, it keeps the typing.
    Q_INVOKABLE bool HoldsNewCode(const QString &code) const;
    // Empties every box and forgets the code shown, so that the next save adds a new code.
    Q_INVOKABLE void StartAfresh();
    void btnSave_Click();
    void txtExDate_ButtonClick();

    ctlTopBar *TopBar = nullptr;
    Keybox *txtCode = nullptr, *txtCompanyName = nullptr, *txtExDate = nullptr;
    Keybox *txtDividendAmount = nullptr, *txtContractsize = nullptr;
    QComboBox *cmbSector = nullptr, *cmbExchange = nullptr, *cmbContractType = nullptr, *cmbUpdateVia = nullptr;
    QLabel *lblCode_ID = nullptr;
    QPushButton *btnSave = nullptr, *btnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void clearAll();
    void Form_Unload();
    // The code as the boxes hold it.
    setup::CodeRecord Record() const;
    bool unloaded_ = false;
    QString storedCode_; // the code text of the row being edited
    lot_state::Opened opened_; // that row as EditCode loaded it
};
