#pragma once
// "Brokers": adds a broker and its fee schedule or changes one, opened from the preferences' brokers.
#include <QWidget>

#include <cstdint>

class Keybox;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class ctlTopBar;

class frmAddBroker : public QWidget {
    Q_OBJECT
public:
    explicit frmAddBroker(QWidget *parent = nullptr);
    ~frmAddBroker() override;

    // Fills the fields from the broker with that id; an id no row has leaves the window as for a new one.
    Q_INVOKABLE void EditBroker(qint32 Broker_ID);
    void btnSaveBroker_Click();
    // The brokerage system's switch of the per-contract and percentage boxes.
    void cmbBrokerSystem_Click();

    ctlTopBar *TopBar = nullptr;
    QComboBox *cmbBrokerSystem = nullptr, *cmbStatus = nullptr;
    Keybox *txtBrokerCompanyName = nullptr, *txtContact = nullptr, *txtWebSite = nullptr;
    Keybox *txtFee = nullptr, *txtPercent = nullptr, *txtBrokeragePerContract = nullptr;
    Keybox *txtClearingHouseFee = nullptr, *txtTaxRate = nullptr;
    QLabel *lblPercent = nullptr, *lblBrokeragePerContract = nullptr, *lblClearingFees = nullptr;
    QLabel *lblClearingHouseFees = nullptr, *lblTaxRate = nullptr, *lblBroker_ID = nullptr;
    QCheckBox *chkDefaultBroker = nullptr, *chk_Min_Inc_GST = nullptr, *chkPercent_Inc_Gst = nullptr;
    QCheckBox *chkOCHGST = nullptr, *chkRoundBrokerageGST = nullptr, *chkRoundOCHGST = nullptr;
    QCheckBox *chkRounding = nullptr;
    QPushButton *btnSaveBroker = nullptr, *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Unload();
    bool unloaded_ = false;
};
