#pragma once
// The position size calculator: sizes a trade by a money-management model against the capital of the
// active accounts and hands the result to the trade window. The sums are in PositionSize.h; every
// opening is a new window.
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class ctlTopBar;
class Keybox;

class frmCalculator : public QWidget {
    Q_OBJECT
public:
    explicit frmCalculator(QWidget *parent = nullptr);
    ~frmCalculator() override;

    void cmbMMModel_Click();
    void cmdCalculate_Click();
    void cmdNext_Click();

    ctlTopBar *TopBar = nullptr;
    QGroupBox *fraMoney = nullptr;
    QLabel *lblAvailable = nullptr; // its "Tag" property keeps the plain total
    QLabel *lblOpen = nullptr;
    QComboBox *cmbMMModel = nullptr;
    Keybox *txtMMMQty = nullptr;
    Keybox *txtMMMPrice = nullptr;
    Keybox *txtStopLoss = nullptr;
    Keybox *txtTarget = nullptr;
    Keybox *txtLeverage = nullptr;
    Keybox *txtPercent = nullptr;
    Keybox *txtDollartoRisk = nullptr;
    Keybox *txtCapitalAvailable = nullptr;
    QLabel *lblResult = nullptr;
    QLabel *lblQty = nullptr; // hidden: the units of the last calculation
    QPushButton *cmdNext = nullptr;
    QPushButton *cmdCalculate = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
    // The result and its units taken away: they were worked out from what the boxes held before.
    void ClearResult();
    bool unloaded_ = false;
};
