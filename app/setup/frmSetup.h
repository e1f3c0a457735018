#pragma once
// The preferences: one window with the page list on the left and the chosen page on the right. It
// moves the portfolio's tblGlobal row, the "Settings" and "DDESettings" values and the link's grid
// file between the stores and its controls (SetupProgram, SaveSetup), and sets or removes the
// start-up password.
#include <QComboBox>
#include <QWidget>
#include <array>

class ctlTopBar;
class Keybox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
namespace zv {
class Error;
namespace controls {
class Grid;
}
} // namespace zv

// A drop-down that holds no entries and shows a colour as its background; opening it asks for a colour.
class ColourBox : public QComboBox {
    Q_OBJECT
public:
    explicit ColourBox(QWidget *parent = nullptr);
    long BackColor() const { return colour_; }
    void SetBackColor(long colour);
    void showPopup() override;

signals:
    void DropDown();

private:
    long colour_ = 0;
};

class frmSetup : public QWidget {
    Q_OBJECT
public:
    static constexpr int PageCount = 12; // entries of the page list
    static constexpr int FrameCount = 13; // frame numbers 0 to 12; there is no frame 9

    explicit frmSetup(QWidget *parent = nullptr);
    ~frmSetup() override;

    // The three ways other windows open the preferences; each shows the window in front.
    Q_INVOKABLE void ShowAtEntry(int entry);
    Q_INVOKABLE void ShowBrokers();
    Q_INVOKABLE void ShowPersonalDetails();

    // The reference pages' fills, which the page switch and the editors call by name.
    Q_INVOKABLE void AddAccounts();
    Q_INVOKABLE void AddBrokers();
    Q_INVOKABLE void AddFinance();
    Q_INVOKABLE void FillInstruments();

    // The page switch: shows the page the list names and refreshes it.
    Q_INVOKABLE void lstMenu_Click();
    Q_INVOKABLE void SetupProgram();

    // The help topic of the page the list names (none chosen counts as Personal Details); 0: none.
    int HelpTopic() const;
    // True while the window fills its pages.
    bool Loading() const { return blnLoading; }

    void btnSave_Click();
    void cmdApplyMain_Click();
    void cmdClose_Click();
    void cmdApply_Click();
    void cmdDeletePassword_Click();
    void cmdTestNotification_Click();
    void btnReset_Click();
    void DeleteLayouts();
    void cmbDDEDefault_Click();
    void lblBourseData_Click();
    void txtDatabase_ButtonClick();
    void txtWorkingpath_ButtonClick();
    void cmdAdd_Click();
    void cmdAddBroker_Click();
    void cmdFinance_Click();
    void grdAccounts_DblClick();
    void grdbroker_DblClick();
    void grdFinance_DblClick();
    void lstInstruments_Click(int row);
    void cmbDefaultInstrument_Click();
    void cmbUpdateExchange_Click();
    void cmdUpdateCodesUpdate_Click();
    void cmbColour_DropDown();
    void cmbProfittarget_DropDown();

    ctlTopBar *TopBar;
    QListWidget *lstMenu;
    std::array<QGroupBox *, FrameCount> fraSetup{};
    QPushButton *cmdApplyMain, *btnSave, *cmdClose;

    // Personal Details
    Keybox *txtYourname, *txtCompanyName, *txtAddress, *txtSuburb, *txtPostcode, *txtABN, *txtACN;
    // Program Setup
    QComboBox *cmbDateFormat, *cmbClearingHouseName, *cmbTaxname, *cmbDays, *cmbCurrency;
    QLabel *lblDateExample;
    QPushButton *btnReset;
    // Default Program Settings
    Keybox *txtDatabase, *txtWorkingpath;
    QCheckBox *chkRules, *chkDualMode, *chkAddFess, *chkNotes, *chkIncludeInsurance, *chkBrokerage;
    QCheckBox *chkHighLightStops, *chkHighLightProfit;
    ColourBox *cmbColour, *cmbProfittarget;
    QRadioButton *optBMP, *optJPG;
    // Money Management Rules
    Keybox *txtTrail, *txtMaxLoss, *txtTargetProfit, *txtShorttarget, *txtTrademaxPercent;
    QCheckBox *chkIncludeOpen;
    QComboBox *cmbDefaultMMM, *cmbDecimals;
    // DDE
    QComboBox *cmbDDEDefault, *cmbDivide;
    Keybox *txtDDEProgram, *txtDDEItemStock, *txtDDEItemOptions;
    zv::controls::Grid *grdDDE;
    QLabel *lblDDEHelp, *lblBourseData;
    // Notifications
    QLabel *lblNotifications;
    QCheckBox *chkNotifications, *chkAutoClose;
    QPushButton *cmdTestNotification;
    // Accounts, Brokers, Finance Costs
    QLabel *lblAccounts, *lblBrokerInfo, *lblFinanceInfo;
    zv::controls::Grid *grdAccounts, *grdbroker, *grdFinance;
    QPushButton *cmdAdd, *cmdAddBroker, *cmdFinance;
    // Trading Instruments
    QLabel *lblInstrumentsInfo;
    QListWidget *lstInstruments;
    QComboBox *cmbDefaultInstrument;
    // Security Codes
    QComboBox *cmbDefaultExchange, *cmbDefaultUpdate, *cmbUpdateCodesExchange, *cmbUpdateCodesUpdate;
    QPushButton *cmbUpdateExchange, *cmdUpdateCodesUpdate;
    // Software Password
    QLabel *lblPassword;
    QLineEdit *txtPassword, *txtConfimPassword;
    QPushButton *cmdApply, *cmdDeletePassword;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPages();
    void buildReferencePages();
    void openEditor(const QString &editor, const char *loader, zv::controls::Grid *grid, const char *routine);
    void Form_Load();
    void Form_Unload();
    void SaveSetup();
    bool saveRow();
    void showPage(int frame);
    void initDdeGrid();
    void pickColour(ColourBox *box, QCheckBox *next);
    void ctlTopBar_HelpClick();
    void Report(const char *routine, const zv::Error &e) const;

    bool blnLoading = false;
    bool blnApply = false;
    bool unloaded_ = false;
    // IncludeFees as last stored: a close without a store puts it back.
    bool storedIncludeFees_ = false;
    // The default portfolio as stored ("" when none is): a save stores the box only when it names another
    // one, and where none is stored the portfolio in use the box shows is the one the user saves.
    QString storedDefaultPortfolio_;
    // The portfolio's own date format as stored ("" when it follows the regional short date).
    QString storedDateFormat_;
    QColor dialogColour_;
};
