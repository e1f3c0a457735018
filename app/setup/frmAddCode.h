#pragma once
// "Security Codes" editor: adds a security code or changes one; the trade windows open it prefilled
// for a code the portfolio does not know.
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

    // Loads the code with that Code_ID; the next save rewrites it. An id no row has changes nothing.
    Q_INVOKABLE void EditCode(qint32 Code_ID);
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
    bool unloaded_ = false;
    QString storedCode_; // the code text of the row being edited
};
