#pragma once
// "Dividends": one dividend or distribution, paid in cash (worked out while typing) or reinvested, paid or
// forecast; new, or loaded by ShowDividend.
#include "cash/Dividend.h"

#include <QWidget>

#include <QString>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QPushButton;
class Keybox;
class ctlTopBar;
namespace zv::controls {
class DatePicker;
}

class frmDividend : public QWidget {
    Q_OBJECT
public:
    explicit frmDividend(QWidget *parent = nullptr);
    ~frmDividend() override;

    // Loads the stored dividend; an id not stored leaves the window as it is, and so does the dividend it
    // already shows, as the trader typed it.
    Q_INVOKABLE void ShowDividend(qint32 lngDividend_ID);

    ctlTopBar *TopBar = nullptr;
    QGroupBox *fraDRPOptions = nullptr;
    QRadioButton *optDRP[2] = {nullptr, nullptr};
    QGroupBox *fraMain = nullptr;
    zv::controls::DatePicker *dtDividendDate = nullptr;
    QLabel *lblDate = nullptr;
    QComboBox *cmbCode = nullptr;
    QComboBox *cmbSystem = nullptr;
    QComboBox *cmbAccount = nullptr;
    QComboBox *cmbType = nullptr;
    QComboBox *cmbStatus = nullptr;
    QLabel *lblType = nullptr;
    QLabel *lblStatus = nullptr;
    QGroupBox *fraDivdend = nullptr;
    Keybox *txtQty = nullptr;
    Keybox *txtDistributionRate = nullptr;
    Keybox *txtWithHolding = nullptr;
    Keybox *txtFranked = nullptr;
    Keybox *txtCompanyTaxRate = nullptr;
    Keybox *txtForeginIncome = nullptr;
    Keybox *txtForeginCredit = nullptr;
    Keybox *txtUnfranked = nullptr;
    Keybox *txtFrankedTotal = nullptr;
    Keybox *txtInputation = nullptr;
    Keybox *txtNetTotal = nullptr;
    QLabel *lblWithholding = nullptr;
    QLabel *lblUnfranked = nullptr;
    QLabel *lblFranked = nullptr;
    QLabel *lblImputation = nullptr;
    QLabel *lblNetDividend = nullptr;
    QGroupBox *fraReinvest = nullptr;
    Keybox *txtTotalDividend = nullptr;
    QLabel *lblDRPDetails = nullptr;
    QLabel *lblDividend_ID = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdCancel = nullptr;

    void CalcDividend();
    void optDRP_Click(int Index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void cmbCode_Click();
    void cmbAccount_Click();
    // The chosen account's holding of the chosen code, once both are chosen.
    void FillHeldQuantity(const QString &routine);
    void cmdSave_Click();
    void saveState();
    cash::DividendInputs Inputs() const;
    // The dividend as the boxes and lists hold it.
    cash::DividendRecord Record() const;

    // The inputs as the result boxes were last worked out from, or loaded with: a result is worked out again
    // only when an input it depends on has changed since, so an edit of the franking keeps the net total.
    cash::DividendInputs workedFrom_;
    lot_state::Opened opened_; // the stored dividend as ShowDividend loaded it
    bool saved_ = false;
    bool saving_ = false;
};
