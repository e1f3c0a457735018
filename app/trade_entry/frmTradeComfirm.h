#pragma once
// The last step of entering or editing the opening side of a trade: the user assigns it to an
// account, a trading system and a finance provider, and the save writes it. The trade itself is read
// from the loaded trade entry window ("frmTrade"), which loads this window, writes the description
// into lblTradeDetails and shows it modally.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class ctlTopBar;

class frmTradeComfirm : public QDialog {
    Q_OBJECT
public:
    explicit frmTradeComfirm(QWidget *parent = nullptr);

    ctlTopBar *TopBar = nullptr;
    QComboBox *cmbAccount = nullptr;
    QComboBox *cmbSystem = nullptr;
    QComboBox *cmbFinance = nullptr;
    QLabel *lblAccount = nullptr;
    QLabel *lblSystem = nullptr;
    QLabel *lblFinance = nullptr;
    QCheckBox *chkInsurance = nullptr;
    QGroupBox *fraDetails = nullptr;
    QLabel *lblTradeDetails = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

    bool Loading() const { return blnLoading; }

public slots:
    // The close box and Escape close the window as Close does.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Form_Load();
    void btnSave_Click();
    void btnCancel_Click();
    void chkInsurance_Click(bool ticked);

    QFormLayout *form_ = nullptr;
    bool blnLoading = false;
    bool systemShown_ = true;
    bool saving_ = false;
    bool centred_ = false;
};
