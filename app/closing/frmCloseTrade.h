#pragma once
// "Close Trade": all or part of an open position of several lots, closed in a chosen order at one
// price or several, with its fees per lot and each lot's result shown before the save. The lots and
// their results are the close engine's; the save is closing::SaveClose.
#include "closing/CloseEngine.h"
#include "trade_entry/FeeEngine.h"

#include "runtime/Error.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class Keybox;
class ctlTopBar;
namespace zv::controls {
class DatePicker;
class Grid;
} // namespace zv::controls

class frmCloseTrade : public QWidget {
    Q_OBJECT
public:
    explicit frmCloseTrade(QWidget *parent = nullptr);
    ~frmCloseTrade() override;

    // Lists every open lot of the position of lot `Buy_ID` in its account; an id that lists nothing
    // changes nothing.
    Q_INVOKABLE void ShowDetails(qint32 Buy_ID);
    // The same, with lot `Buy_ID` the first to close: the lot the trader chose the close from.
    Q_INVOKABLE void ShowLot(qint32 Buy_ID);

    void CalcProfit();
    void SubTotalRows();
    void cmbOrderBy_Click();
    void cmbBroker_Click();
    void cmdSave_Click();

    // The lots as listed and computed, in grid order.
    const std::vector<closing::CloseRow> &Lots() const { return rows_; }

    ctlTopBar *TopBar = nullptr;
    QGroupBox *fraClose = nullptr;
    QGroupBox *fraBrokerage = nullptr;
    QLabel *lblCode = nullptr; // "Tag" property: the instrument
    QLabel *lblAccount = nullptr; // the account whose lots are closed
    QLabel *lblDescription = nullptr; // "Tag" property: "Long" or "Short"
    Keybox *txtQtytoClose = nullptr; // "Tag" property: the listed lots' open quantity
    Keybox *txtSellPrice = nullptr;
    QComboBox *cmbBroker = nullptr;
    zv::controls::DatePicker *dtSellDate = nullptr; // "Tag" property: the oldest lot's open date
    QComboBox *cmbOrderBy = nullptr;
    QLabel *lblOCH = nullptr;
    Keybox *txtBrokerageInc = nullptr;
    Keybox *txtBrokerageEx = nullptr;
    Keybox *txtGST = nullptr;
    Keybox *txtOCHInc = nullptr;
    Keybox *txtOCHEx = nullptr;
    Keybox *txtOCHGST = nullptr;
    Keybox *txtStampDuty = nullptr;
    zv::controls::Grid *grdTrades = nullptr;
    QLabel *lblWebSite = nullptr; // "Tag" property: the broker's web address
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void List(qint32 Buy_ID, bool fromLot);
    void grdTrades_BeforeEdit(int row, int col, bool &cancel);
    void grdTrades_AfterEdit(int row, int col);
    void Form_Load();
    void Form_Unload();
    void SetupGrid();
    void WriteGrid();
    closing::CloseBoxes Boxes() const;
    void SetBoxes(const closing::CloseBoxes &b);
    void txtQtytoClose_KeyUp();
    void txtSellPrice_ButtonClick();
    void ClearFigures(bool fees);
    bool FeesHoldNumbers();
    void CalcManualBrokerage();
    void txtBrokerageInc_LostFocus();
    void txtOCHInc_LostFocus();
    void txtStampDuty_LostFocus();
    void lblWebSite_Click();
    void Report(const char *routine, const zv::Error &e) const;
    void Recalculate(const char *routine, const std::function<void()> &step);

    closing::CloseEngine engine_;
    trade_entry::BrokerSchedule schedule_;
    std::vector<closing::CloseRow> rows_;
    closing::Allocation allocation_;
    bool unloaded_ = false;
    bool figuresWorkedOut_ = true; // the rows' figures come from the boxes as they stand
};
