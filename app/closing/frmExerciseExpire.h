#pragma once
// "Exercise or Expire Option": one option lot closed without a sale, exercised (an assignment too) or
// expired, wholly or for some of its contracts, with the fees typed. The opener writes the lot id
// into lblTrade_ID and selects the mode; the save is closing::ExpireTrade.
#include "common/LotState.h"

#include "runtime/Error.h"

#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class Keybox;
class ctlTopBar;
namespace zv::controls {
class DatePicker;
}

class frmExerciseExpire : public QWidget {
    Q_OBJECT
public:
    explicit frmExerciseExpire(QWidget *parent = nullptr);
    ~frmExerciseExpire() override;

    // Shows the mode's frame and loads the lot of lblTrade_ID, also when the mode is already chosen.
    Q_INVOKABLE void optMode_Click(int Index);
    void UpdateTradeDetails();
    void ExpireTrade(bool isExercise, int index);
    void CalcBrokerageTotals();
    void btnSave_Click();

    ctlTopBar *TopBar = nullptr;
    QWidget *picHolder = nullptr;
    std::array<QRadioButton *, 5> optMode{};
    std::array<QGroupBox *, 5> fraMode{}; // fraExpired, fraLongCall, fraLongPut, fraShortCall, fraShortPut
    // the exercise frames' controls, by mode (index 0 unused)
    std::array<QLabel *, 5> lblStrikePrice{};
    std::array<QLabel *, 5> lblTotalPurchasePrice{};
    std::array<QLabel *, 5> lblQty{}; // "Tag" property: the lot's contracts
    std::array<Keybox *, 5> txtExerciseQty{};
    std::array<zv::controls::DatePicker *, 5> dtpExerciseDate{};
    std::array<QLabel *, 5> lblExplain{}; // lblExpire, lblLongCall, lblLongPut, lblShortCall, lblShortPut
    zv::controls::DatePicker *dtpExpiredate = nullptr;
    QGroupBox *fraFees = nullptr;
    Keybox *txtOCHFees = nullptr;
    Keybox *txtOCHEx = nullptr;
    Keybox *txtOCHGST = nullptr;
    Keybox *txtBrokerage = nullptr;
    Keybox *txtBrokerageEX = nullptr;
    Keybox *txtBrokerageGST = nullptr;
    QLabel *lblTotalBrokerage = nullptr;
    QLabel *lblTotalTax = nullptr;
    QLabel *lblTrade_ID = nullptr;
    QLabel *lblCode = nullptr;
    QLabel *lblCode_ID = nullptr;
    QLabel *lblTax = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
    void txtBrokerage_LostFocus();
    void txtOCHFees_LostFocus();
    void Report(const char *routine, const zv::Error &e) const;

    bool unloaded_ = false;
    lot_state::Opened opened_; // the lot as UpdateTradeDetails read it
};
