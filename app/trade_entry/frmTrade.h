#pragma once
// The trade entry window: the opening side of one trade. It checks and describes the trade and hands
// it to the confirmation window, which writes it; the fees are the fee engine's, on this window's
// boxes. Callers find it by name ("frmTrade") and write into its boxes and hidden labels.
#include "trade_entry/FeeEngine.h"
#include "trade_entry/OpenTrade.h"
#include "trade_entry/TradeQueries.h"

#include <QWidget>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class ctlTopBar;
class Keybox;
namespace zv::controls {
class DatePicker;
}

class frmTrade : public QWidget {
    Q_OBJECT
public:
    explicit frmTrade(QWidget *parent = nullptr);
    ~frmTrade() override;

    // Loads the stored trade `Buy_ID` into the window for editing its opening side.
    Q_INVOKABLE void EditTradeOpen(int Buy_ID);
    // Whether the window holds the edit of the stored lot `Buy_ID`.
    Q_INVOKABLE bool EditsLot(int Buy_ID) const;

    // The entries as the checks, the description and the save read them.
    trade_entry::OpenTradeEntry Entry() const;
    // The broker schedule copied from the selected broker.
    const trade_entry::BrokerSchedule &Schedule() const { return schedule_; }
    bool Loading() const { return blnLoading; }

    ctlTopBar *TopBar = nullptr;
    QGroupBox *fraTrade = nullptr;
    QGroupBox *fraDetails = nullptr;

    // left frame
    QComboBox *cmbInstrument = nullptr;
    QComboBox *cmbLongShort = nullptr;
    Keybox *txtSecurityCode = nullptr;
    Keybox *txtPrice = nullptr;
    Keybox *txtQty = nullptr;
    zv::controls::DatePicker *dtBuyDate = nullptr;
    zv::controls::DatePicker *dtExpire = nullptr;
    QComboBox *cmbCallPut = nullptr;
    Keybox *txtStrike = nullptr;
    Keybox *txtOptionCode = nullptr;
    Keybox *txtNumberofShares = nullptr;
    Keybox *txtConvRatio = nullptr;
    QComboBox *cmbBroker = nullptr;
    QLabel *lblExpiryDate = nullptr;
    QLabel *lblCallPut = nullptr;
    QLabel *lblStrike = nullptr;
    QLabel *lblOptionCode = nullptr;
    QLabel *lblMultiplier = nullptr;
    QLabel *lblCobversionratio = nullptr;

    // right frame
    Keybox *txtBrokerageInc = nullptr;
    Keybox *txtBrokerageEx = nullptr;
    Keybox *txtBrokerageGST = nullptr;
    Keybox *txtOCHInc = nullptr;
    Keybox *txtOCHEx = nullptr;
    Keybox *txtOCHGST = nullptr;
    QLabel *lblIncTax = nullptr;
    QLabel *lblExTax = nullptr;
    QLabel *lblTaxName = nullptr;
    QLabel *lblClearingHouseFees = nullptr;
    QLabel *lblTotalTax = nullptr;
    QLabel *lblTotalIncTax = nullptr;
    QLabel *lblGstTotal = nullptr;
    QLabel *lblTotalFeesIncGST = nullptr;
    QLabel *lblPremium = nullptr; // its "Tag" property: the position before leverage, unsigned
    QLabel *lblTotal = nullptr;
    Keybox *txtStampDuty = nullptr;
    Keybox *txtTarget = nullptr;
    Keybox *txtStopLoss = nullptr;
    Keybox *txtLeverage = nullptr;
    Keybox *txtMargin = nullptr;
    QLabel *lblTarget = nullptr;
    QLabel *lblStopLoss = nullptr;
    QLabel *lblmargin = nullptr;

    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

    // hidden labels: ids and values passed between this window, its callers and the confirmation
    QLabel *lblTrade_ID = nullptr;
    QLabel *lblAccount_ID = nullptr;
    QLabel *lblSystem_ID = nullptr;
    QLabel *lblFinance_ID = nullptr;
    QLabel *lblInsurance = nullptr;
    QLabel *lblWrite_ID = nullptr;
    QLabel *lblNotes_ID = nullptr;
    QLabel *lblPercent = nullptr;
    QLabel *lblMinBrokerage = nullptr;
    QLabel *lblClearing_House_Fees = nullptr;
    QLabel *lblTax = nullptr;
    QLabel *lblPremiumNormal = nullptr;

    // The lblPremium Tag.
    static QString PremiumTag(const QLabel *premium);
    static void SetPremiumTag(QLabel *premium, const QString &tag);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
    void cmbInstrument_Click();
    void cmbBroker_Click();
    void txtSecurityCode_LostFocus();
    void TakeStoredCode(const trade_entry::SecurityCode &stored);
    // The multiplier box for the instrument chosen and the known code `stored`, when the box takes one.
    void PresetMultiplier(const trade_entry::SecurityCode &stored);
    void CodeSaved(const QString &code);
    void txtPrice_LostFocus();
    void txtStrike_LostFocus();
    void txtBrokerageInc_LostFocus();
    void txtOCHInc_LostFocus();
    void txtPrice_ButtonClick();
    void txtNumberofShares_Change();
    void btnSave_Click();
    void btnCancel_Click();

    void calcTotalsOpen();
    void calcShortBrokerageOpen();
    trade_entry::FeeBoxes ReadFeeBoxes() const;
    void WriteFeeBoxes(const trade_entry::FeeBoxes &b);
    // `totals`: the step works out every figure afresh, so its success clears an earlier failure.
    void RunEngine(void (trade_entry::OpenFeeEngine::*step)(trade_entry::FeeBoxes &,
                                                            const trade_entry::BrokerSchedule &) const,
                   bool totals);
    trade_entry::OpenFeeEngine Engine() const;
    void Report(const char *procedure, const zv::Error &e) const;

    trade_entry::BrokerSchedule schedule_;
    bool blnLoading = false;
    bool unloaded_ = false;
    // The figures shown were not worked out from the boxes as they stand: a save would store old ones.
    mutable bool figuresFailed_ = false;
    // The lot as EditTradeOpen loaded it, so that a save finds whether another window has closed,
    // deleted or changed it since, and writes back only what the trader changed.
    lot_state::Opened opened_;
};
