#pragma once
// The watch list: the codes the trader keeps an eye on, edited in one grid and stored on request.
#include "journal/WatchStore.h"

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <QWidget>

class ctlTopBar;
namespace zv {
class Error;
}
class QPushButton;

namespace zv::controls {
class Grid;
class DatePicker;
} // namespace zv::controls

class frmWatchList : public QWidget {
    Q_OBJECT
public:
    explicit frmWatchList(QWidget *parent = nullptr);
    ~frmWatchList() override;

    ctlTopBar *TopBar = nullptr;
    zv::controls::Grid *grdWatch = nullptr;
    QPushButton *btnCancel = nullptr;
    zv::controls::DatePicker *dtPick = nullptr;

    // Writes the grid to tblWatch; false (logged, nothing stored) when the save failed.
    bool SaveWatch();
    // "<WorkingPath>Layouts/Watch.zsf".
    static QString LayoutPath();

    void btnCancel_Click();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
    void GridSetup();
    bool LoadLayout();
    void SetTypeList();
    void AddEntryRow(const QString &watchId, const QString &code, const QVariant &date, const QString &reason,
                     const QString &type);
    void SetDateCell(int row, const QVariant &date);
    QVariant DateCell(int row) const; // the cell's date serial, invalid when the cell is empty
    void TypeDate(const QString &typed);
    void DateTyped(int row);
    void HidePicker();
    void MarkRowLook(int row);
    void Report(short mode, const char *routine);
    void Log(const char *routine, const zv::Error &e);
    // The grid row `r` as the save takes it.
    journal::WatchRow RowAt(int r) const;
    // Each stored line as the grid shows it now, so that a save writes back only what the trader changed.
    void RememberStored();

    void grdWatch_BeforeEdit(int row, int col, bool &cancel);
    void grdWatch_StartEdit(int row, int col, bool &cancel);
    void grdWatch_AfterEdit(int row, int col);
    void grdWatch_Click();
    void grdWatch_DblClick();
    void grdWatch_EnterCell();
    void grdWatch_LeaveCell();
    void grdWatch_KeyPressEdit();
    void grdWatch_MouseMove();
    void dtPick_Click();
    void dtPick_CloseUp();
    void dtPick_KeyDown(int &keyCode);
    void dtPick_LostFocus();
    void ctlTopBar_HelpClick();

    QString reportSql_;
    QHash<int, lot_state::Opened> stored_; // each stored line as listed (or last saved), by Watch_ID
    QPixmap imgNew_; // the add-row picture
    bool loaded_ = false;
    bool unloaded_ = false;
    bool typingDate_ = false; // the date edit starting is a typed key's: the grid's text box takes it
    QVariant typedFrom_; // the date cell's date before a typed edit
    bool clickedDate_ = false; // the date edit starting is a click's on the chosen cell: no calendar yet
    bool tabbedIn_ = false; // the date edit starting is Tab's from the cell before: no calendar either
};
