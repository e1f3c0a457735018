#pragma once
// "Finance Costs": the finance-cost entries of one trade, their running total, and the entry the user
// adds, worked out from a provider's rate or typed. Opened modal by the trade view with GetDetails.
#include "cash/OwnedDialog.h"
#include "runtime/Value.h"

#include <cstdint>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class Keybox;
class ctlTopBar;
namespace zv::controls {
class DatePicker;
class Grid;
} // namespace zv::controls

class frmFinanceCosts : public cash::OwnedDialog {
    Q_OBJECT
public:
    explicit frmFinanceCosts(QWidget *parent = nullptr);
    ~frmFinanceCosts() override;

    Q_INVOKABLE void GetDetails(qint32 lngTradeID);
    // The title strip's caption, as the trade view sets it.
    Q_INVOKABLE void SetCaption(const QString &caption);

    // The calculation: labels, day count and the amount box for the chosen provider.
    void cmbFinanceProvider_Click();

    ctlTopBar *TopBar = nullptr;
    QGroupBox *fraUpdateFinace = nullptr;
    QLabel *lblFinaceCostToDate = nullptr;
    QRadioButton *optCalcFinace = nullptr;
    QRadioButton *optTotalFinance = nullptr;
    Keybox *txtCurrentPrice = nullptr;
    QComboBox *cmbFinanceProvider = nullptr;
    QLabel *lblLastDate = nullptr;
    zv::controls::DatePicker *dtFinanceDate = nullptr;
    zv::controls::DatePicker *dtLastDateHidden = nullptr;
    QGroupBox *fraCalc = nullptr;
    QLabel *lblPosition = nullptr;
    QLabel *lblCostis = nullptr;
    QLabel *lblTopCalc = nullptr;
    QLabel *lblDaysinYear = nullptr;
    QLabel *lblManualFinance = nullptr;
    Keybox *txtAutoFinanceAmount = nullptr;
    QPushButton *cmdApplyFinance = nullptr;
    zv::controls::Grid *grdFinance = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdPurge = nullptr;
    QPushButton *cmdCancel = nullptr;
    // Hidden state of the loaded trade.
    QLabel *lblTrade_ID = nullptr;
    QLabel *lblTradeQty = nullptr;
    QLabel *lblLongShort = nullptr;
    QLabel *lblCurrentValue = nullptr;
    QLabel *lblRate = nullptr;

    long FinanceDays() const { return dblFinanceDays_; }
    double RunningTotal() const { return runningTotal_; }

    void cmdApplyFinance_Click();
    void cmdDelete_Click();
    void cmdPurge_Click();
    // The price typed into the box since it was last taken, if any: the trade is revalued at it and
    // the calculation runs again.
    // Takes a typed price as the trade's current one; false when the box's price is refused or could
    // not be stored (told), and the trade keeps its value.
    bool txtCurrentPrice_Finished();
    // The figures worked out at the price (the value times the rate, the amount worked out) taken away.
    void ClearPriceFigures();
    void optCalcFinace_Click();
    void optTotalFinance_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // True, after saying so, when the trade is no longer stored.
    bool LotGone(const char *routine);
    void Form_Load();
    void ShowFinance();
    void SetLastDate(const zv::Date &date);
    void SetRunningTotal(double total);
    void Form_Unload();

    std::int32_t tradeId_ = 0;
    double runningTotal_ = 0;
    zv::Date buyDate_;
    std::optional<zv::Date> lastDate_; // shown in lblLastDate; none before a trade is loaded
    long dblFinanceDays_ = 0;
    QString daysInYearTag_;
    QString signTag_; // "0" credit, "-1" debit, empty before a provider was read
    bool unloaded_ = false;
    bool priceTyped_ = false; // the price box was typed in since its price was last taken
};
