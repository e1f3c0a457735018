#pragma once
// "Covered Call Calculator": the income, yield and yearly return of shares bought and calls written on
// them, for the option exercised, not exercised and the shares sold, and not exercised and held; the
// break-even, the move to it, the maximum gain and risk. The sums are options::CalcProfit
// (CoveredCall.h). Each opening is a window of its own.
#include <QList>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class ctlTopBar;
class Keybox;
namespace zv::controls {
class DatePicker;
}

class frmCoveredcall : public QWidget {
    Q_OBJECT
public:
    explicit frmCoveredcall(QWidget *parent = nullptr);
    ~frmCoveredcall() override;

    void CalcProfit();

    ctlTopBar *TopBar = nullptr;
    QGroupBox *fraValues = nullptr;
    Keybox *txtStrikePrice = nullptr;
    zv::controls::DatePicker *dtexpiry = nullptr;
    Keybox *txtSharesinoption = nullptr;
    Keybox *txtOptionPrice = nullptr;
    Keybox *txtoptionbrokerage = nullptr;
    Keybox *txtStockPrice = nullptr;
    Keybox *txtStockBrokerage = nullptr;
    Keybox *txtQty = nullptr;
    Keybox *txtStocknotExercised = nullptr;
    QLabel *lblMaxGain = nullptr;
    QLabel *lblMaxRisk = nullptr;
    QLabel *lblBreakEven = nullptr;
    QLabel *lblPercentMove = nullptr;
    QGroupBox *fraResults = nullptr;
    QLabel *lblStockExercised = nullptr, *lblStockNon = nullptr, *lblStockHeld = nullptr;
    QLabel *lblExercisedIncome = nullptr, *lblIncomeNon = nullptr, *lblIncomeHeld = nullptr;
    QLabel *lblExercisedYied = nullptr, *lblYieldNon = nullptr, *lblYieldHeld = nullptr;
    QLabel *lblExercisedYearly = nullptr, *lblYearlyNon = nullptr, *lblYearlyHeld = nullptr;
    QPushButton *btnCalculate = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void SavePlacement();
    // Every result taken away: they were worked out from what the boxes held before.
    void ClearResults();
    QList<QLabel *> ResultLabels() const;

    bool saved_ = false;
};
