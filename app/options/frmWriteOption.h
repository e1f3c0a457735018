#pragma once
// The option strategy window: up to five option or stock legs on one security, their values, fees and
// the strategy's results, its greeks and its profit and loss graphs. The legs live in the grid
// grdWrite; the worksheet and the fee engine (Worksheet.h) work on a copy of its cells.
#include "options/Greeks.h"
#include "options/Worksheet.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class ctlTopBar;
class Keybox;
namespace zv::controls {
class Chart;
class DatePicker;
class Grid;
class TabStrip;
} // namespace zv::controls

class frmWriteOption : public QWidget {
    Q_OBJECT
public:
    explicit frmWriteOption(QWidget *parent = nullptr);
    ~frmWriteOption() override;

    // Lays the legs grid out afresh; every leg is lost.
    void ResetGrid();
    // The worksheet over the legs grid: values, fees, results.
    // False when the sheet was refused or its working out failed: nothing may be saved from it.
    bool CalculateSheet();
    // The legs grid's cells, and writing them back.
    options::Sheet ReadSheet() const;
    void WriteSheet(const options::Sheet &sheet);
    // The greeks page from the legs and the page's inputs.
    void CalcGreeks();
    // The graph page's chart for the chosen trade and measure.
    void GraphSinglePosition();
    // The payoff table grdValues as texts.
    options::PayoffTable ReadPayoffTable() const;
    const trade_entry::BrokerSchedule &Schedule() const { return schedule_; }
    bool Loading() const { return blnLoading; }

    ctlTopBar *TopBar = nullptr;
    zv::controls::TabStrip *tabStrip = nullptr;
    QFrame *fraStrategy = nullptr;
    QFrame *fraGreeks = nullptr;
    QFrame *fraProfitloss = nullptr;
    QFrame *fraRisk = nullptr; // on no tab: the payoff's work table

    // page "Option strategy"
    QGroupBox *fraTradeDetails = nullptr;
    Keybox *txtCode = nullptr;
    QComboBox *cmbBroker = nullptr;
    zv::controls::DatePicker *dtBuyDate = nullptr;
    Keybox *txtSharesinoption = nullptr;
    Keybox *txtSharePrice = nullptr;
    QComboBox *cmbSystem = nullptr;
    QComboBox *cmbAccount = nullptr;
    QComboBox *cmbFinance = nullptr;
    QComboBox *cmbTradeType = nullptr;
    Keybox *txtStrategyName = nullptr;
    QPlainTextEdit *txtStrategyNotes = nullptr;
    QPushButton *btnSaveStrategy = nullptr;
    QPushButton *btnDelete = nullptr;
    QGroupBox *fraResults = nullptr;
    QLabel *lblCosts = nullptr;
    QLabel *lblCredits = nullptr;
    QLabel *lblDebits = nullptr;
    QLabel *lblSpread = nullptr;
    QLabel *lblIncome = nullptr;
    zv::controls::Grid *grdWrite = nullptr;
    zv::controls::DatePicker *dtPick = nullptr;

    // page "Greeks"
    QGroupBox *fraParameters = nullptr;
    QComboBox *cmbModel = nullptr;
    Keybox *txtBinomialsteps = nullptr;
    Keybox *txtRiskFree = nullptr;
    Keybox *txtVolatility = nullptr;
    QPushButton *btnCalc = nullptr;
    zv::controls::Grid *grdGreeks = nullptr;

    // page "Profit/Loss graphs"
    QComboBox *cmbMeasure = nullptr;
    QComboBox *cmbTrade = nullptr;
    QComboBox *cmbChartType = nullptr;
    Keybox *txtPriceCentre = nullptr;
    Keybox *txtGraphIncrement = nullptr;
    QWidget *UpDown = nullptr;
    QToolButton *UpDownUp = nullptr;
    QToolButton *UpDownDown = nullptr;
    QPushButton *btnCalculate = nullptr;
    QCheckBox *chkSinglePosition = nullptr;
    QRadioButton *optPrice = nullptr;
    QRadioButton *optPercent = nullptr;
    zv::controls::Chart *chtProfit = nullptr;
    zv::controls::Grid *grdValues = nullptr;

    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

    // hidden labels
    QLabel *lblWrite_ID = nullptr;
    QLabel *lblConvert_ID = nullptr;
    QLabel *lblAccount_ID = nullptr;
    QLabel *lblSystem_ID = nullptr;
    QLabel *lblFinance_ID = nullptr;
    QLabel *lblPercent = nullptr;
    QLabel *lblMinBrokerage = nullptr;
    QLabel *lblGST = nullptr;
    QLabel *lblTAX = nullptr;
    QLabel *lblClearing_House_Fees = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
    void LayoutGreeks();
    void ButtonRow(int col);
    void btnSave_Click();
    void AddStrategys();
    void cmbTradeType_Click();
    void btnSaveStrategy_Click();
    void WriteDetails(const QString &path);
    void LoadExtra(const QString &path);
    void btnDelete_Click();
    void cmbBroker_Click();
    void cmbModel_Click();
    void cmbChartType_Click();
    void SetupChart();
    void ShowPayoff();
    void WritePayoffTable(const options::PayoffTable &table);
    options::PricingInputs GreekInputs() const;
    options::PayoffInputs PayoffInputs() const;
    QString PointLabel(const options::PayoffTable &table, int point) const;
    QString BreakEvenTitle(const options::PayoffTable &table) const;
    void txtCode_LostFocus();
    void txtVolatility_LostFocus();
    void MoveCentre(bool up);
    void grdWrite_BeforeEdit(int row, int col, bool &cancel);
    void grdWrite_StartEdit(int row, int col, bool &cancel);
    void grdWrite_AfterEdit(int row, int col);
    void OpenTypeList();
    void TypeExpiry(const QString &typed);
    void ExpiryTyped(int col);
    void PickedDate();
    void HidePicker();
    // The expiry dates shown in the date format of the preferences; the cells keep the short date.
    void ShowExpiriesInDateFormat();
    void PlaceNotes(bool focused);
    void OutdatedTemplate();
    void Report(const char *routine, const zv::Error &e) const;

    trade_entry::BrokerSchedule schedule_;
    bool blnLoading = false;
    bool unloaded_ = false;
    QWidget *assign_ = nullptr;
    QWidget *notesHolder_ = nullptr; // the notes box's place in the layout; the box stands over it
    bool typingExpiry_ = false; // the expiry edit starting is a typed key's: the grid's text box takes it
    QString typedFrom_; // the edited cell's text before a typed edit
    bool clickedExpiry_ = false; // the expiry edit starting is a click's on the chosen cell: no calendar yet
    bool picked_ = false; // a day was picked in the calendar since the picker opened
};
