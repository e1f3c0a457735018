#pragma once
// "Option Pricing": the theoretical call and put prices of one option with their greeks, by
// Black-Scholes or a binomial tree, and the volatility a market price implies. The sums are
// options::CalcOptions (OptionCalc.h); the window reads its boxes into it and shows what comes back.
#include "options/OptionCalc.h"

#include <QWidget>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class ctlTopBar;
class Keybox;

class frmOptionPrice : public QWidget {
    Q_OBJECT
public:
    explicit frmOptionPrice(QWidget *parent = nullptr);
    ~frmOptionPrice() override;

    void CalcOptions();
    void optMethod_Click(int index);

    ctlTopBar *TopBar = nullptr;
    QGroupBox *fraInputs = nullptr;
    Keybox *txtStockPrice = nullptr;
    Keybox *txtExercisePrice = nullptr;
    Keybox *txtInterestRate = nullptr;
    Keybox *txtTimeToMaturity = nullptr;
    Keybox *txtVolatility = nullptr;
    Keybox *txtDividend = nullptr;
    QGroupBox *fraModel = nullptr;
    std::array<QRadioButton *, 2> optMethod{}; // 0 "Black-Scholes", 1 "Binomial"
    QComboBox *cmbEurAm = nullptr;
    Keybox *txtSteps = nullptr;
    QLabel *lblSteps = nullptr;
    QGroupBox *fraImplied = nullptr;
    Keybox *txtCallPrice = nullptr;
    Keybox *txtPutPrice = nullptr;
    QLabel *lblIV = nullptr;
    QLabel *lblIVPut = nullptr;
    QGroupBox *fraPrices = nullptr;
    QLabel *lblCallPrice = nullptr;
    QLabel *lblPutPrice = nullptr;
    QLabel *lblDeltaCall = nullptr;
    QLabel *lblDeltaPut = nullptr;
    QLabel *lblThetaCall = nullptr;
    QLabel *lblThetaPut = nullptr;
    QLabel *lblRhoCall = nullptr;
    QLabel *lblRhoPut = nullptr;
    QLabel *lblGamma = nullptr;
    QLabel *lblVega = nullptr;
    QPushButton *btnCalculate = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void SavePlacement();

    options::LibraryPricer ctlOptions;
    bool saved_ = false;
};
