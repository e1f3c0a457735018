#pragma once
// "Banking": the cash register of one account over a month or two chosen dates, with the balance stored
// in each ledger line; manual entries are edited and removed from the grid.
#include <QWidget>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class ctlTopBar;
namespace zv::controls {
class Grid;
class DatePicker;
} // namespace zv::controls

class frmBanking : public QWidget {
    Q_OBJECT
public:
    explicit frmBanking(QWidget *parent = nullptr);
    ~frmBanking() override;

    // The grid's columns, addressed by position.
    enum Column {
        colLogId = 0,
        colWithdrawals = 1,
        colDeposits = 2,
        colType = 3,
        colFees = 4,
        colBalance = 5,
        colBankId = 6,
        colDate = 7,
        colNotes = 8,
        colAuto = 9,
        colEdit = 10,
        colDelete = 11,
        colTransId = 12,
        colAccount = 13,
        ColumnCount = 14
    };

    // Refills the grid for the chosen account and the pickers' dates; nothing without an account.
    Q_INVOKABLE void LoadGrid();

    // The layout file, one for every portfolio.
    static QString LayoutFile();
    // Prints the register on `printer` as the title strip's print does: landscape, 400-twip margins, the
    // print dialog first when `askFirst`. False when the dialog was cancelled.
    bool PrintTo(QPrinter &printer, bool askFirst);

    ctlTopBar *TopBar = nullptr;
    zv::controls::Grid *grdBank = nullptr;
    QWidget *fraMonth = nullptr;
    QComboBox *cmbMonth = nullptr;
    zv::controls::DatePicker *dtStartDate = nullptr;
    zv::controls::DatePicker *dtEndDate = nullptr;
    QComboBox *cmbAccount = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void DefaultLayout();
    void cmbMonth_Click();
    void cmdAdd_Click();
    void grdBank_Click();
    void ctlTopBar_Printreport();
    void saveState();
    void FitColumns();

    QLabel *lblMonth_ = nullptr;
    QLabel *lblOr_ = nullptr;
    QLabel *lblTo_ = nullptr;
    QLabel *lblAccount_ = nullptr;
    bool saved_ = false;
};
