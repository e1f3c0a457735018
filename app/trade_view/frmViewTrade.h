#pragma once
// The trade view: the portfolio in one grid under seven tabs (every lot, strategies, open positions,
// income, results, reconciliation, and the layout editor), with a month, date, account and system
// filter strip below. Each tab's rows come from a builder member that the results folder overrides.
#include "controls/tabstrip/TabStrip.h"
#include "runtime/Error.h"
#include "runtime/Value.h"

#include <QDate>
#include <QHash>
#include <QPixmap>
#include <QWidget>
#include <vector>

class ctlTopBar;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace zv::controls {
class DatePicker;
class Grid;
} // namespace zv::controls

class frmViewTrade : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool blnClick READ blnClick WRITE setBlnClick)
    Q_PROPERTY(bool blnFirstload READ blnFirstload WRITE setBlnFirstload)
    Q_PROPERTY(bool blnBuilding READ blnBuilding WRITE setBlnBuilding)
public:
    explicit frmViewTrade(QWidget *parent = nullptr);
    ~frmViewTrade() override;

    // ---- what the builders and the grid's handlers use
    zv::controls::Grid *grdOptions() const { return grdOptions_; }
    // The first column whose key is exactly `key`; 0 when none.
    int GetColByKey(const QString &key) const;
    static int GetColByKey(const QString &key, const zv::controls::Grid &grd);
    bool GroupTrades() const; // "Group Trades" pressed
    bool blnClick() const { return blnClick_; }
    void setBlnClick(bool on) { blnClick_ = on; }
    bool blnFirstload() const { return blnFirstload_; }
    void setBlnFirstload(bool on) { blnFirstload_ = on; }
    // Set while a builder fills the grid, so the grid's own events leave the rows alone.
    bool blnBuilding() const { return blnBuilding_; }
    void setBlnBuilding(bool on) { blnBuilding_ = on; }
    // The values bound to SqlText's marks for the tab now built.
    const std::vector<zv::Variant> &SqlValues() const { return sqlValues_; }
    // The order its rows are put in once read; empty: the statement's own.
    const QString &SqlSort() const { return sqlSort_; }
    QString SelectedTabKey() const;
    long AccountFilter() const; // 0: all accounts
    long SystemFilter() const; // 0: all systems
    // The month list stands on "All Trades".
    bool AllTrades() const;
    // The grand total caption of the trade lists for the period shown.
    QString TotalsCaption() const;

    // ---- the builders: here they leave the laid-out grid without rows
    Q_INVOKABLE virtual void ShowResults(int Strategies);
    Q_INVOKABLE virtual void ShowReconcile();
    Q_INVOKABLE virtual void MonthResults(const QDate &start, const QDate &end);
    Q_INVOKABLE virtual void ShowIncome();

    // ---- the rebuild, the public refresh of other windows; only the tab's key is read
    Q_INVOKABLE void tabStrip_TabClick(const zv::controls::TabStrip::Tab &Tab, int iButton = 1, int Shift = 0,
                                       double x = 0, double y = 0);
    // Lays the grid out as layout 2 (Trade), 3 (Results), 4 (Reconcile) or 5 (Income).
    Q_INVOKABLE void SetupGrid(int layout);

    // ---- the grid menu's commands, which the main window's handlers call by name
    Q_INVOKABLE void mnuGrid_Click(int Index);
    Q_INVOKABLE void mnuCloseItem_Click(int Index);
    Q_INVOKABLE void mnuCorporate_Click(int Index);

    // ---- handlers
    void cmbMonth_Click();
    void cmbAccount_Click();
    void cmbSystem_Click();
    void cmdMore_Click();
    void dtStartDate_CloseUp();
    void dtEndDate_CloseUp();
    void chkGroup_Click();
    void cmdAddDividend_Click();
    void cmdClose_Click();
    // "Update Portfolio": prices every open lot, then rebuilds the view; the view stays open meanwhile.
    void cmdUpdate_Click();
    bool Updating() const { return updating_; }
    // Open Positions, on the first of the lots whose stop the last price update crossed (they are marked).
    Q_INVOKABLE void ShowMarkedLots();
    void optLayout_Click(int Index);
    void btnAdd_Click();
    void btnRemove_Click();
    void btnReset_Click();
    void grdOptions_BeforeEdit(int Row, int Col, bool &Cancel);
    void grdOptions_AfterEdit(int Row, int Col);
    void grdOptions_Click();
    void grdOptions_BeforeMouseDown(int Button, int Shift, double X, double Y, bool &Cancel);
    // The right button: the main window's grid menu composed for the clicked row and popped up.
    void grdOptions_MouseDown(int Button, int Shift, double X, double Y);
    void grdOptions_MouseMove(int Button, int Shift, double X, double Y);
    void grdOptions_AfterSort(int Col, int &Order);
    void grdOptions_BeforeMoveColumn(int Col, int &Position);
    void grdOptions_AfterMoveColumn(int Col, int &Position);
    void ctlTopBar_Exportreport();
    void ctlTopBar_Printreport();
    void ctlTopBar_HelpClick();

    // ---- controls
    ctlTopBar *TopBar = nullptr;
    QPushButton *chkGroup = nullptr;
    zv::controls::TabStrip *tabStrip = nullptr;
    QGroupBox *fraLayout = nullptr;
    QWidget *picMonth = nullptr;
    QToolButton *cmdMore = nullptr;
    QComboBox *cmbMonth = nullptr;
    zv::controls::DatePicker *dtStartDate = nullptr;
    zv::controls::DatePicker *dtEndDate = nullptr;
    QComboBox *cmbAccount = nullptr;
    QComboBox *cmbSystem = nullptr;
    QLabel *lblAccount = nullptr;
    QLabel *lblSystem = nullptr;
    QPushButton *cmdUpdate = nullptr;
    QPushButton *cmdAddDividend = nullptr;
    QPushButton *cmdClose = nullptr;
    QRadioButton *optLayout[3] = {};
    QListWidget *lstCols = nullptr;
    QListWidget *lstColsVisible = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnReset = nullptr;

    bool MoreFilters() const { return blnMoreFilters_; }

    // The pictures the builders put in cells: the note button of a row and the multiple-price marker.
    const QPixmap &imgButton() const { return imgButton_; }
    const QPixmap &imgNote() const { return imgNote_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
    void Form_Resize();
    void Rebuild(const QString &key);
    void SetupGridOnce(int layout, bool mayLoad);
    // Writes the grid's layout when it changed since it was read or written, or `always`.
    void SaveLayout(const char *routine, bool always = false);
    void MoveColumn(QListWidget *from, QListWidget *to, bool hide);
    void Log(const char *routine, const zv::Error &e);
    void ComposeGridMenu(QMenu *menu);
    long RowId(int row, const char *key) const;
    void Refuse(const QString &text) const;
    bool Confirm(const QString &text) const;
    void RefreshAfterChange();

    zv::controls::Grid *grdOptions_ = nullptr;
    std::vector<zv::Variant> sqlValues_;
    QString sqlSort_;
    // The row the user is on, found again once its tab is built anew: a lot or dividend by its id, a
    // group or total row by its caption; how many shown rows lay above it on screen (-1: off screen).
    struct RowMark {
        bool set = false;
        bool total = false;
        int level = 0;
        QString id;
        int col = 0;
        int shownAbove = -1;
    };
    RowMark MarkRow() const;
    void FindMarkedRow(const RowMark &mark);
    int MarkColumn() const; // the column that tells a row's record
    QString builtTab_; // the tab the grid's rows were last built for
    bool blnClick_ = false;
    // The pickers hold a range that is no listed month: the month list shows no item.
    bool customRange_ = false;
    // The month list names the pickers' range: its month when one is listed, else none ("Custom").
    void ListTheRange();
    bool blnFirstload_ = false;
    bool blnBuilding_ = false;
    bool blnMoreFilters_ = false;
    bool loaded_ = false;
    bool unloaded_ = false;
    bool updating_ = false;
    int movingLeftCol_ = 0; // LeftCol when a column move starts
    QPixmap imgButton_, imgNote_;
    QString layoutKept_; // the layout as last read or written
    // The widths the builds gave columns never sized, by key: no width of the user's, so not written.
    QHash<QString, int> fitted_;
    // The highlighted row and the fore colours and underlines the build gave it.
    void RestoreHoverRow();
    int hoverRow_ = 0;
    std::vector<std::pair<long, bool>> hoverLook_;
};
